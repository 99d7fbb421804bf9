// JavaScriptCore values and the bridge's JSON values, both ways: the page's
// script messages read into text and JSON, and the host's answers made into
// JSC values without copying their long texts. Main thread only, like the
// values themselves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <jsc/jsc.h>

#include "core/bridge_parts.h"
#include "core/json.h"
#include "gtk/owned.h"

namespace velmora::js {

// The value as text (UTF-8, as JSC converts it).
std::string text_of(JSCValue* v);

// Member `name` of an object value (undefined when it has none).
Ref<JSCValue> property(JSCValue* object, const char* name);

// Member `name` when it is text.
std::optional<std::string> string_property(JSCValue* object, const char* name);

// The arguments object as the injected script packs it: text members as
// they are (a 50 MB `contents` is taken directly, not through JSON), bytes
// as Latin-1 text, the other (small) members as JSON text; `whole` holds
// the JSON of arguments that were no object. JSON longer than
// kMaxJsonBytes is not parsed: `too_long` names it instead. Every upload
// the arguments name is taken from `parts`, whatever becomes of the call;
// `latin1` names the members that hold bytes as Latin-1 text.
json::Value args_from_js(JSCValue* packed, bridge::PartStore& parts, std::string& too_long,
                         std::vector<std::string>& latin1);

// A text handed over without another copy; `text` is valid UTF-8.
Ref<JSCValue> new_string(JSCContext* context, std::string text);

// `v` as a JSC value; its texts are consumed. Outcome texts are valid UTF-8
// already (the operations make them so, off the main thread), so they are
// moved, not checked again here; bytes become Latin-1 text.
Ref<JSCValue> to_js(JSCContext* context, json::Value& v);

}  // namespace velmora::js
