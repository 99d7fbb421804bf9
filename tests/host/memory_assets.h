// An asset table built in memory for tests: Brotli streams made on the spot,
// laid out with the same perfect hash the build tool uses. Selected keys can
// hold a stream that does not decompress.
#pragma once

#include <brotli/encode.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/asset_table.h"
#include "core/perfect_hash.h"

namespace velmora::testing {

inline std::string brotli(const std::string& data, int quality = 5) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(quality, 22, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(size);
    return out;
}

using Files = std::vector<std::pair<std::string, std::string>>;

class MemoryAssets {
public:
    // files: key -> content. Keys in `corrupt` get a damaged stream.
    explicit MemoryAssets(Files files, const std::set<std::string>& corrupt = {}) {
        for (auto& [key, content] : files) {
            keys_.push_back(key);
            std::string stream = brotli(content);
            if (corrupt.count(key)) {
                for (std::size_t i = stream.size() / 3; i < stream.size(); ++i) stream[i] = '\x5a';
            }
            streams_.push_back(std::move(stream));
            sizes_.push_back(content.size());
        }
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            assets_.push_back({keys_[i], streams_[i].data(), streams_[i].size(), sizes_[i]});
        }
        auto layout = build_perfect_hash(keys_);
        if (!layout) throw std::runtime_error("duplicate keys");
        layout_ = std::move(*layout);
    }
    MemoryAssets(const MemoryAssets&) = delete;
    MemoryAssets& operator=(const MemoryAssets&) = delete;

    // `policy` must outlive the table.
    AssetTable table(std::string_view policy = {}) const {
        return AssetTable(assets_, layout_.slots, layout_.seed, policy);
    }

private:
    std::vector<std::string> keys_;
    std::vector<std::string> streams_;
    std::vector<std::size_t> sizes_;
    std::vector<StoredAsset> assets_;
    PerfectHashLayout layout_;
};

}  // namespace velmora::testing
