// Naming of saved downloads: the file the author chose in a save dialog, or
// else the base name the page suggests, with a " (n)" counter before its
// extension when the name is taken, cut to what the file system takes,
// reserved atomically so two downloads never share a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace velmora::downloads {

// The longest file name, in bytes, where the folder cannot tell (NAME_MAX
// of the common Linux file systems).
inline constexpr std::size_t kNameMaxBytes = 255;

// The last "/"-separated part of the suggestion, NUL bytes dropped; empty
// when that names no file (empty, "." or "..").
std::string base_name(std::string_view suggested);

// The n-th alternative of `name` in at most `max_bytes` bytes: "name.tar.gz"
// with n = 2 gives "name (2).tar.gz", "Course 1.2.zip" gives "Course 1.2
// (2).zip"; n = 0 gives the name itself. The extension is the part from the
// last "." (from ".tar." where that comes just before). A name that does not
// fit loses the end of its part before the extension, cut between UTF-8
// characters, so the counter and the extension stay whole; an extension
// longer than half the limit is cut as part of the name.
std::string numbered(std::string_view name, unsigned n, std::size_t max_bytes = kNameMaxBytes);

// The file the author last chose in a save dialog: a download whose
// suggested name is that file's name is written there, once, instead of into
// the downloads folder. The page names the file; only the author's choice
// says where it goes.
class ChosenSave {
public:
    void chose(std::string path) { path_ = std::move(path); }
    // The chosen path whose last part is `name`, which is then forgotten;
    // empty when there is none.
    std::string take(std::string_view name);

private:
    std::string path_;
};

// Picks the first free name in `folder` (the name itself, then n = 1, 2, ...),
// each no longer than the folder's file system takes, and creates it empty
// with O_EXCL, so no other download can take it.
struct Reservation {
    std::string path;   // set on success
    std::string name;   // the name tried last (the suggestion's, on failure)
    std::string error;  // set on failure: the cause alone, e.g. "Permission denied [EACCES]"
};
Reservation reserve(const std::string& folder, std::string_view suggested);

// Why writing a file of `size` bytes in `folder` fails now, as the system
// says it ("No space left on device [ENOSPC]"), or empty when it would not
// fail (or the file system cannot tell). WebKit reports a download whose
// writing failed as cancelled, drops the system's error and removes the
// file, so the file system is asked again: the space is reserved in an
// unnamed file of the folder, which is then let go.
std::string write_failure(const std::string& folder, std::uint64_t size);

// The longest file name the folder's file system takes, in bytes.
std::size_t name_limit(const std::string& folder);

// The folder downloads go to: the downloads folder when known, else the
// current working folder.
std::string destination_folder(const char* user_download_dir);

}  // namespace velmora::downloads
