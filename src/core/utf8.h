// UTF-8 text for the host: checking, repairing, cutting, and bytes carried
// as text. Every place that hands text to the page or to GTK repairs it
// here, one way: each maximal ill-formed subsequence becomes one U+FFFD,
// as browsers decode (and as the JSON writer replaces).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::utf8 {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool is_valid(std::string_view text);

// The same text with every ill-formed sequence replaced by U+FFFD.
std::string sanitize(std::string_view text);

// At most `max` bytes of `text`, cut between characters; a cut text ends
// with an ellipsis (counted in `max`).
std::string cut(std::string_view text, std::size_t max);

// The longest start of `text` of at most `max` bytes that ends between
// characters (no mark added).
std::string_view head(std::string_view text, std::size_t max);

// Bytes carried as text whose characters are U+0000 to U+00FF, one per
// byte, in its UTF-8 form (how the page sends and takes a Uint8Array).
std::string latin1_from_bytes(std::string_view bytes);
inline std::string latin1_from_bytes(const Bytes& bytes) {
    return latin1_from_bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
// The bytes again; empty when the text holds another character or is not UTF-8.
std::optional<Bytes> bytes_from_latin1(std::string_view text);

}  // namespace velmora::utf8
