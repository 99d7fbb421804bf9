// Test-only drag source for the window tests: a small undecorated window
// titled "velmora-drag-source" that offers the files named on its command
// line through GtkDragSource, the way a file manager offers them (a
// GdkFileList, which GTK hands over as text/uri-list), or with --link the
// addresses named, the way a browser offers a dragged link (text/uri-list
// and text/plain).
//
//   velmora-drag-source FILE...
//   velmora-drag-source --link URL...
//
// It prints "drag-source: begin", then "drag-source: end" or
// "drag-source: cancel REASON" on stdout, so a test can tell what happened
// on the source's side.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

GSList* files = nullptr;
std::string links;  // text/uri-list lines when dragging links

void say(const char* text) {
    std::printf("drag-source: %s\n", text);
    std::fflush(stdout);
}

GdkContentProvider* on_prepare(GtkDragSource*, double, double, gpointer) {
    if (!links.empty()) {
        GBytes* uris = g_bytes_new(links.data(), links.size());
        std::string first = links.substr(0, links.find('\r'));
        GBytes* text = g_bytes_new(first.data(), first.size());
        GdkContentProvider* both[] = {gdk_content_provider_new_for_bytes("text/uri-list", uris),
                                      gdk_content_provider_new_for_bytes("text/plain;charset=utf-8", text)};
        g_bytes_unref(uris);
        g_bytes_unref(text);
        return gdk_content_provider_new_union(both, 2);
    }
    GdkFileList* list = gdk_file_list_new_from_list(files);
    GdkContentProvider* provider = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, list);
    g_boxed_free(GDK_TYPE_FILE_LIST, list);
    return provider;
}

void on_begin(GtkDragSource*, GdkDrag*, gpointer) { say("begin"); }

void on_end(GtkDragSource*, GdkDrag*, gboolean, gpointer) { say("end"); }

gboolean on_cancel(GtkDragSource*, GdkDrag*, GdkDragCancelReason reason, gpointer) {
    char text[32];
    std::snprintf(text, sizeof text, "cancel %d", static_cast<int>(reason));
    say(text);
    return FALSE;
}

void on_activate(GtkApplication* app, gpointer) {
    GtkWidget* window = gtk_application_window_new(app);
    gtk_window_set_title(GTK_WINDOW(window), "velmora-drag-source");
    gtk_window_set_default_size(GTK_WINDOW(window), 160, 80);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    GtkWidget* label = gtk_label_new("drag me");
    gtk_widget_set_hexpand(label, TRUE);
    gtk_widget_set_vexpand(label, TRUE);
    GtkDragSource* source = gtk_drag_source_new();
    gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
    g_signal_connect(source, "prepare", G_CALLBACK(on_prepare), nullptr);
    g_signal_connect(source, "drag-begin", G_CALLBACK(on_begin), nullptr);
    g_signal_connect(source, "drag-end", G_CALLBACK(on_end), nullptr);
    g_signal_connect(source, "drag-cancel", G_CALLBACK(on_cancel), nullptr);
    gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(source));
    gtk_window_set_child(GTK_WINDOW(window), label);
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmora-drag-source FILE...\n");
        return 2;
    }
    if (std::string(argv[1]) == "--link") {
        for (int i = 2; i < argc; ++i) links += std::string(argv[i]) + "\r\n";
    } else {
        for (int i = 1; i < argc; ++i) files = g_slist_append(files, g_file_new_for_commandline_arg(argv[i]));
    }
    GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), nullptr);
    // The file names are ours, not GApplication's: it sees no arguments.
    const int status = g_application_run(G_APPLICATION(app), 1, argv);
    g_object_unref(app);
    g_slist_free_full(files, g_object_unref);
    return status;
}
