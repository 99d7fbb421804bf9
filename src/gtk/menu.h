// The application menu: Velmora (About, Quit), File (Save, Close Window), Edit
// (Undo, Redo, Cut, Copy, Paste, Select All), View (Full Screen), Window
// (Minimize, Maximize, Close Window) and Help.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace velmora {

// The menu model shown as the window's menu bar.
GMenuModel* build_menu_model();

// Application actions (app.about, app.quit) and their accelerators.
void install_app_actions(GtkApplication* app);

// Window actions (win.save, win.close, win.minimize, win.maximize, win.fullscreen and
// the editing commands, which go to the window's web view).
void install_window_actions(GtkApplicationWindow* window, WebKitWebView* view);

}  // namespace velmora
