// The document-start script that defines __HOST_BRIDGE__ in the top frame
// and, when the URL opener asks for it, the link-click handler.
#pragma once

#include <string>

namespace velmora {

// Name of the script-message handler the bridge posts to.
inline constexpr char kBridgeHandlerName[] = "velmora";

// The bridge for one document. At document start, before any script of the
// page runs, it asks the host for the document's token (the host hands out
// one per committed page of the built-in origin); the token lives only
// inside the script's closure, and calls wait until it has come.
std::string bridge_script();

// Sends ordinary clicks on links with target "_blank" (or with Ctrl or
// Shift held) to http, https, mailto and tel addresses to the URL opener.
std::string link_click_script();

}  // namespace velmora
