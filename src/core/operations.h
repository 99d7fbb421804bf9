// The one table of what a page may ask of the host: every operation of
// every service, the shape of its arguments and what it is granted (from
// which folders or to which addresses). Calls are checked against this
// table and dispatched by its enum; nothing outside it is granted. The
// compiler holds each `switch` over Op to every operation (-Werror=switch),
// so an operation cannot be added without being checked and run.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/paths.h"

namespace velmora::ops {

enum class Service { Fs, Dialog, Opener, Window };

enum class Op {
    // file service
    ReadTextFile,
    ReadFile,
    WriteTextFile,
    WriteFile,
    Open,
    Write,
    Mkdir,
    Exists,
    Remove,
    ReadDir,
    ReadTextFileLines,
    // dialog service
    Message,
    Ask,
    Confirm,
    OpenDialog,
    SaveDialog,
    // URL opener
    OpenUrl,
    RevealItemInDir,
    // the window around the page
    SetAppearance,
};

// What an operation's arguments hold.
enum class Shape {
    File,          // path, options.baseDir
    FileText,      // path, options.baseDir, contents: text
    FileBytes,     // path, options.baseDir, contents: a Uint8Array (or an array of bytes)
    Folder,        // path, options.baseDir, options.recursive
    MessageBox,    // message; title, kind, okLabel, cancelLabel
    FileChooser,   // title, defaultPath, filters; open: multiple, directory
    Url,           // url
    AbsolutePath,  // path, absolute
    Appearance,    // dark, labels: the menu's texts by key (menu_labels.h)
};

// How an operation's target is bounded.
enum class Scope {
    None,     // not bound to folders or addresses (dialogs)
    Folders,  // the joined path must lie in one of `folders`; none listed = all refused
    Urls,     // the address must match one of `url_schemes`
    Paths,    // an absolute path whose real location lies in one of `folders`
};

struct Operation {
    Op op;
    Service service;
    std::string_view service_name;
    std::string_view name;
    Shape shape;
    Scope scope;
    std::span<const paths::Folder> folders;
    std::span<const std::string_view> url_schemes;
};

namespace detail {
using paths::Folder;
inline constexpr Folder kUserFiles[] = {Folder::Document, Folder::Download, Folder::Desktop, Folder::AppData};
inline constexpr Folder kAppDataOnly[] = {Folder::AppData};
// Reading whole files: the user's files, and the files opened with Velmora.
inline constexpr Folder kReadable[] = {Folder::Document, Folder::Download, Folder::Desktop, Folder::AppData,
                                       Folder::Opened};
}  // namespace detail

// The addresses the URL opener hands to the system (http and https must
// also carry a host); clicked links to them leave the window the same way.
inline constexpr std::string_view kOpenSchemes[] = {"http", "https", "mailto", "tel"};

// In the order of Op.
inline constexpr Operation kOperations[] = {
    // file service: whole-file reading and writing, open/write of a handle
    {Op::ReadTextFile, Service::Fs, "fs", "readTextFile", Shape::File, Scope::Folders, detail::kUserFiles, {}},
    {Op::ReadFile, Service::Fs, "fs", "readFile", Shape::File, Scope::Folders, detail::kReadable, {}},
    {Op::WriteTextFile, Service::Fs, "fs", "writeTextFile", Shape::FileText, Scope::Folders, detail::kUserFiles, {}},
    {Op::WriteFile, Service::Fs, "fs", "writeFile", Shape::FileBytes, Scope::Folders, detail::kUserFiles, {}},
    {Op::Open, Service::Fs, "fs", "open", Shape::File, Scope::Folders, detail::kUserFiles, {}},
    {Op::Write, Service::Fs, "fs", "write", Shape::File, Scope::Folders, detail::kUserFiles, {}},
    // file service: folders, existence and removal, application data only
    {Op::Mkdir, Service::Fs, "fs", "mkdir", Shape::Folder, Scope::Folders, detail::kAppDataOnly, {}},
    {Op::Exists, Service::Fs, "fs", "exists", Shape::File, Scope::Folders, detail::kAppDataOnly, {}},
    {Op::Remove, Service::Fs, "fs", "remove", Shape::File, Scope::Folders, detail::kAppDataOnly, {}},
    // file service: granted without a folder, so every path is refused
    {Op::ReadDir, Service::Fs, "fs", "readDir", Shape::File, Scope::Folders, {}, {}},
    {Op::ReadTextFileLines, Service::Fs, "fs", "readTextFileLines", Shape::File, Scope::Folders, {}, {}},
    // dialog service
    {Op::Message, Service::Dialog, "dialog", "message", Shape::MessageBox, Scope::None, {}, {}},
    {Op::Ask, Service::Dialog, "dialog", "ask", Shape::MessageBox, Scope::None, {}, {}},
    {Op::Confirm, Service::Dialog, "dialog", "confirm", Shape::MessageBox, Scope::None, {}, {}},
    {Op::OpenDialog, Service::Dialog, "dialog", "open", Shape::FileChooser, Scope::None, {}, {}},
    {Op::SaveDialog, Service::Dialog, "dialog", "save", Shape::FileChooser, Scope::None, {}, {}},
    // URL opener
    {Op::OpenUrl, Service::Opener, "opener", "openUrl", Shape::Url, Scope::Urls, {}, kOpenSchemes},
    {Op::RevealItemInDir,
     Service::Opener,
     "opener",
     "revealItemInDir",
     Shape::AbsolutePath,
     Scope::Paths,
     detail::kUserFiles,
     {}},
    // the window around the page: the menu's language and the light or dark theme
    {Op::SetAppearance, Service::Window, "window", "setAppearance", Shape::Appearance, Scope::None, {}, {}},
};

constexpr bool table_follows_enum() {
    for (std::size_t i = 0; i < std::size(kOperations); ++i)
        if (kOperations[i].op != static_cast<Op>(i)) return false;
    return std::size(kOperations) == static_cast<std::size_t>(Op::SetAppearance) + 1;
}
static_assert(table_follows_enum(), "kOperations lists every Op once, in the enum's order");

inline constexpr const Operation& operation(Op op) { return kOperations[static_cast<std::size_t>(op)]; }

// "fs.readTextFile"
std::string full_name(Op op);

// The operation service.name, or nullptr when it is not granted.
const Operation* find(std::string_view service, std::string_view name);

// True when some operation belongs to this service.
bool service_known(std::string_view service);

}  // namespace velmora::ops
