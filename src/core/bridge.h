// Checking and planning of bridge calls. The GTK side turns a page message
// into a Caller and a Call; check_call() applies the permission set and the
// argument shapes and yields a task, or a refusal text (call_checks.cpp).
// File tasks then run on a worker thread through run_file_task()
// (file_tasks.cpp).
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/json.h"
#include "core/menu_labels.h"
#include "core/operations.h"
#include "core/paths.h"
#include "core/result.h"

namespace velmora::bridge {

// Who is calling: the window label, the web view's current address and the
// token the message carried (absent when it carried none or no text).
// Tokens belong to one document: the host hands one out to each committed
// page of the built-in origin and forgets it when that page goes away.
struct Caller {
    std::string window;
    std::string page_uri;
    std::optional<std::string> token;
};

struct Call {
    std::string service;
    std::string operation;
    json::Value args;  // the page's arguments object
    // Members of `args` that are bytes still written as Latin-1 text (as
    // the page sends a Uint8Array); a file task decodes them on its worker.
    std::vector<std::string> latin1;
};

// What the host knows to check calls against.
struct Host {
    std::string token;  // the token of the document shown now; empty while there is none
    paths::FolderTable folders;
    // The files the user opened with Velmora: the absolute path the page was
    // given, and the file's real location when it was opened.
    std::map<std::string, std::string> opened;
};

// Longest texts a dialog shows (bytes of UTF-8): longer ones are cut.
inline constexpr std::size_t kDialogMessageMax = 4000;
inline constexpr std::size_t kDialogLabelMax = 200;

// A random token for one process (128 bits from getrandom, as hex).
std::string make_token();

struct FileTask {
    ops::Op op = ops::Op::ReadTextFile;
    paths::Folder base = paths::Folder::AppData;  // the folder options.baseDir names
    std::string full_path;                        // base folder + relative path, lexically joined
    std::span<const paths::Folder> grant;         // the operation's allowed folders
    std::string opened_real;                      // base Opened: where the file really was when opened
    paths::FolderTable folders;                   // where the folders are (a copy: the task runs on a worker)
    bool recursive = false;
    json::Value contents;          // text or bytes (binary) for writes
    bool contents_latin1 = false;  // contents: bytes as Latin-1 text, decoded when run
};

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct DialogTask {
    ops::Op op = ops::Op::Message;
    std::string message;
    std::string title;
    std::string kind;  // info, warning, error
    std::string ok_label;
    std::string cancel_label;
    bool multiple = false;
    bool directory = false;
    std::string default_path;
    std::vector<FileFilter> filters;
};

struct OpenTask {
    ops::Op op = ops::Op::OpenUrl;
    std::string target;  // the address, or the real path to reveal
};

// The window around the page: the menu's texts (English where the page
// gave none) and whether the window draws itself dark.
struct AppearanceTask {
    bool dark = false;
    menu::Texts labels;
};

using Task = std::variant<std::monostate, FileTask, DialogTask, OpenTask, AppearanceTask>;

// The task when the call may run, else the refusal text.
using Checked = Result<Task>;

// Empty when the caller may call the host at all (window "main", a page
// of the built-in origin, the right token), else the refusal text.
std::string check_caller(const Host& host, const Caller& caller);

// Lets the pages read the file at `path` (absolute, as the page is given it)
// by base Opened, for as long as it stays where it really is now.
void grant_opened_file(Host& host, const std::string& path);

// Applies, in order: caller window, origin and token; the grant; the
// argument shapes and base-directory code; the path's form. Never throws.
Checked check_call(const Host& host, const Caller& caller, Call call);

// The key that orders calls on one file (the joined path).
inline const std::string& order_key(const FileTask& t) { return t.full_path; }

// What the page gets back: the value (texts in valid UTF-8; null for
// operations without one).
struct Answer {
    json::Value value;
    bool base64 = false;  // value: bytes written as base64 text (encoded off the main thread)
};
using Outcome = Result<Answer>;

// Runs a checked file task: resolves the real location of the path and of
// the allowed folders, refuses a path outside them (and, in the user's own
// folders, a hidden name or a folder that is not offered; see
// paths::withheld_user_folder), then performs the operation. Only regular
// files are read; removal spares the projects index and the backups. A text file that is not valid UTF-8 is backed up
// beside itself before its text (with replacement characters) is returned, so a later save of that text cannot destroy
// the only copy; without a backup the read fails. Meant for a worker thread; never throws.
Outcome run_file_task(FileTask& task);

// Shortens page-supplied text for use inside a refusal message.
std::string quote(std::string_view text);

}  // namespace velmora::bridge
