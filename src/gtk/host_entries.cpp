#include "gtk/host_entries.h"

#include <memory>

#include "core/bridge.h"
#include "core/guarded.h"
#include "gtk/bridge_script.h"
#include "gtk/owned.h"

namespace velmora {
namespace {

// Where the view keeps the name of its pages' entry points.
constexpr char kNameKey[] = "velmora-host-entries";

// The one script the host runs for every call; its arguments (`name`,
// `entry`, `argument`) come as values, never as script text.
constexpr char kCall[] = "const entries = window[name]; return entries ? entries[entry](argument) : undefined;";

const char* entry_name(HostEntry entry) {
    switch (entry) {
        case HostEntry::ReceiveToken:
            return "receiveToken";
        case HostEntry::AskQuit:
            return "askQuit";
        case HostEntry::Save:
            return "save";
        case HostEntry::DownloadEnded:
            return "downloadEnded";
        case HostEntry::ShowHelp:
            return "showHelp";
        case HostEntry::Edit:
            return "edit";
        case HostEntry::OpenFiles:
            return "openFiles";
    }
    return "";
}

}  // namespace

std::string attach_host_entries(WebKitWebView* view, const std::string& receiver) {
    const std::string name = "__velmoraHost_" + bridge::make_token();
    g_object_set_data_full(G_OBJECT(view), kNameKey, g_strdup(name.c_str()), g_free);
    return host_entries_script(name, receiver);
}

void call_host_entry(WebKitWebView* view, HostEntry entry, const std::string& argument, EntryAnswer answer) {
    const char* name = static_cast<const char*>(g_object_get_data(G_OBJECT(view), kNameKey));
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert(&dict, "name", "s", name ? name : "");
    g_variant_dict_insert(&dict, "entry", "s", entry_name(entry));
    g_variant_dict_insert(&dict, "argument", "s", argument.c_str());
    g_autoptr(GVariant) arguments = g_variant_ref_sink(g_variant_dict_end(&dict));
    if (!answer) {
        webkit_web_view_call_async_javascript_function(view, kCall, -1, arguments, nullptr, nullptr, nullptr, nullptr,
                                                       nullptr);
        return;
    }
    webkit_web_view_call_async_javascript_function(
        view, kCall, -1, arguments, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto answer = reclaim<EntryAnswer>(data);
            g_autoptr(GError) error = nullptr;
            Ref<JSCValue> value =
                adopt(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error));
            guarded("an answer of the page", [&] { (*answer)(value.get(), error); });
        },
        handed(std::make_unique<EntryAnswer>(std::move(answer))));
}

}  // namespace velmora
