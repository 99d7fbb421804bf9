#include "gtk/bridge.h"

#include <algorithm>
#include <exception>
#include <variant>

#include "core/bridge_parts.h"
#include "core/config.h"
#include "core/guarded.h"
#include "core/url_policy.h"
#include "core/utf8.h"
#include "gtk/bridge_script.h"
#include "gtk/dialogs.h"
#include "gtk/host_entries.h"
#include "gtk/js_values.h"
#include "gtk/menu.h"
#include "gtk/opener.h"
#include "gtk/owned.h"

namespace velmora {
namespace {

using json::Value;
using js::property;
using js::string_property;
using js::text_of;

// One page call waiting for its answer. Lives on the main thread only:
// JSC values and the reply object are never touched elsewhere. A call
// dropped without an answer (its owner gone) is answered with a refusal.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, std::shared_ptr<bridge::PartStore> parts)
        : reply_(webkit_script_message_reply_ref(reply)), context_(share(context)), parts_(std::move(parts)) {}
    ~PendingReply() {
        guarded("answering a dropped bridge call", [&] { settle(false, "the host dropped the call", nullptr); });
        webkit_script_message_reply_unref(reply_);
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    void finish(bridge::Outcome outcome) {
        if (outcome.ok()) settle(true, {}, &outcome.value.value, outcome.value.base64);
        else settle(false, outcome.error, nullptr);
    }
    void refuse(const std::string& error) { settle(false, error, nullptr); }

private:
    // Answers with {ok, value} or {ok, error}; the injected script turns the
    // latter into a rejection with the text.
    // `value` is consumed: large texts are handed to JSC without a copy.
    // `base64`: `value` holds bytes as base64 text already.
    void settle(bool ok, const std::string& error, Value* value, bool base64 = false) {
        if (answered_) return;
        answered_ = true;
        if (!context_) {
            webkit_script_message_reply_return_error_message(reply_,
                                                             error.empty() ? "no script context" : error.c_str());
            return;
        }
        Ref<JSCValue> envelope = adopt(jsc_value_new_object(context_.get(), nullptr, nullptr));
        jsc_value_object_set_property(envelope.get(), "ok", adopt(jsc_value_new_boolean(context_.get(), ok)).get());
        // Bytes go as base64 text; the script decodes them into a Uint8Array.
        // A long text goes as a parcel that the script fetches in parts.
        const bool bytes = ok && value && (value->is_binary() || (base64 && value->is_string()));
        std::string long_text;
        if (bytes && value->is_binary()) {
            const auto& raw = value->get_binary();
            long_text =
                bridge::base64_from_bytes(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
        } else if (ok && value && value->is_string()) {
            long_text = std::move(value->get_ref<std::string&>());
        }
        const bool parcel = long_text.size() > bridge::kPartBytes && parts_;
        const char* name = !ok ? "error" : parcel ? "parcel" : bytes ? "bytes" : "value";
        Ref<JSCValue> member;
        if (!ok) {
            member = js::new_string(context_.get(), utf8::sanitize(error));
        } else if (parcel) {
            // The page makes room for the bytes before the first part comes.
            std::size_t size = long_text.size() / 4 * 3;
            if (bytes)
                size -= static_cast<std::size_t>(long_text.ends_with("==") ? 2 : long_text.ends_with('=') ? 1 : 0);
            bridge::PartStore::Parcel kept = parts_->keep(std::move(long_text));
            Value description(json::Object{{"id", kept.id}, {"count", kept.count}, {"bytes", bytes}});
            if (bytes) description["size"] = size;
            member = js::to_js(context_.get(), description);
        } else if (bytes || (value && value->is_string())) {
            member = js::new_string(context_.get(), std::move(long_text));
        } else {
            member = value ? js::to_js(context_.get(), *value) : adopt(jsc_value_new_null(context_.get()));
        }
        jsc_value_object_set_property(envelope.get(), name, member.get());
        webkit_script_message_reply_return_value(reply_, envelope.get());
        jsc_context_clear_exception(context_.get());
    }

    WebKitScriptMessageReply* reply_;
    Ref<JSCContext> context_;
    std::shared_ptr<bridge::PartStore> parts_;
    bool answered_ = false;
};

using Pending = std::unique_ptr<PendingReply>;

// A window's connection to the bridge.
struct Endpoint {
    std::shared_ptr<BridgeCore> core;
    std::string window_label;
    GtkWindow* window = nullptr;    // weak
    WebKitWebView* view = nullptr;  // weak
    std::shared_ptr<bridge::PartStore> parts = std::make_shared<bridge::PartStore>();

    Endpoint() = default;
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;
    ~Endpoint() {
        if (window) g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
        if (view) g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
    }
};

// Runs a file task on a worker, in order with the other tasks on its file,
// and answers on the main thread.
using Done = std::function<void(bridge::Outcome)>;

void run_file(const std::shared_ptr<BridgeCore>& core, bridge::FileTask task, Done done) {
    GTask* call = g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto finish = reclaim<Done>(data);
            std::unique_ptr<bridge::Outcome> outcome(
                static_cast<bridge::Outcome*>(g_task_propagate_pointer(G_TASK(result), nullptr)));
            guarded("answering a file call", [&] {
                if (outcome) (*finish)(std::move(*outcome));
            });
        },
        handed(std::make_unique<Done>(std::move(done))));
    // The worker shares the task and the GTask; whichever lets go last frees them.
    std::shared_ptr<GTask> shared_call(call, ObjectUnref{});
    auto shared_task = std::make_shared<bridge::FileTask>(std::move(task));
    const std::string key = bridge::order_key(*shared_task);
    core->file_queues.submit(key, [shared_call, shared_task] {
        auto outcome = std::make_unique<bridge::Outcome>(bridge::run_file_task(*shared_task));
        g_task_return_pointer(shared_call.get(), outcome.release(), destroy<bridge::Outcome>);
    });
}

// The page sending a long argument ahead ("put") or fetching a part of a
// long answer ("get"); the caller is checked already.
void handle_part(Endpoint& endpoint, JSCValue* message, const std::string& kind, PendingReply& pending) {
    auto id = string_property(message, "id");
    if (!id) {
        pending.refuse("call refused: a part message needs an id");
    } else if (kind == "put") {
        Ref<JSCValue> text = property(message, "text");
        std::string error = text && jsc_value_is_string(text.get()) ? endpoint.parts->append(*id, text_of(text.get()))
                                                                    : "a part must be text";
        if (error.empty()) pending.finish({});
        else pending.refuse("call refused: " + error);
    } else if (kind == "get") {
        Ref<JSCValue> index = property(message, "index");
        double n = index && jsc_value_is_number(index.get()) ? jsc_value_to_double(index.get()) : -1;
        std::optional<std::string> piece;
        if (n >= 0 && n < 1e9 && n == static_cast<double>(static_cast<std::size_t>(n)))
            piece = endpoint.parts->part(*id, static_cast<std::size_t>(n));
        if (piece) {
            bridge::Outcome outcome;
            outcome.value.value = Value(std::move(*piece));
            pending.finish(std::move(outcome));
        } else {
            pending.refuse("call refused: no part " + bridge::quote(*id) + " of that number is waiting");
        }
    } else if (kind == "drop") {
        endpoint.parts->drop(*id);
        pending.finish({});
    } else {
        pending.refuse("call refused: unknown part message " + bridge::quote(kind));
    }
}

// The injected script asking for its token. Whoever asks, the token goes
// only into the page shown now, through its bridge's receiver: a page on
// its way out that asks gets nothing.
void handle_hello(Endpoint& endpoint, PendingReply& pending) {
    if (endpoint.window_label == config::kMainWindowLabel && endpoint.view) deliver_token(endpoint.core, endpoint.view);
    pending.finish({});
}

// Starts the checked task of operation `op`; `pending` goes with it and is
// answered when it ends.
void dispatch(Endpoint& endpoint, ops::Op op, bridge::Task task, Pending pending) {
    std::shared_ptr<PendingReply> reply = std::move(pending);
    auto answer = [reply](bridge::Outcome outcome) { reply->finish(std::move(outcome)); };
    auto* file = std::get_if<bridge::FileTask>(&task);
    auto* dialog = std::get_if<bridge::DialogTask>(&task);
    auto* open = std::get_if<bridge::OpenTask>(&task);
    auto* appearance = std::get_if<bridge::AppearanceTask>(&task);
    switch (op) {
        case ops::Op::ReadTextFile:
        case ops::Op::ReadFile:
        case ops::Op::WriteTextFile:
        case ops::Op::WriteFile:
        case ops::Op::Open:
        case ops::Op::Write:
        case ops::Op::Mkdir:
        case ops::Op::Exists:
        case ops::Op::Remove:
        case ops::Op::ReadDir:
        case ops::Op::ReadTextFileLines:
            if (file) return run_file(endpoint.core, std::move(*file), answer);
            break;
        case ops::Op::Message:
        case ops::Op::Ask:
        case ops::Op::Confirm:
        case ops::Op::OpenDialog:
        case ops::Op::SaveDialog:
            if (dialog) return show_dialog(endpoint.window, std::move(*dialog), answer);
            break;
        case ops::Op::OpenUrl:
        case ops::Op::RevealItemInDir:
            if (open) return open_target(endpoint.core->launcher, std::move(*open), answer);
            break;
        case ops::Op::SetAppearance:
            if (appearance) {
                apply_appearance(endpoint.window, *appearance);
                return answer(bridge::Outcome{});
            }
            break;
    }
    reply->refuse("call refused: nothing to run");
}

// One script message: the caller is checked before anything else of the
// message is read; every way out answers the call once.
void handle_message(Endpoint& endpoint, JSCValue* message, Pending& pending) {
    if (!message || !jsc_value_is_object(message) || jsc_value_is_array(message)) {
        pending->refuse("call refused: a bridge message must be an object");
        return;
    }
    const auto& core = endpoint.core;
    if (Ref<JSCValue> hello = property(message, "hello");
        hello && jsc_value_is_boolean(hello.get()) && jsc_value_to_boolean(hello.get())) {
        handle_hello(endpoint, *pending);
        return;
    }
    // Checked against the document the host knows is shown now: its
    // address and the token handed to it.
    bridge::Caller caller;
    caller.window = endpoint.window_label;
    caller.page_uri = endpoint.view ? core->committed_uri : "";
    caller.token = string_property(message, "token");
    if (std::string refusal = bridge::check_caller(core->host, caller); !refusal.empty()) {
        g_message("%s (from %s)", refusal.c_str(), bridge::quote(caller.page_uri).c_str());
        pending->refuse(refusal);
        return;
    }
    if (auto part = string_property(message, "part")) {
        handle_part(endpoint, message, *part, *pending);
        return;
    }
    bridge::Call call;
    auto service = string_property(message, "service");
    auto operation = string_property(message, "operation");
    if (!service || !operation) {
        pending->refuse("call refused: the service and operation must be text");
        return;
    }
    call.service = std::move(*service);
    call.operation = std::move(*operation);
    // Read (and so taken from the part store) before anything can refuse the call.
    std::string too_long;
    Ref<JSCValue> args = property(message, "args");
    call.args = args ? js::args_from_js(args.get(), *endpoint.parts, too_long, call.latin1) : Value(json::Object{});
    if (ops::service_known(call.service) && !core->registered(call.service)) {
        pending->refuse("call refused: the service " + bridge::quote(call.service) + " is not registered");
        return;
    }
    if (!too_long.empty()) {
        pending->refuse(utf8::cut(utf8::sanitize(call.service + "." + call.operation), 120) + ": argument " +
                        bridge::quote(too_long) + " is larger than the host reads as JSON (" +
                        std::to_string(bridge::kMaxJsonBytes >> 20) + " MiB); send bytes as a Uint8Array [E2BIG]");
        return;
    }
    const ops::Operation* granted = ops::find(call.service, call.operation);
    bridge::Checked checked = bridge::check_call(core->host, caller, std::move(call));
    if (!checked.ok() || !granted) {
        pending->refuse(checked.ok() ? "call refused: nothing to run" : checked.error);
        return;
    }
    dispatch(endpoint, granted->op, std::move(checked.value), std::move(pending));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* endpoint = static_cast<Endpoint*>(data);
    auto pending =
        std::make_unique<PendingReply>(reply, message ? jsc_value_get_context(message) : nullptr, endpoint->parts);
    // A call that failed inside the host is answered with the cause, if its
    // answer is still ours to give.
    if (auto failure = guarded("a bridge call", [&] { handle_message(*endpoint, message, pending); });
        failure && pending)
        pending->refuse("call failed inside the host: " + *failure);
    return TRUE;
}

}  // namespace

