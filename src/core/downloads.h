// Naming of saved downloads: the base name the page suggests, with a
// " (n)" counter before the first "." when the name is taken, reserved
// atomically so two downloads never share a file.
#pragma once

#include <string>
#include <string_view>

namespace velmora::downloads {

// The last "/"-separated part of the suggestion; "download" when that is
// empty, "." or "..".
std::string base_name(std::string_view suggested);

// The n-th alternative: "name.tar.gz" with n = 2 gives "name (2).tar.gz";
// n = 0 gives the name unchanged.
std::string numbered(std::string_view name, unsigned n);

// Picks the first free name in `folder` (the name itself, then n = 1, 2, ...)
// and creates it empty with O_EXCL, so no other download can take it.
struct Reservation {
    std::string path;   // set on success
    std::string error;  // set on failure
};
Reservation reserve(const std::string& folder, std::string_view suggested);

// The folder downloads go to: the downloads folder when known, else the
// current working folder.
std::string destination_folder(const char* user_download_dir);

}  // namespace velmora::downloads
