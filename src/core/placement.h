// Where a real path may lie for an operation: in one of the folders its
// grant names, as they are on disk now, and in the user's own folders only
// where they are offered and only below no hidden name. Both the checks of
// a call (a path to reveal) and the file tasks on their worker ask this.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/paths.h"

namespace velmora::bridge {

// A folder an operation is granted, as it is on disk now.
struct GrantedFolder {
    paths::Folder folder;
    std::string real;      // its real location; empty when it cannot be resolved
    std::string withheld;  // why a user folder is not offered, else empty
};

// The real location of a known folder; the path as written when it cannot
// be resolved, or empty when the folder is not known.
std::string real_or_written(const paths::FolderTable& folders, paths::Folder f);

// The folders of a grant that this machine knows, with what decides whether
// a user folder is offered: where the home and application-data folders are.
std::vector<GrantedFolder> granted_now(const paths::FolderTable& folders, std::span<const paths::Folder> grant);

// Why the user folder `f` (really at `real`) is not offered.
std::string not_offered(paths::Folder f, const std::string& real, const std::string& why);

// Empty when the real path `real` lies where the grant allows it now, else
// the refusal (it follows "<operation> refused: "); `shown` names the path.
std::string placement_refusal(const std::vector<GrantedFolder>& granted, const std::string& real,
                              const std::string& shown);

}  // namespace velmora::bridge
