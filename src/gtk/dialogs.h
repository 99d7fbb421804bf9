// The dialog service: message, question and confirmation boxes and the
// open-file and save-file dialogs, modal to the calling window and answered
// asynchronously.
#pragma once

#include <functional>

#include <gtk/gtk.h>

#include "core/bridge.h"

namespace velmora {

// Shows the dialog and calls `done` exactly once on the main thread:
// message → null; ask and confirm → true or false; open → a path, an array
// of paths (multiple) or null when cancelled; save → a path or null.
void show_dialog(GtkWindow* parent, bridge::DialogTask task, std::function<void(bridge::Outcome)> done);

}  // namespace velmora
