#include "gtk/opener.h"

#include <memory>

#include "core/operations.h"
#include "core/url_policy.h"
#include "gtk/owned.h"

namespace velmora {

void open_target(const Launcher& launcher, bridge::OpenTask task, std::function<void(bridge::Outcome)> done) {
    const std::string where = ops::full_name(task.op);
    auto finish = [done = std::move(done), where](std::string error) {
        done(error.empty() ? bridge::Outcome{} : bridge::Outcome::failure(where + ": " + error));
    };
    if (task.op == ops::Op::RevealItemInDir) {
        launcher.reveal_path(task.target, std::move(finish));
        return;
    }
    g_autoptr(GError) error = nullptr;
    if (!g_uri_is_valid(task.target.c_str(), G_URI_FLAGS_NONE, &error)) {
        finish(bridge::quote(task.target) + " is not a valid address: " + (error ? error->message : "invalid address"));
        return;
    }
    launcher.open_address(task.target, std::move(finish));
}

namespace {

struct GuardState {
    Launcher launcher;
    bool shown_any = false;  // a page has been committed
};

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<GuardState*>(data)->shown_any = true;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    const std::string target = uri ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        g_message("refused a new window for %s", bridge::quote(target).c_str());
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // WebKit reports sub-frame navigations here too; the Builder page has
    // no frames of other origins, so the same rule serves both.
    const bool clicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    const bool first = !static_cast<GuardState*>(data)->shown_any;
    switch (url_policy::classify_navigation(target, clicked, first)) {
        case url_policy::Navigation::Allow:
            return FALSE;
        case url_policy::Navigation::Download:
            webkit_policy_decision_download(decision);
            return TRUE;
        case url_policy::Navigation::Open: {
            webkit_policy_decision_ignore(decision);
            std::string why = url_policy::check(target, ops::operation(ops::Op::OpenUrl).url_schemes);
            if (!why.empty()) {
                g_message("refused to open a clicked link: %s", why.c_str());
                return TRUE;
            }
            static_cast<GuardState*>(data)->launcher.open_address(target, [target](std::string error) {
                if (!error.empty()) g_message("opening %s failed: %s", target.c_str(), error.c_str());
            });
            return TRUE;
        }
        case url_policy::Navigation::Refuse:
            break;
    }
    g_message("blocked a navigation of the Builder page to %s", bridge::quote(target).c_str());
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

void attach_navigation_guard(WebKitWebView* view, Launcher launcher) {
    auto owned = std::make_unique<GuardState>(GuardState{std::move(launcher)});
    GuardState* state = owned.get();
    g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), handed(std::move(owned)),
                          destroy_closure<GuardState>, GConnectFlags(0));
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state);
}

}  // namespace velmora
