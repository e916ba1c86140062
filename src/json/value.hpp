#pragma once
// The kept JSON value: what a document parsed earlier holds for a later reader.
// Objects keep their members ordered by the bytes of their keys, and a key repeated in the
// text keeps only its later value. Numbers stay what the text wrote: a non-negative integer
// that fits 64 bits is UInt, a negative one that fits is Int, anything else (fractions,
// exponents, -0, integers beyond 64 bits) is Float.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kobrant::json {

struct Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;  // sorted by key bytes, keys unique

// The kinds are named like the types that hold them; the enumerators are scoped, so the
// shadowing that GCC reports is harmless.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class Kind : std::uint8_t { Null, Bool, UInt, Int, Float, String, Array, Object };
#pragma GCC diagnostic pop

struct Value {
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array,
               Object>
      v;

  Value() = default;
  Value(std::nullptr_t) {}
  explicit Value(bool b) : v(b) {}
  explicit Value(std::uint64_t u) : v(u) {}
  explicit Value(std::int64_t i) : v(i) {}
  explicit Value(double d) : v(d) {}
  explicit Value(std::string s) : v(std::move(s)) {}
  explicit Value(Array a) : v(std::move(a)) {}
  explicit Value(Object o) : v(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(v.index()); }
  bool is_null() const { return v.index() == 0; }

  // Typed access: null when the value is of another kind.
  const bool* as_bool() const { return std::get_if<bool>(&v); }
  const std::uint64_t* as_uint() const { return std::get_if<std::uint64_t>(&v); }
  const std::int64_t* as_int() const { return std::get_if<std::int64_t>(&v); }
  const double* as_float() const { return std::get_if<double>(&v); }
  const std::string* as_string() const { return std::get_if<std::string>(&v); }
  const Array* as_array() const { return std::get_if<Array>(&v); }
  const Object* as_object() const { return std::get_if<Object>(&v); }
  std::string* as_string() { return std::get_if<std::string>(&v); }
  Array* as_array() { return std::get_if<Array>(&v); }
  Object* as_object() { return std::get_if<Object>(&v); }

  // Member of an object by exact key bytes (binary search); null when absent or not an object.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);

  friend bool operator==(const Value&, const Value&) = default;
};

// Parses a whole document into a kept value with the text reader's rules and messages
// ("... at line L column C"), nesting limit included.
std::expected<Value, std::string> parse(std::string_view text);

// How a message describes an offending value: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string found(const Value& value);

// Compact text: no whitespace, object members in their stored order.
std::string write_compact(const Value& value);

}  // namespace kobrant::json
