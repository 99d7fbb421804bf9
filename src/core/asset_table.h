// The built-in asset table: Brotli streams keyed by absolute asset path
// ("/builder.html", "/vendor/pdf.min.js"), laid out as a perfect hash at
// build time. Assets are decompressed on every load; nothing is cached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

struct StoredAsset {
    std::string_view key;
    const char* data;           // Brotli stream
    std::size_t size;           // stored (compressed) size
    std::size_t original_size;  // size after decompression
};

class AssetTable {
public:
    constexpr AssetTable(std::span<const StoredAsset> assets, std::span<const std::int32_t> slots, std::uint64_t seed,
                         std::string_view content_security_policy = {})
        : assets_(assets), slots_(slots), seed_(seed), policy_(content_security_policy) {}

    // One hash and one exact comparison; keys are case-sensitive and a
    // trailing "/" makes a different key.
    const StoredAsset* find(std::string_view key) const;

    // The decompressed bytes of the asset, or nothing when the key is absent
    // or its stream does not decompress.
    std::optional<std::string> load(std::string_view key) const;

    std::span<const StoredAsset> assets() const { return assets_; }

    // The content-security policy of the origin the assets are served from,
    // as the pages declare it in their meta element (with the hashes of
    // their inline scripts); empty when they declare none.
    std::string_view content_security_policy() const { return policy_; }

private:
    std::span<const StoredAsset> assets_;
    std::span<const std::int32_t> slots_;
    std::uint64_t seed_;
    std::string_view policy_;
};

// Streams a whole Brotli stream through 4 KiB input and output windows into a
// buffer whose initial capacity is the stored size. Fails on a corrupt or
// truncated stream and on bytes after the end of the stream.
std::optional<std::string> brotli_decompress(const char* data, std::size_t size);

// The table compiled from dist/ (generated at build time).
const AssetTable& builtin_assets();

}  // namespace velmora
