#include "core/file_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/guarded.h"

namespace velmora::files {

namespace {

IoResult fail(int err) { return IoResult::failure(describe_errno(err), err); }

std::string parent_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Closes a descriptor on every way out of a scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Writes all of `data` to `fd`.
int write_fully(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    std::size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Six random characters for a temporary name.
std::string random_suffix() {
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char raw[6] = {};
    if (getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) {
        auto t = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (auto& b : raw) {
            b = static_cast<unsigned char>(t);
            t = t * 6364136223846793005ULL + 1;
        }
    }
    std::string out;
    for (unsigned char b : raw) out += chars[b % (sizeof chars - 1)];
    return out;
}

bool is_temp_name(std::string_view name) {
    const std::string_view prefix = kTempPrefix;
    return name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix;
}

// Gives an unnamed (O_TMPFILE) file a temporary name in `folder`.
int link_unnamed(int fd, const std::string& folder, std::string& temp) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = folder + "/" + kTempPrefix + random_suffix();
        if (::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno == EEXIST) continue;
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) {
            temp.clear();
            return errno;
        }
    }
    temp.clear();
    return EEXIST;
}

}  // namespace

std::string describe_errno(int err) {
    const char* name = strerrorname_np(err);
    return std::string(std::strerror(err)) + " [" + (name ? name : "E" + std::to_string(err)) + "]";
}

namespace {

// What a node that is not a regular file is, for the reader's message.
std::string not_regular(mode_t mode) {
    const char* what = S_ISFIFO(mode)   ? "a named pipe (FIFO)"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a regular file";
    return std::string("it is ") + what + ", and only regular files are read";
}

}  // namespace

IoResult read_all(const std::string& path, std::string& out) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may
    // never come; O_NOCTTY keeps a terminal from becoming the host's own.
    // Neither changes how a regular file is read.
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (f.fd < 0) {
        const int err = errno;
        // A socket cannot be opened at all (ENXIO): say what it is instead.
        struct stat st;
        if (err == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return IoResult::failure(not_regular(st.st_mode), err);
        return fail(err);
    }
    struct stat st;
    if (fstat(f.fd, &st) != 0) return fail(errno);
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (!S_ISREG(st.st_mode)) return IoResult::failure(not_regular(st.st_mode));
    out.clear();
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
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
    // No file the host writes can be run: an existing file keeps its read
    // and write bits only (set-id and execute bits are dropped).
    const mode_t mode = had_target ? (target.st_mode & 0666) : 0644;

    // Unnamed while it is written, where the file system can do that.
    bool unnamed = true;
    Fd f{::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)};
    std::string temp;
    if (f.fd < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(errno);
        unnamed = false;
        temp = folder + "/" + kTempPrefix + "XXXXXX";
        f.fd = mkostemp(temp.data(), O_CLOEXEC);
        if (f.fd < 0) return fail(errno);
    }
    // Held until the rename: start-up clean-up leaves locked files alone.
    while (::flock(f.fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    auto abandon = [&](int err) {
        if (!temp.empty()) ::unlink(temp.c_str());
        return fail(err);
    };
    if (fchmod(f.fd, mode) != 0) return abandon(errno);
    if (int err = write_fully(f.fd, data, size)) return abandon(err);
    if (fsync(f.fd) != 0) return abandon(errno);
    if (unnamed) {
        if (int err = link_unnamed(f.fd, folder, temp)) {
            // No way to name it (no /proc): write again through a named file.
            if (err != ENOENT && err != EPERM && err != EOPNOTSUPP) return abandon(err);
            ::close(f.fd);
            f.fd = -1;
            temp = folder + "/" + kTempPrefix + "XXXXXX";
            f.fd = mkostemp(temp.data(), O_CLOEXEC);
            if (f.fd < 0) return fail(errno);
            while (::flock(f.fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            if (fchmod(f.fd, mode) != 0) return abandon(errno);
            if (int again = write_fully(f.fd, data, size)) return abandon(again);
            if (fsync(f.fd) != 0) return abandon(errno);
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) return abandon(errno);
    int fd = f.fd;
    f.fd = -1;
    ::close(fd);  // the data is on disk already (fsync above)

    // Make the rename itself durable; a failure here loses nothing.
    Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) fsync(dir.fd);
    return {};
}

namespace {

void remove_stale_in(int dirfd, const std::string& shown, int depth, std::vector<std::string>& removed) {
    DIR* dir = fdopendir(dirfd);
    if (!dir) {
        ::close(dirfd);
        return;
    }
    std::vector<std::string> subfolders;
    while (dirent* e = readdir(dir)) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth > 0) subfolders.emplace_back(name);
            continue;
        }
        if (!S_ISREG(st.st_mode) || !is_temp_name(name) || st.st_uid != geteuid()) continue;
        Fd f{::openat(dirfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        if (f.fd < 0) continue;
        // A write under way holds the lock; one that was cut off does not.
        if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) continue;
        if (::unlinkat(dirfd, e->d_name, 0) == 0) removed.push_back(shown + "/" + std::string(name));
    }
    for (const auto& name : subfolders) {
        int sub = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) remove_stale_in(sub, shown + "/" + name, depth - 1, removed);
    }
    closedir(dir);
}

}  // namespace

