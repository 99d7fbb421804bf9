// Keeps a test from hanging on a named pipe that the code under test opens
// for reading the blocking way: once `patience` has passed, the watchdog
// opens each pipe for writing and closes it again, which lets a waiting
// reader through to an empty end of file. fired() then tells the test.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

class PipeWatchdog {
public:
    explicit PipeWatchdog(std::vector<std::string> pipes, std::chrono::milliseconds patience = std::chrono::seconds(3))
        : pipes_(std::move(pipes)), thread_([this, patience] { watch(patience); }) {}
    ~PipeWatchdog() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    bool fired() const { return fired_; }

private:
    void watch(std::chrono::milliseconds patience) {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, patience, [this] { return stopped_; })) return;
        fired_ = true;
        while (!stopped_) {
            // O_RDWR never waits on a pipe; closing it again leaves the reader at end of file.
            for (const auto& pipe : pipes_) {
                int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
            wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopped_; });
        }
    }

    std::vector<std::string> pipes_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

}  // namespace velmora::testing
