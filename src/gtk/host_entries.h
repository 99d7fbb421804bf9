// The host's calls into the page a web view shows: the entry points that
// src/gtk/host_entries.js defines on the page's window, called by name with
// their argument as text. Pages of another origin have no entry points; a
// call into one gives undefined.
#pragma once

#include <functional>
#include <string>

#include <webkit/webkit.h>

namespace velmora {

enum class HostEntry {
    ReceiveToken,   // the bridge's token for the page shown now; true once the bridge holds it
    AskQuit,        // true when the page lets the application quit
    Save,           // the page saves the open course; true when it did
    DownloadEnded,  // how a download ended: JSON of {name, path, ok, error}
    ShowHelp,       // the page shows a help topic: "start" or "keys"
    Edit,           // Edit > Undo or Redo ("undo", "redo"); true when the page acted on it
    OpenFiles,      // files opened with Velmora: JSON of [{path, name} | {name, error}]; true when taken
};

// The entry point's value, or null and the error when the page could not
// answer (its script failed, its process ended).
using EntryAnswer = std::function<void(JSCValue* value, const GError* error)>;

// Draws the window member under which the pages of `view` keep their entry
// points and returns the script that defines them, to be placed at
// document start after the bridge's script, whose token receiver
// (`receiver`) it takes.
std::string attach_host_entries(WebKitWebView* view, const std::string& receiver);

// Calls `entry` in the main frame's document as it is when WebKit gets to
// it; `answer`, if given, gets what it returned.
void call_host_entry(WebKitWebView* view, HostEntry entry, const std::string& argument = {}, EntryAnswer answer = {});

}  // namespace velmora
