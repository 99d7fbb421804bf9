#include "core/downloads.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::downloads {

std::string base_name(std::string_view suggested) {
    std::size_t slash = suggested.rfind('/');
    std::string_view name = slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
    std::string out;
    for (char c : name)
        if (c != '\0') out += c;
    if (out.empty() || out == "." || out == "..") return "download";
    return out;
}

std::string numbered(std::string_view name, unsigned n) {
    if (n == 0) return std::string(name);
    std::size_t dot = name.find('.');
    std::string counter = " (" + std::to_string(n) + ")";
    if (dot == std::string_view::npos) return std::string(name) + counter;
    return std::string(name.substr(0, dot)) + counter + std::string(name.substr(dot));
}

Reservation reserve(const std::string& folder, std::string_view suggested) {
    Reservation out;
    std::string name = base_name(suggested);
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    for (unsigned n = 0; n < 100000; ++n) {
        std::string candidate = dir + "/" + numbered(name, n);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            out.path = std::move(candidate);
            return out;
        }
        if (errno != EEXIST) {
            out.error = "cannot create " + candidate + ": " + std::strerror(errno);
            return out;
        }
    }
    out.error = "no free name for " + name + " in " + dir;
    return out;
}

std::string destination_folder(const char* user_download_dir) {
    if (user_download_dir && *user_download_dir) return user_download_dir;
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) return buf;
    return ".";
}

}  // namespace velmora::downloads
