#include "gtk/dialogs.h"

#include <memory>
#include <string>

#include "core/downloads.h"
#include "core/guarded.h"
#include "core/utf8.h"
#include "gtk/downloads.h"
#include "gtk/owned.h"

namespace velmora {
namespace {

using json::Value;

constexpr char kAnswerKey[] = "velmora-answer";

// Answers once, whichever comes first: a response or the dialog's end.
struct Answer {
    std::function<void(bridge::Outcome)> done;
    bool given = false;

    void give(Value value) {
        if (given) return;
        given = true;
        bridge::Outcome outcome;
        outcome.value.value = std::move(value);
        guarded("answering a dialog", [&] { done(std::move(outcome)); });
    }
};

// The dialog owns its answer: it goes when the dialog goes.
void attach_answer(gpointer dialog, std::unique_ptr<Answer> answer) {
    g_object_set_data_full(G_OBJECT(dialog), kAnswerKey, handed(std::move(answer)), destroy<Answer>);
}

Answer* answer_of(gpointer dialog) { return static_cast<Answer*>(g_object_get_data(G_OBJECT(dialog), kAnswerKey)); }

GtkMessageType message_type(const bridge::DialogTask& task) {
    if (task.kind == "warning") return GTK_MESSAGE_WARNING;
    if (task.kind == "error") return GTK_MESSAGE_ERROR;
    if (task.kind == "info" || task.op == ops::Op::Message) return GTK_MESSAGE_INFO;
    return GTK_MESSAGE_QUESTION;
}

void show_message_box(GtkWindow* parent, const bridge::DialogTask& task, std::unique_ptr<Answer> answer) {
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               message_type(task), GTK_BUTTONS_NONE, "%s", task.message.c_str());
    if (!task.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), task.title.c_str());
    const bool boolean = task.op != ops::Op::Message;
    if (!boolean) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), task.ok_label.empty() ? "_OK" : task.ok_label.c_str(),
                              GTK_RESPONSE_OK);
    } else {
        const bool ask = task.op == ops::Op::Ask;
        const char* no = task.cancel_label.empty() ? (ask ? "_No" : "_Cancel") : task.cancel_label.c_str();
        const char* yes = task.ok_label.empty() ? (ask ? "_Yes" : "_OK") : task.ok_label.c_str();
        gtk_dialog_add_button(GTK_DIALOG(dialog), no, GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), yes, GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    }
    attach_answer(dialog, std::move(answer));
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer boolean) {
                         if (GPOINTER_TO_INT(boolean)) answer_of(d)->give(Value(response == GTK_RESPONSE_OK));
                         else answer_of(d)->give(Value());
                         gtk_window_destroy(GTK_WINDOW(d));
                     }),
                     GINT_TO_POINTER(boolean));
    // Closed with its parent: a question counts as declined.
    g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget* d, gpointer boolean) {
                         if (Answer* a = answer_of(d)) a->give(GPOINTER_TO_INT(boolean) ? Value(false) : Value());
                     }),
                     GINT_TO_POINTER(boolean));
    gtk_window_present(GTK_WINDOW(dialog));
}

std::string path_of(GFile* file) {
    g_autofree char* path = g_file_get_path(file);
    // File names need not be UTF-8; the page gets valid text.
    return utf8::sanitize(path ? path : "");
}

void on_chooser_response(GtkNativeDialog* d, int response, gpointer) {
    // The reference taken when it was shown goes with this answer.
    Ref<GtkNativeDialog> chooser = adopt(d);
    const bool multiple = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(d), "velmora-multiple"));
    Value result;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (multiple) {
            json::Array paths;
            Ref<GListModel> files = adopt(gtk_file_chooser_get_files(GTK_FILE_CHOOSER(d)));
            for (guint i = 0; i < g_list_model_get_n_items(files.get()); ++i) {
                Ref<GFile> file = adopt(G_FILE(g_list_model_get_item(files.get(), i)));
                paths.emplace_back(path_of(file.get()));
            }
            result = Value(std::move(paths));
        } else if (Ref<GFile> file = adopt(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(d)))) {
            result = Value(path_of(file.get()));
            // A download of that file's name may now be written there.
            g_autofree char* path = g_file_get_path(file.get());
            if (path && gtk_file_chooser_get_action(GTK_FILE_CHOOSER(d)) == GTK_FILE_CHOOSER_ACTION_SAVE) {
                note_chosen_save(path);
            }
        }
    }
    answer_of(d)->give(std::move(result));
}

void show_file_chooser(GtkWindow* parent, const bridge::DialogTask& task, std::unique_ptr<Answer> answer) {
    const bool save = task.op == ops::Op::SaveDialog;
    GtkFileChooserAction action = save             ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : task.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                   : GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* title = task.title.empty() ? (save ? "Save" : "Open") : task.title.c_str();
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title, parent, action, save ? "_Save" : "_Open", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    if (!save) gtk_file_chooser_set_select_multiple(fc, task.multiple);
    for (const auto& f : task.filters) {
        Ref<GtkFileFilter> filter = adopt(gtk_file_filter_new());
        gtk_file_filter_set_name(filter.get(), f.name.c_str());
        for (const auto& ext : f.extensions) {
            if (ext == "*") gtk_file_filter_add_pattern(filter.get(), "*");
            else gtk_file_filter_add_suffix(filter.get(), ext.c_str());
        }
        gtk_file_chooser_add_filter(fc, filter.get());
    }
    if (!task.default_path.empty()) {
        std::string folder = task.default_path;
        std::string name;
        if (save || !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
            g_autofree char* dir = g_path_get_dirname(task.default_path.c_str());
            g_autofree char* base = g_path_get_basename(task.default_path.c_str());
            folder = dir;
            name = base;
        }
        // A save dialog given a bare name starts in the downloads folder.
        if (save && !g_path_is_absolute(folder.c_str()) && folder == ".") {
            folder = downloads::destination_folder(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
        }
        if (g_path_is_absolute(folder.c_str())) {
            Ref<GFile> file = adopt(g_file_new_for_path(folder.c_str()));
            gtk_file_chooser_set_current_folder(fc, file.get(), nullptr);
        }
        if (save && !name.empty() && name != "." && name != "/") gtk_file_chooser_set_current_name(fc, name.c_str());
    }
    attach_answer(chooser, std::move(answer));
    g_object_set_data(G_OBJECT(chooser), "velmora-multiple", GINT_TO_POINTER(!save && task.multiple));
    g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), nullptr);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void show_dialog(GtkWindow* parent, bridge::DialogTask task, std::function<void(bridge::Outcome)> done) {
    if (!parent) {
        done(bridge::Outcome::failure(ops::full_name(task.op) + ": the window is gone"));
        return;
    }
    auto answer = std::make_unique<Answer>(Answer{std::move(done)});
    if (ops::operation(task.op).shape == ops::Shape::MessageBox) show_message_box(parent, task, std::move(answer));
    else show_file_chooser(parent, task, std::move(answer));
}

}  // namespace velmora
