#include "core/url_policy.h"

#include <cctype>

#include "core/config.h"
#include "core/hex.h"
#include "core/operations.h"

namespace velmora::url_policy {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Percent-decoded and lower-cased.
std::string decoded_lower(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return lower(out);
}

// The first header field of a mailto address that names a file to attach
// ("attach", "attachment", ...), or empty. Mail programs read such fields
// as paths, so a page could mail away any file the user can read.
std::string mailto_attachment_field(std::string_view url) {
    std::size_t query = url.find('?');
    if (query == std::string_view::npos) return {};
    std::string_view rest = url.substr(query + 1);
    rest = rest.substr(0, rest.find('#'));
    while (!rest.empty()) {
        std::size_t amp = rest.find_first_of("&;");
        std::string_view field = rest.substr(0, amp);
        std::string name = decoded_lower(field.substr(0, field.find('=')));
        if (name.find("attach") != std::string::npos) return std::string(field.substr(0, 60));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return {};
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
        if (at != std::string_view::npos) {
            out.has_user_info = true;
            authority = authority.substr(at + 1);
        }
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
    if ((parts.scheme == "http" || parts.scheme == "https") && parts.has_user_info)
        return "an " + parts.scheme + " address with a user name or password may not be opened";
    if (parts.scheme == "mailto") {
        std::string field = mailto_attachment_field(url);
        if (!field.empty()) return "a mailto address may not ask to attach files (\"" + field + "\")";
    }
    return {};
}

bool is_builtin_origin(std::string_view uri) {
    Parts parts;
    if (!parse(uri, parts) || parts.scheme != config::kScheme) return false;
    // The authority must be exactly the host: no user info, no port.
    std::string_view authority = uri.substr(parts.scheme.size() + 1);
    if (authority.substr(0, 2) != "//") return false;
    authority.remove_prefix(2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    return authority == config::kOriginHost;
}

Navigation classify_navigation(std::string_view target, bool link_clicked, bool first_load) {
    if (is_builtin_origin(target)) return Navigation::Allow;
    // A frame's inline document (srcdoc): it shares its parent's origin.
    if (target == "about:srcdoc") return Navigation::Allow;
    Parts parts;
    if (!parse(target, parts)) return Navigation::Refuse;
    // blob:velmora://localhost/<id>, made by the page for a download link.
    if (parts.scheme == "blob" && is_builtin_origin(target.substr(5))) return Navigation::Download;
    if (first_load) return Navigation::Allow;
    if (link_clicked) {
        for (std::string_view scheme : ops::kOpenSchemes)
            if (parts.scheme == scheme) return Navigation::Open;
    }
    return Navigation::Refuse;
}

}  // namespace velmora::url_policy
