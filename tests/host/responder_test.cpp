// Answers of the built-in origin: path cutting, decoding, fallbacks, status
// and headers, against a small in-memory asset table.
#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/responder.h"
#include "memory_assets.h"

namespace velmora {
namespace {

const std::string kPage = "<!DOCTYPE html><title>Builder</title>" + std::string(9000, 'x');
const std::string kDocs = "<p>docs index</p>";
const std::string kNotes = "notes with a space";
const std::string kCafe = "caf\xC3\xA9 page";

testing::MemoryAssets& assets() {
    static testing::MemoryAssets table(
        testing::Files{
            {"/builder.html", kPage},
            {"/vendor/pdf.min.js", "var pdfjsLib = {};"},
            {"/vendor/inter-latin-400-normal.woff2", std::string("wOF2\0\0\1", 7)},
            {"/docs/index.html", kDocs},
            {"/my notes.txt", kNotes},
            {"/caf\xC3\xA9.html", kCafe},
            {"/broken.html", kPage},
        },
        {"/broken.html"});
    return table;
}

struct Case {
    const char* url;
    int status;
    std::string content_type;
    std::string body;
};

const std::string kMissingIndex = "asset not found: index.html";

const Case kCases[] = {
    {"velmora://localhost/builder.html", 200, "text/html", kPage},
    {"velmora://localhost/builder", 200, "text/html", kPage},  // ".html" fallback
    {"velmora://localhost/", 500, "text/plain", kMissingIndex},
    {"velmora://localhost", 500, "text/plain", kMissingIndex},
    {"velmora://localhost/index.html", 500, "text/plain", kMissingIndex},
    {"velmora://localhost/builder.html?lang=de#step-2", 200, "text/html", kPage},
    {"velmora://localhost/builder#top", 200, "text/html", kPage},
    {"velmora://localhost/builder.html?next=/a#b?c", 200, "text/html", kPage},
    {"velmora://localhost/builder.html/", 200, "text/html", kPage},  // one trailing "/" removed
    {"velmora://localhost/builder.html//", 500, "text/plain", "asset not found: builder.html/"},
    {"velmora://localhost/Builder.html", 500, "text/plain", "asset not found: Builder.html"},
    {"velmora://localhost/BUILDER", 500, "text/plain", "asset not found: BUILDER"},
    {"velmora://localhost/my%20notes.txt", 200, "text/plain", kNotes},
    {"velmora://localhost/caf%C3%A9.html", 200, "text/html", kCafe},
    {"velmora://localhost/caf%c3%a9", 200, "text/html", kCafe},
    {"velmora://localhost/%62uilder", 200, "text/html", kPage},
    // Broken escapes are kept, broken UTF-8 is replaced; neither is refused.
    {"velmora://localhost/100%zz", 500, "text/plain", "asset not found: 100%zz"},
    {"velmora://localhost/%", 500, "text/plain", "asset not found: %"},
    {"velmora://localhost/a%2", 500, "text/plain", "asset not found: a%2"},
    {"velmora://localhost/caf%C3.html", 500, "text/plain", "asset not found: caf\xEF\xBF\xBD.html"},
    {"velmora://localhost/docs", 200, "text/html", kDocs},  // "/index.html" fallback
    {"velmora://localhost/docs/", 200, "text/html", kDocs},
    {"velmora://localhost/vendor/pdf.min.js", 200, "text/javascript", "var pdfjsLib = {};"},
    {"velmora://localhost/vendor/inter-latin-400-normal.woff2", 200, "font/woff2", std::string("wOF2\0\0\1", 7)},
    // A stream that does not decompress counts as missing.
    {"velmora://localhost/broken.html", 500, "text/plain", "asset not found: broken.html"},
    {"velmora://localhost/broken", 500, "text/plain", "asset not found: broken"},
    // Only the built-in origin is stripped.
    {"velmora://elsewhere/builder.html", 500, "text/plain", "asset not found: velmora://elsewhere/builder.html"},
};

const std::string kPolicy = "default-src 'self'; script-src 'self' 'sha256-AAAA'";

TEST(Responder, AnswersEveryRequestCase) {
    const AssetTable table = assets().table(kPolicy);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.url);
        const SchemeResponse r = respond(c.url, table);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.content_type, c.content_type);
        EXPECT_EQ(r.body, c.body);
        ASSERT_EQ(r.headers.size(), 3u);
        EXPECT_EQ(r.headers[0].name, "Content-Type");
        EXPECT_EQ(r.headers[0].value, c.content_type);
        EXPECT_EQ(r.headers[1].name, "Access-Control-Allow-Origin");
        EXPECT_EQ(r.headers[1].value, "velmora://localhost");
        // found or missing, page, script or font: each answer carries the policy
        EXPECT_EQ(r.headers[2].name, "Content-Security-Policy");
        EXPECT_EQ(r.headers[2].value, kPolicy);
    }
}

// A script's hash as a policy source: 'sha256-<base64 of the digest>'.
std::string hash_source(std::string_view text) {
    g_autoptr(GChecksum) sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(sum, digest, &length);
    g_autofree char* base64 = g_base64_encode(digest, length);
    return std::string("'sha256-") + base64 + "'";
}

// The sources of one directive of a policy ("script-src 'self' 'sha256-...'").
std::set<std::string> directive(std::string_view policy, std::string_view name) {
    std::set<std::string> sources;
    std::istringstream parts{std::string(policy)};
    for (std::string part; std::getline(parts, part, ';');) {
        std::istringstream words(part);
        std::string word;
        if (!(words >> word) || word != name) continue;
        while (words >> word) sources.insert(word);
    }
    return sources;
}

