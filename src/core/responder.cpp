#include "core/responder.h"

#include <array>
#include <optional>

#include "core/config.h"

namespace velmora {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at `at`, or the length of its
// maximal ill-formed prefix as a negative number (at least -1).
int utf8_sequence(std::string_view s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (lead < 0x80) return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (at + i >= s.size()) return -i;
        const auto c = static_cast<unsigned char>(s[at + i]);
        const bool ok = i == 1 ? (c >= low && c <= high) : is_continuation(c);
        if (!ok) return -i;
    }
    return length;
}

const std::array<std::pair<std::string_view, std::string_view>, 17> kContentTypes{{
    {".html", "text/html"},
    {".htm", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".wasm", "application/wasm"},
    {".txt", "text/plain"},
}};

bool ends_with_ignoring_case(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    s.remove_prefix(s.size() - suffix.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const int n = utf8_sequence(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else {
            out.append(kReplacement);
            i += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

std::string percent_decode_lossy(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return utf8_lossy(bytes);
}

std::string requested_path(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    const std::string_view origin = config::kOrigin;
    if (url.substr(0, origin.size()) == origin) url.remove_prefix(origin.size());
    if (!url.empty() && url.back() == '/') url.remove_suffix(1);
    std::string path = percent_decode_lossy(url);
    if (path.empty()) return "index.html";
    if (path.front() == '/') path.erase(0, 1);
    return path;
}

std::string_view content_type_for(std::string_view key) {
    for (const auto& [extension, type] : kContentTypes) {
        if (ends_with_ignoring_case(key, extension)) return type;
    }
    return "application/octet-stream";
}

SchemeResponse respond(std::string_view url, const AssetTable& assets, const DebugLog& log) {
    const std::string path = requested_path(url);
    const std::array<std::string, 4> tries{
        "/" + path,
        "/" + path + ".html",
        "/" + path + "/index.html",
        std::string("/index.html"),
    };

    std::optional<std::string> body;
    const std::string* found = nullptr;
    for (std::size_t i = 0; i < tries.size() && !body; ++i) {
        if (i > 0 && log) log("asset " + tries[i - 1] + " not found, trying " + tries[i]);
        if (!assets.find(tries[i])) continue;
        body = assets.load(tries[i]);
        if (body) found = &tries[i];
        else if (log) log("asset " + tries[i] + " does not decompress");
    }

    SchemeResponse response;
    if (found) {
        response.status = 200;
        response.content_type = std::string(content_type_for(*found));
        response.body = std::move(*body);
    } else {
        response.status = 500;
        response.content_type = "text/plain";
        response.body = "asset not found: " + path;
    }
    response.headers = {
        {"Content-Type", response.content_type},
        {"Access-Control-Allow-Origin", config::kOrigin},
    };
    return response;
}

}  // namespace velmora
