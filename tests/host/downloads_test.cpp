// Names of saved downloads: base name only, " (n)" before the first ".",
// reserved atomically.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/downloads.h"
#include "temp_tree.h"

namespace velmora::downloads {
namespace {

struct NameCase {
    const char* suggested;
    std::vector<std::string> taken;  // files already in the folder
    const char* expected;
};

TEST(DownloadName, FirstFreeNameIsReserved) {
    const NameCase cases[] = {
        {"course.zip", {}, "course.zip"},
        {"course.zip", {"course.zip"}, "course (1).zip"},
        {"course.zip", {"course.zip", "course (1).zip", "course (2).zip"}, "course (3).zip"},
        {"course.zip", {"course (1).zip"}, "course.zip"},
        {"README", {"README"}, "README (1)"},
        {"README", {"README", "README (1)"}, "README (2)"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive (1).tar.gz"},
        {"my.course.v2.zip", {"my.course.v2.zip"}, "my (1).course.v2.zip"},
        {"../../etc/passwd", {}, "passwd"},
        {"/abs/path/course.zip", {"course.zip"}, "course (1).zip"},
        {"folder/", {}, "download"},
        {"", {}, "download"},
        {"", {"download"}, "download (1)"},
        {"..", {}, "download"},
        {"Kurs für Anfänger.zip", {"Kurs für Anfänger.zip"}, "Kurs für Anfänger (1).zip"},
        {".hidden", {".hidden"}, " (1).hidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("suggested \"") + c.suggested + "\"");
        testing::TempTree tree;
        for (const auto& name : c.taken) tree.write(name, "old");
        Reservation r = reserve(tree.root(), c.suggested);
        ASSERT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(r.path, tree.path(c.expected));
        EXPECT_TRUE(std::filesystem::is_regular_file(r.path));
        EXPECT_EQ(std::filesystem::file_size(r.path), 0u);
        for (const auto& name : c.taken) EXPECT_EQ(tree.read(name), "old") << "taken files stay untouched";
    }
}

TEST(DownloadName, ConcurrentReservationsNeverShareAName) {
    testing::TempTree tree;
    constexpr int kThreads = 8, kEach = 10;
    std::vector<std::vector<std::string>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) got[t].push_back(reserve(tree.root(), "name.zip").path);
        });
    for (auto& th : threads) th.join();
    std::set<std::string> all;
    for (const auto& v : got) all.insert(v.begin(), v.end());
    EXPECT_EQ(all.size(), std::size_t{kThreads * kEach});
    EXPECT_TRUE(all.count(tree.path("name.zip")));
    EXPECT_TRUE(all.count(tree.path("name (79).zip")));
    EXPECT_FALSE(all.count(""));
}

TEST(DownloadName, UnwritableFolderIsAnErrorNotAName) {
    Reservation r = reserve("/nonexistent-velmora-folder", "a.zip");
    EXPECT_TRUE(r.path.empty());
    EXPECT_NE(r.error.find("/nonexistent-velmora-folder/a.zip"), std::string::npos) << r.error;
}

TEST(DownloadFolder, FallsBackToTheWorkingFolder) {
    EXPECT_EQ(destination_folder("/home/u/Downloads"), "/home/u/Downloads");
    EXPECT_EQ(destination_folder(nullptr), std::filesystem::current_path().string());
    EXPECT_EQ(destination_folder(""), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace velmora::downloads
