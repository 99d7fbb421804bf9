#include "gtk/startup.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "core/context.h"
#include "gtk/services.h"

namespace velmora {

int run_host(Startup startup) {
    AppBuilder& builder = startup.builder;

    // 2. Host services: URL opener, file service, dialog service.
    try {
        builder.services = register_host_services(builder.launcher);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running %s: %s\n", config::kProductName, e.what());
        return config::kStartupFailureStatus;
    }

    // 3. The configuration context, built on a thread with an 8 MiB stack.
    std::optional<ConfigContext> context;
    std::string context_error;
    const AssetTable& assets = startup.assets ? *startup.assets : builtin_assets();
    const bool ran = run_on_startup_thread(startup.thread_stack, [&] {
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
    return run_application(std::move(builder), *context);
}

}  // namespace velmora
