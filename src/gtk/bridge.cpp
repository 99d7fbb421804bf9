#include "gtk/bridge.h"

#include <algorithm>
#include <exception>
#include <variant>

#include "core/bridge_parts.h"
#include "core/url_policy.h"
#include "gtk/bridge_script.h"
#include "gtk/dialogs.h"
#include "gtk/opener.h"

namespace velmora {
namespace {

using json::Value;

// One page call waiting for its answer. Lives on the main thread only:
// JSC values and the reply object are never touched elsewhere.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, std::shared_ptr<bridge::PartStore> parts)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(context ? JSC_CONTEXT(g_object_ref(context)) : nullptr),
          parts_(std::move(parts)) {}
    ~PendingReply() {
        if (!answered_) settle(false, "the host dropped the call", nullptr);
        webkit_script_message_reply_unref(reply_);
        if (context_) g_object_unref(context_);
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    void finish(bridge::Outcome outcome) {
        if (outcome.ok) settle(true, {}, &outcome.value, outcome.latin1);
        else settle(false, outcome.error, nullptr);
    }
    void refuse(const std::string& error) { settle(false, error, nullptr); }

private:
    // Answers with {ok, value} or {ok, error}; the injected script turns the
    // latter into a rejection with the text.
    // `value` is consumed: large texts are handed to JSC without a copy.
    // `latin1`: `value` holds bytes as Latin-1 text already.
    void settle(bool ok, const std::string& error, Value* value, bool latin1 = false) {
        if (answered_) return;
        answered_ = true;
        if (!context_) {
            webkit_script_message_reply_return_error_message(reply_, error.empty() ? "no script context" : error.c_str());
            return;
        }
        JSCValue* envelope = jsc_value_new_object(context_, nullptr, nullptr);
        JSCValue* flag = jsc_value_new_boolean(context_, ok);
        jsc_value_object_set_property(envelope, "ok", flag);
        g_object_unref(flag);
        // Bytes go as Latin-1 text; the script makes a Uint8Array of them.
        // A long text goes as a parcel that the script fetches in parts.
        const bool bytes = ok && value && (value->is_bytes() || (latin1 && value->is_string()));
        std::string long_text;
        if (bytes && value->is_bytes()) long_text = json::latin1_from_bytes(value->as_bytes());
        else if (ok && value && value->is_string()) long_text = std::move(value->as_string());
        const bool parcel = long_text.size() > bridge::kPartBytes && parts_;
        const char* name = !ok ? "error" : parcel ? "parcel" : bytes ? "bytes" : "value";
        JSCValue* member;
        if (!ok) {
            member = new_string(json::sanitize_utf8(error));
        } else if (parcel) {
            bridge::PartStore::Parcel kept = parts_->keep(std::move(long_text));
            Value description(json::Object{{"id", kept.id}, {"count", static_cast<double>(kept.count)}, {"bytes", bytes}});
            member = to_js(description);
        } else if (bytes || (value && value->is_string())) {
            member = new_string(std::move(long_text));
        } else {
            member = value ? to_js(*value) : jsc_value_new_null(context_);
        }
        jsc_value_object_set_property(envelope, name, member);
        g_object_unref(member);
        webkit_script_message_reply_return_value(reply_, envelope);
        g_object_unref(envelope);
        jsc_context_clear_exception(context_);
    }

    JSCValue* new_string(std::string text) {
        // Hands the bytes over without another copy; the text is valid UTF-8.
        auto* owned = new std::string(std::move(text));
        GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                   [](gpointer s) { delete static_cast<std::string*>(s); }, owned);
        JSCValue* v = jsc_value_new_string_from_bytes(context_, bytes);
        g_bytes_unref(bytes);
        return v;
    }

