#include "core/perfect_hash.h"

#include <algorithm>
#include <bit>
#include <set>

namespace velmora {

std::uint64_t asset_key_hash(std::string_view key, std::uint64_t seed) {
    // FNV-1a over the bytes, started from a seed-dependent basis, then a
    // 64-bit finaliser so that every bit of the result depends on the seed.
    std::uint64_t h = 0xcbf29ce484222325ull ^ (seed * 0x9e3779b97f4a7c15ull);
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

std::optional<PerfectHashLayout> build_perfect_hash(const std::vector<std::string>& keys) {
    if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size()) return std::nullopt;

    // Twice as many slots as keys keeps the search short; grow the table if
    // a run of seeds finds nothing.
    std::size_t slot_count = std::bit_ceil(std::max<std::size_t>(1, keys.size() * 2));
    constexpr std::uint64_t kSeedsPerSize = 1u << 16;
    for (;; slot_count *= 2) {
        std::vector<std::int32_t> slots(slot_count, -1);
        for (std::uint64_t seed = 0; seed < kSeedsPerSize; ++seed) {
            std::fill(slots.begin(), slots.end(), -1);
            bool clash = false;
            for (std::size_t i = 0; i < keys.size() && !clash; ++i) {
                auto& slot = slots[asset_key_hash(keys[i], seed) % slot_count];
                if (slot != -1) clash = true;
                else slot = static_cast<std::int32_t>(i);
            }
            if (!clash) return PerfectHashLayout{seed, std::move(slots)};
        }
    }
}

}  // namespace velmora