std::vector<std::string> remove_stale_temp_files(const std::string& folder, int depth) {
    std::vector<std::string> removed;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) remove_stale_in(fd, folder, depth, removed);
    return removed;
}

IoResult back_up(const std::string& path, std::string_view data, std::string& made) {
    const std::string folder = parent_of(path);
    const std::string base = path.substr(path.rfind('/') + 1);
    // The same contents backed up already (the file was read before): keep that one.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string_view name = e->d_name;
            if (name.size() <= base.size() + 5 || name.substr(0, base.size() + 1) != base + "." ||
                name.substr(name.size() - 4) != ".bak")
                continue;
            std::string candidate = folder + "/" + std::string(name);
            struct stat st;
            if (::lstat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                static_cast<std::size_t>(st.st_size) != data.size())
                continue;
            std::string existing;
            if (read_all(candidate, existing).ok() && existing == data) {
                made = candidate;
                closedir(dir);
                return {};
            }
        }
        closedir(dir);
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + "/" + base + "." + std::to_string(ms + attempt) + ".bak";
        Fd f{::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
        if (f.fd < 0) {
            if (errno == EEXIST) continue;
            return fail(errno);
        }
        int err = write_fully(f.fd, data.data(), data.size());
        if (!err && fsync(f.fd) != 0) err = errno;
        if (err) {
            ::unlink(candidate.c_str());
            return fail(err);
        }
        made = candidate;
        return {};
    }
    return fail(EEXIST);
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

IoResult remove_file(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return fail(errno);
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (::unlink(path.c_str()) != 0) return fail(errno);
    return {};
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void SerialQueues::submit(const std::string& key, Job job) {
    {
        std::lock_guard lock(state_->mutex);
        auto [it, first] = state_->queues.try_emplace(key);
        it->second.push_back(std::move(job));
        if (!first) return;
    }
    executor_([state = state_, key] { drain(*state, key); });
}

void SerialQueues::drain(State& state, const std::string& key) {
    while (true) {
        Job job;
        {
            std::lock_guard lock(state.mutex);
            auto it = state.queues.find(key);
            if (it == state.queues.end()) return;
            if (it->second.empty()) {
                state.queues.erase(it);
                return;
            }
            job = std::move(it->second.front());
            it->second.pop_front();
        }
        // An empty queue left in the map keeps the key owned while the job
        // runs, so later submissions wait their turn instead of starting a
        // second worker.
        guarded("a file-service job", job);
    }
}

std::size_t SerialQueues::busy_keys() {
    std::lock_guard lock(state_->mutex);
    return state_->queues.size();
}

}  // namespace velmora::files
