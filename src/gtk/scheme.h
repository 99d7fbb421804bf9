// The built-in origin (velmora://localhost) on a web context: requests are
// answered inside the process from the asset table.
#pragma once

#include <webkit/webkit.h>

#include "core/asset_table.h"

namespace velmora {

// Registers the scheme handler and marks the scheme secure and CORS-enabled.
// `assets` must outlive the context.
void register_builtin_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace velmora
