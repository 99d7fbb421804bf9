// JSON for the bridge, on nlohmann::json: what the page sends (small
// argument members) and what the host answers or reports. Parsing never
// throws; serializing replaces invalid UTF-8 instead of failing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/utf8.h"

namespace velmora::json {

using Value = nlohmann::json;
using Object = Value::object_t;
using Array = Value::array_t;
using Bytes = utf8::Bytes;

// Bytes as one value (binary file contents on their way to the disk),
// never spread out as an array of numbers.
inline Value bytes(Bytes data) { return Value::binary(std::move(data)); }

// Name of a value's type as the page would call it ("text", "a number",
// ...), for refusal messages.
const char* type_name(const Value& v);

// Member `key` of an object, or nullptr when `v` is no object or lacks it.
const Value* find(const Value& v, std::string_view key);
Value* find(Value& v, std::string_view key);

struct ParseResult {
    std::optional<Value> value;
    std::string error;  // set when value is empty
};

// Strict RFC 8259 parsing with a nesting limit; never throws. Invalid
// UTF-8 and escaped lone surrogates become U+FFFD.
ParseResult parse(std::string_view text, int max_depth = 64);

// Compact JSON text; invalid UTF-8 in texts and keys becomes U+FFFD.
std::string serialize(const Value& v);

}  // namespace velmora::json
