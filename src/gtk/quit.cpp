#include "gtk/quit.h"

#include <string>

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

// The page's answer is true (quit now) or false (stay). A page without the
// hook (another document, a failed load) cannot hold unsaved work of ours,
// so it does not keep the application from quitting.
constexpr char kAskPage[] =
    "const page = window.__velmoraPage;\n"
    "if (!page || typeof page.requestQuit !== 'function') return true;\n"
    "return (await page.requestQuit()) === true;\n";

constexpr char kSavePage[] =
    "const page = window.__velmoraPage;\n"
    "if (!page || typeof page.save !== 'function') return false;\n"
    "return (await page.save()) === true;\n";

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
    GtkApplication* app;
    HostServices* services;
    gint64 deadline;
};

void quit_when_idle(GtkApplication* app, HostServices* services) {
    if (!services || !host_writes_pending(*services)) {
        g_application_quit(G_APPLICATION(app));
        return;
    }
    auto* wait = new WriteWait{app, services, g_get_monotonic_time() + kWriteWaitLimitUs};
    g_object_ref(app);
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
            g_application_quit(G_APPLICATION(wait->app));
            return G_SOURCE_REMOVE;
        },
        wait,
        [](gpointer data) {
            auto* wait = static_cast<WriteWait*>(data);
            g_object_unref(wait->app);
            delete wait;
        });
}

void ask_page(QuitGuard* guard) {
    if (guard->leaving) return;
    if (guard->asking) {
        gtk_window_present(guard->window);  // the page's question is showing
        return;
    }
    guard->asking = true;
    g_object_ref(guard->window);
    webkit_web_view_call_async_javascript_function(
        guard->view, kAskPage, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            auto* window = static_cast<GtkWindow*>(data);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            // A page that cannot answer (its script failed, its process ended)
            // does not keep the application open.
            bool quit = true;
            if (value) {
                quit = jsc_value_is_boolean(value) ? jsc_value_to_boolean(value) : true;
                g_object_unref(value);
            } else {
                g_printerr("Velmora: the page did not answer the quit request: %s\n",
                           error ? error->message : "unknown error");
            }
            g_clear_error(&error);
            if (QuitGuard* guard = guard_of(window)) {
                guard->asking = false;
                if (quit) {
                    guard->leaving = true;
                    quit_when_idle(guard->app, guard->services);
                }
            }
            g_object_unref(window);
        },
        guard->window);
}

gboolean on_close_request(GtkWindow*, gpointer data) {
    auto* guard = static_cast<QuitGuard*>(data);
    ask_page(guard);
    return TRUE;  // the window goes with the application, once the page agreed
}

}  // namespace

void install_quit_guard(GtkApplication* app, GtkWindow* window, WebKitWebView* view, HostServices& services) {
    auto* guard = new QuitGuard{app, window, view, &services};
    g_object_set_data_full(G_OBJECT(window), kGuardKey, guard,
                           [](gpointer data) { delete static_cast<QuitGuard*>(data); });
    g_signal_connect(window, "close-request", G_CALLBACK(on_close_request), guard);
}

void request_quit(GtkApplication* app) {
    if (QuitGuard* guard = main_guard(app)) ask_page(guard);
    else g_application_quit(G_APPLICATION(app));
}

void request_save(GtkWindow* window) {
    QuitGuard* guard = guard_of(window);
    if (!guard || guard->leaving) return;
    webkit_web_view_call_async_javascript_function(
        guard->view, kSavePage, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (!value) {
                g_printerr("Velmora: the page did not save: %s\n", error ? error->message : "unknown error");
            }
            g_clear_error(&error);
            if (value) g_object_unref(value);
        },
        nullptr);
}

void quit_after_writes(GtkApplication* app) {
    QuitGuard* guard = main_guard(app);
    if (guard) guard->leaving = true;
    quit_when_idle(app, guard ? guard->services : nullptr);
}

}  // namespace velmora
