// Atomic whole-file writes and the per-path ordering of file operations.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "core/file_service.h"
#include "temp_tree.h"

namespace velmora::files {
namespace {

TEST(WriteAtomic, ReplacesContentKeepsModeLeavesNoTemporaryFile) {
    testing::TempTree tree;
    std::string path = tree.path("projects.json");
    std::string big(3 << 20, 'x');
    ASSERT_TRUE(write_atomic(path, big.data(), big.size()).ok);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    std::string small = "[]";
    ASSERT_TRUE(write_atomic(path, small.data(), small.size()).ok);
    EXPECT_EQ(tree.read("projects.json"), "[]") << "the longer old file is fully replaced";
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(tree.root())) { (void)e; ++entries; }
    EXPECT_EQ(entries, 1);
}

TEST(WriteAtomic, FailuresReportTheSystemErrorAndKeepTheOldFile) {
    testing::TempTree tree;
    tree.write("keep.json", "old");
    tree.mkdir("folder");
    EXPECT_EQ(write_atomic(tree.path("missing/x.json"), "a", 1).error, "No such file or directory");
    EXPECT_EQ(write_atomic(tree.path("folder"), "a", 1).error, "Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("folder")));
    EXPECT_EQ(tree.read("keep.json"), "old");
}

TEST(MakeDirectory, RecursiveAcceptsExistingAndRefusesFiles) {
    testing::TempTree tree;
    tree.write("file", "x");
    EXPECT_TRUE(make_directory(tree.path("a/b/c"), true).ok);
    EXPECT_TRUE(make_directory(tree.path("a/b/c"), true).ok);
    EXPECT_EQ(make_directory(tree.path("a/b/c"), false).error, "File exists");
    EXPECT_EQ(make_directory(tree.path("file/sub"), true).error, "Not a directory");
    EXPECT_EQ(make_directory(tree.path("x/y"), false).error, "No such file or directory");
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
            { std::lock_guard lock(log_mutex); applied_a.push_back(i); }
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
