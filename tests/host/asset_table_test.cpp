// The perfect-hash asset table and Brotli decoding, in memory and as built
// from dist/ into the executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/asset_table.h"
#include "core/perfect_hash.h"
#include "memory_assets.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PerfectHash, GivesEveryKeyItsOwnSlot) {
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i) keys.push_back("/dir" + std::to_string(i % 7) + "/file-" + std::to_string(i) + ".js");
    const auto layout = build_perfect_hash(keys);
    ASSERT_TRUE(layout);
    std::set<std::size_t> used;
    for (const auto& key : keys) used.insert(asset_key_hash(key, layout->seed) % layout->slots.size());
    EXPECT_EQ(used.size(), keys.size());
    for (std::size_t slot : used) {
        const auto index = layout->slots[slot];
        ASSERT_GE(index, 0);
        EXPECT_EQ(asset_key_hash(keys[static_cast<std::size_t>(index)], layout->seed) % layout->slots.size(), slot);
    }
}

TEST(PerfectHash, RefusesDuplicateKeys) {
    EXPECT_FALSE(build_perfect_hash({"/a", "/b", "/a"}));
    EXPECT_TRUE(build_perfect_hash({}));
}

TEST(AssetTable, FindsEveryKeyAndMissesAnythingElse) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 40; ++i) files.emplace_back("/f" + std::to_string(i) + ".html", "content " + std::to_string(i));
    testing::MemoryAssets memory(files);
    const AssetTable table = memory.table();
    for (const auto& [key, content] : files) {
        const StoredAsset* asset = table.find(key);
        ASSERT_NE(asset, nullptr) << key;
        EXPECT_EQ(asset->key, key);
        EXPECT_EQ(table.load(key), content);
    }
    for (const char* miss : {"/f40.html", "/F1.html", "/f1.html/", "f1.html", "", "/"}) {
        EXPECT_EQ(table.find(miss), nullptr) << miss;
        EXPECT_FALSE(table.load(miss)) << miss;
    }
    const AssetTable empty({}, {}, 0);
    EXPECT_EQ(empty.find("/f1.html"), nullptr);
}

TEST(BrotliDecompress, StreamsLargeAssetsAndRejectsDamagedOnes) {
    std::mt19937 random(7);
    std::string big;
    for (int i = 0; i < 120000; ++i) big += "word" + std::to_string(random() % 5000) + ' ';
    const std::string stream = testing::brotli(big);
    ASSERT_GT(stream.size(), 4096u * 3);  // several input windows
    EXPECT_EQ(brotli_decompress(stream.data(), stream.size()), big);

    EXPECT_FALSE(brotli_decompress(stream.data(), stream.size() / 2));  // truncated
    const std::string trailing = stream + "xyz";
    EXPECT_FALSE(brotli_decompress(trailing.data(), trailing.size()));
    std::string flipped = stream;
    for (std::size_t i = 10; i < flipped.size(); i += 97) flipped[i] = static_cast<char>(~flipped[i]);
    EXPECT_FALSE(brotli_decompress(flipped.data(), flipped.size()));
    EXPECT_FALSE(brotli_decompress("", 0));

    const std::string empty = testing::brotli("");
    EXPECT_EQ(brotli_decompress(empty.data(), empty.size()), "");
}

// The table compiled into the executable holds exactly the files of dist/.
TEST(BuiltinAssets, HoldEveryDistFileByteForByte) {
    const fs::path dist = VELMORA_DIST_DIR;
    const AssetTable& table = builtin_assets();
    std::size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(dist)) {
        if (!item.is_regular_file()) continue;
        ++files;
        const std::string key = "/" + item.path().lexically_relative(dist).generic_string();
        SCOPED_TRACE(key);
        const StoredAsset* asset = table.find(key);
        ASSERT_NE(asset, nullptr);
        const std::string content = read_file(item.path());
        const auto loaded = table.load(key);
        ASSERT_TRUE(loaded);
        // Compared without printing: a stale build would dump whole files.
        EXPECT_TRUE(*loaded == content && asset->original_size == content.size())
            << "built-in " << loaded->size() << " bytes, dist/ " << content.size()
            << " bytes: the executable is older than dist/";
    }
    EXPECT_EQ(table.assets().size(), files);
    EXPECT_NE(table.find("/builder.html"), nullptr);
    EXPECT_EQ(table.find("/builder"), nullptr);
    EXPECT_EQ(table.find("/index.html"), nullptr);
    EXPECT_EQ(table.find("/Builder.html"), nullptr);
}

// The page's stream declares a 2^22 window (RFC 7932 9.1: WBITS = 17 + n
// for a first bit 1 and a three-bit n other than 0).
TEST(BuiltinAssets, PageStreamUsesA4MiBWindow) {
    const StoredAsset* page = builtin_assets().find("/builder.html");
    ASSERT_NE(page, nullptr);
    const auto first = static_cast<unsigned char>(page->data[0]);
    ASSERT_EQ(first & 1, 1);
    EXPECT_EQ(17 + ((first >> 1) & 7), 22);
    EXPECT_LT(page->size, page->original_size);
}

}  // namespace
}  // namespace velmora
