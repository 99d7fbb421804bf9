// The file service's operations on real (already checked) paths. They run
// on worker threads, never throw, and report failures as the system's error
// text; the caller adds the operation and path to the message.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace velmora::files {

// On failure: the system's error text and its errno name ("... [ENOSPC]"),
// and the errno value as the code.
using IoResult = Result<Done>;

// "No space left on device [ENOSPC]": the text and name of an errno value.
std::string describe_errno(int err);

// Reads a whole regular file. Anything else (a named pipe, a device, a
// socket, a folder) fails at once with a text that says what it is.
IoResult read_all(const std::string& path, std::string& out);

// Replaces the file with `data` atomically: a temporary file in the same
// folder is written, flushed to disk and renamed over the target, so a
// reader sees either the old or the new contents, never a mix. An existing
// file keeps its read and write permission bits; no execute bit is ever
// set. The folder must exist.
// The temporary file has no name while it is written where the file system
// allows that (O_TMPFILE), else it is named kTempPrefix + 6 random
// characters; either way it stays locked (flock) until it has been renamed,
// so a process that ends mid-write leaves at most an unlocked file that
// remove_stale_temp_files() recognises.
IoResult write_atomic(const std::string& path, const void* data, std::size_t size);

inline constexpr char kTempPrefix[] = ".velmora-write-";

// Removes what interrupted writes left below `folder` (down to `depth`
// levels, never following links): regular files named kTempPrefix + 6
// characters that no running write holds locked. Returns the paths removed.
std::vector<std::string> remove_stale_temp_files(const std::string& folder, int depth);

// Copies `data` (the file's contents as read) to "<path>.<milliseconds>.bak"
// beside the file, unless a backup with the same contents is there already.
// `made` gets the backup's path (the existing one when nothing was written).
IoResult back_up(const std::string& path, std::string_view data, std::string& made);

// Creates the folder; with `recursive`, missing parents too, and an existing
// folder is no failure.
IoResult make_directory(const std::string& path, bool recursive);

// Removes one file (a link itself, never what it points to); a folder is
// refused with EISDIR and never removed.
IoResult remove_file(const std::string& path);

// True when something exists at the path (a dangling link counts as missing).
bool exists(const std::string& path);

// Runs jobs that share a key one after another, in the order they were
// submitted, while jobs of different keys run side by side. `executor` hands
// a job to a worker thread; a key's jobs are drained by one worker at a
// time, so no worker ever blocks waiting for another.
class SerialQueues {
public:
    using Job = std::function<void()>;
    using Executor = std::function<void(Job)>;

    explicit SerialQueues(Executor executor) : executor_(std::move(executor)) {}
    SerialQueues(const SerialQueues&) = delete;
    SerialQueues& operator=(const SerialQueues&) = delete;

    // Must be called from one thread at a time in call order (the main
    // thread does); jobs must not throw.
    void submit(const std::string& key, Job job);

    // Number of keys with queued or running jobs.
    std::size_t busy_keys();

private:
    // Shared with the workers draining it, so it outlives the last of them.
    struct State {
        std::mutex mutex;
        std::map<std::string, std::deque<Job>> queues;  // present = a worker owns the key
    };
    static void drain(State& state, const std::string& key);

    Executor executor_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace velmora::files
