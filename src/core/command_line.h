// What the program's command line asks for: the help or version text, or
// the window with files to open. Options come before the files; "--" ends
// them, so a file may begin with a dash.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace velmora::cli {

struct Request {
    enum class Kind {
        Run,      // the window, opening `files`
        Help,     // print help_text() and exit
        Version,  // print version_text() and exit
        Misuse,   // print `problem` and a pointer to --help, exit with kMisuseStatus
    };
    Kind kind = Kind::Run;
    std::vector<std::string> files;  // as given
    std::string problem;
};

// Exit status of a command line that was not understood.
inline constexpr int kMisuseStatus = 2;

// `args` without the program's own name.
Request parse(std::span<char* const> args);

// The usage in plain words, naming the program as `program`.
std::string help_text(const std::string& program);

// "Velmora 1.5.0"
std::string version_text();

}  // namespace velmora::cli
