// launch_address() for the product and, built with VELMORA_TESTHOST, for
// the test executable, which records each address on standard error as
//   velmora-testhost: open-address <address>
// and launches nothing.
#include <cstdio>

#include "gtk/opener.h"

namespace velmora {

#ifdef VELMORA_TESTHOST

void launch_address(const std::string& uri, std::function<void(std::string)> done) {
    std::fprintf(stderr, "velmora-testhost: open-address %s\n", uri.c_str());
    std::fflush(stderr);
    done({});
}

#else

void launch_address(const std::string& uri, std::function<void(std::string)> done) {
    auto* pending = new std::function<void(std::string)>(std::move(done));
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto* finish = static_cast<std::function<void(std::string)>*>(data);
            GError* error = nullptr;
            std::string failure;
            if (!g_app_info_launch_default_for_uri_finish(result, &error))
                failure = error ? error->message : "no application could open it";
            g_clear_error(&error);
            try {
                (*finish)(std::move(failure));
            } catch (...) {
            }
            delete finish;
        },
        pending);
}

#endif

}  // namespace velmora
