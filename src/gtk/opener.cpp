#include "gtk/opener.h"

#include <memory>

#include "core/url_policy.h"

namespace velmora {

void open_target(bridge::OpenTask task, std::function<void(bridge::Outcome)> done) {
    const std::string where = "opener." + task.operation;
    auto finish = [done = std::move(done), where](std::string error) {
        bridge::Outcome outcome;
        if (!error.empty()) {
            outcome.ok = false;
            outcome.error = where + ": " + error;
        }
        done(std::move(outcome));
    };
    std::string uri;
    if (task.operation == "openUrl") {
        GError* error = nullptr;
        if (!g_uri_is_valid(task.target.c_str(), G_URI_FLAGS_NONE, &error)) {
            std::string why = error ? error->message : "invalid address";
            g_clear_error(&error);
            finish(bridge::quote(task.target) + " is not a valid address: " + why);
            return;
        }
        uri = task.target;
    } else {
        char* folder = g_path_get_dirname(task.target.c_str());
        char* folder_uri = g_filename_to_uri(folder, nullptr, nullptr);
        uri = folder_uri ? folder_uri : "";
        g_free(folder_uri);
        g_free(folder);
        if (uri.empty()) {
            finish("cannot name the folder of " + bridge::quote(task.target));
            return;
        }
    }
    launch_address(uri, std::move(finish));
}

namespace {

// The page the view last committed; navigations are judged against it.
struct GuardState {
    std::string shown;
};

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    static_cast<GuardState*>(data)->shown = uri ? uri : "";
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!uri || !url_policy::blocks_main_frame_navigation(static_cast<GuardState*>(data)->shown, uri)) return FALSE;
    // WebKit reports sub-frame navigations here too, but a built-in page's
    // frames cannot show file: addresses anyway; what this stops is the
    // main frame's (a dropped file, which WebKit loads like typed input).
    g_message("blocked a navigation of the Builder page to %s", uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

void attach_navigation_guard(WebKitWebView* view) {
    auto* state = new GuardState;
    g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), state,
                          [](gpointer s, GClosure*) { delete static_cast<GuardState*>(s); }, GConnectFlags(0));
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state);
}

}  // namespace velmora
