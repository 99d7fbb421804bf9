#include "core/operations.h"

namespace velmora::ops {

std::string full_name(Op op) {
    const Operation& o = operation(op);
    return std::string(o.service_name) + "." + std::string(o.name);
}

const Operation* find(std::string_view service, std::string_view name) {
    for (const auto& o : kOperations)
        if (o.service_name == service && o.name == name) return &o;
    return nullptr;
}

bool service_known(std::string_view service) {
    for (const auto& o : kOperations)
        if (o.service_name == service) return true;
    return false;
}

}  // namespace velmora::ops
