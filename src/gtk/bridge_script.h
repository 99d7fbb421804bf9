// The document-start script that defines __HOST_BRIDGE__ in the top frame
// and, when the URL opener asks for it, the link-click handler.
#pragma once

#include <string>

namespace velmora {

// Name of the script-message handler the bridge posts to.
inline constexpr char kBridgeHandlerName[] = "velmora";

// The bridge for one document. The host draws a token for each committed
// page of the built-in origin and hands it into that page itself (never as
// an answer to whoever asked, which could be a page on its way out): it
// calls the function named `receiver` on the page's window. The script,
// placed at document start before any script of the page runs, defines
// that function, asks the host ("hello") until the token has come, and
// keeps the token inside its closure; calls wait for it.
std::string bridge_script(const std::string& receiver);

// The script the host runs in the shown page to hand it its token; its
// value is true once the page's bridge holds that token.
std::string token_delivery_script(const std::string& receiver, const std::string& token);

// Sends ordinary clicks on links with target "_blank" (or with Ctrl or
// Shift held) to http, https, mailto and tel addresses to the URL opener.
std::string link_click_script();

}  // namespace velmora
