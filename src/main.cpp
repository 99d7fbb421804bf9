// Velmora desktop host: start-up sequence.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "core/asset_table.h"
#include "core/config.h"
#include "core/context.h"
#include "gtk/app.h"
#include "gtk/services.h"

#ifdef VELMORA_TESTHOST
#include "gtk/test_driver.h"
#endif

int main(int argc, char** argv) {
    using namespace velmora;
#ifdef VELMORA_TESTHOST
    TestDriver& driver = TestDriver::from_args(argc, argv);
    const bool fail_thread = driver.startup_fault() == TestDriver::StartupFault::Thread;
    const bool fail_context = driver.startup_fault() == TestDriver::StartupFault::Context;
#else
    // The product takes no arguments.
    (void)argc;
    (void)argv;
    constexpr bool fail_thread = false;
    constexpr bool fail_context = false;
#endif

    // 1. The application builder, with default behaviour.
    AppBuilder builder;
#ifdef VELMORA_TESTHOST
    driver.attach(builder);
#endif

    // 2. Host services: URL opener, file service, dialog service.
    try {
        builder.services = register_host_services();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running %s: %s\n", config::kProductName, e.what());
        return config::kStartupFailureStatus;
    }

    // 3. The configuration context, built on a thread with an 8 MiB stack.
    std::optional<ConfigContext> context;
    std::string context_error;
    static constexpr AssetTable kNoAssets{{}, {}, 0};
    const AssetTable& assets = fail_context ? kNoAssets : builtin_assets();
    // An impossible stack size makes the thread creation itself fail.
    const std::size_t stack = fail_thread ? ~std::size_t{0} >> 1 : config::kStartupThreadStack;
    const bool ran = run_on_startup_thread(stack, [&] {
        try {
            context = build_config_context(assets, builtin_window_icon());
        } catch (const std::exception& e) {
            context_error = e.what();
        }
    });
    if (!ran) {
        std::fputs("unable to create thread with 8MiB stack\n", stderr);
        return config::kStartupFailureStatus;
    }
    if (!context) {
        std::fprintf(stderr, "failed to build the %s configuration context: %s\n", config::kProductName,
                     context_error.c_str());
        return config::kStartupFailureStatus;
    }

    // 4. and 5. Build the application and run the event loop.
    const int status = run_application(std::move(builder), *context);
#ifdef VELMORA_TESTHOST
    return driver.exit_status(status);
#else
    return status;
#endif
}
