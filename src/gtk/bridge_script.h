// The document-start script that defines __HOST_BRIDGE__ in the top frame
// and, when the URL opener asks for it, the link-click handler.
#pragma once

#include <string>

namespace velmora {

// Name of the script-message handler the bridge posts to.
inline constexpr char kBridgeHandlerName[] = "velmora";

// `token` is the process's bridge token (hex); it lives only inside the
// script's closure.
std::string bridge_script(const std::string& token);

// Sends ordinary clicks on links with target "_blank" (or with Ctrl or
// Shift held) to http, https, mailto and tel addresses to the URL opener.
std::string link_click_script();

}  // namespace velmora
