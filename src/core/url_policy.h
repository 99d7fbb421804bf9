// Which addresses the URL opener may hand to the system: parsed by their
// RFC 3986 form, never by prefix matching.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velmora::url_policy {

struct Parts {
    std::string scheme;     // lower-cased
    bool has_authority = false;
    std::string host;       // empty when there is no authority
};

// Splits the scheme and authority of an absolute address; false when the
// text is no absolute address (no scheme, bad scheme characters, control
// characters or spaces).
bool parse(std::string_view url, Parts& out);

// Empty when `url` may be opened under `schemes`, else the reason.
// http and https need an authority with a host.
std::string check(std::string_view url, std::span<const std::string_view> schemes);

// True when `uri` is a page of the built-in origin (velmora://localhost).
bool is_builtin_origin(std::string_view uri);

// Whether a main-frame navigation to `target` must be stopped while the
// view shows `shown` (the last committed page): a file: address would
// replace the Builder page, and the open course with it. Everything else,
// and any navigation before the Builder page is shown, goes ahead.
bool blocks_main_frame_navigation(std::string_view shown, std::string_view target);

}  // namespace velmora::url_policy
