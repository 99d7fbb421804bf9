// The document-start scripts of the host in the top frame: the one that
// defines __HOST_BRIDGE__, the host's entry points into the page and, when
// the URL opener asks for it, the link-click handler: the files
// src/gtk/bridge.js, host_entries.js and link_click.js, embedded at build
// time and called with their settings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Name of the script-message handler the bridge posts to.
inline constexpr char kBridgeHandlerName[] = "velmora";

// UTF-16 units per part of a long argument the page sends ahead (at most
// 3 MiB of UTF-8).
inline constexpr std::size_t kPartUnits = 0x100000;

// The text of a host script file ("bridge.js"), generated at build time;
// empty for an unknown name.
std::string_view host_script(std::string_view name);

// The bridge for one document. The host draws a token for each committed
// page of the built-in origin and hands it into that page itself (never as
// an answer to whoever asked, which could be a page on its way out):
// through the entry point receiveToken, which calls the function named
// `receiver` on the page's window. The script, placed at document start
// before any script of the page runs, defines that function, asks the host
// ("hello") until the token has come, and keeps the token inside its
// closure; calls wait for it.
std::string bridge_script(const std::string& receiver);

// The host's entry points (see host_entries.h), kept on the page's window
// under `name`; the token goes to the bridge's `receiver`.
std::string host_entries_script(const std::string& name, const std::string& receiver);

// Sends ordinary clicks on links with target "_blank" (or with Ctrl or
// Shift held) to http, https, mailto and tel addresses to the URL opener.
std::string link_click_script();

}  // namespace velmora
