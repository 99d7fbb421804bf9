// The URL opener: hands granted addresses to the system's default
// application, and keeps file: navigations from replacing the Builder page.
#pragma once

#include <functional>
#include <string>

#include <webkit/webkit.h>

#include "core/bridge.h"

namespace velmora {

// openUrl: launches the address; revealItemInDir: opens the folder that
// holds the path. Calls `done` once on the main thread.
void open_target(bridge::OpenTask task, std::function<void(bridge::Outcome)> done);

// Launches `uri` with the default application for its scheme; `done` gets
// an empty text on success, else the failure. Defined per executable: the
// test executable records the address instead of launching it.
void launch_address(const std::string& uri, std::function<void(std::string)> done);

// Blocks main-frame navigations to file: addresses once the view shows a
// page of the built-in origin (a file dropped beside the upload zone would
// otherwise replace the page and lose the open course).
void attach_navigation_guard(WebKitWebView* view);

}  // namespace velmora
