#include "core/command_line.h"

#include "core/config.h"

namespace velmora::cli {

Request parse(std::span<char* const> args) {
    Request request;
    bool options = true;
    for (const char* arg : args) {
        const std::string text = arg ? arg : "";
        if (options && text == "--") {
            options = false;
        } else if (options && (text == "-h" || text == "--help")) {
            return Request{Request::Kind::Help, {}, {}};
        } else if (options && (text == "-v" || text == "--version")) {
            return Request{Request::Kind::Version, {}, {}};
        } else if (options && text.size() > 1 && text.front() == '-') {
            return Request{Request::Kind::Misuse, {}, "unknown option \"" + text + "\""};
        } else if (text.empty()) {
            return Request{Request::Kind::Misuse, {}, "a file name is empty"};
        } else {
            request.files.push_back(text);
        }
    }
    return request;
}

std::string help_text(const std::string& program) {
    std::string text = R"(Usage: PROGRAM [FILE...]
       PROGRAM --help | --version

Opens the Velmora window, where PDF documents and JPEG or PNG images
become the slides of an e-learning course.

Each FILE becomes slides of a new project, in the order given, as if
dropped on the window; when the window already shows a project, the
files are added to it. If Velmora is running already, the files go
to its window and no second window opens.

  -h, --help     show this text and exit
  -v, --version  show the version and exit
  --             take every argument after it as a file
)";
    for (std::size_t at; (at = text.find("PROGRAM")) != std::string::npos;) text.replace(at, 7, program);
    return text;
}

std::string version_text() { return std::string(config::kProductName) + " " + config::kVersion; }

}  // namespace velmora::cli
