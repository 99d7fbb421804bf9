// Seeded string hash and the build-time search for a perfect hash layout:
// a seed and a slot count under which every key lands in a slot of its own,
// so a lookup is one hash and one exact comparison.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

std::uint64_t asset_key_hash(std::string_view key, std::uint64_t seed);

struct PerfectHashLayout {
    std::uint64_t seed = 0;
    // slots[hash % slots.size()] is the index of the key, or -1.
    std::vector<std::int32_t> slots;
};

// Returns nothing when the keys hold a duplicate.
std::optional<PerfectHashLayout> build_perfect_hash(const std::vector<std::string>& keys);

}  // namespace velmora
