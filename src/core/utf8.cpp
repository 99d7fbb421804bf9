#include "core/utf8.h"

namespace velmora::utf8 {
namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed sequence at `at`, or the length of its maximal
// ill-formed prefix as a negative number (at least -1).
int sequence(std::string_view s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (lead < 0x80) return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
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

}  // namespace

bool is_valid(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Runs of ASCII are the common case.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const int n = sequence(text, i);
        if (n < 0) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

std::string sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const int n = sequence(text, i);
        if (n > 0) {
            out.append(text.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else {
            out.append(kReplacement);
            i += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

std::string_view head(std::string_view text, std::size_t max) {
    if (text.size() <= max) return text;
    std::size_t end = max;
    while (end > 0 && is_continuation(static_cast<unsigned char>(text[end]))) --end;
    return text.substr(0, end);
}

std::string cut(std::string_view text, std::size_t max) {
    if (text.size() <= max) return std::string(text);
    static constexpr std::string_view kMark = "\xE2\x80\xA6";  // an ellipsis
    return std::string(head(text, max > kMark.size() ? max - kMark.size() : 0)) + std::string(kMark);
}

std::optional<Bytes> bytes_from_latin1(std::string_view text) {
    // Sized once and filled through a pointer: this runs over whole files.
    Bytes out(text.size());
    std::uint8_t* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            *o++ = c;
            ++p;
        } else if ((c == 0xC2 || c == 0xC3) && p + 1 < end && is_continuation(p[1])) {
            *o++ = static_cast<std::uint8_t>(((c & 0x03) << 6) | (p[1] & 0x3F));
            p += 2;
        } else {
            return std::nullopt;
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::string latin1_from_bytes(std::string_view bytes) {
    std::size_t size = bytes.size();
    for (char c : bytes) size += static_cast<unsigned char>(c) >> 7;
    std::string out(size, '\0');
    char* o = out.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            *o++ = static_cast<char>(b);
        } else {
            *o++ = static_cast<char>(0xC0 | (b >> 6));
            *o++ = static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

}  // namespace velmora::utf8
