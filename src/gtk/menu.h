// The application menu: Velmora (About, Quit), File (Save, Close Window), Edit
// (Undo, Redo, Cut, Copy, Paste, Select All), View (Full Screen), Window
// (Minimize, Maximize, Close Window) and Help (Getting Started, Keyboard
// Shortcuts, About), in the page's interface language once it gives one.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/bridge.h"
#include "core/menu_labels.h"

namespace velmora {

// The menu model shown as the window's menu bar, with `labels` as its texts.
GMenuModel* build_menu_model(const menu::Texts& labels = {});

// The page's appearance for the window around it: its menu bar in the
// page's language, and GTK's dark variant when the page is dark.
void apply_appearance(GtkWindow* window, const bridge::AppearanceTask& task);

// Application actions (app.about, app.quit) and their accelerators.
void install_app_actions(GtkApplication* app);

// Window actions (win.save, win.close, win.minimize, win.maximize, win.fullscreen,
// win.help-start, win.help-keys and the editing commands, which go to the window's
// web view).
void install_window_actions(GtkApplicationWindow* window, WebKitWebView* view);

}  // namespace velmora
