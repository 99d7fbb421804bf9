// launch_address() and reveal_path() for the product and, built with
// VELMORA_TESTHOST, for the test executable, which records each address or
// path on standard error as
//   velmora-testhost: open-address <address>
//   velmora-testhost: reveal-path <path>
// and launches nothing.
#include <cstdio>

#include "gtk/opener.h"

namespace velmora {

#ifdef VELMORA_TESTHOST

void launch_address(const std::string& uri, std::function<void(std::string)> done) {
    std::fprintf(stderr, "velmora-testhost: open-address %s\n", uri.c_str());
    std::fflush(stderr);
    done({});
}

void reveal_path(const std::string& path, std::function<void(std::string)> done) {
    std::fprintf(stderr, "velmora-testhost: reveal-path %s\n", path.c_str());
    std::fflush(stderr);
    done({});
}

#else

void launch_address(const std::string& uri, std::function<void(std::string)> done) {
    auto* pending = new std::function<void(std::string)>(std::move(done));
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto* finish = static_cast<std::function<void(std::string)>*>(data);
            GError* error = nullptr;
            std::string failure;
            if (!g_app_info_launch_default_for_uri_finish(result, &error))
                failure = error ? error->message : "no application could open it";
            g_clear_error(&error);
            try {
                (*finish)(std::move(failure));
            } catch (...) {
            }
            delete finish;
        },
        pending);
}

namespace {

// Opens the folder that holds `path` (a folder, never the file itself).
void open_containing_folder(const std::string& path, std::function<void(std::string)> done) {
    char* folder = g_path_get_dirname(path.c_str());
    char* uri = g_filename_to_uri(folder, nullptr, nullptr);
    g_free(folder);
    if (!uri) {
        done("cannot name the folder that holds " + path);
        return;
    }
    std::string address = uri;
    g_free(uri);
    launch_address(address, std::move(done));
}

struct Reveal {
    std::string path;
    std::string uri;
    std::function<void(std::string)> done;

    void fall_back() { open_containing_folder(path, std::move(done)); }
};

void on_shown(GObject* source, GAsyncResult* result, gpointer data) {
    auto* reveal = static_cast<Reveal*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        g_variant_unref(reply);
        try {
            reveal->done({});
        } catch (...) {
        }
    } else {
        g_clear_error(&error);
        reveal->fall_back();
    }
    delete reveal;
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    auto* reveal = static_cast<Reveal*>(data);
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (!bus) {
        reveal->fall_back();
        delete reveal;
        return;
    }
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&items, "s", reveal->uri.c_str());
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_shown, reveal);
    g_object_unref(bus);
}

}  // namespace

void reveal_path(const std::string& path, std::function<void(std::string)> done) {
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        open_containing_folder(path, std::move(done));
        return;
    }
    auto* reveal = new Reveal{path, uri, std::move(done)};
    g_free(uri);
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, reveal);
}

#endif

}  // namespace velmora
