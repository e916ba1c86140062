#pragma once
// Table-wide clone and mirror constants of the card table's `globals` object. The field order
// is part of the card-data fingerprint text.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fixed/debug_text.hpp"
#include "json/value.hpp"

namespace kobrant {

struct CardGlobals {
  std::optional<std::int32_t> mirror_level_offset;
  // CLONE_LEVEL_OFFSET, CLONE_DISTANCE_X, CLONE_DISTANCE_Y
  std::array<std::optional<std::int32_t>, 3> clone_numbers{};
  // CLONE_PRESERVE_SHIELD, CLONE_CLONED_UNITS, CLONE_MOVE_PARENT, CLONE_DEATH_SPAWN_UNITS,
  // CLONE_DEATH_SPAWN_BUILDINGS, CLONE_RESET_TARGET, CLONE_RESET_CHARGE, CLONE_INHERIT_CHARGE
  std::array<std::optional<bool>, 8> clone_flags{};

  friend bool operator==(const CardGlobals&, const CardGlobals&) = default;
};

inline constexpr std::array<std::string_view, 3> kCloneNumberKeys = {"CLONE_LEVEL_OFFSET", "CLONE_DISTANCE_X",
                                                                      "CLONE_DISTANCE_Y"};
inline constexpr std::array<std::string_view, 8> kCloneFlagKeys = {
    "CLONE_PRESERVE_SHIELD",        "CLONE_CLONED_UNITS", "CLONE_MOVE_PARENT",  "CLONE_DEATH_SPAWN_UNITS",
    "CLONE_DEATH_SPAWN_BUILDINGS", "CLONE_RESET_TARGET", "CLONE_RESET_CHARGE", "CLONE_INHERIT_CHARGE"};

// Looks a key up in the table's `globals`; null when absent.
using GlobalLookup = const json::Value* (*)(const void* globals, std::string_view key);

std::expected<CardGlobals, std::string> card_globals_of(const void* globals, GlobalLookup lookup);

// The two forms the root reader may keep the section in.
std::expected<CardGlobals, std::string> card_globals_of(const std::map<std::string, json::Value>& globals);
std::expected<CardGlobals, std::string> card_globals_of(const json::Object& globals);

template <>
struct dbg::Decl<CardGlobals> {
  using R = CardGlobals;
  static constexpr auto value = dbg::record<R>("CardGlobals", KOBRANT_DEBUG_FIELD(mirror_level_offset),
      KOBRANT_DEBUG_FIELD(clone_numbers), KOBRANT_DEBUG_FIELD(clone_flags));
};

}  // namespace kobrant
