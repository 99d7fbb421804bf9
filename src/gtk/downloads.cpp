#include "gtk/downloads.h"

#include <string>
#include <unistd.h>

#include "core/downloads.h"
#include "core/json.h"
#include "core/url_policy.h"
#include "core/utf8.h"
#include "gtk/owned.h"

namespace velmora {
namespace {

// The file reserved for one download, removed again if the download fails.
struct Destination {
    std::string path;
    bool failed = false;
};

Destination* destination_of(WebKitDownload* download) {
    return static_cast<Destination*>(g_object_get_data(G_OBJECT(download), "velmora-destination"));
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
    std::string folder = downloads::destination_folder(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
    downloads::Reservation reserved = downloads::reserve(folder, suggested ? suggested : "");
    if (!reserved.error.empty()) {
        g_warning("download dropped: %s", reserved.error.c_str());
        webkit_download_cancel(download);
        return TRUE;
    }
    g_object_set_data_full(G_OBJECT(download), "velmora-destination",
                           handed(std::make_unique<Destination>(Destination{reserved.path})), destroy<Destination>);
    // The file exists already: it was created empty to reserve its name.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, reserved.path.c_str());
    return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
    Destination* d = destination_of(download);
    if (!d || d->path.empty() || d->failed) return;
    g_warning("download to %s failed: %s", d->path.c_str(), error ? error->message : "unknown error");
    // Give the reserved name back; what was written of it is incomplete.
    ::unlink(d->path.c_str());
    d->failed = true;
}

// Tells the Builder page how its download ended:
//   window 'velmora-download' CustomEvent, detail {name, path, ok}.
void on_finished(WebKitDownload* download, gpointer) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    const char* shown = view ? webkit_web_view_get_uri(view) : nullptr;
    if (!shown || !url_policy::is_builtin_origin(shown)) return;
    Destination* d = destination_of(download);
    const bool ok = d && !d->failed && !d->path.empty();
    std::string path = d ? d->path : "";
    std::string name;
    if (!path.empty()) {
        g_autofree char* base = g_path_get_basename(path.c_str());
        name = base;
    } else if (WebKitURIResponse* response = webkit_download_get_response(download)) {
        const char* suggested = webkit_uri_response_get_suggested_filename(response);
        name = suggested ? suggested : "";
    }
    json::Value detail(json::Object{{"name", utf8::sanitize(name)}, {"path", utf8::sanitize(path)}, {"ok", ok}});
    const std::string script = "window.dispatchEvent(new CustomEvent('velmora-download', { detail: " +
                               json::serialize(detail) + " }));";
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void attach_downloads(WebKitNetworkSession* session) {
    g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace velmora
