#include "core/guarded.h"

#include "core/config.h"

namespace velmora {

void log_escaped_exception(const char* place, const char* what) noexcept {
    std::fprintf(stderr, "%s: %s failed: %s\n", config::kProductName, place, what ? what : "");
}

}  // namespace velmora