    // Outcome texts are valid UTF-8 already (the operations make them so,
    // off the main thread); they are moved, not checked again here.
    JSCValue* to_js(Value& v) {
        switch (v.type()) {
            case json::Type::Null: return jsc_value_new_null(context_);
            case json::Type::Bool: return jsc_value_new_boolean(context_, v.as_bool());
            case json::Type::Number: return jsc_value_new_number(context_, v.as_number());
            case json::Type::String: return new_string(std::move(v.as_string()));
            case json::Type::Bytes: return new_string(json::latin1_from_bytes(v.as_bytes()));
            case json::Type::Array: {
                GPtrArray* items = g_ptr_array_new_with_free_func(g_object_unref);
                for (auto& item : v.as_array()) g_ptr_array_add(items, to_js(item));
                JSCValue* array = jsc_value_new_array_from_garray(context_, items);
                g_ptr_array_unref(items);
                return array;
            }
            case json::Type::Object: {
                JSCValue* object = jsc_value_new_object(context_, nullptr, nullptr);
                for (auto& [key, item] : v.as_object()) {
                    JSCValue* member = to_js(item);
                    jsc_value_object_set_property(object, json::sanitize_utf8(key).c_str(), member);
                    g_object_unref(member);
                }
                return object;
            }
        }
        return jsc_value_new_undefined(context_);
    }

    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::shared_ptr<bridge::PartStore> parts_;
    bool answered_ = false;
};

// A window's connection to the bridge.
struct Endpoint {
    std::shared_ptr<BridgeCore> core;
    std::string window_label;
    GtkWindow* window = nullptr;       // weak
    WebKitWebView* view = nullptr;     // weak
    std::shared_ptr<bridge::PartStore> parts = std::make_shared<bridge::PartStore>();

