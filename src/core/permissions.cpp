#include "core/permissions.h"

namespace velmora::permissions {

const Grant* find_grant(std::string_view service, std::string_view operation) {
    for (const auto& grant : kGrants)
        if (grant.service == service && grant.operation == operation) return &grant;
    return nullptr;
}

bool service_known(std::string_view service) {
    for (const auto& grant : kGrants)
        if (grant.service == service) return true;
    return false;
}

}  // namespace velmora::permissions
