// The host's start-up sequence, shared by the product (src/main.cpp) and
// the test host (tests/testhost), which fills in the builder and may give
// start-up a table or a stack size that makes it fail on purpose.
#pragma once

#include <cstddef>

#include "core/asset_table.h"
#include "core/config.h"
#include "gtk/app.h"

namespace velmora {

struct Startup {
    AppBuilder builder;                  // step 1: default behaviour unless the caller changed it
    const AssetTable* assets = nullptr;  // the built-in table when null
    std::size_t thread_stack = config::kStartupThreadStack;
};

// Steps 2 to 5: host services, the configuration context (built on a
// thread of its own), the application and its event loop. Returns the
// process's exit status; a start-up failure is written to stderr and
// returns config::kStartupFailureStatus.
int run_host(Startup startup);

}  // namespace velmora
