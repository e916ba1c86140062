/*
 * Reads a CardKind from JSON text through a cursor, or from an already parsed value. Both readers
 * accept a bare name or an object whose single key is a name mapped to null. Both resolve names
 * through variant_index, so the two forms agree on which names exist.
 */
#include "cardtable/card_kind.hpp"

namespace kobrant {

std::expected<CardKind, std::string> CardKind::variant_index(std::string_view name) {
  // kNames lists the names in enum order, so the matching position is the enum value. Example:
  // "building" is at 1, giving Building.
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return CardKind(static_cast<Value>(i));
  }
  return std::unexpected(json::unknown_variant(name, kNames.data(), kNames.size()));
}

std::expected<CardKind, std::string> CardKind::deserialize_text(json::Cursor& c) {
  int p = c.peek_ws();
  if (p == '"') {
    c.bump();
    auto s = c.parse_str();
    if (!s) return std::unexpected(std::move(s.error()));
    auto k = variant_index(*s);
    // The cursor adds its position to the unknown-name refusal here.
    if (!k) return std::unexpected(c.error(k.error()));
    return k;
  }
  if (p == -1) return std::unexpected(c.peek_error("EOF while parsing a value"));
  if (p != '{') return std::unexpected(c.peek_error("expected value"));
  // {"spell": null}: the key is matched before its value is looked at.
  if (auto st = c.enter(); !st) return std::unexpected(std::move(st.error()));
  c.bump();
  int k = c.peek_ws();
  if (k == -1) return std::unexpected(c.peek_error("EOF while parsing a value"));
  if (k == '}') return std::unexpected(c.peek_error("expected value"));
  if (k != '"') return std::unexpected(c.peek_error("key must be a string"));
  c.bump();
  auto s = c.parse_str();
  if (!s) return std::unexpected(std::move(s.error()));
  auto kind = variant_index(*s);
  if (!kind) return std::unexpected(c.error(kind.error()));
  if (auto st = c.map_colon(); !st) return std::unexpected(std::move(st.error()));
  int v = c.peek_ws();
  if (v == -1) return std::unexpected(c.peek_error("EOF while parsing a value"));
  // Any value other than null is refused as an invalid type against "unit"; {"spell": 1} is an
  // example.
  if (v != 'n') return std::unexpected(json::detail::invalid_type_here(c, "unit"));
  c.bump();
  if (auto st = c.parse_ident("ull"); !st) return std::unexpected(std::move(st.error()));
  c.leave();
  // Only a closing brace may follow the null. A second key, as in {"spell": null, "troop": null},
  // is refused with "expected value".
  int e = c.peek_ws();
  if (e == '}') {
    c.bump();
    return kind;
  }
  return std::unexpected(c.error(e == -1 ? "EOF while parsing an object" : "expected value"));
}

std::expected<std::optional<CardKind>, std::string> CardKind::deserialize_option_text(json::Cursor& c) {
  // Only a literal null gives no kind; anything else must be a complete kind.
  if (c.peek_ws() == 'n') {
    c.bump();
    if (auto st = c.parse_ident("ull"); !st) return std::unexpected(std::move(st.error()));
    return std::optional<CardKind>();
  }
  auto k = deserialize_text(c);
  if (!k) return std::unexpected(std::move(k.error()));
  return std::optional<CardKind>(*k);
}

std::expected<CardKind, std::string> CardKind::deserialize_value(json::Value&& v) {
  if (const std::string* s = v.as_string()) return variant_index(*s);
  if (const json::Object* o = v.as_object()) {
    // An object with zero members or several members is refused before any name is looked up.
    if (o->size() != 1) return std::unexpected(json::invalid_value("map", "map with a single key"));
    const json::Member& m = o->front();
    auto k = variant_index(m.first);
    // An unknown key is refused before its value is checked.
    if (!k) return k;
    if (!m.second.is_null()) return std::unexpected(json::invalid_type(json::found(m.second), "unit"));
    return k;
  }
  return std::unexpected(json::invalid_type(json::found(v), "string or map"));
}

}  // namespace kobrant
