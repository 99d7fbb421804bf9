// Which addresses the opener may launch, which pages are of the built-in
// origin, and which navigations the Builder page is kept from.
#include <gtest/gtest.h>

#include <string>

#include "core/permissions.h"
#include "core/url_policy.h"

namespace velmora::url_policy {
namespace {

TEST(OpenAddress, OnlyHttpHttpsMailtoAndTel) {
    const auto* grant = permissions::find_grant("opener", "openUrl");
    ASSERT_NE(grant, nullptr);
    struct Case { const char* url; bool allowed; };
    const Case cases[] = {
        {"https://example.com/course?id=1#top", true},
        {"HTTP://EXAMPLE.COM/", true},
        {"http://[::1]:8080/", true},
        {"https://user@example.com/", true},
        {"mailto:author@example.com?subject=Hi", true},
        {"tel:+49-30-123456", true},
        {"http:/example.com", false},           // no authority
        {"https://", false},                    // empty host
        {"https:example.com", false},
        {"httpsx://example.com", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"velmora://localhost/builder.html", false},
        {"data:text/html,hi", false},
        {"ftp://example.com/", false},
        {"//example.com/", false},              // relative
        {"example.com", false},
        {" https://example.com/", false},       // leading space
        {"https://exa mple.com/", false},
        {"https://example.com/\n", false},
        {"", false},
        {"1http://example.com", false},
    };
    for (const auto& c : cases) {
        std::string why = check(c.url, grant->url_schemes);
        EXPECT_EQ(why.empty(), c.allowed) << c.url << ": " << why;
    }
}

TEST(BuiltinOrigin, ExactlyVelmoraLocalhost) {
    EXPECT_TRUE(is_builtin_origin("velmora://localhost/builder.html"));
    EXPECT_TRUE(is_builtin_origin("velmora://localhost/builder.html?x#y"));
    EXPECT_TRUE(is_builtin_origin("velmora://localhost"));
    EXPECT_FALSE(is_builtin_origin("velmora://localhost.example/builder.html"));
    EXPECT_FALSE(is_builtin_origin("velmora://localhost:8080/builder.html"));
    EXPECT_FALSE(is_builtin_origin("velmora://evil@localhost/"));
    EXPECT_FALSE(is_builtin_origin("velmora:localhost/builder.html"));
    EXPECT_FALSE(is_builtin_origin("https://localhost/builder.html"));
    EXPECT_FALSE(is_builtin_origin("about:blank"));
    EXPECT_FALSE(is_builtin_origin(""));
}

TEST(NavigationGuard, StopsOnlyFileAddressesOverTheBuilderPage) {
    const char* builder = "velmora://localhost/builder.html";
    EXPECT_TRUE(blocks_main_frame_navigation(builder, "file:///home/u/Slides/deck.pdf"));
    EXPECT_TRUE(blocks_main_frame_navigation(builder, "FILE:///tmp/a.png"));
    EXPECT_FALSE(blocks_main_frame_navigation(builder, "velmora://localhost/builder.html#step2"));
    EXPECT_FALSE(blocks_main_frame_navigation(builder, "https://example.com/"));
    EXPECT_FALSE(blocks_main_frame_navigation(builder, "blob:velmora://localhost/1234"));
    // Before the Builder page is shown (first load) or on another page.
    EXPECT_FALSE(blocks_main_frame_navigation("", "file:///tmp/page.html"));
    EXPECT_FALSE(blocks_main_frame_navigation("https://example.com/", "file:///tmp/page.html"));
}

}  // namespace
}  // namespace velmora::url_policy
