// Which addresses the URL opener may hand to the system: parsed by their
// RFC 3986 form, never by prefix matching.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velmora::url_policy {

struct Parts {
    std::string scheme;  // lower-cased
    bool has_authority = false;
    bool has_user_info = false;  // "user@" or "user:password@" before the host
    std::string host;            // empty when there is no authority
};

// Splits the scheme and authority of an absolute address; false when the
// text is no absolute address (no scheme, bad scheme characters, control
// characters or spaces).
bool parse(std::string_view url, Parts& out);

// Empty when `url` may be opened under `schemes`, else the reason.
// http and https need an authority with a host and no user information;
// mailto may not ask the mail program to attach files.
std::string check(std::string_view url, std::span<const std::string_view> schemes);

// True when `uri` is a page of the built-in origin (velmora://localhost).
bool is_builtin_origin(std::string_view uri);

// What becomes of a navigation of the web view to `target`.
enum class Navigation {
    Allow,     // a page of the built-in origin (or the host's own first load)
    Download,  // a blob of the built-in origin, handed to the downloads; WebKit's
               // navigation carries no download attribute, so one the page gave
               // no name is refused there, when its file would be named
    Open,      // a clicked outside link: handed to the system through the opener
    Refuse,    // anything else: dropped links, script navigations, new windows
};

// `link_clicked`: the user (or the page) followed a link. `first_load`: the
// view has shown no page yet, so this is the host's own start address.
Navigation classify_navigation(std::string_view target, bool link_clicked, bool first_load);

}  // namespace velmora::url_policy
