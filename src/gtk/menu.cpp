#include "gtk/menu.h"

#include <memory>
#include <string>

#include "core/asset_table.h"
#include "core/config.h"
#include "gtk/host_entries.h"
#include "gtk/owned.h"
#include "gtk/quit.h"
#include "gtk/window.h"

namespace velmora {
namespace {

// `accel` is only shown next to the item. The editing shortcuts stay with
// the web view, so the page sees its key events as in a browser.
void append(GMenu* menu, const char* label, const char* action, const char* accel = nullptr) {
    Ref<GMenuItem> item = adopt(g_menu_item_new(label, action));
    if (accel) g_menu_item_set_attribute(item.get(), "accel", "s", accel);
    g_menu_append_item(menu, item.get());
}

void append_submenu(GMenu* bar, const char* label, Ref<GMenu> menu) {
    g_menu_append_submenu(bar, label, G_MENU_MODEL(menu.get()));
}

void append_section(GMenu* menu, Ref<GMenu> section) {
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(section.get()));
}

// The project's licence, then the notices of what it ships with their
// licence texts, as the build put them beside the page.
std::string licence_text() {
    std::string text;
    for (const char* key : {"/LICENSE.txt", "/THIRD_PARTY_NOTICES.txt"}) {
        std::optional<std::string> part = builtin_assets().load(key);
        if (!part) continue;
        if (!text.empty()) text += "\n\n";
        text += *part;
    }
    return text;
}

// The web view a window's Help items go to.
constexpr char kHelpViewKey[] = "velmora-help-view";

GtkWindow* active_window(GApplication* app) { return gtk_application_get_active_window(GTK_APPLICATION(app)); }

void show_about(GSimpleAction*, GVariant*, gpointer app) {
    GtkWidget* about = gtk_about_dialog_new();
    GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(about);
    gtk_about_dialog_set_program_name(dialog, config::kProductName);
    gtk_about_dialog_set_version(dialog, config::kVersion);
    gtk_about_dialog_set_comments(dialog, config::kDescription);
    if (const std::string licence = licence_text(); !licence.empty()) {
        gtk_about_dialog_set_license(dialog, licence.c_str());
        gtk_about_dialog_set_wrap_license(dialog, TRUE);
    }
    if (auto* icon = static_cast<GdkPaintable*>(g_object_get_data(G_OBJECT(app), kWindowIconKey))) {
        gtk_about_dialog_set_logo(dialog, icon);
    }
    if (GtkWindow* parent = active_window(G_APPLICATION(app))) {
        gtk_window_set_transient_for(GTK_WINDOW(about), parent);
        gtk_window_set_modal(GTK_WINDOW(about), TRUE);
    }
    gtk_window_set_hide_on_close(GTK_WINDOW(about), FALSE);
    gtk_window_present(GTK_WINDOW(about));
}

// Quit asks the page first: unsaved changes are offered for saving.
void quit(GSimpleAction*, GVariant*, gpointer app) { request_quit(GTK_APPLICATION(app)); }

// The page itself answers Ctrl+S (in a browser too); the menu item shows it.
void save(GSimpleAction*, GVariant*, gpointer window) { request_save(GTK_WINDOW(window)); }

void close_window(GSimpleAction*, GVariant*, gpointer window) { gtk_window_close(GTK_WINDOW(window)); }

void minimize(GSimpleAction*, GVariant*, gpointer window) { gtk_window_minimize(GTK_WINDOW(window)); }

void toggle_maximize(GSimpleAction*, GVariant*, gpointer window) {
    GtkWindow* w = GTK_WINDOW(window);
    if (gtk_window_is_maximized(w)) gtk_window_unmaximize(w);
    else gtk_window_maximize(w);
}

// Help > Getting Started and Keyboard Shortcuts: the page shows them, in its
// language, in a browser as in the window.
void show_help(GtkWindow* window, const char* topic) {
    if (auto* view = static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(window), kHelpViewKey)))
        call_host_entry(view, HostEntry::ShowHelp, topic);
}

void help_start(GSimpleAction*, GVariant*, gpointer window) { show_help(GTK_WINDOW(window), "start"); }

void help_keys(GSimpleAction*, GVariant*, gpointer window) { show_help(GTK_WINDOW(window), "keys"); }

void toggle_fullscreen(GSimpleAction*, GVariant*, gpointer window) {
    GtkWindow* w = GTK_WINDOW(window);
    if (gtk_window_is_fullscreen(w)) gtk_window_unfullscreen(w);
    else gtk_window_fullscreen(w);
}

// Undo and Redo go to the page first: it takes back an edit of the course, or the typing
// of the field that has the focus. A page that does not answer them (another page, one
// whose script failed) gets the web view's own editing command.
void run_editing_command(WebKitWebView* view, const char* name, const char* command) {
    const std::string action = name ? name : "";
    if (action != "undo" && action != "redo") {
        webkit_web_view_execute_editing_command(view, command);
        return;
    }
    auto held = std::make_shared<Ref<WebKitWebView>>(share(view));
    call_host_entry(view, HostEntry::Edit, action, [held, command](JSCValue* value, const GError*) {
        if (value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value)) return;
        webkit_web_view_execute_editing_command(held->get(), command);
    });
}

struct EditingAction {
    const char* name;
    const char* command;
};

