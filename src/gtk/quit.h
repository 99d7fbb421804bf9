// Leaving the application without losing the author's work. Closing the main
// window, Quit (menu or Ctrl+Q) and File > Save go through the Builder page
// (window.__velmoraPage): the page asks about unsaved changes and answers
// whether the host may quit. Before the process ends, file-service writes
// still queued or running are waited for.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "gtk/services.h"

namespace velmora {

// Connects the main window's close request. `services` must outlive the window.
void install_quit_guard(GtkApplication* app, GtkWindow* window, WebKitWebView* view, HostServices& services);

// Quit from the menu or Ctrl+Q: asks the page of the main window first.
void request_quit(GtkApplication* app);

// File > Save: the page saves the open course and stays.
void request_save(GtkWindow* window);

// Quits once no file-service write is queued or running, without asking
// the page (for the test driver).
void quit_after_writes(GtkApplication* app);

}  // namespace velmora