    ~Endpoint() {
        if (window) g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
        if (view) g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
    }
};

std::string text_of(JSCValue* v) {
    GBytes* bytes = jsc_value_to_string_as_bytes(v);
    if (!bytes) return {};
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string out(data ? data : "", size);
    g_bytes_unref(bytes);
    return out;
}

// Members of one of the packed argument maps, as `convert` makes them.
// A member longer than `max` is left out and named in `too_long`.
template <typename Convert>
void unpack_map(JSCValue* packed, const char* map_name, json::Object& into, Convert convert,
                std::size_t max = SIZE_MAX, std::string* too_long = nullptr) {
    JSCValue* map = jsc_value_object_get_property(packed, map_name);
    if (map && jsc_value_is_object(map)) {
        gchar** names = jsc_value_object_enumerate_properties(map);
        for (gchar** name = names; name && *name; ++name) {
            JSCValue* member = jsc_value_object_get_property(map, *name);
            if (member && jsc_value_is_string(member)) {
                std::string text = text_of(member);
                if (text.size() > max) {
                    if (too_long && too_long->empty()) *too_long = *name;
                } else {
                    into.insert_or_assign(*name, convert(std::move(text)));
                }
            }
            if (member) g_object_unref(member);
        }
        g_strfreev(names);
    }
    if (map) g_object_unref(map);
}

Value parsed_or_null(const std::string& text) {
    json::ParseResult parsed = json::parse(text);
    return parsed.value ? std::move(*parsed.value) : Value();
}

// The arguments object as the injected script packs it: text members as
// they are (a 50 MB `contents` is taken directly, not through JSON), bytes
// as Latin-1 text, the other (small) members as JSON text; `whole` holds
// the JSON of arguments that were no object. JSON longer than
// kMaxJsonBytes is not parsed: `too_long` names it instead. Every upload
// the arguments name is taken from `parts`, whatever becomes of the call.
Value args_from_js(JSCValue* packed, bridge::PartStore& parts, std::string& too_long,
                   std::vector<std::string>& latin1) {
    if (!packed || !jsc_value_is_object(packed)) return Value(json::Object{});
    JSCValue* whole = jsc_value_object_get_property(packed, "whole");
    if (whole && jsc_value_is_string(whole)) {
        std::string text = text_of(whole);
        g_object_unref(whole);
        if (text.size() > bridge::kMaxJsonBytes) {
            too_long = "arguments";
            return Value();
        }
        return parsed_or_null(text);
    }
    if (whole) g_object_unref(whole);
    json::Object members;
    unpack_map(packed, "json", members, parsed_or_null, bridge::kMaxJsonBytes, &too_long);
    unpack_map(packed, "text", members, [](std::string text) { return Value(std::move(text)); });
    // Bytes stay Latin-1 text here; the operation decodes them on its worker.
    json::Object bytes;
    unpack_map(packed, "bytes", bytes, [](std::string text) { return Value(std::move(text)); });
    for (auto& [name, value] : bytes) {
        latin1.push_back(name);
        members.insert_or_assign(name, std::move(value));
    }
    // Long members sent ahead in parts: {name: {id, bytes}}.
    JSCValue* sent = jsc_value_object_get_property(packed, "parts");
    if (sent && jsc_value_is_object(sent)) {
        gchar** names = jsc_value_object_enumerate_properties(sent);
        for (gchar** name = names; name && *name; ++name) {
            JSCValue* entry = jsc_value_object_get_property(sent, *name);
            JSCValue* id = entry ? jsc_value_object_get_property(entry, "id") : nullptr;
            JSCValue* is_bytes = entry ? jsc_value_object_get_property(entry, "bytes") : nullptr;
            std::optional<std::string> text;
            if (id && jsc_value_is_string(id)) text = parts.take(text_of(id));
            Value member;
            if (text && is_bytes && jsc_value_to_boolean(is_bytes)) {
                member = Value(std::move(*text));
                latin1.push_back(*name);
            } else if (text) {
                member = Value(std::move(*text));
            }
            members.insert_or_assign(*name, std::move(member));
            for (JSCValue* v : {entry, id, is_bytes})
                if (v) g_object_unref(v);
        }
        g_strfreev(names);
    }
    if (sent) g_object_unref(sent);
    return Value(std::move(members));
}

JSCValue* property(JSCValue* object, const char* name) {
    return jsc_value_object_get_property(object, name);
}

std::optional<std::string> string_property(JSCValue* object, const char* name) {
    JSCValue* v = property(object, name);
    std::optional<std::string> out;
    if (v && jsc_value_is_string(v)) out = text_of(v);
    if (v) g_object_unref(v);
    return out;
}

void run_file(const std::shared_ptr<BridgeCore>& core, bridge::FileTask task, PendingReply* pending) {
    GTask* call = g_task_new(nullptr, nullptr,
                             [](GObject*, GAsyncResult* result, gpointer data) {
                                 auto* reply = static_cast<PendingReply*>(data);
                                 auto* outcome = static_cast<bridge::Outcome*>(
                                     g_task_propagate_pointer(G_TASK(result), nullptr));
                                 try {
                                     if (outcome) reply->finish(std::move(*outcome));
                                 } catch (...) {
                                 }
                                 delete outcome;
                                 delete reply;
                             },
                             pending);
    std::string key = bridge::order_key(task);
    auto shared_task = std::make_shared<bridge::FileTask>(std::move(task));
    core->file_queues.submit(key, [call, shared_task] {
        auto* outcome = new bridge::Outcome(bridge::run_file_task(*shared_task));
        g_task_return_pointer(call, outcome, [](gpointer o) { delete static_cast<bridge::Outcome*>(o); });
        g_object_unref(call);
    });
}

// The page sending a long argument ahead ("put") or fetching a part of a
// long answer ("get"); the caller is checked already.
void handle_part(Endpoint& endpoint, JSCValue* message, const std::string& kind, PendingReply* pending) {
    auto id = string_property(message, "id");
    if (!id) {
        pending->refuse("call refused: a part message needs an id");
    } else if (kind == "put") {
        JSCValue* text = property(message, "text");
        std::string error = text && jsc_value_is_string(text) ? endpoint.parts->append(*id, text_of(text))
                                                              : "a part must be text";
        if (text) g_object_unref(text);
        if (error.empty()) pending->finish({});
        else pending->refuse("call refused: " + error);
    } else if (kind == "get") {
        JSCValue* index = property(message, "index");
        double n = index && jsc_value_is_number(index) ? jsc_value_to_double(index) : -1;
        if (index) g_object_unref(index);
        std::optional<std::string> piece;
        if (n >= 0 && n < 1e9 && n == static_cast<double>(static_cast<std::size_t>(n)))
            piece = endpoint.parts->part(*id, static_cast<std::size_t>(n));
        if (piece) {
            bridge::Outcome outcome;
            outcome.value = Value(std::move(*piece));
            pending->finish(std::move(outcome));
        } else {
            pending->refuse("call refused: no part " + bridge::quote(*id) + " of that number is waiting");
        }
    } else if (kind == "drop") {
        endpoint.parts->drop(*id);
        pending->finish({});
    } else {
        pending->refuse("call refused: unknown part message " + bridge::quote(kind));
    }
    delete pending;
}

// The injected script asking for its token. Whoever asks, the token goes
// only into the page shown now, through its bridge's receiver: a page on
// its way out that asks gets nothing.
void handle_hello(Endpoint& endpoint, PendingReply* pending) {
    if (endpoint.window_label == permissions::kWindowLabel && endpoint.view)
        deliver_token(endpoint.core, endpoint.view);
    pending->finish({});
    delete pending;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* endpoint = static_cast<Endpoint*>(data);
    auto* pending = new PendingReply(reply, message ? jsc_value_get_context(message) : nullptr, endpoint->parts);
    try {
        if (!message || !jsc_value_is_object(message) || jsc_value_is_array(message)) {
            pending->refuse("call refused: a bridge message must be an object");
            delete pending;
            return TRUE;
        }
        const auto& core = endpoint->core;
        if (JSCValue* hello = property(message, "hello")) {
            const bool asks = jsc_value_is_boolean(hello) && jsc_value_to_boolean(hello);
            g_object_unref(hello);
            if (asks) {
                handle_hello(*endpoint, pending);
                return TRUE;
            }
        }
        // Checked against the document the host knows is shown now: its
        // address and the token handed to it.
        bridge::Caller caller;
        caller.window = endpoint->window_label;
        caller.page_uri = endpoint->view ? core->committed_uri : "";
        caller.token = string_property(message, "token");

        // The caller is checked before anything else of the message is read.
        if (std::string refusal = bridge::check_caller(core->host, caller); !refusal.empty()) {
            g_message("%s (from %s)", refusal.c_str(), bridge::quote(caller.page_uri).c_str());
            pending->refuse(refusal);
            delete pending;
            return TRUE;
        }
        if (auto part = string_property(message, "part")) {
            handle_part(*endpoint, message, *part, pending);
            return TRUE;
        }
        bridge::Call call;
        auto service = string_property(message, "service");
        auto operation = string_property(message, "operation");
        if (!service || !operation) {
            pending->refuse("call refused: the service and operation must be text");
            delete pending;
            return TRUE;
        }
        call.service = std::move(*service);
        call.operation = std::move(*operation);
        // Read (and so taken from the part store) before anything can refuse the call.
        std::string too_long;
        JSCValue* args = property(message, "args");
        call.args = args ? args_from_js(args, *endpoint->parts, too_long, call.latin1) : Value(json::Object{});
        if (args) g_object_unref(args);
        if (permissions::service_known(call.service) && !core->registered(call.service)) {
            pending->refuse("call refused: the service " + bridge::quote(call.service) + " is not registered");
            delete pending;
            return TRUE;
        }
        if (!too_long.empty()) {
            pending->refuse(bridge::cut_text(json::sanitize_utf8(call.service + "." + call.operation), 120) +
                            ": argument " + bridge::quote(too_long) +
                            " is larger than the host reads as JSON (" +
                            std::to_string(bridge::kMaxJsonBytes >> 20) +
                            " MiB); send bytes as a Uint8Array [E2BIG]");
            delete pending;
            return TRUE;
        }

        bridge::Checked checked = bridge::check_call(core->host, caller, std::move(call));
        if (!checked.ok()) {
            pending->refuse(checked.error);
            delete pending;
            return TRUE;
        }
        if (auto* file = std::get_if<bridge::FileTask>(&checked.task)) {
            run_file(core, std::move(*file), pending);
        } else if (auto* dialog = std::get_if<bridge::DialogTask>(&checked.task)) {
            show_dialog(endpoint->window, std::move(*dialog), [pending](bridge::Outcome outcome) {
                pending->finish(std::move(outcome));
                delete pending;
            });
        } else if (auto* open = std::get_if<bridge::OpenTask>(&checked.task)) {
            open_target(std::move(*open), [pending](bridge::Outcome outcome) {
                pending->finish(std::move(outcome));
                delete pending;
            });
        } else {
            pending->refuse("call refused: nothing to run");
            delete pending;
        }
    } catch (const std::exception& e) {
        pending->refuse(std::string("call failed inside the host: ") + e.what());
        delete pending;
    } catch (...) {
        pending->refuse("call failed inside the host");
        delete pending;
    }
    return TRUE;
}

}  // namespace

