// Start-up steps 4 and 5: the GtkApplication, its menu and main window, and
// the event loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/context.h"
#include "gtk/services.h"
#include "gtk/window.h"

namespace velmora {

// What start-up step 1 creates and step 2 fills in.
struct AppBuilder {
    HostServicesPtr services;
    // Where the URL opener sends addresses and paths (the test host records them).
    Launcher launcher = system_launcher();
    // Files named on the command line, to open in the window (in the window
    // already running, when there is one).
    std::vector<std::string> files;
    // Empty in the product; the test executable uses both.
    std::string start_url;
    std::function<void(GtkApplication*, const MainWindow&)> on_window_created;
};

// Builds the application from the builder and the context and runs the
// event loop on this thread. Returns 0 after Quit or when the main window
// has closed; on a failure while building the application, writes
// "error while running Velmora: <cause>" to stderr, closes every window and
// returns 101.
int run_application(AppBuilder builder, const ConfigContext& context);

}  // namespace velmora
