// Test driver of the test executable (velmora-testhost): same start-up as
// the product, plus options that activate menu actions and run a script in
// the loaded page, save a snapshot, report window and page facts as one
// JSON line and quit without asking the page (or close the main window with
// --close-window, which asks it; or stay with --stay, for a test that ends
// the run through the window: Ctrl+Q, the page's quit question).
// Order after the page has loaded: actions, script, snapshot, report.
//
//   velmora-testhost [--script FILE.js]... [--snapshot OUT.png] [--url URL]
//                    [--action app.NAME|win.NAME]... [--close-window | --stay]
//                    [--open FILE]...
//                    [--timeout-ms N]
//                    [--console] [--fail-startup thread|context]
//
// Scripts run one after another. A script whose document is replaced while
// it runs (it navigated or reloaded the view) ends there; the next one runs
// once the new document has loaded. The last script's value is the result.
//
// --open hands FILE to the application as the product's command line does
// (opened in this window, or in the one already running on the session bus).
//
// --console has WebKit write the page's console messages to stderr as they
// come ("FILE:LINE:COL: CONSOLE LOG text"), so a test can follow a script.
//
// Output on stdout, exactly one line:
//   {"ok":true,"result":<script value>,"report":{...}}
//   {"ok":false,"error":"<text>","report":{...}}
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "gtk/app.h"

namespace velmora {

class TestDriver {
public:
    enum class StartupFault { None, Thread, Context };

    // Prints usage and exits with status 2 on a malformed command line.
    static TestDriver& from_args(int argc, char** argv);

    StartupFault startup_fault() const { return fault_; }
    void attach(AppBuilder& builder);
    // The exit status of the process, given the application's.
    int exit_status(int app_status) const;

private:
    TestDriver() = default;
    void on_window_created(GtkApplication* app, const MainWindow& main);
    void on_load_finished();
    void run_script();
    void script_done(unsigned generation, std::string result_json);
    void run_actions();
    void take_snapshot();
    void read_main_resource();
    void finish();
    void fail(std::string error);

    static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer self);
    static gboolean timed_out(gpointer self);

    // Options
    struct Script {
        std::string path;
        std::string text;
    };
    std::vector<Script> scripts_;
    std::size_t next_script_ = 0;
    unsigned script_generation_ = 0;
    bool script_running_ = false;
    bool script_document_gone_ = false;
    std::string snapshot_path_;
    std::string url_;
    std::vector<std::string> files_;
    std::vector<std::string> actions_;
    bool close_window_ = false;
    bool stay_ = false;
    bool console_ = false;
    unsigned timeout_ms_ = 60000;
    StartupFault fault_ = StartupFault::None;

    // Run state
    GtkApplication* app_ = nullptr;
    MainWindow main_;
    bool load_handled_ = false;
    bool done_ = false;
    bool timed_out_ = false;
    std::string load_error_;
    std::string error_;
    std::string result_json_ = "null";
    std::int64_t load_finished_us_ = -1;
    int resource_status_ = 0;
    std::string resource_mime_;
    json::Object resource_headers_;
    std::int64_t resource_size_ = -1;
};

}  // namespace velmora