void deliver_token(const std::shared_ptr<BridgeCore>& core, WebKitWebView* view) {
    if (core->token_delivered || core->host.token.empty() || !url_policy::is_builtin_origin(core->committed_uri))
        return;
    struct Delivery {
        std::shared_ptr<BridgeCore> core;
        std::string token;
    };
    const std::string script = token_delivery_script(core->receiver, core->host.token);
    // Runs in the main frame's document as it is when WebKit gets to it:
    // the one just committed, or a later one whose commit voids this token.
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            const bool held = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
            if (value) g_object_unref(value);
            if (held && delivery->token == delivery->core->host.token) delivery->core->token_delivered = true;
        },
        new Delivery{core, core->host.token});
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
    GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
    g_task_set_task_data(task, new std::function<void()>(std::move(job)),
                         [](gpointer f) { delete static_cast<std::function<void()>*>(f); });
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
        try {
            (*static_cast<std::function<void()>*>(data))();
        } catch (...) {
        }
        g_task_return_boolean(t, TRUE);
    });
    g_object_unref(task);
}

std::string attach_bridge(std::shared_ptr<BridgeCore> core, const char* window_label, GtkWindow* window,
                          WebKitWebView* view, WebKitUserContentManager* manager) {
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandlerName,
                                                                                 nullptr))
        return std::string("cannot register the script-message handler \"") + kBridgeHandlerName + "\"";
    auto* endpoint = new Endpoint{std::move(core), window_label ? window_label : "", window, view};
    if (window) g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&endpoint->window));
    if (view) g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&endpoint->view));
    if (view) {
        struct Watch {
            std::shared_ptr<BridgeCore> core;
            std::shared_ptr<bridge::PartStore> parts;
        };
        g_signal_connect_data(
            view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer data) {
                auto* watch = static_cast<Watch*>(data);
                const char* uri = webkit_web_view_get_uri(v);
                document_changed(*watch->core, *watch->parts, event, uri ? uri : "");
                if (event == WEBKIT_LOAD_COMMITTED) deliver_token(watch->core, v);
            }),
            new Watch{endpoint->core, endpoint->parts},
            [](gpointer w, GClosure*) { delete static_cast<Watch*>(w); }, GConnectFlags(0));
    }
    std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandlerName;
    g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_message), endpoint,
                          [](gpointer e, GClosure*) { delete static_cast<Endpoint*>(e); }, GConnectFlags(0));
    return {};
}

}  // namespace velmora
