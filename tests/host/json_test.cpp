// The bridge's JSON: strict parsing that never throws, output that never
// carries invalid UTF-8, bytes kept as one value.
#include <gtest/gtest.h>

#include <string>

#include "core/json.h"

namespace velmora::json {
namespace {

TEST(Json, ParsesAndSerializesRoundTrip) {
    const char* text = R"({"a":[1,-2.5,true,false,null],"b":{"c":"x\"y\\z\n\u00fc\ud83d\ude00"}})";
    ParseResult r = parse(text);
    ASSERT_TRUE(r.value) << r.error;
    EXPECT_EQ((*r.value)["b"]["c"].get<std::string>(), "x\"y\\z\n\xC3\xBC\xF0\x9F\x98\x80");
    EXPECT_EQ(serialize(*r.value), R"({"a":[1,-2.5,true,false,null],"b":{"c":"x\"y\\z\n)"
                                   "\xC3\xBC\xF0\x9F\x98\x80\"}}");
}

TEST(Json, MalformedTextIsAnErrorNeverAThrow) {
    const std::string bad[] = {"",
                               "{",
                               "[1,]",
                               "{\"a\" 1}",
                               "nul",
                               "01",
                               "1.",
                               "\"\\x\"",
                               "\"a",
                               "\"\\ud83d\"x",
                               "[1] 2",
                               std::string(100, '[') + std::string(100, ']'),
                               "{\"a\":\"\x01\"}"};
    for (const auto& text : bad) {
        ParseResult r = parse(text);
        EXPECT_FALSE(r.value) << text;
        EXPECT_FALSE(r.error.empty()) << text;
    }
    EXPECT_TRUE(parse(std::string(60, '[') + std::string(60, ']')).value) << "nesting within the limit";
    // A lone surrogate escape becomes U+FFFD instead of invalid UTF-8; a
    // pair and an escaped backslash before "u" stay as they are.
    const struct {
        const char* json;
        const char* text;
    } escapes[] = {
        {"\"\\ud83d!\"", "\xEF\xBF\xBD!"},
        {"\"\\ude00\\ud83d\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        {"\"\\\\ud83d\"", "\\ud83d"},
    };
    for (const auto& e : escapes) {
        ParseResult r = parse(e.json);
        ASSERT_TRUE(r.value) << e.json << ": " << r.error;
        EXPECT_EQ(r.value->get<std::string>(), e.text) << e.json;
    }
    // Invalid UTF-8 in the text is repaired, not refused.
    ParseResult raw = parse("[\"a\xFF\"]");
    ASSERT_TRUE(raw.value);
    EXPECT_EQ((*raw.value)[0].get<std::string>(), "a\xEF\xBF\xBD");
}

TEST(Json, InvalidUtf8IsReplacedOnOutputAsTheUtf8ModuleDoes) {
    Value v(Object{{"k\xFF", Value(std::string("a\xC3(b\xED\xA0\x80z\xF0\x9F\x98"))}});
    std::string out = serialize(v);
    EXPECT_TRUE(utf8::is_valid(out));
    // One U+FFFD for each maximal ill-formed sequence, so the truncated
    // four-byte sequence at the end is one.
    EXPECT_EQ(out,
              "{\"k\xEF\xBF\xBD\":\"a\xEF\xBF\xBD(b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"
              "\xEF\xBF\xBD\"}");
    for (const std::string text : {"\xE2\x82", "\xC0\xAF", "x\xF4\x90\x80\x80y", "\xE2\x82\xAC\xF0\x9F\x98\x80",
                                   "\xED\xBF\xBF", "\xF0\x80\x80", "\xFE\xFF"})
        EXPECT_EQ(serialize(Value(text)), "\"" + utf8::sanitize(text) + "\"") << text;
    EXPECT_EQ(serialize(Value(1.0 / 0.0)), "null");
}

TEST(Json, BytesStayOneValue) {
    Value v(Object{{"contents", bytes({0, 7, 255})}});
    const Value* contents = find(v, "contents");
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(type_name(*contents), std::string("bytes"));
    EXPECT_EQ(contents->get_binary(), (Bytes{0, 7, 255}));
    EXPECT_EQ(find(v, "missing"), nullptr);
    EXPECT_EQ(find(Value(Array{1}), "contents"), nullptr) << "an array has no members";
}

}  // namespace
}  // namespace velmora::json
