#include "core/file_service.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::files {

namespace {

IoResult fail(int err) { return {false, std::strerror(err)}; }

std::string parent_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Closes a descriptor on every way out of a scope.
struct Fd {
    int fd = -1;
    ~Fd() { if (fd >= 0) ::close(fd); }
};

}  // namespace

IoResult read_all(const std::string& path, std::string& out) {
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) return fail(errno);
    struct stat st;
    if (fstat(f.fd, &st) != 0) return fail(errno);
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    out.clear();
    if (S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    while (true) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return {};
}

IoResult write_atomic(const std::string& path, const void* data, std::size_t size) {
    std::string folder = parent_of(path);
    struct stat target;
    bool had_target = ::stat(path.c_str(), &target) == 0;
    if (had_target && S_ISDIR(target.st_mode)) return fail(EISDIR);

    std::string temp = folder + "/.velmora-write-XXXXXX";
    Fd f{mkostemp(temp.data(), O_CLOEXEC)};
    if (f.fd < 0) return fail(errno);
    auto abandon = [&](int err) {
        ::unlink(temp.c_str());
        return fail(err);
    };
    if (fchmod(f.fd, had_target ? (target.st_mode & 07777) : 0644) != 0) return abandon(errno);

    const char* p = static_cast<const char*>(data);
    std::size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(f.fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (fsync(f.fd) != 0) return abandon(errno);
    int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) return abandon(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return abandon(errno);

    // Make the rename itself durable; a failure here loses nothing.
    Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) fsync(dir.fd);
    return {};
}

IoResult make_directory(const std::string& path, bool recursive) {
    if (!recursive) {
        if (::mkdir(path.c_str(), 0755) != 0) return fail(errno);
        return {};
    }
    // Create each missing component from the top down.
    std::size_t pos = 1;
    while (true) {
        std::size_t slash = path.find('/', pos);
        std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        if (::mkdir(part.c_str(), 0755) != 0) {
            int err = errno;
            struct stat st;
            if (err != EEXIST || ::stat(part.c_str(), &st) != 0) return fail(err);
            if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR);
        }
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return {};
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void SerialQueues::submit(const std::string& key, Job job) {
    {
        std::lock_guard lock(mutex_);
        auto it = queues_.find(key);
        if (it != queues_.end()) {
            it->second.push_back(std::move(job));
            return;
        }
        queues_[key].push_back(std::move(job));
    }
    executor_([this, key] { drain(key); });
}

void SerialQueues::drain(const std::string& key) {
    while (true) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            auto it = queues_.find(key);
            if (it == queues_.end()) return;
            if (it->second.empty()) {
                queues_.erase(it);
                return;
            }
            job = std::move(it->second.front());
            it->second.pop_front();
        }
        // An empty queue left in the map keeps the key owned while the job
        // runs, so later submissions wait their turn instead of starting a
        // second worker.
        try {
            job();
        } catch (...) {
        }
    }
}

std::size_t SerialQueues::busy_keys() {
    std::lock_guard lock(mutex_);
    return queues_.size();
}

}  // namespace velmora::files
