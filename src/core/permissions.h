// The one permission set of the program: which services and operations a
// page may call, from which window and origin, and on which folders or
// addresses. Every bridge call is checked against this table before any
// operation runs; nothing outside it is granted.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "core/paths.h"

namespace velmora::permissions {

// The only window, and the only origin, whose pages may call the host.
inline constexpr std::string_view kWindowLabel = "main";
inline constexpr std::string_view kOriginScheme = "velmora";
inline constexpr std::string_view kOriginHost = "localhost";

// How an operation's target is bounded.
enum class Scope {
    None,     // not bound to folders or addresses (dialogs, queries)
    Folders,  // the joined path must lie in one of `folders`; none listed = all refused
    Urls,     // the address must match one of `url_schemes`
    Paths,    // an absolute path whose real location lies in one of `folders`
};

struct Grant {
    std::string_view service;
    std::string_view operation;
    Scope scope;
    std::span<const paths::Folder> folders;
    std::span<const std::string_view> url_schemes;
};

namespace detail {
using paths::Folder;
inline constexpr Folder kUserFiles[] = {Folder::Document, Folder::Download, Folder::Desktop,
                                        Folder::AppData};
inline constexpr Folder kAppDataOnly[] = {Folder::AppData};
// http and https must also carry a host ("http://" + authority).
inline constexpr std::string_view kOpenSchemes[] = {"http", "https", "mailto", "tel"};
}  // namespace detail

inline constexpr Grant kGrants[] = {
    // file service: whole-file reading and writing, open/write of a handle
    {"fs", "readTextFile", Scope::Folders, detail::kUserFiles, {}},
    {"fs", "readFile", Scope::Folders, detail::kUserFiles, {}},
    {"fs", "writeTextFile", Scope::Folders, detail::kUserFiles, {}},
    {"fs", "writeFile", Scope::Folders, detail::kUserFiles, {}},
    {"fs", "open", Scope::Folders, detail::kUserFiles, {}},
    {"fs", "write", Scope::Folders, detail::kUserFiles, {}},
    // file service: folders, existence and removal, application data only
    {"fs", "mkdir", Scope::Folders, detail::kAppDataOnly, {}},
    {"fs", "exists", Scope::Folders, detail::kAppDataOnly, {}},
    {"fs", "remove", Scope::Folders, detail::kAppDataOnly, {}},
    // file service: granted without a folder, so every path is refused
    {"fs", "readDir", Scope::Folders, {}, {}},
    {"fs", "readTextFileLines", Scope::Folders, {}, {}},
    // dialog service
    {"dialog", "message", Scope::None, {}, {}},
    {"dialog", "ask", Scope::None, {}, {}},
    {"dialog", "confirm", Scope::None, {}, {}},
    {"dialog", "open", Scope::None, {}, {}},
    {"dialog", "save", Scope::None, {}, {}},
    // URL opener
    {"opener", "openUrl", Scope::Urls, {}, detail::kOpenSchemes},
    {"opener", "revealItemInDir", Scope::Paths, detail::kUserFiles, {}},
};

// The grant for service.operation, or nullptr when it is not granted.
const Grant* find_grant(std::string_view service, std::string_view operation);

// True when some grant names this service.
bool service_known(std::string_view service);

}  // namespace velmora::permissions
