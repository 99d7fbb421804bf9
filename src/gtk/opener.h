// The URL opener: hands granted addresses to the system's default
// application, and keeps file: navigations from replacing the Builder page.
#pragma once

#include <functional>
#include <string>

#include <webkit/webkit.h>

#include "core/bridge.h"

namespace velmora {

// How addresses and paths reach the rest of the desktop. Each function
// calls `done` once on the main thread, with an empty text on success,
// else the failure.
struct Launcher {
    using Done = std::function<void(std::string)>;
    // Launches `uri` with the default application for its scheme.
    std::function<void(const std::string& uri, Done done)> open_address;
    // Shows `path` selected in the file manager, never opening the file.
    std::function<void(const std::string& path, Done done)> reveal_path;
};

// The product's launcher: GIO's default application for the address, and
// org.freedesktop.FileManager1 over D-Bus (else the folder that holds the
// path) for revealing.
Launcher system_launcher();

// openUrl: launches the address; revealItemInDir: shows the (checked, real)
// path in the file manager, never opening the file itself. Calls `done`
// once on the main thread.
void open_target(const Launcher& launcher, bridge::OpenTask task, std::function<void(bridge::Outcome)> done);

// Keeps the view on the built-in origin: clicked outside links go to the
// system through the opener, blobs of the page become downloads, and every
// other navigation (a dropped link or file, a script's) and every new
// window is refused, so no other page ever replaces the Builder page.
void attach_navigation_guard(WebKitWebView* view, Launcher launcher);

}  // namespace velmora
