#include "gtk/downloads.h"

#include <unistd.h>
#include <algorithm>
#include <string>
#include <utility>

#include "core/downloads.h"
#include "core/json.h"
#include "core/url_policy.h"
#include "core/utf8.h"
#include "gtk/host_entries.h"
#include "gtk/owned.h"

namespace velmora {
namespace {

// What became of one download: the file reserved for it (removed again if
// the download fails), the name the page is told, and why it failed.
struct Destination {
    std::string path;
    std::string name;
    std::string error;
};

Destination& destination_of(WebKitDownload* download) {
    return *static_cast<Destination*>(g_object_get_data(G_OBJECT(download), "velmora-destination"));
}

// WebKit suggests the page's name for a blob: download (the link's
// `download` attribute) and nothing when the page gave none (a link or a
// script navigation to the blob): such a download is refused, not saved as
// a file of a made-up name.
downloads::ChosenSave& chosen_save() {
    static downloads::ChosenSave chosen;
    return chosen;
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
    Destination& d = destination_of(download);
    // The author chose this file (and to replace it, where it was there) in a save dialog.
    const std::string name = downloads::base_name(suggested ? suggested : "");
    if (std::string chosen = chosen_save().take(name); !chosen.empty()) {
        d.name = name;
        d.path = std::move(chosen);
        webkit_download_set_allow_overwrite(download, TRUE);
        webkit_download_set_destination(download, d.path.c_str());
        return TRUE;
    }
    std::string folder = downloads::destination_folder(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
    downloads::Reservation reserved = downloads::reserve(folder, suggested ? suggested : "");
    d.name = reserved.name;
    if (!reserved.error.empty()) {
        d.error = reserved.error;
        if (reserved.name.empty()) {
            WebKitURIRequest* request = webkit_download_get_request(download);
            const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
            g_warning("download of %s dropped: %s", uri ? uri : "an unknown address", d.error.c_str());
        } else {
            g_warning("download dropped: %s/%s: %s", folder.c_str(), reserved.name.c_str(), d.error.c_str());
        }
        webkit_download_cancel(download);
        return TRUE;
    }
    d.path = reserved.path;
    // The file exists already: it was created empty to reserve its name.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, reserved.path.c_str());
    return TRUE;
}

bool is_cancellation(const GError* error) {
    return error &&
           ((error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) ||
            (error->domain == WEBKIT_DOWNLOAD_ERROR && error->code == WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER));
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
    Destination& d = destination_of(download);
    // A download dropped above keeps its own cause, not the cancellation's.
    // Nothing else here cancels a download: a "cancelled" one whose file was
    // being written failed to write, and the file system tells why.
    if (d.error.empty() && !d.path.empty() && is_cancellation(error)) {
        WebKitURIResponse* response = webkit_download_get_response(download);
        const guint64 expected = response ? webkit_uri_response_get_content_length(response) : 0;
        g_autofree char* folder = g_path_get_dirname(d.path.c_str());
        d.error =
            downloads::write_failure(folder, std::max(expected, webkit_download_get_received_data_length(download)));
    }
    if (d.error.empty()) d.error = error && error->message ? error->message : "unknown error";
    if (d.path.empty()) return;
    g_warning("download to %s failed: %s", d.path.c_str(), d.error.c_str());
    // Give the reserved name back; what was written of it is incomplete.
    ::unlink(d.path.c_str());
    d.path.clear();
}

// Tells the Builder page how its download ended (its entry point raises the
// window's 'velmora-download' CustomEvent): detail {name, path, ok}, and on
// failure `error`, the cause ("No space left on device [ENOSPC]").
void on_finished(WebKitDownload* download, gpointer) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    const char* shown = view ? webkit_web_view_get_uri(view) : nullptr;
    if (!shown || !url_policy::is_builtin_origin(shown)) return;
    const Destination& d = destination_of(download);
    const bool ok = d.error.empty() && !d.path.empty();
    std::string name = d.name;
    // A download that failed before its destination was chosen has only the response's name.
    if (WebKitURIResponse* response = webkit_download_get_response(download); name.empty() && response) {
        const char* suggested = webkit_uri_response_get_suggested_filename(response);
        name = downloads::base_name(suggested ? suggested : "");
    }
    json::Object detail{{"name", utf8::sanitize(name)}, {"path", utf8::sanitize(ok ? d.path : "")}, {"ok", ok}};
    if (!ok) detail.emplace("error", utf8::sanitize(d.error.empty() ? "the download was not saved" : d.error));
    call_host_entry(view, HostEntry::DownloadEnded, json::serialize(json::Value(std::move(detail))));
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
    g_object_set_data_full(G_OBJECT(download), "velmora-destination", handed(std::make_unique<Destination>()),
                           destroy<Destination>);
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void note_chosen_save(std::string path) { chosen_save().chose(std::move(path)); }

void attach_downloads(WebKitNetworkSession* session) {
    g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace velmora
