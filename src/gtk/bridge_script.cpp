#include "gtk/bridge_script.h"

#include "core/bridge_parts.h"
#include "core/json.h"
#include "core/operations.h"

namespace velmora {
namespace {

// A script file of the host called with the page's window and its settings.
std::string invocation(std::string_view file, const json::Value& settings) {
    return "(" + std::string(host_script(file)) + ")(window, " + json::serialize(settings) + ");\n";
}

}  // namespace

std::string host_entries_script(const std::string& name, const std::string& receiver) {
    return invocation("host_entries.js", json::Object{{"name", name}, {"receiver", receiver}});
}

std::string bridge_script(const std::string& receiver) {
    return invocation("bridge.js", json::Object{
                                       {"handler", kBridgeHandlerName},
                                       {"receiver", receiver},
                                       {"partUnits", kPartUnits},
                                       {"maxCallUnits", bridge::kMaxCallUnits},
                                       {"maxJsonBytes", bridge::kMaxJsonBytes},
                                   });
}

std::string link_click_script() {
    json::Array schemes(std::begin(ops::kOpenSchemes), std::end(ops::kOpenSchemes));
    return invocation("link_click.js", json::Object{{"schemes", std::move(schemes)}});
}

}  // namespace velmora
