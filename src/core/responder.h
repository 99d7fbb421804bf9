// Answers requests to the built-in origin from the asset table. Pure code:
// the GTK layer turns a SchemeResponse into a web-view response.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/asset_table.h"

namespace velmora {

struct HttpHeader {
    std::string name;
    std::string value;
};

struct SchemeResponse {
    int status = 0;
    std::string content_type;
    std::vector<HttpHeader> headers;  // Content-Type included
    std::string body;
};

// Receives one line per fallback the responder tries.
using DebugLog = std::function<void(const std::string&)>;

// Decodes %XX escapes; a "%" not followed by two hex digits stays as it is,
// and bytes that do not form UTF-8 are replaced by U+FFFD. Never fails.
std::string percent_decode_lossy(std::string_view text);

// The wanted asset for a request URL, without its leading "/": the URL cut
// at "?" or "#", the origin removed, one trailing "/" removed,
// percent-decoded; "index.html" when nothing is left.
std::string requested_path(std::string_view url);

// Content type by file extension ("text/html" for ".html").
std::string_view content_type_for(std::string_view key);

// The whole answer to one request: 200 with the asset, or 500 with
// "asset not found: " and the requested path; either way with the table's
// content-security policy when it has one.
SchemeResponse respond(std::string_view url, const AssetTable& assets, const DebugLog& log = {});

}  // namespace velmora
