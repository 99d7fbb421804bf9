// Long texts cross the bridge in parts: each script message then stays at
// most a few megabytes, so neither the window's thread nor the page's is held up
// for seconds by one 50 MB message. The page sends a long argument as
// numbered uploads before the call; the host answers a long result with a
// parcel whose parts the page then fetches one by one.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::bridge {

// Results longer than this (UTF-8 bytes) are answered in parts of this size:
// small enough that taking one part in (a copy, and for bytes a decode) is a
// few milliseconds of the page's thread, so a 200 MB read never stalls it.
inline constexpr std::size_t kPartBytes = std::size_t{1} << 20;
// Bytes travel as base64 text (ASCII, so parts are cut exactly at
// kPartBytes): each part then decodes on its own, straight into the page's
// Uint8Array, with no loop over characters on the page's thread.
static_assert(kPartBytes % 4 == 0, "a part of base64 text holds whole groups of four characters");

// Size limits of one call. The injected script refuses a call whose text
// and byte arguments hold more than kMaxCallUnits characters (UTF-16 units)
// and bytes in all, before it copies any of them; the host refuses an
// upload that grows past kMaxUploadBytes of UTF-8 (three bytes at most per
// unit), and parses no JSON argument longer than kMaxJsonBytes (large data
// travels as text or as a Uint8Array, never as a JSON array of numbers).
inline constexpr std::size_t kMaxCallUnits = std::size_t{256} << 20;
inline constexpr std::size_t kMaxUploadBytes = 3 * kMaxCallUnits;
inline constexpr std::size_t kMaxJsonBytes = std::size_t{1} << 20;

class PartStore {
public:
    // `limit`: bytes held at most, uploads and parcels together.
    explicit PartStore(std::size_t limit = std::size_t{1} << 30) : limit_(limit) {}

    // Appends to upload `id`. Empty on success, else why it was refused
    // (the upload is dropped then).
    std::string append(const std::string& id, std::string_view text);
    // Removes and returns a complete upload; empty when `id` is unknown.
    std::optional<std::string> take(const std::string& id);
    // Forgets an upload whose call will not be made.
    void drop(const std::string& id) { take(id); }

    struct Parcel {
        std::string id;
        std::size_t count = 0;
    };
    // Keeps a long result and says how many parts the page must fetch.
    // Parts never split a UTF-8 character.
    Parcel keep(std::string text, std::size_t part_bytes = kPartBytes);
    // Part `index` of a parcel; the parcel is dropped after its last part.
    std::optional<std::string> part(const std::string& id, std::size_t index);

    // Drops everything (the page that was sending or fetching is gone).
    void clear();
    std::size_t held_bytes() const { return held_; }

private:
    struct Kept {
        std::string text;
        std::vector<std::size_t> ends;  // end offset of each part
    };
    std::size_t limit_;
    std::size_t held_ = 0;
    unsigned long long next_id_ = 0;
    std::map<std::string, std::string> uploads_;
    std::map<std::string, Kept> parcels_;
};

// Bytes as base64 text (RFC 4648, with padding), as the page decodes it
// with Uint8Array.prototype.setFromBase64.
std::string base64_from_bytes(std::string_view bytes);

// End offsets of consecutive pieces of at most `max` bytes (at least one
// character each), cut only between UTF-8 characters.
std::vector<std::size_t> utf8_piece_ends(std::string_view text, std::size_t max);

}  // namespace velmora::bridge
