// Atomic whole-file writes and the per-path ordering of file operations.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/file_service.h"
#include "pipe_watchdog.h"
#include "temp_tree.h"

namespace velmora::files {
namespace {

TEST(WriteAtomic, ReplacesContentKeepsModeLeavesNoTemporaryFile) {
    testing::TempTree tree;
    std::string path = tree.path("projects.json");
    std::string big(3 << 20, 'x');
    ASSERT_TRUE(write_atomic(path, big.data(), big.size()).ok());
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    std::string small = "[]";
    ASSERT_TRUE(write_atomic(path, small.data(), small.size()).ok());
    EXPECT_EQ(tree.read("projects.json"), "[]") << "the longer old file is fully replaced";
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(tree.root())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(WriteAtomic, FailuresReportTheSystemErrorAndKeepTheOldFile) {
    testing::TempTree tree;
    tree.write("keep.json", "old");
    tree.mkdir("folder");
    EXPECT_EQ(write_atomic(tree.path("missing/x.json"), "a", 1).error, "No such file or directory [ENOENT]");
    EXPECT_EQ(write_atomic(tree.path("folder"), "a", 1).error, "Is a directory [EISDIR]");
    EXPECT_EQ(write_atomic(tree.path("keep.json/x"), "a", 1).code, ENOTDIR);
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("folder")));
    EXPECT_EQ(tree.read("keep.json"), "old");
}

TEST(WriteAtomic, AWriteUnderWayShowsNoFileAndCleanUpLeavesItAlone) {
    testing::TempTree tree;
    // While a large write runs in another thread, the folder is scanned and
    // cleaned over and over: the write must still land whole.
    std::string big(64 << 20, 'y');
    std::atomic<bool> done{false};
    IoResult result;
    std::thread writer([&] {
        result = write_atomic(tree.path("projects.json"), big.data(), big.size());
        done = true;
    });
    std::size_t removed = 0;
    while (!done) removed += remove_stale_temp_files(tree.root(), 0).size();
    writer.join();
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(removed, 0u);
    EXPECT_EQ(std::filesystem::file_size(tree.path("projects.json")), big.size());
}

TEST(WriteAtomic, NeverLeavesAnExecuteBit) {
    testing::TempTree tree;
    struct Case {
        const char* name;
        mode_t before;  // 0: no file yet
        mode_t after;
    };
    const Case cases[] = {
        {"new.sh", 0, 0644},
        {"script.sh", 0755, 0644},
        {"all.sh", 0777, 0666},
        {"setuid.sh", 04750, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tree.path(c.name);
        if (c.before) {
            tree.write(c.name, "#!/bin/sh\n");
            ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
        }
        ASSERT_TRUE(write_atomic(path, "echo owned\n", 11).ok());
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after);
    }
}

TEST(ReadAll, OnlyRegularFilesAreReadAndAnythingElseIsToldAtOnce) {
    testing::TempTree tree;
    ASSERT_EQ(::mkfifo(tree.path("pipe").c_str(), 0600), 0);
    tree.mkdir("folder");
    // A listening socket on the file system.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = tree.path("socket");
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(sock, 1), 0);
    tree.write("text.json", "[1]");

