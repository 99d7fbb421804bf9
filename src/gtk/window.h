// The main window: one GtkApplicationWindow labelled "main" whose only child
// is the web view showing the Builder page.
#pragma once

#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/context.h"
#include "gtk/services.h"

namespace velmora {

struct MainWindow {
    GtkApplicationWindow* window = nullptr;
    WebKitWebView* view = nullptr;
};

// The address the main window loads: the start page on the built-in origin.
std::string start_page_url();

// Creates the window and its web view (persistent site data, built-in
// scheme, host services, document-start scripts) and starts loading `url`.
// The window is not yet shown. Throws std::runtime_error on failure; the
// window is destroyed again in that case.
MainWindow create_main_window(GtkApplication* app, const ConfigContext& context, HostServices& services,
                              const std::string& url);

// The application keeps the window icon texture under this key (for About).
inline constexpr char kWindowIconKey[] = "velmora-window-icon";

// The window icon as a texture (32 x 32 RGBA from the context).
GdkTexture* window_icon_texture(const ConfigContext& context);

}  // namespace velmora
