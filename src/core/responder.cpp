#include "core/responder.h"

#include <array>
#include <optional>

#include "core/config.h"
#include "core/hex.h"
#include "core/utf8.h"

namespace velmora {
namespace {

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

std::string percent_decode_lossy(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_digit(text[i + 1]);
            const int lo = hex_digit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return utf8::sanitize(bytes);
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
    // On every answer, not only the page's: workers take the policy of their
    // script's answer, and an error page is a document too.
    if (const std::string_view policy = assets.content_security_policy(); !policy.empty())
        response.headers.push_back({"Content-Security-Policy", std::string(policy)});
    return response;
}

}  // namespace velmora
