// Hook points between the window code and the host services (bridge, file
// service, downloads, link opener, dialogs).
//
// Start-up calls register_host_services() once, in step 2, before GTK is
// initialised; it registers the URL opener (with its link-click handler),
// the file service and the dialog service, in this order, and must create no
// widget. When the main window's web view exists, and before it loads
// anything, the window code calls attach_host_services() so the services can
// connect their script-message handler, download and decide-policy signals,
// and add their document-start scripts to `scripts`.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "gtk/opener.h"

namespace velmora {

class UserScripts;

// Defined by the services implementation.
struct HostServices;
void destroy_host_services(HostServices* services);

struct HostServicesDeleter {
    void operator()(HostServices* services) const { destroy_host_services(services); }
};
using HostServicesPtr = std::unique_ptr<HostServices, HostServicesDeleter>;

// Start-up step 2. Throws std::exception (its what() is shown to the user)
// when a service cannot be registered. The URL opener hands its addresses
// and paths to `launcher`.
HostServicesPtr register_host_services(Launcher launcher);

// What a service may hook into when a window's web view is created.
struct WebViewHooks {
    const char* window_label;  // "main"
    GtkWindow* window;
    WebKitWebView* view;
    WebKitUserContentManager* content_manager;
    WebKitNetworkSession* session;
    // Document-start scripts for every page of this view. The host installs
    // the list, in order, after attach_host_services() returns; the host's
    // own support scripts come after the ones added here.
    UserScripts* scripts;
};

// Returns an empty string on success, otherwise a description of the failure
// (start-up then stops with "error while running Velmora: <description>").
std::string attach_host_services(HostServices& services, const WebViewHooks& hooks);

// Lets the page read these files (absolute paths) as files opened with
// Velmora, through the file service's fs.readFile.
void grant_opened_files(HostServices& services, const std::vector<std::string>& paths);

// True while a file-service operation is queued or running.
bool host_writes_pending(HostServices& services);

}  // namespace velmora
