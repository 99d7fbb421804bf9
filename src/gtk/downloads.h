// Saving downloads the page starts (the exported package): to the file the
// author chose in a save dialog for it, else straight into the downloads
// folder under the suggested name.
#pragma once

#include <string>

#include <webkit/webkit.h>

namespace velmora {

void attach_downloads(WebKitNetworkSession* session);

// A save dialog answered with `path`: the next download of that file's name
// goes there.
void note_chosen_save(std::string path);

}  // namespace velmora
