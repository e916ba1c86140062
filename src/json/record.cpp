/*
 * Holds the non-template parts of the record engine that Codec instantiations call into. These are
 * refusals worded from the value at the cursor, the key hash table built once per record, integer
 * range checks for text and kept values, and the reading of enum variant names in bare-string and
 * one-key-object forms. Text readers consume what they describe, so the error position falls after
 * it; kept-value readers give messages with no position. The enum text reader may stop after a
 * name and colon, leaving the payload to the caller, which then calls close_enum_text.
 */
#include "json/record.hpp"

namespace kobrant::json {
namespace detail {

std::string eof_value(const Cursor& c) { return c.peek_error("EOF while parsing a value"); }

std::string invalid_type_here(Cursor& c, std::string_view expected) {
  std::string what;
  // Each scalar is consumed so that the final error, placed at the cursor, points past it.
  // Expecting a string and meeting 42 gives: invalid type: integer `42`, expected a string. A
  // malformed scalar gets its own parse error instead.
  switch (c.peek_ws()) {
    case 'n':
      c.bump();
      if (auto st = c.parse_ident("ull"); !st) return std::move(st.error());
      what = "null";
      break;
    case 't':
      c.bump();
      if (auto st = c.parse_ident("rue"); !st) return std::move(st.error());
      what = found_bool(true);
      break;
    case 'f':
      c.bump();
      if (auto st = c.parse_ident("alse"); !st) return std::move(st.error());
      what = found_bool(false);
      break;
    case '"': {
      c.bump();
      auto s = c.parse_str();
      if (!s) return std::move(s.error());
      what = found_string(*s);
      break;
    }
    case '[': what = "sequence"; break;
    case '{': what = "map"; break;
    default: {
      int p = c.peek();
      if (p == '-' || (p >= '0' && p <= '9')) {
        auto n = c.parse_number();
        if (!n) return std::move(n.error());
        what = found_number(*n);
        break;
      }
      return c.peek_error("expected value");
    }
  }
  return c.error(invalid_type(what, expected));
}

KeyIndex::KeyIndex(const std::string_view* keys, const std::uint16_t* fields, std::size_t count, std::size_t ignore)
    : ignore_(ignore) {
  // The table is a power of two with at least 8 slots and at least twice the key count, so it is
  // at most half full. A probe therefore always reaches an empty slot, which ends find's loop for
  // an unknown key. Five keys give 16 slots and mask 15.
  std::size_t size = 8;
  while (size < count * 2) size *= 2;
  slots_.resize(size);
  mask_ = size - 1;
  for (std::size_t k = 0; k < count; ++k) {
    const Words w = words(keys[k]);
    std::size_t slot = hash(w, keys[k].size()) & mask_;
    while (slots_[slot].field != kEmpty) slot = (slot + 1) & mask_;
    slots_[slot] = Slot{w.a, w.b, keys[k], fields[k]};
    // A declared key is listed before its alias.
    if (fields[k] == by_field_.size()) by_field_.push_back(slots_[slot]);
  }
}

namespace {

// Whether an integer fits [min, max]; else the refusal: out of range, or not an integer at all.
bool int_fits(const Number& n, std::int64_t min, std::uint64_t max, std::string_view name, std::string& msg) {
  // Only max bounds a UInt, and only min bounds an Int. A Float is refused as the wrong type even
  // when it is whole: 3.0 for an i32 gives invalid type: floating point `3.0`, expected i32.
  switch (n.cls) {
    case Number::Class::UInt:
      if (n.u <= max) return true;
      msg = invalid_value(found_uint(n.u), name);
      return false;
    case Number::Class::Int:
      if (n.i >= min) return true;
      msg = invalid_value(found_int(n.i), name);
      return false;
    case Number::Class::Float: break;
  }
  msg = invalid_type(found_float(n.f), name);
  return false;
}

}  // namespace

Status read_int_text(Cursor& c, std::int64_t min, std::uint64_t max, std::string_view name, Number& out) {
  int p = c.peek_ws();
  if (p == -1) return std::unexpected(eof_value(c));
  if (p != '-' && (p < '0' || p > '9')) return std::unexpected(invalid_type_here(c, name));
  std::int64_t small = 0;
  if (c.try_small_int(small)) {
    // small > 0 is tested before the cast, so a negative value never becomes a huge unsigned one.
    // With u8 bounds (0, 255), both 300 and -1 are refused as invalid value.
    if (small < min || (small > 0 && static_cast<std::uint64_t>(small) > max)) {
      return std::unexpected(c.error(invalid_value(found_int(small), name)));
    }
    // Both i and u are filled, so a reader of either field gets the value.
    out.cls = small < 0 ? Number::Class::Int : Number::Class::UInt;
    out.i = small;
    out.u = static_cast<std::uint64_t>(small);
    return {};
  }
  auto n = c.parse_number();
  if (!n) return std::unexpected(std::move(n.error()));
  std::string msg;
  if (!int_fits(*n, min, max, name, msg)) return std::unexpected(c.error(msg));
  out = *n;
  return {};
}

Status read_int_value(const Value& v, std::int64_t min, std::uint64_t max, std::string_view name, Number& out) {
  Number n;
  if (const std::uint64_t* u = v.as_uint()) {
    n.cls = Number::Class::UInt;
    n.u = *u;
  } else if (const std::int64_t* i = v.as_int()) {
    n.cls = Number::Class::Int;
    n.i = *i;
  } else if (const double* f = v.as_float()) {
    n.cls = Number::Class::Float;
    n.f = *f;
  } else {
    return std::unexpected(invalid_type(found(v), name));
  }
  std::string msg;
  if (!int_fits(n, min, max, name, msg)) return std::unexpected(std::move(msg));
  out = n;
  return {};
}

namespace {

std::optional<std::size_t> variant_of(std::string_view name, const EnumInfo& e) {
  for (std::size_t i = 0; i < e.count; ++i) {
    if (e.names[i] == name) return i;
  }
  return std::nullopt;
}

VariantKind kind_of(const EnumInfo& e, std::size_t i) { return e.kinds ? e.kinds[i] : VariantKind::Unit; }

// "invalid type: unit variant, expected struct variant": a variant that holds data named bare.
std::string bare_name(VariantKind kind) {
  switch (kind) {
    case VariantKind::Newtype: return invalid_type("unit variant", "newtype variant");
    case VariantKind::Struct: return invalid_type("unit variant", "struct variant");
    case VariantKind::Tuple: return invalid_type("unit variant", "tuple variant");
    case VariantKind::Unit: break;
  }
  return {};
}

}  // namespace

std::expected<EnumText, std::string> read_enum_text(Cursor& c, const EnumInfo& e) {
  int p = c.peek_ws();
  if (p == -1) return std::unexpected(eof_value(c));
  if (p == '"') {
    c.bump();
    auto s = c.parse_str();
    if (!s) return std::unexpected(std::move(s.error()));
    auto i = variant_of(*s, e);
    if (!i) return std::unexpected(c.error(unknown_variant(*s, e.names, e.count)));
    // Only a unit variant may stand as a bare name. "Flight" naming a struct variant gives:
    // invalid type: unit variant, expected struct variant.
    if (kind_of(e, *i) != VariantKind::Unit) return std::unexpected(c.error(bare_name(kind_of(e, *i))));
    return EnumText{*i, false};
  }
  if (p != '{') return std::unexpected(c.peek_error("expected value"));
  // {"Name": payload}
  if (auto st = c.enter(); !st) return std::unexpected(std::move(st.error()));
  c.bump();
  int k = c.peek_ws();
  // With identifier_keys, a non-string key is refused as an invalid type for a variant identifier;
  // otherwise it is a syntax error. An empty object is refused as expected value either way.
  if (e.identifier_keys) {
    if (k == -1) return std::unexpected(eof_value(c));
    if (k != '"') return std::unexpected(invalid_type_here(c, "variant identifier"));
  } else {
    if (k == -1) return std::unexpected(c.peek_error("EOF while parsing an object"));
    if (k == '}') return std::unexpected(c.peek_error("expected value"));
    if (k != '"') return std::unexpected(c.peek_error("key must be a string"));
  }
  c.bump();
  auto s = c.parse_str();
  if (!s) return std::unexpected(std::move(s.error()));
  auto i = variant_of(*s, e);
  if (!i) return std::unexpected(c.error(unknown_variant(*s, e.names, e.count)));
  if (auto st = c.map_colon(); !st) return std::unexpected(std::move(st.error()));
  // For a payload the object stays open, with one nesting level spent, and the cursor stands after
  // the colon. The caller reads the payload and then calls close_enum_text.
  if (kind_of(e, *i) != VariantKind::Unit) return EnumText{*i, true};
  // A unit variant's payload is null.
  int v = c.peek_ws();
  if (v == -1) return std::unexpected(eof_value(c));
  if (v != 'n') return std::unexpected(invalid_type_here(c, "unit"));
  c.bump();
  if (auto st = c.parse_ident("ull"); !st) return std::unexpected(std::move(st.error()));
  if (auto st = close_enum_text(c); !st) return std::unexpected(std::move(st.error()));
  return EnumText{*i, false};
}

Status close_enum_text(Cursor& c) {
  // Releases the level read_enum_text entered, then requires the closing brace at once. A second
  // key, as in {"A":null,"B":null}, is refused as expected value.
  c.leave();
  int e = c.peek_ws();
  if (e == '}') {
    c.bump();
    return {};
  }
  return std::unexpected(c.error(e == -1 ? "EOF while parsing an object" : "expected value"));
}

std::expected<EnumValue, std::string> read_enum_value(Value& v, const EnumInfo& e) {
  std::string_view name;
  Value* payload = nullptr;
  if (const std::string* s = v.as_string()) {
    name = *s;
  } else if (Object* o = v.as_object()) {
    // An empty object, or one with two keys, gives: invalid value: map, expected map with a single
    // key.
    if (o->size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
    name = o->front().first;
    payload = &o->front().second;
  } else {
    return std::unexpected(invalid_type(found(v), "string or map"));
  }
  auto i = variant_of(name, e);
  if (!i) return std::unexpected(unknown_variant(name, e.names, e.count));
  VariantKind kind = kind_of(e, *i);
  if (kind == VariantKind::Unit) {
    // A unit variant takes a bare name or a null payload. {"Still":1} gives: invalid type: integer
    // `1`, expected unit.
    if (payload && !payload->is_null()) return std::unexpected(invalid_type(found(*payload), "unit"));
    return EnumValue{*i, nullptr};
  }
  if (!payload) return std::unexpected(bare_name(kind));
  return EnumValue{*i, payload};
}

std::expected<std::size_t, std::string> read_variant_text(Cursor& c, const std::string_view* names,
                                                          std::size_t count) {
  // These readers serve unit-only enums: kinds is null, and non-string keys are worded as variant
  // identifiers.
  auto h = read_enum_text(c, EnumInfo{names, nullptr, count, true});
  if (!h) return std::unexpected(std::move(h.error()));
  return h->index;
}

std::expected<std::size_t, std::string> read_variant_value(Value& v, const std::string_view* names,
                                                           std::size_t count) {
  auto h = read_enum_value(v, EnumInfo{names, nullptr, count, true});
  if (!h) return std::unexpected(std::move(h.error()));
  return h->index;
}

}  // namespace detail

// This is the slow path taken when the header's fast literal match fails. A broken literal such as
// tru gets parse_ident's error, and anything else gets the invalid-type refusal.
Status Codec<bool>::read_text_full(Cursor& c, bool& out) {
  int p = c.peek_ws();
  if (p == 't') {
    c.bump();
    out = true;
    return c.parse_ident("rue");
  }
  if (p == 'f') {
    c.bump();
    out = false;
    return c.parse_ident("alse");
  }
  if (p == -1) return std::unexpected(detail::eof_value(c));
  return std::unexpected(detail::invalid_type_here(c, "a boolean"));
}

Status Codec<bool>::read_value(Value& v, bool& out) {
  const bool* b = v.as_bool();
  if (!b) return std::unexpected(invalid_type(found(v), "a boolean"));
  out = *b;
  return {};
}

Status Codec<std::string>::read_text(Cursor& c, std::string& out) {
  int p = c.peek_ws();
  if (p == '"') {
    c.bump();
    auto s = c.parse_str();
    if (!s) return std::unexpected(std::move(s.error()));
    out.assign(s->data(), s->size());
    return {};
  }
  if (p == -1) return std::unexpected(detail::eof_value(c));
  return std::unexpected(detail::invalid_type_here(c, "a string"));
}

Status Codec<std::string>::read_value(Value& v, std::string& out) {
  std::string* s = v.as_string();
  if (!s) return std::unexpected(invalid_type(found(v), "a string"));
  // The text is moved out of the kept value, which from_value treats as consumed.
  out = std::move(*s);
  return {};
}

}  // namespace kobrant::json
