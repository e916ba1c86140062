/*
 * Reads a calibration option, an enum with several named variants, from snapshot JSON, either from
 * text through a Cursor or from an already parsed Value. Both forms accept the bare name string,
 * or an object with exactly one key, the name, mapped to a payload; a unit variant's payload must
 * be null. The result is the name's position in the given list. TowerCancelRange is the one enum
 * that carries data: its variant 1 needs the object form and holds an i32.
 */
#include "snapshot/calib_copy_option.hpp"

#include <cstdint>
#include <optional>

#include "json/found.hpp"
#include "json/record.hpp"

namespace kobrant {
namespace {

using json::Cursor;
using Index = std::expected<std::size_t, std::string>;

// A linear scan that returns the index of the first equal name.
std::optional<std::size_t> match(std::string_view name, OptionNames names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return i;
  return std::nullopt;
}

std::string unknown(std::string_view name, OptionNames names) {
  return json::unknown_variant(name, names.data(), names.size());
}

// Shared by both TowerCancelRange readers when variant 1 arrives without a payload.
constexpr std::string_view kBareBeyond = "invalid type: unit variant, expected newtype variant";

// Reads the name string at the cursor (its opening quote consumed) and matches it.
Index read_name(Cursor& c, OptionNames names) {
  auto s = c.parse_str();
  if (!s) return std::unexpected(std::move(s.error()));
  if (auto i = match(*s, names)) return *i;
  return std::unexpected(c.error(unknown(*s, names)));
}

// The payload of a variant that holds nothing: the literal null.
json::Status read_unit_payload(Cursor& c) {
  // peek_ws skips whitespace and gives -1 at the end of input; after 'n', only "ull" may follow.
  int p = c.peek_ws();
  if (p == -1) return std::unexpected(json::detail::eof_value(c));
  if (p != 'n') return std::unexpected(json::detail::invalid_type_here(c, "unit"));
  c.bump();
  return c.parse_ident("ull");
}

// `beyond` set: the enum is TowerCancelRange, whose variant 1 carries an i32 read into it.
Index read_enum_text(Cursor& c, OptionNames names, std::int32_t* beyond) {
  int p = c.peek_ws();
  if (p == -1) return std::unexpected(json::detail::eof_value(c));
  if (p == '"') {
    c.bump();
    auto i = read_name(c, names);
    // A bare name for variant 1 would leave beyond unset, so it is refused.
    if (i && beyond && *i == 1) return std::unexpected(c.error(kBareBeyond));
    return i;
  }
  if (p != '{') return std::unexpected(c.peek_error("expected value"));
  // enter before the brace and leave after the payload bracket one nesting level; enter's error is
  // returned as is.
  if (auto st = c.enter(); !st) return std::unexpected(std::move(st.error()));
  c.bump();
  int k = c.peek_ws();
  if (k == -1) return std::unexpected(c.peek_error("EOF while parsing an object"));
  // {} names no variant.
  if (k == '}') return std::unexpected(c.peek_error("expected value"));
  if (k != '"') return std::unexpected(c.peek_error("key must be a string"));
  c.bump();
  auto i = read_name(c, names);
  if (!i) return i;
  if (auto st = c.map_colon(); !st) return std::unexpected(std::move(st.error()));
  // Example: {"<variant 1 name>": 250} writes 250 into beyond; for every other variant the payload
  // must be null.
  json::Status payload = beyond && *i == 1 ? json::Codec<std::int32_t>::read_text(c, *beyond) : read_unit_payload(c);
  if (!payload) return std::unexpected(std::move(payload.error()));
  c.leave();
  int e = c.peek_ws();
  // Only one key is read: a comma in place of } gives "expected value".
  if (e == '}') {
    c.bump();
    return i;
  }
  return std::unexpected(c.error(e == -1 ? "EOF while parsing an object" : "expected value"));
}

}  // namespace

Index read_option_text(Cursor& c, OptionNames names) { return read_enum_text(c, names, nullptr); }

Index read_option_value(json::Value& v, OptionNames names) {
  return json::detail::read_variant_value(v, names.data(), names.size());
}

std::expected<TowerCancelRange, std::string> read_tower_cancel_range_text(Cursor& c) {
  std::int32_t beyond = 0;
  auto i = read_enum_text(c, kTowerCancelRangeNames, &beyond);
  if (!i) return std::unexpected(std::move(i.error()));
  // Index 0 gives global; any other index is built with the beyond that was read.
  return *i == 0 ? TowerCancelRange::global() : TowerCancelRange::beyond_by(beyond);
}

std::expected<TowerCancelRange, std::string> read_tower_cancel_range_value(json::Value& v) {
  OptionNames names = kTowerCancelRangeNames;
  json::Value* payload = nullptr;
  std::string_view name;
  if (const std::string* s = v.as_string()) {
    name = *s;
  } else if (json::Object* o = v.as_object()) {
    // An object must hold exactly one member, the variant name and its payload.
    if (o->size() != 1) return std::unexpected(json::invalid_value("map", "map with a single key"));
    name = o->front().first;
    payload = &o->front().second;
  } else {
    return std::unexpected(json::invalid_type(json::found(v), "string or map"));
  }
  auto i = match(name, names);
  if (!i) return std::unexpected(unknown(name, names));
  if (*i == 0) {
    // Global accepts the bare string or a null payload.
    if (payload && !payload->is_null()) return std::unexpected(json::invalid_type(json::found(*payload), "unit"));
    return TowerCancelRange::global();
  }
  if (!payload) return std::unexpected(std::string(kBareBeyond));
  std::int32_t beyond = 0;
  if (auto st = json::Codec<std::int32_t>::read_value(*payload, beyond); !st) return std::unexpected(std::move(st.error()));
  return TowerCancelRange::beyond_by(beyond);
}

}  // namespace kobrant