constexpr EditingAction kEditing[] = {
    {"undo", WEBKIT_EDITING_COMMAND_UNDO},   {"redo", WEBKIT_EDITING_COMMAND_REDO},
    {"cut", WEBKIT_EDITING_COMMAND_CUT},     {"copy", WEBKIT_EDITING_COMMAND_COPY},
    {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
};

}  // namespace

GMenuModel* build_menu_model(const menu::Texts& labels) {
    auto label = [&](std::string_view key) { return labels[key].c_str(); };
    GMenu* bar = g_menu_new();

    Ref<GMenu> app_menu = adopt(g_menu_new());
    append(app_menu.get(), label("about"), "app.about");
    append(app_menu.get(), label("quit"), "app.quit");
    append_submenu(bar, config::kProductName, std::move(app_menu));

    Ref<GMenu> file = adopt(g_menu_new());
    append(file.get(), label("save"), "win.save", "<Control>s");
    append(file.get(), label("closeWindow"), "win.close");
    append_submenu(bar, label("file"), std::move(file));

    Ref<GMenu> edit = adopt(g_menu_new());
    Ref<GMenu> history = adopt(g_menu_new());
    append(history.get(), label("undo"), "win.undo", "<Control>z");
    append(history.get(), label("redo"), "win.redo", "<Shift><Control>z");
    append_section(edit.get(), std::move(history));
    Ref<GMenu> clipboard = adopt(g_menu_new());
    append(clipboard.get(), label("cut"), "win.cut", "<Control>x");
    append(clipboard.get(), label("copy"), "win.copy", "<Control>c");
    append(clipboard.get(), label("paste"), "win.paste", "<Control>v");
    append(clipboard.get(), label("selectAll"), "win.select-all", "<Control>a");
    append_section(edit.get(), std::move(clipboard));
    append_submenu(bar, label("edit"), std::move(edit));

    Ref<GMenu> view = adopt(g_menu_new());
    append(view.get(), label("fullScreen"), "win.fullscreen");
    append_submenu(bar, label("view"), std::move(view));

    Ref<GMenu> window = adopt(g_menu_new());
    append(window.get(), label("minimize"), "win.minimize");
    append(window.get(), label("maximize"), "win.maximize");
    append(window.get(), label("closeWindow"), "win.close");
    append_submenu(bar, label("window"), std::move(window));

    Ref<GMenu> help = adopt(g_menu_new());
    Ref<GMenu> guides = adopt(g_menu_new());
    append(guides.get(), label("gettingStarted"), "win.help-start");
    append(guides.get(), label("shortcuts"), "win.help-keys", "<Control>question");
    append_section(help.get(), std::move(guides));
    Ref<GMenu> about = adopt(g_menu_new());
    append(about.get(), label("about"), "app.about");
    append_section(help.get(), std::move(about));
    append_submenu(bar, label("help"), std::move(help));
    return G_MENU_MODEL(bar);
}

void apply_appearance(GtkWindow* window, const bridge::AppearanceTask& task) {
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-application-prefer-dark-theme", task.dark ? TRUE : FALSE, nullptr);
    GtkApplication* app = window ? gtk_window_get_application(window) : nullptr;
    if (!app) return;
    Ref<GMenuModel> menu = adopt(build_menu_model(task.labels));
    gtk_application_set_menubar(app, menu.get());
}

void install_app_actions(GtkApplication* app) {
    const GActionEntry entries[] = {
        {"about", show_about, nullptr, nullptr, nullptr, {}},
        {"quit", quit, nullptr, nullptr, nullptr, {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(app), entries, G_N_ELEMENTS(entries), app);
    const char* quit_accels[] = {"<Control>q", nullptr};
    gtk_application_set_accels_for_action(app, "app.quit", quit_accels);
    const char* close_accels[] = {"<Control>w", nullptr};
    gtk_application_set_accels_for_action(app, "win.close", close_accels);
    const char* fullscreen_accels[] = {"F11", nullptr};
    gtk_application_set_accels_for_action(app, "win.fullscreen", fullscreen_accels);
}

void install_window_actions(GtkApplicationWindow* window, WebKitWebView* view) {
    const GActionEntry entries[] = {
        {"save", save, nullptr, nullptr, nullptr, {}},
        {"close", close_window, nullptr, nullptr, nullptr, {}},
        {"minimize", minimize, nullptr, nullptr, nullptr, {}},
        {"maximize", toggle_maximize, nullptr, nullptr, nullptr, {}},
        {"fullscreen", toggle_fullscreen, nullptr, nullptr, nullptr, {}},
        {"help-start", help_start, nullptr, nullptr, nullptr, {}},
        {"help-keys", help_keys, nullptr, nullptr, nullptr, {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(window), entries, G_N_ELEMENTS(entries), window);
    g_object_set_data(G_OBJECT(window), kHelpViewKey, view);

    for (const auto& editing : kEditing) {
        Ref<GSimpleAction> action = adopt(g_simple_action_new(editing.name, nullptr));
        g_signal_connect(action.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                             auto* view = WEBKIT_WEB_VIEW(g_object_get_data(G_OBJECT(data), "view"));
                             const char* command =
                                 static_cast<const char*>(g_object_get_data(G_OBJECT(data), "command"));
                             run_editing_command(view, g_action_get_name(G_ACTION(data)), command);
                         }),
                         action.get());
        g_object_set_data(G_OBJECT(action.get()), "view", view);
        g_object_set_data(G_OBJECT(action.get()), "command", const_cast<char*>(editing.command));
        g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(action.get()));
    }
}

}  // namespace velmora
