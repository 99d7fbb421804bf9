// A small JSON value for the bridge: what the page sends (small argument
// members) and what the host answers. Parsing never throws; serializing
// replaces invalid UTF-8 instead of failing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::json {

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;
using Bytes = std::vector<std::uint8_t>;

// Bytes is not a JSON type: it carries binary file contents between the web
// view and the file service without a detour through number arrays. When
// serialized as text it becomes an array of numbers.
enum class Type { Null, Bool, Number, String, Array, Object, Bytes };

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : type_(Type::Bool), bool_(b) {}
    Value(double n) : type_(Type::Number), number_(n) {}
    Value(int n) : type_(Type::Number), number_(n) {}
    Value(std::string s) : type_(Type::String), string_(std::move(s)) {}
    Value(const char* s) : type_(Type::String), string_(s) {}
    Value(Array a) : type_(Type::Array), array_(std::make_shared<Array>(std::move(a))) {}
    Value(Object o) : type_(Type::Object), object_(std::make_shared<Object>(std::move(o))) {}
    Value(Bytes b) : type_(Type::Bytes), bytes_(std::make_shared<Bytes>(std::move(b))) {}

    // Copies are deep, so changing or moving out of one never touches
    // another; moves are cheap.
    Value(const Value& other);
    Value& operator=(const Value& other);
    Value(Value&&) noexcept = default;
    Value& operator=(Value&&) noexcept = default;
    ~Value() = default;

    Type type() const { return type_; }
    bool is_null() const { return type_ == Type::Null; }
    bool is_bool() const { return type_ == Type::Bool; }
    bool is_number() const { return type_ == Type::Number; }
    bool is_string() const { return type_ == Type::String; }
    bool is_array() const { return type_ == Type::Array; }
    bool is_object() const { return type_ == Type::Object; }
    bool is_bytes() const { return type_ == Type::Bytes; }

    bool as_bool() const { return bool_; }
    double as_number() const { return number_; }
    const std::string& as_string() const { return string_; }
    std::string& as_string() { return string_; }
    const Array& as_array() const { return *array_; }
    Array& as_array() { return *array_; }
    const Object& as_object() const { return *object_; }
    Object& as_object() { return *object_; }
    const Bytes& as_bytes() const { return *bytes_; }
    Bytes& as_bytes() { return *bytes_; }

    // Member of an object, or nullptr when this is no object or lacks it.
    const Value* find(std::string_view key) const;

private:
    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::shared_ptr<Array> array_;
    std::shared_ptr<Object> object_;
    std::shared_ptr<Bytes> bytes_;
};

// Name of a value's type as the page would call it ("text", "number", ...),
// for refusal messages.
const char* type_name(const Value& v);

struct ParseResult {
    std::optional<Value> value;
    std::string error;  // set when value is empty
};

// Strict RFC 8259 parsing with a nesting limit; never throws.
ParseResult parse(std::string_view text, int max_depth = 64);

// Compact JSON text. Invalid UTF-8 in strings and keys is replaced by U+FFFD.
std::string serialize(const Value& v);

// The same text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view s);
bool is_valid_utf8(std::string_view s);

// Bytes carried as text whose characters are U+0000 to U+00FF (one per
// byte), in its UTF-8 form. Empty when the text holds another character or
// is not UTF-8.
std::optional<Bytes> bytes_from_latin1(std::string_view utf8);
std::string latin1_from_bytes(const Bytes& bytes);
std::string latin1_from_bytes(std::string_view bytes);

}  // namespace velmora::json
