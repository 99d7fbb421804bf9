// The program's command line: options before files, "--" ends them, and
// anything else that looks like an option is refused by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/config.h"

namespace velmora::cli {
namespace {

Request parse_words(std::vector<std::string> words) {
    std::vector<char*> args;
    for (auto& w : words) args.push_back(w.data());
    return parse(args);
}

TEST(CommandLine, TellsWhatTheArgumentsAskFor) {
    using Kind = Request::Kind;
    struct Case {
        std::vector<std::string> args;
        Kind kind;
        std::vector<std::string> files;
        std::string problem;
    };
    const Case cases[] = {
        {{}, Kind::Run, {}, ""},
        {{"a.pdf", "b.png"}, Kind::Run, {"a.pdf", "b.png"}, ""},
        {{"--help"}, Kind::Help, {}, ""},
        {{"-h", "a.pdf"}, Kind::Help, {}, ""},
        {{"--version"}, Kind::Version, {}, ""},
        {{"a.pdf", "-v"}, Kind::Version, {}, ""},
        {{"--", "-slides.pdf", "--help"}, Kind::Run, {"-slides.pdf", "--help"}, ""},
        {{"-"}, Kind::Run, {"-"}, ""},
        {{"--open", "a.pdf"}, Kind::Misuse, {}, "unknown option \"--open\""},
        {{"a.pdf", "-x"}, Kind::Misuse, {}, "unknown option \"-x\""},
        {{"a.pdf", ""}, Kind::Misuse, {}, "a file name is empty"},
    };
    for (const auto& c : cases) {
        const Request r = parse_words(c.args);
        std::string shown;
        for (const auto& a : c.args) shown += " [" + a + "]";
        EXPECT_EQ(r.kind, c.kind) << shown;
        EXPECT_EQ(r.files, c.files) << shown;
        EXPECT_EQ(r.problem, c.problem) << shown;
    }
}

TEST(CommandLine, HelpNamesTheProgramAndEveryOption) {
    const std::string help = help_text("velmora");
    EXPECT_EQ(help.rfind("Usage: velmora [FILE...]\n", 0), 0u) << help;
    for (const char* option : {"--help", "--version", "--"}) EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_EQ(version_text(), std::string("Velmora ") + VELMORA_VERSION);
}

}  // namespace
}  // namespace velmora::cli
