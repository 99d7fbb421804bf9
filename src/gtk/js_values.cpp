#include "gtk/js_values.h"

#include <cstdint>
#include <memory>

#include "core/utf8.h"

namespace velmora::js {
namespace {

using json::Value;

// Calls `each(name, member)` for every property of an object value.
template <typename Each>
void for_each_property(JSCValue* object, Each each) {
    if (!object || !jsc_value_is_object(object)) return;
    g_auto(GStrv) names = jsc_value_object_enumerate_properties(object);
    for (gchar** name = names; name && *name; ++name) {
        Ref<JSCValue> member = property(object, *name);
        if (member) each(*name, member.get());
    }
}

// Members of one of the packed argument maps, as `convert` makes them.
// A member longer than `max` is left out and named in `too_long`.
template <typename Convert>
void unpack_map(JSCValue* packed, const char* map_name, json::Object& into, Convert convert, std::size_t max = SIZE_MAX,
                std::string* too_long = nullptr) {
    Ref<JSCValue> map = property(packed, map_name);
    for_each_property(map.get(), [&](const char* name, JSCValue* member) {
        if (!jsc_value_is_string(member)) return;
        std::string text = text_of(member);
        if (text.size() > max) {
            if (too_long && too_long->empty()) *too_long = name;
        } else {
            into.insert_or_assign(name, convert(std::move(text)));
        }
    });
}

Value parsed_or_null(const std::string& text) {
    json::ParseResult parsed = json::parse(text);
    return parsed.value ? std::move(*parsed.value) : Value();
}

Value text_value(std::string text) { return Value(std::move(text)); }

}  // namespace

std::string text_of(JSCValue* v) {
    GBytes* bytes = jsc_value_to_string_as_bytes(v);
    if (!bytes) return {};
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string out(data ? data : "", size);
    g_bytes_unref(bytes);
    return out;
}

Ref<JSCValue> property(JSCValue* object, const char* name) {
    return adopt(jsc_value_object_get_property(object, name));
}

std::optional<std::string> string_property(JSCValue* object, const char* name) {
    Ref<JSCValue> v = property(object, name);
    if (v && jsc_value_is_string(v.get())) return text_of(v.get());
    return std::nullopt;
}

Value args_from_js(JSCValue* packed, bridge::PartStore& parts, std::string& too_long,
                   std::vector<std::string>& latin1) {
    if (!packed || !jsc_value_is_object(packed)) return Value(json::Object{});
    if (Ref<JSCValue> whole = property(packed, "whole"); whole && jsc_value_is_string(whole.get())) {
        std::string text = text_of(whole.get());
        if (text.size() > bridge::kMaxJsonBytes) {
            too_long = "arguments";
            return Value();
        }
        return parsed_or_null(text);
    }
    json::Object members;
    unpack_map(packed, "json", members, parsed_or_null, bridge::kMaxJsonBytes, &too_long);
    unpack_map(packed, "text", members, text_value);
    // Bytes stay Latin-1 text here; the operation decodes them on its worker.
    json::Object bytes;
    unpack_map(packed, "bytes", bytes, text_value);
    for (auto& [name, value] : bytes) {
        latin1.push_back(name);
        members.insert_or_assign(name, std::move(value));
    }
    // Long members sent ahead in parts: {name: {id, bytes}}.
    Ref<JSCValue> sent = property(packed, "parts");
    for_each_property(sent.get(), [&](const char* name, JSCValue* entry) {
        Ref<JSCValue> id = property(entry, "id");
        Ref<JSCValue> is_bytes = property(entry, "bytes");
        std::optional<std::string> text;
        if (id && jsc_value_is_string(id.get())) text = parts.take(text_of(id.get()));
        Value member;
        if (text) {
            member = Value(std::move(*text));
            if (is_bytes && jsc_value_to_boolean(is_bytes.get())) latin1.push_back(name);
        }
        members.insert_or_assign(name, std::move(member));
    });
    return Value(std::move(members));
}

Ref<JSCValue> new_string(JSCContext* context, std::string text) {
    auto owned = std::make_unique<std::string>(std::move(text));
    const char* data = owned->data();
    const std::size_t size = owned->size();
    GBytes* bytes = g_bytes_new_with_free_func(data, size, destroy<std::string>, handed(std::move(owned)));
    Ref<JSCValue> v = adopt(jsc_value_new_string_from_bytes(context, bytes));
    g_bytes_unref(bytes);
    return v;
}

Ref<JSCValue> to_js(JSCContext* context, Value& v) {
    switch (v.type()) {
        case Value::value_t::null:
        case Value::value_t::discarded:
            return adopt(jsc_value_new_null(context));
        case Value::value_t::boolean:
            return adopt(jsc_value_new_boolean(context, v.get<bool>()));
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
        case Value::value_t::number_float:
            return adopt(jsc_value_new_number(context, v.get<double>()));
        case Value::value_t::string:
            return new_string(context, std::move(v.get_ref<std::string&>()));
        case Value::value_t::binary:
            return new_string(context, utf8::latin1_from_bytes(v.get_binary()));
        case Value::value_t::array: {
            g_autoptr(GPtrArray) items = g_ptr_array_new_with_free_func(g_object_unref);
            for (auto& item : v) g_ptr_array_add(items, to_js(context, item).release());
            return adopt(jsc_value_new_array_from_garray(context, items));
        }
        case Value::value_t::object: {
            Ref<JSCValue> object = adopt(jsc_value_new_object(context, nullptr, nullptr));
            for (auto it = v.begin(); it != v.end(); ++it)
                jsc_value_object_set_property(object.get(), utf8::sanitize(it.key()).c_str(),
                                              to_js(context, it.value()).get());
            return object;
        }
    }
    return adopt(jsc_value_new_undefined(context));
}

}  // namespace velmora::js
