#include "core/downloads.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "core/file_service.h"
#include "core/utf8.h"

namespace velmora::downloads {

std::string base_name(std::string_view suggested) {
    std::size_t slash = suggested.rfind('/');
    std::string_view name = slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
    std::string out;
    for (char c : name)
        if (c != '\0') out += c;
    if (out == "." || out == "..") return {};
    return out;
}

namespace {

// Where the name's extension starts: its last ".", or the "." of a ".tar" just before
// that; npos when it has none (the "." that starts a hidden file's name is not one).
std::size_t extension_start(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
    const std::size_t before = name.rfind('.', dot - 1);
    if (before != std::string_view::npos && before > 0 && name.substr(before, dot - before) == ".tar") return before;
    return dot;
}

}  // namespace

std::string numbered(std::string_view name, unsigned n, std::size_t max_bytes) {
    const std::string counter = n == 0 ? std::string() : " (" + std::to_string(n) + ")";
    const std::size_t dot = extension_start(name);
    std::string_view stem = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    std::string whole = std::string(stem) + counter + std::string(extension);
    if (whole.size() <= max_bytes) return whole;

    // Too long: keep an extension of at most half the limit whole and cut before it;
    // a longer one is cut as part of the name.
    if (extension.size() > max_bytes / 2) {
        stem = name;
        extension = {};
    }
    const std::size_t room = max_bytes - std::min(max_bytes, counter.size() + extension.size());
    return std::string(utf8::head(stem, room)) + counter + std::string(extension);
}

std::string ChosenSave::take(std::string_view name) {
    if (path_.empty() || name.empty() || base_name(path_) != name) return {};
    return std::exchange(path_, {});
}

std::size_t name_limit(const std::string& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : kNameMaxBytes;
}

Reservation reserve(const std::string& folder, std::string_view suggested) {
    Reservation out;
    const std::string name = base_name(suggested);
    out.name = name;
    if (name.empty()) {
        out.error = "the page gave the download no file name";
        return out;
    }
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const std::size_t limit = name_limit(dir);
    for (unsigned n = 0; n < 100000; ++n) {
        out.name = numbered(name, n, limit);
        std::string candidate = dir + "/" + out.name;
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            out.path = std::move(candidate);
            return out;
        }
        if (errno != EEXIST) {
            out.error = files::describe_errno(errno);
            return out;
        }
    }
    out.error = "every numbered form of the name is taken";
    return out;
}

std::string write_failure(const std::string& folder, std::uint64_t size) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // no unnamed files here: a named one, removed at once
        std::string name = folder + "/.velmora-space-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(name.c_str());
    }
    if (fd < 0) return files::describe_errno(errno);
    const int err = size > 0 ? ::posix_fallocate(fd, 0, static_cast<off_t>(size)) : 0;
    ::close(fd);
    // EINVAL and EOPNOTSUPP: the file system does not reserve space, so it cannot tell.
    if (err == 0 || err == EINVAL || err == EOPNOTSUPP) return {};
    return files::describe_errno(err);
}

std::string destination_folder(const char* user_download_dir) {
    if (user_download_dir && *user_download_dir) return user_download_dir;
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) return buf;
    return ".";
}

}  // namespace velmora::downloads
