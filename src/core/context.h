// The configuration context the host builds at start-up: the constant
// configuration, the built-in asset table, the permission set and the
// window icon, checked once before any window exists.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "core/asset_table.h"
#include "core/config.h"
#include "core/operations.h"

namespace velmora {

struct ConfigContext {
    const AssetTable* assets = nullptr;
    std::span<const ops::Operation> permission_set;
    std::span<const unsigned char, config::kWindowIconBytes> window_icon;
};

// Throws std::runtime_error naming what is missing or malformed.
ConfigContext build_config_context(const AssetTable& assets, std::span<const unsigned char> window_icon);

// The RGBA pixels of icons/32x32.png (generated at build time).
std::span<const unsigned char> builtin_window_icon();

// Runs `work` on a new thread with the given stack size and waits for it.
// Returns false when the thread cannot be started.
bool run_on_startup_thread(std::size_t stack_size, const std::function<void()>& work);

}  // namespace velmora
