#include "core/json.h"

#include "core/hex.h"

namespace velmora::json {
namespace {

// The code unit of the "\uXXXX" escape at `at`, or -1.
long escaped_unit(std::string_view s, std::size_t at) {
    if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return -1;
    long unit = 0;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
        const int d = hex_digit(s[k]);
        if (d < 0) return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

// JSON may escape half of a surrogate pair alone ("\ud83d"), which UTF-8
// cannot hold: such an escape becomes "\ufffd", of the same length.
void replace_lone_surrogate_escapes(std::string& s) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '\\') continue;
        const long unit = escaped_unit(s, i);
        if (unit < 0xD800 || unit > 0xDFFF) {
            ++i;  // the escaped character, whatever it is
            continue;
        }
        const long next = unit <= 0xDBFF ? escaped_unit(s, i + 6) : -1;
        if (next >= 0xDC00 && next <= 0xDFFF) {
            i += 11;  // a whole pair
            continue;
        }
        s.replace(i, 6, "\\ufffd");
        i += 5;
    }
}

}  // namespace

const char* type_name(const Value& v) {
    switch (v.type()) {
        case Value::value_t::null:
        case Value::value_t::discarded:
            return "null";
        case Value::value_t::boolean:
            return "a boolean";
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
        case Value::value_t::number_float:
            return "a number";
        case Value::value_t::string:
            return "text";
        case Value::value_t::array:
            return "an array";
        case Value::value_t::object:
            return "an object";
        case Value::value_t::binary:
            return "bytes";
    }
    return "unknown";
}

const Value* find(const Value& v, std::string_view key) {
    if (!v.is_object()) return nullptr;
    const auto& members = v.get_ref<const Object&>();
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
}

Value* find(Value& v, std::string_view key) { return const_cast<Value*>(find(static_cast<const Value&>(v), key)); }

ParseResult parse(std::string_view text, int max_depth) {
    ParseResult result;
    try {
        std::string repaired;
        if (!utf8::is_valid(text)) {
            repaired = utf8::sanitize(text);
            text = repaired;
        }
        if (text.find("\\u") != std::string_view::npos) {
            if (repaired.empty()) repaired = std::string(text);
            replace_lone_surrogate_escapes(repaired);
            text = repaired;
        }
        bool too_deep = false;
        Value::parser_callback_t limit = [&](int depth, Value::parse_event_t event, Value&) {
            if ((event == Value::parse_event_t::object_start || event == Value::parse_event_t::array_start) &&
                depth >= max_depth) {
                too_deep = true;
                return false;
            }
            return true;
        };
        Value value = Value::parse(text.begin(), text.end(), limit);
        if (too_deep) {
            result.error = "nesting deeper than " + std::to_string(max_depth);
        } else {
            result.value = std::move(value);
        }
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    return result;
}

std::string serialize(const Value& v) { return v.dump(-1, ' ', false, Value::error_handler_t::replace); }

}  // namespace velmora::json
