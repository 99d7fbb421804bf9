#include "test_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>
#endif
#include <libsoup/soup.h>

#include "core/json.h"
#include "gtk/quit.h"

namespace velmora {
namespace {

// Monotonic time at process start, for the load time in the report.
const std::int64_t kProcessStartUs = g_get_monotonic_time();

constexpr int kUsageStatus = 2;
constexpr int kTimeoutStatus = 3;

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "velmora-testhost: " << problem << "\n"
              << "usage: velmora-testhost [--script FILE.js] [--snapshot OUT.png] [--url URL]\n"
              << "                        [--action app.NAME|win.NAME]... [--close-window | --stay]\n"
              << "                        [--timeout-ms N]\n"
              << "                        [--console] [--fail-startup thread|context]\n";
    std::exit(kUsageStatus);
}

json::Value menu_report(GMenuModel* model, GActionGroup* app_actions, GActionGroup* window_actions);

void collect_items(GMenuModel* model, json::Array& items, GActionGroup* app_actions, GActionGroup* window_actions) {
    for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
        if (GMenuModel* section = g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION)) {
            collect_items(section, items, app_actions, window_actions);
            g_object_unref(section);
            continue;
        }
        char* label = nullptr;
        char* action = nullptr;
        g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
        g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &action);
        json::Object item{{"label", label ? label : ""}};
        if (action) {
            item["action"] = action;
            const bool is_app = g_str_has_prefix(action, "app.");
            GActionGroup* group = is_app ? app_actions : window_actions;
            const char* name = action + 4;
            item["enabled"] =
                group && g_action_group_has_action(group, name) && g_action_group_get_action_enabled(group, name);
        }
        if (GMenuModel* submenu = g_menu_model_get_item_link(model, i, G_MENU_LINK_SUBMENU)) {
            item["items"] = menu_report(submenu, app_actions, window_actions);
            g_object_unref(submenu);
        }
        items.emplace_back(std::move(item));
        g_free(label);
        g_free(action);
    }
}

json::Value menu_report(GMenuModel* model, GActionGroup* app_actions, GActionGroup* window_actions) {
    json::Array items;
    if (model) collect_items(model, items, app_actions, window_actions);
    return items;
}

#ifdef GDK_WINDOWING_X11
// The first image of the window's _NET_WM_ICON as width, height and RGBA
// pixels in hex, or null when the window has none.
json::Value x11_window_icon(Display* display, ::Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data) != Success ||
        !data) {
        return {};
    }
    json::Value icon;
    // Format-32 properties come back as an array of long.
    const auto* words = reinterpret_cast<const unsigned long*>(data);
    if (format == 32 && count >= 2) {
        const unsigned long width = words[0], height = words[1];
        if (count >= 2 + width * height) {
            std::string hex;
            hex.reserve(width * height * 8);
            char byte[3];
            for (unsigned long i = 0; i < width * height; ++i) {
                const unsigned long argb = words[2 + i];
                for (int shift : {16, 8, 0, 24}) {
                    std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned>((argb >> shift) & 0xff));
                    hex += byte;
                }
            }
            icon = json::Object{{"width", static_cast<double>(width)},
                                {"height", static_cast<double>(height)},
                                {"rgba", std::move(hex)}};
        }
    }
    XFree(data);
    return icon;
}
#endif

}  // namespace

