#pragma once
// The kind of a card row: troop, building or spell. Written as the lower-case name, or as an
// object of one such key whose value is null. The two readers refuse some inputs in different
// words (the text reader never sees a whole object, only its first key).
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "json/record.hpp"

namespace kobrant {

class CardKind {
 public:
  enum Value : std::uint8_t { Troop = 0, Building = 1, Spell = 2 };
  static constexpr std::array<std::string_view, 3> kNames = {"troop", "building", "spell"};

  constexpr CardKind() = default;
  constexpr CardKind(Value v) : v_(v) {}  // NOLINT: a kind converts both ways, like the enum it wraps
  constexpr operator Value() const { return v_; }
  constexpr std::string_view name() const { return kNames[v_]; }

  static std::expected<CardKind, std::string> deserialize_text(json::Cursor& cursor);
  static std::expected<CardKind, std::string> deserialize_value(json::Value&& value);
  // Null gives no kind.
  static std::expected<std::optional<CardKind>, std::string> deserialize_option_text(json::Cursor& cursor);
  // The kind a name stands for, or the unknown-variant refusal (without position).
  static std::expected<CardKind, std::string> variant_index(std::string_view name);

 private:
  Value v_ = Troop;
};

}  // namespace kobrant

namespace kobrant::json {

template <>
struct Codec<CardKind> {
  static std::string expecting() { return "variant identifier"; }
  static Status read_text(Cursor& c, CardKind& out) {
    auto k = CardKind::deserialize_text(c);
    if (!k) return std::unexpected(std::move(k.error()));
    out = *k;
    return {};
  }
  static Status read_value(Value& v, CardKind& out) {
    auto k = CardKind::deserialize_value(std::move(v));
    if (!k) return std::unexpected(std::move(k.error()));
    out = *k;
    return {};
  }
  static void write(Writer& w, const CardKind& v) { w.string(v.name()); }
};

}  // namespace kobrant::json