    const struct {
        std::string path;
        const char* error;
    } cases[] = {
        {tree.path("pipe"), "it is a named pipe (FIFO), and only regular files are read"},
        {"/dev/null", "it is a character device, and only regular files are read"},
        {socket_path, "it is a socket, and only regular files are read"},
        {tree.path("folder"), "Is a directory [EISDIR]"},
        {tree.path("missing"), "No such file or directory [ENOENT]"},
    };
    testing::PipeWatchdog watchdog({tree.path("pipe")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string out = "left over";
        EXPECT_EQ(read_all(c.path, out).error, c.error);
    }
    EXPECT_FALSE(watchdog.fired()) << "reading waited on the named pipe";
    std::string text;
    ASSERT_TRUE(read_all(tree.path("text.json"), text).ok());
    EXPECT_EQ(text, "[1]");
    ::close(sock);
}

TEST(StaleTempFiles, OnlyUnlockedFilesOfOurOwnNameAreRemoved) {
    testing::TempTree tree, outside;
    tree.mkdir("Velmora/deeper");
    tree.mkdir("too/deep/for/the/scan");
    outside.write(".velmora-write-abcdef", "not ours to judge");
    const char* ours[] = {".velmora-write-a1B2c3", "Velmora/.velmora-write-zzzzzz",
                          "Velmora/deeper/.velmora-write-000000"};
    for (const char* f : ours) tree.write(f, "cut off");
    const char* kept[] = {".velmora-write-short", ".velmora-write-toolong7",
                          "velmora-write-abcdef", ".velmora-write-abcdef.bak",
                          "projects.json",        "too/deep/for/the/scan/.velmora-write-abcdef"};
    for (const char* f : kept) tree.write(f, "keep");
    // Links and folders with our name, and a folder reached through a link.
    std::filesystem::create_symlink(tree.path("projects.json"), tree.path("Velmora/.velmora-write-link00"));
    std::filesystem::create_directory(tree.path(".velmora-write-folder"));
    std::filesystem::create_directory_symlink(outside.root(), tree.path("Velmora/linked"));
    // One held by a write in progress (the lock of another process looks the same).
    tree.write("Velmora/.velmora-write-inwork", "writing");
    int busy = ::open(tree.path("Velmora/.velmora-write-inwork").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(flock(busy, LOCK_EX), 0);

    std::vector<std::string> removed = remove_stale_temp_files(tree.root(), 3);
    ::close(busy);
    EXPECT_EQ(removed.size(), 3u);
    for (const char* f : ours) EXPECT_FALSE(std::filesystem::exists(tree.path(f))) << f;
    for (const char* f : kept) EXPECT_TRUE(std::filesystem::exists(tree.path(f))) << f;
    EXPECT_TRUE(std::filesystem::is_symlink(tree.path("Velmora/.velmora-write-link00")));
    EXPECT_TRUE(std::filesystem::is_directory(tree.path(".velmora-write-folder")));
    EXPECT_TRUE(std::filesystem::exists(tree.path("Velmora/.velmora-write-inwork")));
    EXPECT_TRUE(std::filesystem::exists(outside.path(".velmora-write-abcdef"))) << "links are not followed";
    // Once the write has ended without renaming it, the next start removes it.
    EXPECT_EQ(remove_stale_temp_files(tree.root(), 3).size(), 1u);
}

TEST(BackUp, KeepsOneCopyPerContentsBesideTheFile) {
    testing::TempTree tree;
    tree.write("projects.json", "\xff broken");
    std::string first, second, third;
    ASSERT_TRUE(back_up(tree.path("projects.json"), "\xff broken", first).ok());
    EXPECT_EQ(tree.read(first.substr(tree.root().size() + 1)), "\xff broken");
    EXPECT_TRUE(std::regex_match(first, std::regex(".*/projects\\.json\\.[0-9]+\\.bak")));
    ASSERT_TRUE(back_up(tree.path("projects.json"), "\xff broken", second).ok());
    EXPECT_EQ(second, first) << "the same contents are not backed up twice";
    ASSERT_TRUE(back_up(tree.path("projects.json"), "\xfe other", third).ok());
    EXPECT_NE(third, first);
    EXPECT_EQ(back_up(tree.path("missing/projects.json"), "x", third).code, ENOENT);
}

TEST(MakeDirectory, RecursiveAcceptsExistingAndRefusesFiles) {
    testing::TempTree tree;
    tree.write("file", "x");
    EXPECT_TRUE(make_directory(tree.path("a/b/c"), true).ok());
    EXPECT_TRUE(make_directory(tree.path("a/b/c"), true).ok());
    EXPECT_EQ(make_directory(tree.path("a/b/c"), false).error, "File exists [EEXIST]");
    EXPECT_EQ(make_directory(tree.path("file/sub"), true).error, "Not a directory [ENOTDIR]");
    EXPECT_EQ(make_directory(tree.path("x/y"), false).error, "No such file or directory [ENOENT]");
}

// A pool of real threads that starts jobs in a shuffled order after random
// delays, like a worker pool under load would.
class ChaoticPool {
public:
    void run(SerialQueues::Job job) {
        std::lock_guard lock(mutex_);
        int delay = std::uniform_int_distribution<int>(0, 3)(rng_);
        threads_.emplace_back([job = std::move(job), delay] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            job();
        });
    }
    void join() {
        // Jobs may submit nothing, but draining can hand out more threads.
        for (std::size_t i = 0;; ++i) {
            std::thread t;
            {
                std::lock_guard lock(mutex_);
                if (i >= threads_.size()) break;
                t = std::move(threads_[i]);
            }
            t.join();
        }
    }

private:
    std::mutex mutex_;
    std::mt19937 rng_{42};
    std::vector<std::thread> threads_;
};

TEST(SerialQueues, WritesToOnePathLandInCallOrder) {
    testing::TempTree tree;
    ChaoticPool pool;
    SerialQueues queues([&](SerialQueues::Job job) { pool.run(std::move(job)); });
    std::mutex log_mutex;
    std::vector<int> applied_a, applied_b;
    std::atomic<int> running_a{0};
    std::atomic<bool> overlapped{false};

    for (int i = 0; i < 100; ++i) {
        queues.submit(tree.path("a.json"), [&, i] {
            if (running_a.fetch_add(1) != 0) overlapped = true;
            std::string text = "list " + std::to_string(i);
            write_atomic(tree.path("a.json"), text.data(), text.size());
            {
                std::lock_guard lock(log_mutex);
                applied_a.push_back(i);
            }
            running_a.fetch_sub(1);
        });
        queues.submit(tree.path("b.json"), [&, i] {
            std::lock_guard lock(log_mutex);
            applied_b.push_back(i);
        });
    }
    pool.join();
    ASSERT_EQ(applied_a.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(applied_a[i], i);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(applied_b[i], i);
    EXPECT_FALSE(overlapped) << "two writes to one path ran at once";
    EXPECT_EQ(tree.read("a.json"), "list 99");
    EXPECT_EQ(queues.busy_keys(), 0u);
}

TEST(SerialQueues, AThrowingJobDoesNotStopTheQueue) {
    std::vector<SerialQueues::Job> pending;
    SerialQueues queues([&](SerialQueues::Job job) { pending.push_back(std::move(job)); });
    int ran = 0;
    queues.submit("k", [] { throw std::runtime_error("boom"); });
    queues.submit("k", [&] { ++ran; });
    ASSERT_EQ(pending.size(), 1u) << "one worker drains a key";
    pending[0]();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(queues.busy_keys(), 0u);
}

}  // namespace
}  // namespace velmora::files
