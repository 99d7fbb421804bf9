// Saving downloads the page starts (the exported package): straight into
// the downloads folder under the suggested name, without asking.
#pragma once

#include <webkit/webkit.h>

namespace velmora {

void attach_downloads(WebKitNetworkSession* session);

}  // namespace velmora
