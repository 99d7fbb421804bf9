#include "gtk/window.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

#include "core/config.h"
#include "gtk/menu.h"
#include "gtk/owned.h"
#include "gtk/quit.h"
#include "gtk/scheme.h"
#include "gtk/user_scripts.h"

namespace velmora {
namespace {

// Per-user folder below an XDG base folder, named by the identifier.
std::string site_data_folder(const char* base) {
    g_autofree char* path = g_build_filename(base, config::kIdentifier, nullptr);
    std::string result = path;
    if (g_mkdir_with_parents(result.c_str(), 0700) != 0) {
        throw std::runtime_error("cannot create folder " + result + ": " + std::strerror(errno));
    }
    return result;
}

// GTK 4 places windows through the window manager; on X11 the window is
// moved to the centre of its monitor once it has a surface.
void centre_on_screen(GtkWidget* widget, gpointer) {
#ifdef GDK_WINDOWING_X11
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (!GDK_IS_X11_SURFACE(surface)) return;
    GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface);
    if (!monitor) return;
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_default_size(GTK_WINDOW(widget), &width, &height);
    XMoveWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface),
                area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
#else
    (void)widget;
#endif
}

// GtkWindow sets its icon list from the icon theme when it is realized; the
// built-in icon replaces that list right after.
void apply_window_icon(GtkWidget* widget, gpointer texture) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
    if (!GDK_IS_TOPLEVEL(surface)) return;
    g_autoptr(GList) icons = g_list_append(nullptr, texture);
    gdk_toplevel_set_icon_list(GDK_TOPLEVEL(surface), icons);
}

WebKitWebView* create_web_view(const ConfigContext& context, WebKitUserContentManager* content) {
    const std::string data_dir = site_data_folder(g_get_user_data_dir());
    const std::string cache_dir = site_data_folder(g_get_user_cache_dir());
    Ref<WebKitNetworkSession> session = adopt(webkit_network_session_new(data_dir.c_str(), cache_dir.c_str()));

    Ref<WebKitWebContext> web_context = adopt(webkit_web_context_new());
    register_builtin_scheme(web_context.get(), *context.assets);

    Ref<WebKitSettings> settings = adopt(webkit_settings_new());
    webkit_settings_set_enable_javascript(settings.get(), TRUE);

    // The view holds references of its own to all three.
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session.get(), "web-context",
                                        web_context.get(), "user-content-manager", content, "settings", settings.get(),
                                        nullptr));
}

}  // namespace

std::string start_page_url() { return std::string(config::kOrigin) + "/" + config::kStartPage; }

GdkTexture* window_icon_texture(const ConfigContext& context) {
    g_autoptr(GBytes) pixels = g_bytes_new_static(context.window_icon.data(), context.window_icon.size());
    return gdk_memory_texture_new(config::kWindowIconSize, config::kWindowIconSize, GDK_MEMORY_R8G8B8A8, pixels,
                                  config::kWindowIconSize * 4);
}

MainWindow create_main_window(GtkApplication* app, const ConfigContext& context, HostServices& services,
                              const std::string& url) {
    // Ours until the end: the web view takes a reference of its own.
    Ref<WebKitUserContentManager> content = adopt(webkit_user_content_manager_new());
    WebKitWebView* view = create_web_view(context, content.get());

    auto* window = GTK_APPLICATION_WINDOW(gtk_application_window_new(app));
    gtk_widget_set_name(GTK_WIDGET(window), config::kMainWindowLabel);
    gtk_window_set_title(GTK_WINDOW(window), config::kProductName);
    gtk_window_set_default_size(GTK_WINDOW(window), config::kMainWindowWidth, config::kMainWindowHeight);
    gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
    gtk_application_window_set_show_menubar(window, TRUE);
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
    install_window_actions(window, view);

    Ref<GdkTexture> icon = adopt(window_icon_texture(context));
    g_object_set_data_full(G_OBJECT(app), kWindowIconKey, g_object_ref(icon.get()), g_object_unref);
    g_signal_connect_data(
        window, "realize", G_CALLBACK(apply_window_icon), icon.release(),
        [](gpointer texture, GClosure*) { g_object_unref(texture); }, G_CONNECT_AFTER);
    g_signal_connect_after(window, "realize", G_CALLBACK(centre_on_screen), nullptr);

    UserScripts scripts;
    const WebViewHooks hooks{config::kMainWindowLabel,
                             GTK_WINDOW(window),
                             view,
                             content.get(),
                             webkit_web_view_get_network_session(view),
                             &scripts};
    std::string failure;
    try {
        failure = attach_host_services(services, hooks);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) {
        gtk_window_destroy(GTK_WINDOW(window));
        throw std::runtime_error(failure);
    }
    install_quit_guard(app, GTK_WINDOW(window), view, services);
    scripts.add("window-metadata", window_metadata_script());
    scripts.install(content.get());

    webkit_web_view_load_uri(view, url.c_str());
    return MainWindow{window, view};
}

}  // namespace velmora