TestDriver& TestDriver::from_args(int argc, char** argv) {
    static TestDriver driver;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--script") {
            Script script{value(), {}};
            std::ifstream in(script.path, std::ios::binary);
            if (!in) usage("cannot read " + script.path);
            std::ostringstream text;
            text << in.rdbuf();
            script.text = text.str();
            driver.scripts_.push_back(std::move(script));
        } else if (arg == "--snapshot") {
            driver.snapshot_path_ = value();
        } else if (arg == "--url") {
            driver.url_ = value();
        } else if (arg == "--action") {
            const std::string name = value();
            if (!g_str_has_prefix(name.c_str(), "app.") && !g_str_has_prefix(name.c_str(), "win.")) {
                usage("--action takes app.NAME or win.NAME, not " + name);
            }
            driver.actions_.push_back(name);
        } else if (arg == "--close-window") {
            driver.close_window_ = true;
        } else if (arg == "--open") {
            driver.files_.push_back(value());
        } else if (arg == "--stay") {
            driver.stay_ = true;
        } else if (arg == "--console") {
            driver.console_ = true;
        } else if (arg == "--timeout-ms") {
            const std::string text = value();
            char* end = nullptr;
            const unsigned long ms = std::strtoul(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || ms == 0 || ms > 3600000) usage("bad --timeout-ms " + text);
            driver.timeout_ms_ = static_cast<unsigned>(ms);
        } else if (arg == "--fail-startup") {
            const std::string which = value();
            if (which == "thread") driver.fault_ = StartupFault::Thread;
            else if (which == "context") driver.fault_ = StartupFault::Context;
            else usage("unknown --fail-startup " + which);
        } else {
            usage("unknown option " + arg);
        }
    }
    return driver;
}

void TestDriver::attach(AppBuilder& builder) {
    builder.start_url = url_;
    builder.files = files_;
    builder.on_window_created = [this](GtkApplication* app, const MainWindow& main) { on_window_created(app, main); };
}

int TestDriver::exit_status(int app_status) const { return timed_out_ ? kTimeoutStatus : app_status; }

void TestDriver::on_window_created(GtkApplication* app, const MainWindow& main) {
    app_ = app;
    main_ = main;
    if (console_) {
        webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(main.view), TRUE);
    }
    g_signal_connect(main.view, "load-changed", G_CALLBACK(load_changed), this);
    g_signal_connect(main.view, "load-failed", G_CALLBACK(load_failed), this);
    g_timeout_add(timeout_ms_, timed_out, this);
}

void TestDriver::load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* driver = static_cast<TestDriver*>(self);
    if (event == WEBKIT_LOAD_COMMITTED && driver->script_running_) driver->script_document_gone_ = true;
    if (event == WEBKIT_LOAD_FINISHED && driver->script_running_ && driver->script_document_gone_ && !driver->done_) {
        // The running script's document is gone; the next script runs in the new one.
        driver->script_done(driver->script_generation_, "null");
        return;
    }
    if (event != WEBKIT_LOAD_FINISHED || driver->load_handled_) return;
    driver->load_handled_ = true;
    driver->load_finished_us_ = g_get_monotonic_time() - kProcessStartUs;
    driver->on_load_finished();
}

gboolean TestDriver::load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer self) {
    auto* driver = static_cast<TestDriver*>(self);
    driver->load_error_ = std::string("load of ") + uri + " failed: " + error->message;
    return FALSE;
}

gboolean TestDriver::timed_out(gpointer self) {
    auto* driver = static_cast<TestDriver*>(self);
    if (driver->done_ && driver->stay_) {
        // The test did not end the run through the window in time.
        driver->timed_out_ = true;
        g_application_quit(G_APPLICATION(driver->app_));
    } else if (!driver->done_) {
        driver->timed_out_ = true;
        driver->error_ = "timeout after " + std::to_string(driver->timeout_ms_) + " ms";
        driver->finish();
    }
    return G_SOURCE_REMOVE;
}

void TestDriver::fail(std::string error) {
    if (error_.empty()) error_ = std::move(error);
}

void TestDriver::on_load_finished() {
    if (!load_error_.empty()) {
        fail(load_error_);
        read_main_resource();
        return;
    }
    run_actions();
}