void deliver_token(const std::shared_ptr<BridgeCore>& core, WebKitWebView* view) {
    if (core->token_delivered || core->host.token.empty() || !url_policy::is_builtin_origin(core->committed_uri))
        return;
    // Runs in the main frame's document as it is when WebKit gets to it:
    // the one just committed, or a later one whose commit voids this token.
    call_host_entry(view, HostEntry::ReceiveToken, core->host.token,
                    [core, token = core->host.token](JSCValue* value, const GError*) {
                        const bool held = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
                        if (held && token == core->host.token) core->token_delivered = true;
                    });
}

void document_changed(BridgeCore& core, bridge::PartStore& parts, WebKitLoadEvent event, const std::string& uri) {
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            // The page shown now is about to be replaced: what it posts from
            // here on (pagehide, unload) is refused. Held back, not dropped,
            // in case the new page never comes.
            if (!core.host.token.empty()) core.held_token = std::move(core.host.token);
            core.host.token.clear();
            break;
        case WEBKIT_LOAD_COMMITTED:
            // A new document: every earlier token is void, unfinished parts
            // are dropped, and a page of the built-in origin gets a token of
            // its own.
            core.held_token.clear();
            core.committed_uri = uri;
            core.token_delivered = false;
            core.host.token = url_policy::is_builtin_origin(uri) ? bridge::make_token() : std::string();
            parts.clear();
            break;
        case WEBKIT_LOAD_FINISHED:
            // A load that ended without a new document leaves the old one.
            if (!core.held_token.empty()) core.host.token = std::move(core.held_token);
            core.held_token.clear();
            break;
        default:
            break;
    }
}

