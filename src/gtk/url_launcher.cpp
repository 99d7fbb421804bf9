// The product's launcher: addresses go to the desktop's default
// application, revealed paths to the file manager.
#include <memory>

#include "core/guarded.h"
#include "gtk/opener.h"
#include "gtk/owned.h"

namespace velmora {
namespace {

using Done = Launcher::Done;

void launch_address(const std::string& uri, Done done) {
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto finish = reclaim<Done>(data);
            g_autoptr(GError) error = nullptr;
            std::string failure;
            if (!g_app_info_launch_default_for_uri_finish(result, &error))
                failure = error ? error->message : "no application could open it";
            guarded("answering an opened address", [&] { (*finish)(std::move(failure)); });
        },
        handed(std::make_unique<Done>(std::move(done))));
}

// Opens the folder that holds `path` (a folder, never the file itself).
void open_containing_folder(const std::string& path, Done done) {
    g_autofree char* folder = g_path_get_dirname(path.c_str());
    g_autofree char* uri = g_filename_to_uri(folder, nullptr, nullptr);
    if (!uri) {
        done("cannot name the folder that holds " + path);
        return;
    }
    launch_address(uri, std::move(done));
}

struct Reveal {
    std::string path;
    std::string uri;
    Done done;

    void fall_back() { open_containing_folder(path, std::move(done)); }
};

void on_shown(GObject* source, GAsyncResult* result, gpointer data) {
    auto reveal = reclaim<Reveal>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) guarded("answering a revealed path", [&] { reveal->done({}); });
    else reveal->fall_back();
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    auto reveal = reclaim<Reveal>(data);
    Ref<GDBusConnection> bus = adopt(g_bus_get_finish(result, nullptr));
    if (!bus) {
        reveal->fall_back();
        return;
    }
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&items, "s", reveal->uri.c_str());
    g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_shown, handed(std::move(reveal)));
}

void reveal_path(const std::string& path, Done done) {
    g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        open_containing_folder(path, std::move(done));
        return;
    }
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus,
              handed(std::make_unique<Reveal>(Reveal{path, uri, std::move(done)})));
}

}  // namespace

Launcher system_launcher() { return Launcher{launch_address, reveal_path}; }

}  // namespace velmora