void TestDriver::run_script() {
    if (next_script_ >= scripts_.size()) {
        take_snapshot();
        return;
    }
    const Script& script = scripts_[next_script_++];
    script_running_ = true;
    script_document_gone_ = false;
    const unsigned generation = ++script_generation_;
    struct Call {
        TestDriver* driver;
        unsigned generation;
    };
    webkit_web_view_call_async_javascript_function(
        main_.view, script.text.c_str(), static_cast<gssize>(script.text.size()), nullptr, nullptr, script.path.c_str(),
        nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            auto call = *static_cast<Call*>(data);
            delete static_cast<Call*>(data);
            TestDriver* driver = call.driver;
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (driver->done_ || call.generation != driver->script_generation_ || driver->script_document_gone_) {
                g_clear_error(&error);
                if (value) g_object_unref(value);
                return;  // its document was replaced: the next load goes on
            }
            std::string json = "null";
            if (!value) {
                driver->fail(std::string("script failed: ") + (error ? error->message : "unknown error"));
                g_clear_error(&error);
            } else {
                char* text = jsc_value_to_json(value, 0);
                if (text) json = text;  // undefined has no JSON form
                g_free(text);
                g_object_unref(value);
            }
            driver->script_done(call.generation, std::move(json));
        },
        new Call{this, generation});
}

void TestDriver::script_done(unsigned generation, std::string result_json) {
    if (done_ || generation != script_generation_ || !script_running_) return;
    script_running_ = false;
    result_json_ = std::move(result_json);
    if (!error_.empty()) {
        take_snapshot();
        return;
    }
    run_script();
}

void TestDriver::run_actions() {
    for (const auto& name : actions_) {
        const bool on_app = g_str_has_prefix(name.c_str(), "app.");
        GActionGroup* group = on_app ? G_ACTION_GROUP(app_) : G_ACTION_GROUP(main_.window);
        const char* action = name.c_str() + 4;
        if (!g_action_group_has_action(group, action)) {
            fail("no action " + name);
            continue;
        }
        g_action_group_activate_action(group, action, nullptr);
    }
    // Let what the actions started (dialogs, editing commands) settle before
    // the script looks at the page.
    g_timeout_add(
        actions_.empty() ? 0 : 300,
        [](gpointer self) {
            auto* driver = static_cast<TestDriver*>(self);
            if (!driver->done_) driver->run_script();
            return G_SOURCE_REMOVE;
        },
        this);
}

void TestDriver::take_snapshot() {
    if (done_) return;
    if (snapshot_path_.empty()) {
        read_main_resource();
        return;
    }
    webkit_web_view_get_snapshot(
        main_.view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer self) {
            auto* driver = static_cast<TestDriver*>(self);
            if (driver->done_) return;
            GError* error = nullptr;
            GdkTexture* texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (!texture) {
                driver->fail(std::string("snapshot failed: ") + (error ? error->message : "unknown error"));
                g_clear_error(&error);
            } else {
                if (!gdk_texture_save_to_png(texture, driver->snapshot_path_.c_str())) {
                    driver->fail("cannot write " + driver->snapshot_path_);
                }
                g_object_unref(texture);
            }
            driver->read_main_resource();
        },
        this);
}

void TestDriver::read_main_resource() {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(main_.view);
    if (!resource) {
        finish();
        return;
    }
    if (WebKitURIResponse* response = webkit_web_resource_get_response(resource)) {
        resource_status_ = static_cast<int>(webkit_uri_response_get_status_code(response));
        if (const char* mime = webkit_uri_response_get_mime_type(response)) resource_mime_ = mime;
        json::Object headers;
        if (SoupMessageHeaders* http = webkit_uri_response_get_http_headers(response)) {
            SoupMessageHeadersIter iter;
            soup_message_headers_iter_init(&iter, http);
            const char* name = nullptr;
            const char* value = nullptr;
            while (soup_message_headers_iter_next(&iter, &name, &value)) headers[name] = value;
        }
        resource_headers_ = std::move(headers);
    }
    webkit_web_resource_get_data(
        resource, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer self) {
            auto* driver = static_cast<TestDriver*>(self);
            if (driver->done_) return;
            gsize length = 0;
            GError* error = nullptr;
            guchar* data = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &error);
            if (data) driver->resource_size_ = static_cast<std::int64_t>(length);
            g_free(data);
            g_clear_error(&error);
            driver->finish();
        },
        this);
}

