// Which addresses the opener may launch, which pages are of the built-in
// origin, and which navigations the Builder page is kept from.
#include <gtest/gtest.h>

#include <string>

#include "core/operations.h"
#include "core/url_policy.h"

namespace velmora::url_policy {
namespace {

TEST(OpenAddress, OnlyHttpHttpsMailtoAndTel) {
    const auto* grant = ops::find("opener", "openUrl");
    ASSERT_NE(grant, nullptr);
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.com/course?id=1#top", true},
        {"HTTP://EXAMPLE.COM/", true},
        {"http://[::1]:8080/", true},
        {"https://user@example.com/", false},  // user information
        {"https://user:secret@example.com/", false},
        {"http://a:b@[::1]/", false},
        {"https://example.com/a@b", true},  // an @ in the path is no user information
        {"mailto:author@example.com?subject=Hi", true},
        {"mailto:a@example.com?subject=attachment%20list&body=see%20attach", true},  // only field names count
        {"mailto:a@example.com?attach=/home/u/.ssh/id_rsa", false},
        {"mailto:a@example.com?subject=x&Attachment=file:///etc/passwd", false},
        {"mailto:a@example.com?%61ttach=~/.gnupg", false},  // percent-encoded name
        {"mailto:a@example.com?body=x;attach=/etc/shadow", false},
        {"mailto:?ATTACH=/etc/passwd", false},
        {"tel:+49-30-123456", true},
        {"http:/example.com", false},  // no authority
        {"https://", false},           // empty host
        {"https:example.com", false},
        {"httpsx://example.com", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"velmora://localhost/builder.html", false},
        {"data:text/html,hi", false},
        {"ftp://example.com/", false},
        {"//example.com/", false},  // relative
        {"example.com", false},
        {" https://example.com/", false},  // leading space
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

TEST(NavigationGuard, OnlyTheBuiltinOriginMayBeShown) {
    using N = Navigation;
    struct Case {
        const char* target;
        bool clicked;
        bool first;
        Navigation want;
    };
    const Case cases[] = {
        {"velmora://localhost/builder.html#step2", false, false, N::Allow},
        {"velmora://localhost/builder.html", true, false, N::Allow},
        {"blob:velmora://localhost/1234", true, false, N::Download},
        {"blob:velmora://localhost/1234", false, false, N::Download},  // never shown, only saved
        {"blob:https://evil.example/1234", true, false, N::Refuse},
        {"https://example.com/", true, false, N::Open},  // a clicked link: the system browser
        {"mailto:a@example.com", true, false, N::Open},
        {"https://example.com/", false, false, N::Refuse},  // a dropped link, a script's location
        {"file:///home/u/Slides/deck.pdf", false, false, N::Refuse},
        {"FILE:///tmp/a.png", true, false, N::Refuse},
        {"data:text/html,<script>1</script>", true, false, N::Refuse},
        {"about:blank", false, false, N::Refuse},
        {"about:srcdoc", false, false, N::Allow},
        {"javascript:alert(1)", true, false, N::Refuse},
        {"velmora://localhost.evil/builder.html", false, false, N::Refuse},
        {"velmora://x@localhost/builder.html", false, false, N::Refuse},
        {"", false, false, N::Refuse},
        // The host's own first load (the test executable starts elsewhere).
        {"file:///tmp/page.html", false, true, N::Allow},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_navigation(c.target, c.clicked, c.first), c.want) << c.target;
}

}  // namespace
}  // namespace velmora::url_policy
