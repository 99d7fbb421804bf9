// Velmora desktop host: the command line (core/command_line.h), then the
// start-up in gtk/startup.cpp, which the test host shares.
#include <cstdio>
#include <span>

#include "core/command_line.h"
#include "core/config.h"
#include "gtk/startup.h"

int main(int argc, char** argv) {
    using velmora::cli::Request;
    const Request request = velmora::cli::parse(std::span(argv, argc).subspan(argc > 0 ? 1 : 0));
    switch (request.kind) {
        case Request::Kind::Help:
            std::fputs(velmora::cli::help_text(velmora::config::kCommandName).c_str(), stdout);
            return 0;
        case Request::Kind::Version:
            std::puts(velmora::cli::version_text().c_str());
            return 0;
        case Request::Kind::Misuse:
            std::fprintf(stderr, "%s: %s\nRun \"%s --help\" to see how to start it.\n", velmora::config::kCommandName,
                         request.problem.c_str(), velmora::config::kCommandName);
            return velmora::cli::kMisuseStatus;
        case Request::Kind::Run:
            break;
    }
    velmora::Startup startup;
    startup.builder.files = request.files;
    return velmora::run_host(std::move(startup));
}