BridgeCore::BridgeCore() : file_queues([](files::SerialQueues::Job job) { run_on_worker_pool(std::move(job)); }) {}

bool BridgeCore::registered(const std::string& service) const {
    return std::find(services.begin(), services.end(), service) != services.end();
}

void run_on_worker_pool(std::function<void()> job) {
    using Job = std::function<void()>;
    Ref<GTask> task = adopt(g_task_new(nullptr, nullptr, nullptr, nullptr));
    g_task_set_task_data(task.get(), handed(std::make_unique<Job>(std::move(job))), destroy<Job>);
    g_task_run_in_thread(task.get(), [](GTask* t, gpointer, gpointer data, GCancellable*) {
        guarded("a worker job", *static_cast<Job*>(data));
        g_task_return_boolean(t, TRUE);
    });
}

std::string attach_bridge(std::shared_ptr<BridgeCore> core, const char* window_label, GtkWindow* window,
                          WebKitWebView* view, WebKitUserContentManager* manager) {
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandlerName, nullptr))
        return std::string("cannot register the script-message handler \"") + kBridgeHandlerName + "\"";
    auto owned = std::make_unique<Endpoint>();
    Endpoint* endpoint = owned.get();
    endpoint->core = std::move(core);
    endpoint->window_label = window_label ? window_label : "";
    endpoint->window = window;
    endpoint->view = view;
    if (window) g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&endpoint->window));
    if (view) g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&endpoint->view));
    if (view) {
        struct Watch {
            std::shared_ptr<BridgeCore> core;
            std::shared_ptr<bridge::PartStore> parts;
        };
        g_signal_connect_data(view, "load-changed",
                              G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer data) {
                                  auto* watch = static_cast<Watch*>(data);
                                  const char* uri = webkit_web_view_get_uri(v);
                                  document_changed(*watch->core, *watch->parts, event, uri ? uri : "");
                                  if (event == WEBKIT_LOAD_COMMITTED) deliver_token(watch->core, v);
                              }),
                              handed(std::make_unique<Watch>(Watch{endpoint->core, endpoint->parts})),
                              destroy_closure<Watch>, GConnectFlags(0));
    }
    std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandlerName;
    g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_message), handed(std::move(owned)),
                          destroy_closure<Endpoint>, GConnectFlags(0));
    return {};
}

}  // namespace velmora
