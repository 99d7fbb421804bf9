#include "gtk/quit.h"

#include <memory>
#include <string>

#include "gtk/host_entries.h"
#include "gtk/owned.h"

namespace velmora {
namespace {

constexpr char kGuardKey[] = "velmora-quit-guard";
// How often, and at most how long, quitting waits for file-service work.
constexpr guint kWritePollMs = 25;
constexpr gint64 kWriteWaitLimitUs = 120 * G_USEC_PER_SEC;

struct QuitGuard {
    GtkApplication* app = nullptr;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    HostServices* services = nullptr;
    bool asking = false;   // the page is deciding
    bool leaving = false;  // the page agreed; waiting for writes, then quit
};

QuitGuard* guard_of(GtkWindow* window) {
    return window ? static_cast<QuitGuard*>(g_object_get_data(G_OBJECT(window), kGuardKey)) : nullptr;
}

QuitGuard* main_guard(GtkApplication* app) {
    for (GList* w = gtk_application_get_windows(app); w; w = w->next) {
        if (QuitGuard* guard = guard_of(GTK_WINDOW(w->data))) return guard;
    }
    return nullptr;
}

struct WriteWait {
    Ref<GtkApplication> app;
    HostServices* services;
    gint64 deadline;
};

void quit_when_idle(GtkApplication* app, HostServices* services) {
    if (!services || !host_writes_pending(*services)) {
        g_application_quit(G_APPLICATION(app));
        return;
    }
    auto wait =
        std::make_unique<WriteWait>(WriteWait{share(app), services, g_get_monotonic_time() + kWriteWaitLimitUs});
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, kWritePollMs,
        [](gpointer data) -> gboolean {
            auto* wait = static_cast<WriteWait*>(data);
            if (host_writes_pending(*wait->services) && g_get_monotonic_time() < wait->deadline) {
                return G_SOURCE_CONTINUE;
            }
            if (host_writes_pending(*wait->services)) {
                g_printerr("Velmora: quitting while a file write is still running\n");
            }
            g_application_quit(G_APPLICATION(wait->app.get()));
            return G_SOURCE_REMOVE;
        },
        handed(std::move(wait)), destroy<WriteWait>);
}

// The page's answer is true (quit now) or false (stay); a page without the
// hook answers true (see host_entries.js). A page that cannot answer (its
// script failed, its process ended) does not keep the application open.
void quit_answered(GtkWindow* window, JSCValue* value, const GError* error) {
    bool quit = true;
    if (value) {
        quit = jsc_value_is_boolean(value) ? jsc_value_to_boolean(value) : true;
    } else {
        g_printerr("Velmora: the page did not answer the quit request: %s\n", error ? error->message : "unknown error");
    }
    if (QuitGuard* guard = guard_of(window)) {
        guard->asking = false;
        if (quit) {
            guard->leaving = true;
            quit_when_idle(guard->app, guard->services);
        }
    }
}

void ask_page(QuitGuard* guard) {
    if (guard->leaving) return;
    if (guard->asking) {
        gtk_window_present(guard->window);  // the page's question is showing
        return;
    }
    guard->asking = true;
    call_host_entry(guard->view, HostEntry::AskQuit, {},
                    [window = shared_ref(guard->window)](JSCValue* value, const GError* error) {
                        quit_answered(window.get(), value, error);
                    });
}

gboolean on_close_request(GtkWindow*, gpointer data) {
    auto* guard = static_cast<QuitGuard*>(data);
    ask_page(guard);
    return TRUE;  // the window goes with the application, once the page agreed
}

}  // namespace

void install_quit_guard(GtkApplication* app, GtkWindow* window, WebKitWebView* view, HostServices& services) {
    auto owned = std::make_unique<QuitGuard>(QuitGuard{app, window, view, &services});
    QuitGuard* guard = owned.get();
    g_object_set_data_full(G_OBJECT(window), kGuardKey, handed(std::move(owned)), destroy<QuitGuard>);
    g_signal_connect(window, "close-request", G_CALLBACK(on_close_request), guard);
}

void request_quit(GtkApplication* app) {
    if (QuitGuard* guard = main_guard(app)) ask_page(guard);
    else g_application_quit(G_APPLICATION(app));
}

void request_save(GtkWindow* window) {
    QuitGuard* guard = guard_of(window);
    if (!guard || guard->leaving) return;
    call_host_entry(guard->view, HostEntry::Save, {}, [](JSCValue* value, const GError* error) {
        if (!value) g_printerr("Velmora: the page did not save: %s\n", error ? error->message : "unknown error");
    });
}

void quit_after_writes(GtkApplication* app) {
    QuitGuard* guard = main_guard(app);
    if (guard) guard->leaving = true;
    quit_when_idle(app, guard ? guard->services : nullptr);
}

}  // namespace velmora
