#include "core/bridge_parts.h"

namespace velmora::bridge {

std::string base64_from_bytes(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (unsigned{p[i]} << 16) | (unsigned{p[i + 1]} << 8) | p[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        const unsigned v = (unsigned{p[i]} << 16) | (rest == 2 ? unsigned{p[i + 1]} << 8 : 0u);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::vector<std::size_t> utf8_piece_ends(std::string_view text, std::size_t max) {
    std::vector<std::size_t> ends;
    if (max < 4) max = 4;  // room for the longest character
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start + max;
        if (end >= text.size()) {
            end = text.size();
        } else {
            // Back off while `end` points at a continuation byte.
            while (end > start && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
            if (end == start) end = start + max;  // not UTF-8: cut anywhere
        }
        ends.push_back(end);
        start = end;
    }
    return ends;
}

std::string PartStore::append(const std::string& id, std::string_view text) {
    auto it = uploads_.find(id);
    const std::size_t so_far = it == uploads_.end() ? 0 : it->second.size();
    const bool too_long = so_far + text.size() > kMaxUploadBytes;
    if (too_long || held_ + text.size() > limit_) {
        drop(id);
        return too_long ? "an argument is larger than the host takes in one call (" +
                              std::to_string(kMaxUploadBytes >> 20) + " MiB) [E2BIG]"
                        : "the host holds too much unfinished data [ENOMEM]";
    }
    uploads_[id].append(text);
    held_ += text.size();
    return {};
}

std::optional<std::string> PartStore::take(const std::string& id) {
    auto it = uploads_.find(id);
    if (it == uploads_.end()) return std::nullopt;
    std::string text = std::move(it->second);
    uploads_.erase(it);
    held_ -= text.size();
    return text;
}

PartStore::Parcel PartStore::keep(std::string text, std::size_t part_bytes) {
    Parcel parcel;
    parcel.id = "r" + std::to_string(++next_id_);
    Kept kept;
    kept.ends = utf8_piece_ends(text, part_bytes);
    if (kept.ends.empty()) kept.ends.push_back(0);  // an empty text is one empty part
    parcel.count = kept.ends.size();
    held_ += text.size();
    kept.text = std::move(text);
    parcels_.emplace(parcel.id, std::move(kept));
    return parcel;
}

std::optional<std::string> PartStore::part(const std::string& id, std::size_t index) {
    auto it = parcels_.find(id);
    if (it == parcels_.end() || index >= it->second.ends.size()) return std::nullopt;
    const Kept& kept = it->second;
    std::size_t begin = index == 0 ? 0 : kept.ends[index - 1];
    std::string piece = kept.text.substr(begin, kept.ends[index] - begin);
    if (index + 1 == kept.ends.size()) {
        held_ -= kept.text.size();
        parcels_.erase(it);
    }
    return piece;
}

void PartStore::clear() {
    uploads_.clear();
    parcels_.clear();
    held_ = 0;
}

}  // namespace velmora::bridge
