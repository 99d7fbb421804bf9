// The bridge's JSON: strict parsing that never throws, output that never
// carries invalid UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "core/json.h"

namespace velmora::json {
namespace {

TEST(Json, ParsesAndSerializesRoundTrip) {
    const char* text = R"({"a":[1,-2.5,true,false,null],"b":{"c":"x\"y\\z\n\u00fc\ud83d\ude00"}})";
    ParseResult r = parse(text);
    ASSERT_TRUE(r.value) << r.error;
    EXPECT_EQ(r.value->find("b")->find("c")->as_string(), "x\"y\\z\n\xC3\xBC\xF0\x9F\x98\x80");
    EXPECT_EQ(serialize(*r.value), R"({"a":[1,-2.5,true,false,null],"b":{"c":"x\"y\\z\n)"
                                   "\xC3\xBC\xF0\x9F\x98\x80\"}}");
}

TEST(Json, MalformedTextIsAnErrorNeverAThrow) {
    const std::string bad[] = {"", "{", "[1,]", "{\"a\" 1}", "nul", "01", "1.", "\"\\x\"", "\"a",
                               "\"\\ud83d\"x", "[1] 2", std::string(100, '[') + std::string(100, ']'),
                               "{\"a\":\"\x01\"}"};
    for (const auto& text : bad) {
        ParseResult r = parse(text);
        EXPECT_FALSE(r.value) << text;
        EXPECT_FALSE(r.error.empty()) << text;
    }
    // A lone surrogate escape becomes U+FFFD instead of invalid UTF-8.
    ParseResult lone = parse("\"\\ud83d!\"");
    ASSERT_TRUE(lone.value);
    EXPECT_EQ(lone.value->as_string(), "\xEF\xBF\xBD!");
}

TEST(Json, InvalidUtf8IsReplacedOnOutput) {
    Value v(Object{{"k\xFF", Value(std::string("a\xC3(b\xED\xA0\x80z\xF0\x9F\x98"))}});
    std::string out = serialize(v);
    EXPECT_TRUE(is_valid_utf8(out));
    EXPECT_EQ(out, "{\"k\xEF\xBF\xBD\":\"a\xEF\xBF\xBD(b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"
                   "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}");
    EXPECT_EQ(serialize(Value(Bytes{0, 7, 255})), "[0,7,255]");
    EXPECT_EQ(serialize(Value(1.0 / 0.0)), "null");
}

TEST(Json, CopiesAreIndependent) {
    Value a(Object{{"contents", Value("big text")}, {"list", Array{1, 2}}});
    Value b = a;
    b.as_object()["contents"] = Value("changed");
    Value moved = std::move(b.as_object()["list"]);
    EXPECT_EQ(a.find("contents")->as_string(), "big text");
    EXPECT_EQ(a.find("list")->as_array().size(), 2u);
    EXPECT_EQ(moved.as_array().size(), 2u);
}

TEST(Json, BytesTravelAsLatin1Text) {
    Bytes all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
    std::string text = latin1_from_bytes(all);
    EXPECT_TRUE(is_valid_utf8(text));
    EXPECT_EQ(bytes_from_latin1(text), all);
    EXPECT_FALSE(bytes_from_latin1("\xE2\x82\xAC")) << "U+20AC is no byte";
    EXPECT_FALSE(bytes_from_latin1("\xC3")) << "truncated sequence";
    EXPECT_EQ(bytes_from_latin1(""), Bytes{});
}

}  // namespace
}  // namespace velmora::json
