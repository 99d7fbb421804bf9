// Long texts in parts: uploads reassemble exactly, answered parts never cut
// a character, and unfinished data is bounded.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/bridge_parts.h"
#include "core/utf8.h"

namespace velmora::bridge {
namespace {

TEST(BridgeParts, PiecesNeverSplitACharacter) {
    // 1-, 2-, 3- and 4-byte characters at every alignment.
    std::string text;
    for (int i = 0; i < 200; ++i) text += "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";
    for (std::size_t max : {4u, 5u, 7u, 64u, 1000u}) {
        SCOPED_TRACE(max);
        auto ends = utf8_piece_ends(text, max);
        std::size_t begin = 0;
        std::string joined;
        for (std::size_t end : ends) {
            ASSERT_GT(end, begin);
            ASSERT_LE(end - begin, max);
            std::string piece = text.substr(begin, end - begin);
            EXPECT_TRUE(utf8::is_valid(piece));
            joined += piece;
            begin = end;
        }
        EXPECT_EQ(joined, text);
    }
    EXPECT_TRUE(utf8_piece_ends("", 10).empty());
}

TEST(BridgeParts, BytesAsBase64) {
    // RFC 4648's vectors, and every byte value.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xff\x80", 3), "AP+A"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(base64_from_bytes(bytes), text) << text;
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string encoded = base64_from_bytes(all);
    EXPECT_EQ(encoded.size(), 344u);
    EXPECT_EQ(encoded.substr(0, 8), "AAECAwQF");
    EXPECT_EQ(encoded.substr(336), "/P3+/w==");
}

TEST(BridgeParts, ParcelsAreFetchedPartByPartThenDropped) {
    PartStore store;
    std::string text(10 * 1000 + 7, 'x');
    auto parcel = store.keep(text, 1000);
    EXPECT_EQ(parcel.count, 11u);
    std::string joined;
    for (std::size_t i = 0; i < parcel.count; ++i) joined += store.part(parcel.id, i).value();
    EXPECT_EQ(joined, text);
    EXPECT_FALSE(store.part(parcel.id, 0)) << "dropped after its last part";
    EXPECT_EQ(store.held_bytes(), 0u);
    EXPECT_FALSE(store.part("r999", 0));
    auto empty = store.keep("", 1000);
    EXPECT_EQ(empty.count, 1u);
    EXPECT_EQ(store.part(empty.id, 0), "");
}

TEST(BridgeParts, UploadsReassembleAndAreBounded) {
    PartStore store(100);
    EXPECT_EQ(store.append("u1", "hello "), "");
    EXPECT_EQ(store.append("u2", "other"), "");
    EXPECT_EQ(store.append("u1", "world"), "");
    EXPECT_EQ(store.take("u1"), "hello world");
    EXPECT_FALSE(store.take("u1"));
    EXPECT_NE(store.append("u3", std::string(96, 'x')), "") << "over the limit";
    EXPECT_FALSE(store.take("u3"));
    EXPECT_EQ(store.take("u2"), "other");
    EXPECT_EQ(store.held_bytes(), 0u);
    store.append("u4", "left over");
    store.clear();
    EXPECT_FALSE(store.take("u4"));
    EXPECT_EQ(store.held_bytes(), 0u);
}

}  // namespace
}  // namespace velmora::bridge
