#include "core/asset_table.h"

#include <algorithm>
#include <memory>

#include <brotli/decode.h>

#include "core/perfect_hash.h"

namespace velmora {

const StoredAsset* AssetTable::find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const std::int32_t index = slots_[asset_key_hash(key, seed_) % slots_.size()];
    if (index < 0 || static_cast<std::size_t>(index) >= assets_.size()) return nullptr;
    const StoredAsset& asset = assets_[static_cast<std::size_t>(index)];
    return asset.key == key ? &asset : nullptr;
}

std::optional<std::string> AssetTable::load(std::string_view key) const {
    const StoredAsset* asset = find(key);
    if (!asset) return std::nullopt;
    return brotli_decompress(asset->data, asset->size);
}

std::optional<std::string> brotli_decompress(const char* data, std::size_t size) {
    constexpr std::size_t kWindow = 4096;
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) return std::nullopt;

    std::string out;
    out.reserve(size);
    std::uint8_t out_window[kWindow];
    const auto* input = reinterpret_cast<const std::uint8_t*>(data);
    std::size_t fed = 0;  // bytes handed to the decoder so far
    const std::uint8_t* next_in = input;
    std::size_t avail_in = 0;

    for (;;) {
        if (avail_in == 0 && fed < size) {
            next_in = input + fed;
            avail_in = std::min(kWindow, size - fed);
            fed += avail_in;
        }
        std::uint8_t* next_out = out_window;
        std::size_t avail_out = kWindow;
        const BrotliDecoderResult result =
            BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(out_window), static_cast<std::size_t>(next_out - out_window));
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                if (avail_in != 0 || fed != size) return std::nullopt;  // bytes after the stream
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                if (fed == size) return std::nullopt;  // truncated
                break;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                break;
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                return std::nullopt;
        }
    }
}

}  // namespace velmora
