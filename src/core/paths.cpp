#include "core/paths.h"

#include "core/file_service.h"

#include <sys/stat.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace velmora::paths {

const BaseDirCode* find_code(int code) {
    for (const auto& entry : kBaseDirCodes)
        if (entry.code == code) return &entry;
    return nullptr;
}

const char* folder_name(Folder f) {
    for (const auto& entry : kBaseDirCodes)
        if (entry.folder == f) return entry.name;
    return "unknown";
}

bool is_user_folder(Folder f) {
    switch (f) {
        case Folder::Audio:
        case Folder::Document:
        case Folder::Download:
        case Folder::Picture:
        case Folder::Public:
        case Folder::Video:
        case Folder::Desktop:
        case Folder::Template:
            return true;
        case Folder::Cache:
        case Folder::Config:
        case Folder::Data:
        case Folder::LocalData:
        case Folder::Temp:
        case Folder::AppConfig:
        case Folder::AppData:
        case Folder::AppLocalData:
        case Folder::AppCache:
        case Folder::AppLog:
        case Folder::Home:
        case Folder::Runtime:
        case Folder::Opened:
        case Folder::Count_:
            return false;
    }
    return false;
}

void FolderTable::derive_app_folders(std::string_view app_id) {
    auto under = [&](Folder base) {
        const std::string& b = get(base);
        return b.empty() ? std::string() : b + "/" + std::string(app_id);
    };
    set(Folder::AppConfig, under(Folder::Config));
    set(Folder::AppData, under(Folder::Data));
    set(Folder::AppLocalData, under(Folder::LocalData));
    set(Folder::AppCache, under(Folder::Cache));
    // Logs live in the application's state folder on XDG systems; the data
    // folder's "logs" child keeps them beside the other application files.
    const std::string& data = get(Folder::AppData);
    set(Folder::AppLog, data.empty() ? std::string() : data + "/logs");
}

Joined join_relative(const std::string& base, std::string_view relative) {
    Joined out;
    if (relative.find('\0') != std::string_view::npos) {
        out.error = "the path contains a NUL character";
        return out;
    }
    if (relative.size() >= PATH_MAX) {
        out.error = "the path is longer than " + std::to_string(PATH_MAX - 1) + " bytes";
        return out;
    }
    if (!relative.empty() && relative.front() == '/') {
        out.error = "absolute path \"" + std::string(relative) + "\" refused: give a path relative to options.baseDir";
        return out;
    }
    if (base.empty() || base.front() != '/') {
        out.error = "the base folder is not known on this system";
        return out;
    }
    std::string joined = base;
    while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
    std::size_t i = 0;
    while (i <= relative.size()) {
        std::size_t j = relative.find('/', i);
        if (j == std::string_view::npos) j = relative.size();
        std::string_view part = relative.substr(i, j - i);
        if (part == "..") {
            out.error = "path \"" + std::string(relative) + "\" climbs out of its base folder with a \"..\" component";
            return out;
        }
        if (!part.empty() && part != ".") {
            if (joined != "/") joined += '/';
            joined.append(part);
        }
        i = j + 1;
    }
    if (joined.size() >= PATH_MAX) {
        out.error = "the joined path is longer than " + std::to_string(PATH_MAX - 1) + " bytes";
        return out;
    }
    out.path = std::move(joined);
    return out;
}

Resolved resolve_real(const std::string& path) {
    Resolved out;
    if (path.empty() || path.front() != '/') {
        out.error = "not an absolute path: " + path;
        return out;
    }
    // Walk up until something exists; remember what lies below it.
    std::string existing = path;
    std::vector<std::string> missing;
    struct stat st;
    while (lstat(existing.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            const int err = errno;
            out.error = "cannot inspect " + existing + ": " + files::describe_errno(err);
            return out;
        }
        std::size_t slash = existing.rfind('/');
        missing.push_back(existing.substr(slash + 1));
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
    char* real = realpath(existing.c_str(), nullptr);
    if (!real) {
        const int err = errno;
        out.error = "cannot resolve " + existing + ": " + files::describe_errno(err);
        return out;
    }
    std::string result = real;
    std::free(real);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (result != "/") result += '/';
        result += *it;
    }
    out.path = std::move(result);
    return out;
}

bool is_within(std::string_view path, std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    if (folder.empty()) return false;
    if (path == folder) return true;
    if (folder == "/") return !path.empty() && path.front() == '/';
    return path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

std::string withheld_user_folder(std::string_view folder, std::string_view home, std::string_view app_data) {
    if (!home.empty() && folder == home) return "it is the home folder itself";
    if (!home.empty() && is_within(home, folder)) return "it contains the home folder";
    if (!app_data.empty() && folder == app_data) return "it is the application-data folder";
    return {};
}

std::string_view hidden_name_below(std::string_view path, std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    if (path.size() <= folder.size()) return {};
    std::string_view below = path.substr(folder == "/" ? 1 : folder.size() + 1);
    while (!below.empty()) {
        const std::size_t slash = below.find('/');
        std::string_view name = below.substr(0, slash);
        if (!name.empty() && name.front() == '.') return name;
        if (slash == std::string_view::npos) break;
        below.remove_prefix(slash + 1);
    }
    return {};
}

}  // namespace velmora::paths
