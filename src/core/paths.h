// The user's standard folders, the base-directory codes that name them in
// file-service calls, and the checks that keep a page-supplied path inside
// the folders an operation may touch.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::paths {

// Every folder the host knows by name. AppData and its siblings are the
// XDG folders joined with the application identifier.
enum class Folder {
    Audio,
    Cache,
    Config,
    Data,
    LocalData,
    Document,
    Download,
    Picture,
    Public,
    Video,
    Temp,
    AppConfig,
    AppData,
    AppLocalData,
    AppCache,
    AppLog,
    Desktop,
    Home,
    Runtime,
    Template,
    // Not a folder: the files the user opened with Velmora (its command
    // line), each readable by the path the host gave the page.
    Opened,
    Count_
};
constexpr std::size_t kFolderCount = static_cast<std::size_t>(Folder::Count_);

struct BaseDirCode {
    int code;  // the number a call puts in options.baseDir
    Folder folder;
    const char* name;  // how messages and documentation name the folder
};

// The host's table of base-directory codes.
inline constexpr std::array<BaseDirCode, kFolderCount> kBaseDirCodes{{
    {1, Folder::Audio, "music"},
    {2, Folder::Cache, "cache"},
    {3, Folder::Config, "config"},
    {4, Folder::Data, "data"},
    {5, Folder::LocalData, "local data"},
    {6, Folder::Document, "documents"},
    {7, Folder::Download, "downloads"},
    {8, Folder::Picture, "pictures"},
    {9, Folder::Public, "public share"},
    {10, Folder::Video, "videos"},
    {12, Folder::Temp, "temporary"},
    {13, Folder::AppConfig, "application config"},
    {14, Folder::AppData, "application data"},
    {15, Folder::AppLocalData, "application local data"},
    {16, Folder::AppCache, "application cache"},
    {17, Folder::AppLog, "application log"},
    {18, Folder::Desktop, "desktop"},
    {21, Folder::Home, "home"},
    {22, Folder::Runtime, "runtime"},
    {23, Folder::Template, "templates"},
    {24, Folder::Opened, "opened files"},
}};

const BaseDirCode* find_code(int code);
const char* folder_name(Folder f);

// The user's own folders (documents, downloads, desktop, ...), as opposed to
// the system's base folders and the application's folders. Within them the
// host touches no hidden name (see hidden_name_below).
bool is_user_folder(Folder f);

// Where each folder lives on this machine; empty when unknown. Filled by
// the GTK side from GLib's user directories, and by tests from a temp tree.
class FolderTable {
public:
    void set(Folder f, std::string path) { paths_[static_cast<std::size_t>(f)] = std::move(path); }
    const std::string& get(Folder f) const { return paths_[static_cast<std::size_t>(f)]; }

    // Fills the application folders from the XDG ones and the identifier.
    void derive_app_folders(std::string_view app_id);

private:
    std::array<std::string, kFolderCount> paths_;
};

// The checked, lexically joined path of a call: base folder + relative path
// with "." and empty components dropped. Fails with a message on an
// absolute path, a ".." component, a NUL byte or an over-long path.
struct Joined {
    std::string path;   // set on success
    std::string error;  // set on failure
};
Joined join_relative(const std::string& base, std::string_view relative);

// The real location of a path: the deepest ancestor that exists (by lstat)
// is resolved with realpath, the components below it are appended. Fails
// when that ancestor cannot be resolved (dangling link, loop, no access).
struct Resolved {
    std::string path;
    std::string error;
};
Resolved resolve_real(const std::string& path);

// True when `path` equals `folder` or lies below it (both already real).
bool is_within(std::string_view path, std::string_view folder);

// Why a user folder whose real location is `folder` is not offered to the
// page, or empty when it is. xdg-user-dirs writes "$HOME" for a standard
// folder that is missing: a documents folder that is the home folder (or
// one of its ancestors) would open ~/.bashrc and ~/.config/autostart to
// the page, and one that is the application-data folder would open the
// application's own files. `home` and `app_data` are real locations
// (empty when unknown).
std::string withheld_user_folder(std::string_view folder, std::string_view home, std::string_view app_data);

// The first name of `path` below `folder` that starts with "." (a hidden
// file or folder: settings, autostart entries, keys), or empty when there
// is none. Both are real locations and `path` lies within `folder`.
std::string_view hidden_name_below(std::string_view path, std::string_view folder);

}  // namespace velmora::paths
