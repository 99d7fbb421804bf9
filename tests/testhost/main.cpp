// velmora-testhost: the product's start-up and window with the test driver
// attached (see test_driver.h for its command line). Addresses and paths
// the URL opener would hand to the desktop are recorded on stderr instead:
//   velmora-testhost: open-address <address>
//   velmora-testhost: reveal-path <path>
#include <cstdio>
#include <string>

#include "gtk/startup.h"
#include "test_driver.h"

namespace {

using velmora::Launcher;

void record(const char* what, const std::string& target, const Launcher::Done& done) {
    std::fprintf(stderr, "velmora-testhost: %s %s\n", what, target.c_str());
    std::fflush(stderr);
    done({});
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora;
    TestDriver& driver = TestDriver::from_args(argc, argv);

    Startup startup;
    startup.builder.launcher = Launcher{
        [](const std::string& uri, Launcher::Done done) { record("open-address", uri, done); },
        [](const std::string& path, Launcher::Done done) { record("reveal-path", path, done); },
    };
    driver.attach(startup.builder);

    static constexpr AssetTable kNoAssets{{}, {}, 0};
    if (driver.startup_fault() == TestDriver::StartupFault::Context) startup.assets = &kNoAssets;
    // An impossible stack size makes the thread creation itself fail.
    if (driver.startup_fault() == TestDriver::StartupFault::Thread) startup.thread_stack = ~std::size_t{0} >> 1;

    return driver.exit_status(run_host(std::move(startup)));
}
