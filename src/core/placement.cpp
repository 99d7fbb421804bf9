#include "core/placement.h"

#include "core/bridge.h"

namespace velmora::bridge {

std::string real_or_written(const paths::FolderTable& folders, paths::Folder f) {
    const std::string& path = folders.get(f);
    if (path.empty()) return {};
    paths::Resolved real = paths::resolve_real(path);
    return real.error.empty() ? real.path : path;
}

std::vector<GrantedFolder> granted_now(const paths::FolderTable& folders, std::span<const paths::Folder> grant) {
    const std::string home = real_or_written(folders, paths::Folder::Home);
    const std::string app_data = real_or_written(folders, paths::Folder::AppData);
    std::vector<GrantedFolder> out;
    for (paths::Folder f : grant) {
        if (folders.get(f).empty()) continue;
        GrantedFolder g{f, {}, {}};
        paths::Resolved real = paths::resolve_real(folders.get(f));
        if (real.error.empty()) g.real = std::move(real.path);
        if (!g.real.empty() && paths::is_user_folder(f))
            g.withheld = paths::withheld_user_folder(g.real, home, app_data);
        out.push_back(std::move(g));
    }
    return out;
}

std::string not_offered(paths::Folder f, const std::string& real, const std::string& why) {
    return std::string("the ") + paths::folder_name(f) + " folder (" + real +
           ") is not offered as a user folder: " + why;
}

std::string placement_refusal(const std::vector<GrantedFolder>& granted, const std::string& real,
                              const std::string& shown) {
    std::string names, hidden, withheld;
    for (const auto& g : granted) {
        if (!g.withheld.empty()) {
            withheld += "; " + not_offered(g.folder, g.real, g.withheld);
            continue;
        }
        names += (names.empty() ? "" : ", ") + std::string(paths::folder_name(g.folder));
        if (g.real.empty() || !paths::is_within(real, g.real)) continue;
        if (!paths::is_user_folder(g.folder)) return {};
        std::string_view name = paths::hidden_name_below(real, g.real);
        if (name.empty()) return {};
        if (hidden.empty())
            hidden = shown + " goes through " + quote(name) +
                     ", a hidden file or folder (its name starts with \".\"), "
                     "which the host does not touch in the " +
                     paths::folder_name(g.folder) + " folder";
    }
    if (!hidden.empty()) return hidden;
    return shown + " is outside the folders allowed for this operation (" + (names.empty() ? "none" : names) + ")" +
           withheld;
}

}  // namespace velmora::bridge
