#include "gtk/app.h"

#include <cstdio>
#include <exception>

#include "core/config.h"
#include "gtk/menu.h"
#include "gtk/owned.h"

namespace velmora {
namespace {

struct AppState {
    AppBuilder builder;
    const ConfigContext* context = nullptr;
    bool activated = false;
    std::string failure;
};

void fail(GtkApplication* app, AppState& state, std::string cause) {
    state.failure = std::move(cause);
    while (GList* windows = gtk_application_get_windows(app)) {
        gtk_window_destroy(GTK_WINDOW(windows->data));
    }
    g_application_quit(G_APPLICATION(app));
}

void on_activate(GtkApplication* app, gpointer data) {
    auto& state = *static_cast<AppState*>(data);
    if (state.activated) {
        if (GtkWindow* window = gtk_application_get_active_window(app)) gtk_window_present(window);
        return;
    }
    state.activated = true;
    try {
        install_app_actions(app);
        Ref<GMenuModel> menu = adopt(build_menu_model());
        gtk_application_set_menubar(app, menu.get());

        const std::string url = state.builder.start_url.empty() ? start_page_url() : state.builder.start_url;
        const MainWindow main = create_main_window(app, *state.context, *state.builder.services, url);
        if (state.builder.on_window_created) state.builder.on_window_created(app, main);
        gtk_window_present(GTK_WINDOW(main.window));
    } catch (const std::exception& e) {
        fail(app, state, e.what());
    } catch (...) {
        fail(app, state, "unknown failure");
    }
}

}  // namespace

int run_application(AppBuilder builder, const ConfigContext& context) {
    AppState state{std::move(builder), &context, false, {}};
    Ref<GtkApplication> app = adopt(gtk_application_new(config::kIdentifier, G_APPLICATION_NON_UNIQUE));
    g_signal_connect(app.get(), "activate", G_CALLBACK(on_activate), &state);
    // The host takes no command-line options of its own.
    int status = g_application_run(G_APPLICATION(app.get()), 0, nullptr);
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
