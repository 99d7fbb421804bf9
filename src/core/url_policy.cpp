#include "core/url_policy.h"

#include <cctype>

#include "core/permissions.h"

namespace velmora::url_policy {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool parse(std::string_view url, Parts& out) {
    out = Parts{};
    for (char c : url) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    out.scheme = lower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) == "//") {
        out.has_authority = true;
        std::string_view authority = rest.substr(2);
        std::size_t end = authority.find_first_of("/?#");
        if (end != std::string_view::npos) authority = authority.substr(0, end);
        std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) authority = authority.substr(at + 1);
        std::string_view host = authority;
        if (!host.empty() && host.front() == '[') {
            std::size_t close = host.find(']');
            if (close == std::string_view::npos) return false;
            host = host.substr(0, close + 1);
        } else {
            std::size_t port = host.find(':');
            if (port != std::string_view::npos) host = host.substr(0, port);
        }
        out.host = lower(host);
    }
    return true;
}

std::string check(std::string_view url, std::span<const std::string_view> schemes) {
    Parts parts;
    if (!parse(url, parts)) return "\"" + std::string(url.substr(0, 200)) + "\" is not an absolute address";
    bool allowed = false;
    for (auto s : schemes)
        if (parts.scheme == s) allowed = true;
    if (!allowed) return "the scheme \"" + parts.scheme + "\" may not be opened";
    if ((parts.scheme == "http" || parts.scheme == "https") && parts.host.empty())
        return "an " + parts.scheme + " address needs \"//\" and a host";
    return {};
}

bool is_builtin_origin(std::string_view uri) {
    Parts parts;
    if (!parse(uri, parts) || parts.scheme != permissions::kOriginScheme) return false;
    // The authority must be exactly the host: no user info, no port.
    std::string_view authority = uri.substr(parts.scheme.size() + 1);
    if (authority.substr(0, 2) != "//") return false;
    authority.remove_prefix(2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    return authority == permissions::kOriginHost;
}

bool blocks_main_frame_navigation(std::string_view shown, std::string_view target) {
    Parts parts;
    return is_builtin_origin(shown) && parse(target, parts) && parts.scheme == "file";
}

}  // namespace velmora::url_policy
