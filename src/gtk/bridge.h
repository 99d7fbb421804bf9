// The host end of __HOST_BRIDGE__: receives the page's script messages,
// checks them against the permission set and runs the granted operation,
// answering each call exactly once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/bridge.h"
#include "core/bridge_parts.h"
#include "core/file_service.h"
#include "gtk/opener.h"

namespace velmora {

// What every bridge endpoint shares; kept alive by running operations.
struct BridgeCore {
    bridge::Host host;  // host.token: the token of the document shown now
    files::SerialQueues file_queues;
    std::vector<std::string> services;  // registered services, in order
    Launcher launcher;                  // where openUrl and revealItemInDir go

    // The main frame's document, as load-changed reports it.
    std::string committed_uri;     // the page shown now ("" before the first)
    bool token_delivered = false;  // its bridge holds host.token
    std::string held_token;        // the token while a new page is loading

    BridgeCore();
    bool registered(const std::string& service) const;
};

// Connects the script-message handler of `manager` for a window's web view.
// Returns an empty string on success, else the failure.
std::string attach_bridge(std::shared_ptr<BridgeCore> core, const char* window_label, GtkWindow* window,
                          WebKitWebView* view, WebKitUserContentManager* manager);

// Follows the main frame's loads: which document is shown, and its token.
void document_changed(BridgeCore& core, bridge::PartStore& parts, WebKitLoadEvent event, const std::string& uri);

// Hands the shown page its token (when it is of the built-in origin and
// its bridge does not hold it yet).
void deliver_token(const std::shared_ptr<BridgeCore>& core, WebKitWebView* view);

// Runs `job` on GLib's worker pool.
void run_on_worker_pool(std::function<void()> job);

}  // namespace velmora