void TestDriver::finish() {
    if (done_) return;
    done_ = true;

    GtkWindow* window = GTK_WINDOW(main_.window);
    int default_width = 0, default_height = 0;
    gtk_window_get_default_size(window, &default_width, &default_height);
    json::Object report{
        {"title", gtk_window_get_title(window) ? gtk_window_get_title(window) : ""},
        {"label", gtk_widget_get_name(GTK_WIDGET(window))},
        {"windows", static_cast<int>(g_list_length(gtk_application_get_windows(app_)))},
        {"defaultWidth", default_width},
        {"defaultHeight", default_height},
        {"width", gtk_widget_get_width(GTK_WIDGET(window))},
        {"height", gtk_widget_get_height(GTK_WIDGET(window))},
        {"viewWidth", gtk_widget_get_width(GTK_WIDGET(main_.view))},
        {"viewHeight", gtk_widget_get_height(GTK_WIDGET(main_.view))},
        {"visible", static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window)))},
        {"resizable", static_cast<bool>(gtk_window_get_resizable(window))},
        {"maximized", static_cast<bool>(gtk_window_is_maximized(window))},
        {"fullscreen", static_cast<bool>(gtk_window_is_fullscreen(window))},
        {"uri", webkit_web_view_get_uri(main_.view) ? webkit_web_view_get_uri(main_.view) : ""},
        {"status", resource_status_},
        {"mimeType", resource_mime_},
        {"size", static_cast<double>(resource_size_)},
        {"loadFinishedMs", load_finished_us_ < 0 ? json::Value() : json::Value(load_finished_us_ / 1000.0)},
        {"menu", menu_report(gtk_application_get_menubar(app_), G_ACTION_GROUP(app_), G_ACTION_GROUP(main_.window))},
    };
    gboolean prefer_dark = FALSE;
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
    report["preferDark"] = static_cast<bool>(prefer_dark);
    json::Array dialogs;
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto* other = GTK_WINDOW(g_list_model_get_item(toplevels, i));
        if (GTK_IS_ABOUT_DIALOG(other) && gtk_widget_get_visible(GTK_WIDGET(other))) {
            GtkAboutDialog* about = GTK_ABOUT_DIALOG(other);
            const char* version = gtk_about_dialog_get_version(about);
            const char* licence = gtk_about_dialog_get_license(about);
            dialogs.emplace_back(json::Object{
                {"kind", "about"},
                {"programName", gtk_about_dialog_get_program_name(about)},
                {"version", version ? version : ""},
                {"transientForMain", gtk_window_get_transient_for(other) == window},
                {"licence", licence ? licence : ""},
            });
        }
        g_object_unref(other);
    }
    report["dialogs"] = std::move(dialogs);

    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (surface) {
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
        if (GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface)) {
            GdkRectangle area;
            gdk_monitor_get_geometry(monitor, &area);
            report["screen"] = json::Object{{"width", area.width}, {"height", area.height}};
        }
#ifdef GDK_WINDOWING_X11
        if (GDK_IS_X11_SURFACE(surface)) {
            Display* xdisplay = gdk_x11_display_get_xdisplay(display);
            int x = 0, y = 0;
            ::Window child;
            XTranslateCoordinates(xdisplay, gdk_x11_surface_get_xid(surface), DefaultRootWindow(xdisplay), 0, 0, &x, &y,
                                  &child);
            report["x"] = x;
            report["y"] = y;
            report["windowIcon"] = x11_window_icon(xdisplay, gdk_x11_surface_get_xid(surface));
        }
#endif
    }

    std::string line = error_.empty() ? "{\"ok\":true,\"result\":" + result_json_
                                      : "{\"ok\":false,\"error\":" + json::serialize(json::Value(error_));
    report["headers"] = resource_headers_;
    line += ",\"report\":" + json::serialize(json::Value(std::move(report))) + "}\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);

    // With --stay the test ends the run itself, through real input.
    if (stay_ && !timed_out_) return;
    if (close_window_ && !timed_out_) gtk_window_close(window);
    else quit_after_writes(app_);
}

}  // namespace velmora
