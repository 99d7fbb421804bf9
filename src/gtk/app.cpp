#include "gtk/app.h"

#include <cstdio>
#include <exception>

#include "core/config.h"
#include "core/json.h"
#include "gtk/host_entries.h"
#include "gtk/menu.h"
#include "gtk/owned.h"

namespace velmora {
namespace {

struct AppState {
    AppBuilder builder;
    const ConfigContext* context = nullptr;
    bool activated = false;
    std::string failure;
    MainWindow main;
    // Files opened with Velmora wait here until the page has loaded.
    bool page_loaded = false;
    json::Array opened;
};

void fail(GtkApplication* app, AppState& state, std::string cause) {
    state.failure = std::move(cause);
    while (GList* windows = gtk_application_get_windows(app)) {
        gtk_window_destroy(GTK_WINDOW(windows->data));
    }
    g_application_quit(G_APPLICATION(app));
}

// Hands the files opened so far to the page once it has loaded. A page that
// does not take them leaves them where they are; the log names them.
void hand_opened_files(AppState& state) {
    if (!state.page_loaded || state.opened.empty() || !state.main.view) return;
    const std::string list = json::serialize(json::Value(std::move(state.opened)));
    state.opened.clear();
    call_host_entry(state.main.view, HostEntry::OpenFiles, list, [list](JSCValue* value, const GError* error) {
        if (value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value)) return;
        g_warning("the page did not take the files opened: %s%s%s", list.c_str(), error ? ": " : "",
                  error ? error->message : "");
    });
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& state = *static_cast<AppState*>(data);
    if (event == WEBKIT_LOAD_STARTED) state.page_loaded = false;
    if (event != WEBKIT_LOAD_FINISHED) return;
    state.page_loaded = true;
    hand_opened_files(state);
}

// The main window, made on the first activation or opening and presented on
// every later one. False when it could not be made.
bool show_main_window(GtkApplication* app, AppState& state) {
    if (state.activated) {
        if (GtkWindow* window = gtk_application_get_active_window(app)) gtk_window_present(window);
        return state.failure.empty();
    }
    state.activated = true;
    try {
        install_app_actions(app);
        Ref<GMenuModel> menu = adopt(build_menu_model());
        gtk_application_set_menubar(app, menu.get());

        const std::string url = state.builder.start_url.empty() ? start_page_url() : state.builder.start_url;
        state.main = create_main_window(app, *state.context, *state.builder.services, url);
        g_signal_connect(state.main.view, "load-changed", G_CALLBACK(on_load_changed), &state);
        if (state.builder.on_window_created) state.builder.on_window_created(app, state.main);
        gtk_window_present(GTK_WINDOW(state.main.window));
        return true;
    } catch (const std::exception& e) {
        fail(app, state, e.what());
    } catch (...) {
        fail(app, state, "unknown failure");
    }
    return false;
}

void on_activate(GtkApplication* app, gpointer data) { show_main_window(app, *static_cast<AppState*>(data)); }

// Files from this start's command line, or from a later start's, which
// GApplication hands to the window already running: the page may read them
// (fs.readFile with the base of opened files) and is told to import them.
void on_open(GtkApplication* app, GFile** files, int count, const char*, gpointer data) {
    auto& state = *static_cast<AppState*>(data);
    if (!show_main_window(app, state)) return;
    std::vector<std::string> readable;
    for (int i = 0; i < count; ++i) {
        g_autofree char* path = g_file_get_path(files[i]);
        g_autofree char* name = g_file_get_basename(files[i]);
        g_autofree char* uri = g_file_get_uri(files[i]);
        json::Object entry;
        if (!path) {
            entry["name"] = uri;
            entry["error"] = "it is not a file on this computer";
        } else if (!g_utf8_validate(path, -1, nullptr)) {
            entry["name"] = uri;
            entry["error"] = "its name is not valid UTF-8; rename it and open it again";
        } else {
            entry["name"] = name;
            entry["path"] = path;
            readable.emplace_back(path);
        }
        state.opened.emplace_back(std::move(entry));
    }
    grant_opened_files(*state.builder.services, readable);
    hand_opened_files(state);
}

}  // namespace

int run_application(AppBuilder builder, const ConfigContext& context) {
    AppState state;
    state.builder = std::move(builder);
    state.context = &context;
    // One window per desktop session: a second start hands its files to the
    // first over the session bus and ends. Without a session bus every start
    // runs on its own.
    Ref<GtkApplication> app = adopt(gtk_application_new(config::kIdentifier, G_APPLICATION_HANDLES_OPEN));
    g_signal_connect(app.get(), "activate", G_CALLBACK(on_activate), &state);
    g_signal_connect(app.get(), "open", G_CALLBACK(on_open), &state);
    // GApplication sees the files as absolute addresses: the command line is
    // already checked (core/command_line.h), and a running window resolves no
    // relative name against its own folder.
    std::vector<std::string> uris;
    for (const auto& file : state.builder.files) {
        Ref<GFile> located = adopt(g_file_new_for_commandline_arg(file.c_str()));
        g_autofree char* uri = g_file_get_uri(located.get());
        uris.emplace_back(uri);
    }
    std::vector<char*> argv{const_cast<char*>(config::kCommandName)};
    for (auto& uri : uris) argv.push_back(uri.data());
    argv.push_back(nullptr);
    int status = g_application_run(G_APPLICATION(app.get()), static_cast<int>(argv.size() - 1), argv.data());
    // Quit leaves the windows open; close them before the application goes.
    while (GList* windows = gtk_application_get_windows(app.get())) {
        gtk_window_destroy(GTK_WINDOW(windows->data));
    }
    app.reset();
    if (!state.failure.empty()) {
        std::fprintf(stderr, "error while running %s: %s\n", config::kProductName, state.failure.c_str());
        return config::kStartupFailureStatus;
    }
    return status;
}

}  // namespace velmora
