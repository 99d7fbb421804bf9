// The host's one way of repairing, cutting and carrying text.
#include <gtest/gtest.h>

#include <string>

#include "core/utf8.h"

namespace velmora::utf8 {
namespace {

TEST(Utf8, EachMaximalIllFormedSequenceBecomesOneReplacement) {
    const std::string R(kReplacement);
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain \xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", "plain \xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"\xFF", R},
        {"a\xC3(b", "a" + R + "(b"},
        {"\xE2\x82", R},                      // truncated three-byte sequence
        {"\xF0\x9F\x98", R},                  // truncated four-byte sequence
        {"\xC0\xAF", R + R},                  // overlong "/"
        {"\xED\xA0\x80x", R + R + R + "x"},   // a surrogate is not UTF-8
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sanitize(c.in), c.out) << c.in;
        EXPECT_EQ(is_valid(c.in), c.in == c.out) << c.in;
        EXPECT_TRUE(is_valid(sanitize(c.in)));
    }
}

TEST(Utf8, CutsBetweenCharactersAndMarksTheCut) {
    EXPECT_EQ(cut("short", 10), "short");
    // "ab€€" cut to 7 bytes: the ellipsis takes 3, and half a euro sign is dropped.
    EXPECT_EQ(cut("ab\xE2\x82\xAC\xE2\x82\xAC", 7), "ab\xE2\x80\xA6");
    EXPECT_EQ(cut("ab\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 8), "ab\xE2\x82\xAC\xE2\x80\xA6");
}

TEST(Utf8, BytesTravelAsLatin1Text) {
    Bytes all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
    std::string text = latin1_from_bytes(all);
    EXPECT_TRUE(is_valid(text));
    EXPECT_EQ(text.size(), 128u + 2 * 128u);
    EXPECT_EQ(bytes_from_latin1(text), all);
    EXPECT_FALSE(bytes_from_latin1("\xE2\x82\xAC")) << "U+20AC is no byte";
    EXPECT_FALSE(bytes_from_latin1("\xC3")) << "truncated sequence";
    EXPECT_EQ(bytes_from_latin1(""), Bytes{});
}

}  // namespace
}  // namespace velmora::utf8