// The executable's own table: the page, a worker script and a missing asset
// are all answered with one policy that allows the page's inline scripts by
// their hashes and scripts from nowhere but the built-in origin.
TEST(Responder, BuiltinAnswersCarryThePolicyWithThePageScriptHashes) {
    const AssetTable& table = builtin_assets();
    const SchemeResponse page = respond("velmora://localhost/builder.html", table);
    ASSERT_EQ(page.status, 200);

    std::set<std::string> scripts{"'self'"};
    for (std::size_t at = page.body.find("<script>"); at != std::string::npos; at = page.body.find("<script>", at)) {
        at += 8;
        const std::size_t end = page.body.find("</script>", at);
        ASSERT_NE(end, std::string::npos);
        scripts.insert(hash_source(std::string_view(page.body).substr(at, end - at)));
        at = end;
    }
    ASSERT_GT(scripts.size(), 1u) << "the page has inline scripts";

    for (const char* url : {"velmora://localhost/builder.html", "velmora://localhost/vendor/pdf.worker.min.js",
                            "velmora://localhost/no-such-asset.js"}) {
        SCOPED_TRACE(url);
        const SchemeResponse r = respond(url, table);
        std::string policy;
        for (const HttpHeader& h : r.headers)
            if (h.name == "Content-Security-Policy") policy = h.value;
        // Beyond the page's own inline scripts the policy admits one more digest: the
        // Course player's script, which the full-screen preview runs in a frame of the
        // page's making (such a frame takes the page's policy as well as its own).
        const std::set<std::string> sources = directive(policy, "script-src");
        EXPECT_TRUE(std::includes(sources.begin(), sources.end(), scripts.begin(), scripts.end())) << policy;
        std::vector<std::string> others;
        std::set_difference(sources.begin(), sources.end(), scripts.begin(), scripts.end(), std::back_inserter(others));
        ASSERT_EQ(others.size(), 1u) << policy;
        EXPECT_EQ(others[0].rfind("'sha256-", 0), 0u) << policy;
        EXPECT_EQ(directive(policy, "worker-src"), (std::set<std::string>{"'self'", "blob:"})) << policy;
        EXPECT_EQ(directive(policy, "object-src"), (std::set<std::string>{"'none'"})) << policy;
    }
}

TEST(Responder, LogsEachFallbackItTries) {
    const AssetTable table = assets().table();
    std::vector<std::string> lines;
    const DebugLog log = [&](const std::string& line) { lines.push_back(line); };

    respond("velmora://localhost/builder.html", table, log);
    EXPECT_TRUE(lines.empty());

    respond("velmora://localhost/docs", table, log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("/docs.html"), std::string::npos);
    EXPECT_NE(lines[1].find("/docs/index.html"), std::string::npos);

    lines.clear();
    respond("velmora://localhost/nothing", table, log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("/index.html"), std::string::npos);

    lines.clear();
    respond("velmora://localhost/broken.html", table, log);
    EXPECT_NE(lines.at(0).find("does not decompress"), std::string::npos);
}

TEST(Responder, FallsBackToIndexWhenTheTableHasOne) {
    testing::MemoryAssets with_index(testing::Files{{"/index.html", "home"}, {"/a.css", "b{}"}});
    const AssetTable table = with_index.table();
    for (const char* url : {"velmora://localhost/", "velmora://localhost/no/such/page"}) {
        SCOPED_TRACE(url);
        const SchemeResponse r = respond(url, table);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "home");
        EXPECT_EQ(r.content_type, "text/html");
    }
    EXPECT_EQ(respond("velmora://localhost/a.css", table).content_type, "text/css");
}

TEST(PercentDecoding, KeepsBrokenEscapesAndReplacesBrokenUtf8) {
    EXPECT_EQ(percent_decode_lossy("a%20b%2Fc"), "a b/c");
    EXPECT_EQ(percent_decode_lossy("%41%4a%4A"), "AJJ");
    EXPECT_EQ(percent_decode_lossy("50%"), "50%");
    EXPECT_EQ(percent_decode_lossy("%g1%1"), "%g1%1");
    EXPECT_EQ(percent_decode_lossy("%FF"), "\xEF\xBF\xBD");
    EXPECT_EQ(percent_decode_lossy("%C0%AF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong "/"
    EXPECT_EQ(percent_decode_lossy("%ED%A0%80x"),                           // a surrogate is not UTF-8
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx");
    EXPECT_EQ(percent_decode_lossy("%E2%82%AC%F0%9F%98%80"), "\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(percent_decode_lossy("%E2%82"), "\xEF\xBF\xBD");  // one truncated sequence
}

TEST(ContentTypes, FollowTheExtension) {
    EXPECT_EQ(content_type_for("/builder.html"), "text/html");
    EXPECT_EQ(content_type_for("/vendor/pdf.worker.min.js"), "text/javascript");
    EXPECT_EQ(content_type_for("/vendor/x.woff2"), "font/woff2");
    EXPECT_EQ(content_type_for("/a.json"), "application/json");
    EXPECT_EQ(content_type_for("/logo.svg"), "image/svg+xml");
    EXPECT_EQ(content_type_for("/logo.PNG"), "image/png");
    EXPECT_EQ(content_type_for("/data.bin"), "application/octet-stream");
    EXPECT_EQ(content_type_for("/html"), "application/octet-stream");
}

}  // namespace
}  // namespace velmora
