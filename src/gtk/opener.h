// The URL opener: hands granted addresses to the system's default
// application, and keeps file: navigations from replacing the Builder page.
#pragma once

#include <functional>
#include <string>

#include <webkit/webkit.h>

#include "core/bridge.h"

namespace velmora {

// openUrl: launches the address; revealItemInDir: shows the (checked, real)
// path in the file manager, never opening the file itself. Calls `done`
// once on the main thread.
void open_target(bridge::OpenTask task, std::function<void(bridge::Outcome)> done);

// Launches `uri` with the default application for its scheme; `done` gets
// an empty text on success, else the failure. Defined per executable: the
// test executable records the address instead of launching it.
void launch_address(const std::string& uri, std::function<void(std::string)> done);

// Shows `path` selected in the file manager (org.freedesktop.FileManager1
// over D-Bus), else opens the folder that holds it. Defined per executable
// like launch_address().
void reveal_path(const std::string& path, std::function<void(std::string)> done);

// Keeps the view on the built-in origin: clicked outside links go to the
// system through the opener, blobs of the page become downloads, and every
// other navigation (a dropped link or file, a script's) and every new
// window is refused, so no other page ever replaces the Builder page.
void attach_navigation_guard(WebKitWebView* view);

}  // namespace velmora
