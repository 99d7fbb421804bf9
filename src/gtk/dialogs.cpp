#include "gtk/dialogs.h"

#include <string>

namespace velmora {
namespace {

using json::Value;

// Answers once, whichever comes first: a response or the dialog's end.
struct Answer {
    std::function<void(bridge::Outcome)> done;
    bool given = false;

    void give(Value value) {
        if (given) return;
        given = true;
        bridge::Outcome outcome;
        outcome.value = std::move(value);
        try {
            done(std::move(outcome));
        } catch (...) {
        }
    }
};

GtkMessageType message_type(const bridge::DialogTask& task) {
    if (task.kind == "warning") return GTK_MESSAGE_WARNING;
    if (task.kind == "error") return GTK_MESSAGE_ERROR;
    if (task.kind == "info" || task.operation == "message") return GTK_MESSAGE_INFO;
    return GTK_MESSAGE_QUESTION;
}

void show_message_box(GtkWindow* parent, const bridge::DialogTask& task, Answer* answer) {
    GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               message_type(task), GTK_BUTTONS_NONE, "%s", task.message.c_str());
    if (!task.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), task.title.c_str());
    if (task.operation == "message") {
        gtk_dialog_add_button(GTK_DIALOG(dialog), task.ok_label.empty() ? "_OK" : task.ok_label.c_str(),
                              GTK_RESPONSE_OK);
    } else {
        const bool ask = task.operation == "ask";
        const char* no = task.cancel_label.empty() ? (ask ? "_No" : "_Cancel") : task.cancel_label.c_str();
        const char* yes = task.ok_label.empty() ? (ask ? "_Yes" : "_OK") : task.ok_label.c_str();
        gtk_dialog_add_button(GTK_DIALOG(dialog), no, GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), yes, GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    }
    const bool boolean = task.operation != "message";
    g_object_set_data_full(G_OBJECT(dialog), "velmora-answer", answer,
                           [](gpointer a) { delete static_cast<Answer*>(a); });
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer boolean) {
        auto* a = static_cast<Answer*>(g_object_get_data(G_OBJECT(d), "velmora-answer"));
        if (GPOINTER_TO_INT(boolean)) a->give(Value(response == GTK_RESPONSE_OK));
        else a->give(Value());
        gtk_window_destroy(GTK_WINDOW(d));
    }), GINT_TO_POINTER(boolean));
    // Closed with its parent: a question counts as declined.
    g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget* d, gpointer boolean) {
        auto* a = static_cast<Answer*>(g_object_get_data(G_OBJECT(d), "velmora-answer"));
        if (a) a->give(GPOINTER_TO_INT(boolean) ? Value(false) : Value());
    }), GINT_TO_POINTER(boolean));
    gtk_window_present(GTK_WINDOW(dialog));
}

std::string path_of(GFile* file) {
    char* path = g_file_get_path(file);
    // File names need not be UTF-8; the page gets valid text.
    std::string out = json::sanitize_utf8(path ? path : "");
    g_free(path);
    return out;
}

void show_file_chooser(GtkWindow* parent, const bridge::DialogTask& task, Answer* answer) {
    const bool save = task.operation == "save";
    GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                       : task.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                        : GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* title = task.title.empty() ? (save ? "Save" : "Open") : task.title.c_str();
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title, parent, action, save ? "_Save" : "_Open", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    if (!save) gtk_file_chooser_set_select_multiple(fc, task.multiple);
    for (const auto& f : task.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& ext : f.extensions) {
            if (ext == "*") gtk_file_filter_add_pattern(filter, "*");
            else gtk_file_filter_add_suffix(filter, ext.c_str());
        }
        gtk_file_chooser_add_filter(fc, filter);
        g_object_unref(filter);
    }
    if (!task.default_path.empty()) {
        std::string folder = task.default_path;
        std::string name;
        if (save || !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
            char* dir = g_path_get_dirname(task.default_path.c_str());
            char* base = g_path_get_basename(task.default_path.c_str());
            folder = dir;
            name = base;
            g_free(dir);
            g_free(base);
        }
        if (g_path_is_absolute(folder.c_str())) {
            GFile* file = g_file_new_for_path(folder.c_str());
            gtk_file_chooser_set_current_folder(fc, file, nullptr);
            g_object_unref(file);
        }
        if (save && !name.empty() && name != "." && name != "/") gtk_file_chooser_set_current_name(fc, name.c_str());
    }
    g_object_set_data_full(G_OBJECT(chooser), "velmora-answer", answer,
                           [](gpointer a) { delete static_cast<Answer*>(a); });
    g_object_set_data(G_OBJECT(chooser), "velmora-multiple", GINT_TO_POINTER(!save && task.multiple));
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* d, int response, gpointer) {
        auto* a = static_cast<Answer*>(g_object_get_data(G_OBJECT(d), "velmora-answer"));
        const bool multiple = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(d), "velmora-multiple"));
        Value result;
        if (response == GTK_RESPONSE_ACCEPT) {
            if (multiple) {
                json::Array paths;
                GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(d));
                for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
                    auto* file = G_FILE(g_list_model_get_item(files, i));
                    paths.emplace_back(path_of(file));
                    g_object_unref(file);
                }
                g_object_unref(files);
                result = Value(std::move(paths));
            } else if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(d))) {
                result = Value(path_of(file));
                g_object_unref(file);
            }
        }
        a->give(std::move(result));
        g_object_unref(d);  // the reference taken when it was shown
    }), nullptr);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void show_dialog(GtkWindow* parent, bridge::DialogTask task, std::function<void(bridge::Outcome)> done) {
    auto* answer = new Answer{std::move(done)};
    if (!parent) {
        bridge::Outcome outcome;
        outcome.ok = false;
        outcome.error = "dialog." + task.operation + ": the window is gone";
        auto finish = std::move(answer->done);
        delete answer;
        finish(std::move(outcome));
        return;
    }
    if (task.operation == "open" || task.operation == "save") show_file_chooser(parent, task, answer);
    else show_message_box(parent, task, answer);
}

}  // namespace velmora
