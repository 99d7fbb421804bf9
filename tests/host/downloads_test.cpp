// Names of saved downloads: base name only, " (n)" before the first ".",
// cut to the file system's limit between characters, reserved atomically.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/downloads.h"
#include "core/utf8.h"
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
        {"my.course.v2.zip", {"my.course.v2.zip"}, "my.course.v2 (1).zip"},
        {"../../etc/passwd", {}, "passwd"},
        {"/abs/path/course.zip", {"course.zip"}, "course (1).zip"},
        {"Kurs für Anfänger.zip", {"Kurs für Anfänger.zip"}, "Kurs für Anfänger (1).zip"},
        {".hidden", {".hidden"}, ".hidden (1)"},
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

TEST(DownloadName, ASuggestionThatNamesNoFileIsRefused) {
    for (const char* suggested : {"", "folder/", ".", "..", "a/.."}) {
        SCOPED_TRACE(std::string("suggested \"") + suggested + "\"");
        testing::TempTree tree;
        Reservation r = reserve(tree.root(), suggested);
        EXPECT_TRUE(r.path.empty());
        EXPECT_EQ(r.error, "the page gave the download no file name");
        EXPECT_TRUE(std::filesystem::is_empty(tree.root())) << "nothing is created";
    }
}

// A name past the limit loses the end of its part before the extension,
// never half a character, and the counter and extension stay whole.
TEST(DownloadName, LongNamesAreCutBetweenCharactersToTheLimit) {
    const std::string euros = [] {
        std::string s;
        for (int i = 0; i < 100; ++i) s += "\xE2\x82\xAC";
        return s;
    }();
    struct Cut {
        std::string name;
        unsigned n;
        std::size_t max;
        std::string expected;
    };
    const Cut cases[] = {
        {"abcdef.zip", 0, 10, "abcdef.zip"},  // exactly at the limit
        {"abcdef.zip", 1, 10, "ab (1).zip"},
        {"abcdef.zip", 12, 10, "a (12).zip"},
        {"abcdefg.zip", 0, 10, "abcdef.zip"},
        // "€" is three bytes: 5 bytes of room hold one whole euro sign, not two
        {euros + ".zip", 0, 9, "\xE2\x82\xAC.zip"},
        {euros + ".zip", 1, 13, "\xE2\x82\xAC (1).zip"},
        {"ab\xC3\xA9\xC3\xA9.zip", 0, 9, "ab\xC3\xA9.zip"},
        // the counter goes before the extension (the last ".", or ".tar." and what
        // follows); a cut name keeps an extension of at most half the limit, or none
        {"na.me.tar.gz", 1, 16, "na.me (1).tar.gz"},
        {"na.me.tar.gz", 1, 15, "na.m (1).tar.gz"},
        {"a.bcdefghijklmnop", 1, 10, "a.bcde (1)"},
        {"Safety \xE2\x80\x93 SCORM 1.2.zip", 1, 255, "Safety \xE2\x80\x93 SCORM 1.2 (1).zip"},
        {".hidden", 2, 255, ".hidden (2)"},
        {"notes", 1, 255, "notes (1)"},
    };
    for (const Cut& c : cases) {
        SCOPED_TRACE(c.name + " n=" + std::to_string(c.n) + " max=" + std::to_string(c.max));
        const std::string got = numbered(c.name, c.n, c.max);
        EXPECT_EQ(got, c.expected);
        EXPECT_LE(got.size(), c.max);
        EXPECT_TRUE(utf8::is_valid(got));
    }
}

TEST(DownloadName, ReservedNamesStayWithinTheFileSystemLimit) {
    testing::TempTree tree;
    const std::size_t limit = name_limit(tree.root());
    std::string title;
    for (int i = 0; i < 200; ++i) title += "\xC3\xBC";  // 400 bytes of "ü"
    std::vector<std::string> names;
    for (int i = 0; i < 11; ++i) {
        Reservation r = reserve(tree.root(), title + ".zip");
        ASSERT_TRUE(r.error.empty()) << r.error;
        names.push_back(std::filesystem::path(r.path).filename().string());
        EXPECT_EQ(names.back(), r.name);
        EXPECT_LE(r.name.size(), limit);
        EXPECT_TRUE(utf8::is_valid(r.name));
        EXPECT_TRUE(std::filesystem::is_regular_file(r.path));
    }
    EXPECT_EQ(names[0].size(), limit - (limit - 4) % 2) << "as much of the title as fits";
    EXPECT_TRUE(names[0].ends_with("\xC3\xBC.zip"));
    EXPECT_TRUE(names[1].ends_with(" (1).zip"));
    EXPECT_TRUE(names[10].ends_with(" (10).zip"));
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
    EXPECT_EQ(r.name, "a.zip");
    EXPECT_EQ(r.error, "No such file or directory [ENOENT]");
}

// WebKit drops the cause of a failed write; the folder is asked again.
TEST(DownloadFailure, TheFolderTellsWhyAWriteFails) {
    testing::TempTree tree;
    EXPECT_EQ(write_failure(tree.root(), 1 << 20), "") << "a megabyte fits";
    EXPECT_TRUE(std::filesystem::is_empty(tree.root())) << "nothing is left behind";
    EXPECT_EQ(write_failure(tree.path("gone"), 10), "No such file or directory [ENOENT]");
    // 4 EiB: past the largest file (ext4) or the free space (tmpfs)
    const std::string huge = write_failure(tree.root(), std::uint64_t{1} << 62);
    EXPECT_TRUE(huge == "File too large [EFBIG]" || huge == "No space left on device [ENOSPC]") << huge;
}

TEST(DownloadFolder, FallsBackToTheWorkingFolder) {
    EXPECT_EQ(destination_folder("/home/u/Downloads"), "/home/u/Downloads");
    EXPECT_EQ(destination_folder(nullptr), std::filesystem::current_path().string());
    EXPECT_EQ(destination_folder(""), std::filesystem::current_path().string());
}

// The file chosen in a save dialog is taken once, by a download of its name only.
TEST(DownloadName, ChosenSaveGoesToTheDownloadOfItsName) {
    ChosenSave chosen;
    EXPECT_EQ(chosen.take("course.zip"), "");
    chosen.chose("/home/ann/Courses/Safety \xE2\x80\x93 cmi5.zip");
    EXPECT_EQ(chosen.take("other.zip"), "");
    EXPECT_EQ(chosen.take(""), "");
    EXPECT_EQ(chosen.take("Safety \xE2\x80\x93 cmi5.zip"), "/home/ann/Courses/Safety \xE2\x80\x93 cmi5.zip");
    EXPECT_EQ(chosen.take("Safety \xE2\x80\x93 cmi5.zip"), "") << "taken once";
    // a later choice replaces an earlier one
    chosen.chose("/tmp/a.zip");
    chosen.chose("/tmp/b.zip");
    EXPECT_EQ(chosen.take("a.zip"), "");
    EXPECT_EQ(chosen.take("b.zip"), "/tmp/b.zip");
}

}  // namespace
}  // namespace velmora::downloads
