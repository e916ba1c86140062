/*
 * Fixed name tables that the module exports as Python lists, where a name's index is the code or
 * column it stands for. NAME_LISTS pairs each table with its attribute name as a span, so tables
 * of different lengths share one array. A table reaches Python only through an entry there.
 */
#pragma once
// The fixed name tables the module exports as lists: index = the code or column a row names.
#include <array>
#include <span>
#include <string_view>

namespace kobrant::py {

// Index 0 is OK. Each array's declared size has to cover its names, since extra initialisers do
// not compile.
inline constexpr std::array<std::string_view, 19> DEPLOY_REASONS = {
    "OK", "BAD_TEAM", "BAD_SLOT", "EMPTY_SLOT", "NOT_ENOUGH_ELIXIR", "OUT_OF_ARENA", "WATER",
    "NO_DEPLOY", "OUT_OF_TERRITORY", "OCCUPIED", "GAME_OVER", "DUPLICATE_TEAM", "ENGINE_ERROR",
    "TOO_EARLY", "NOTHING_TO_MIRROR", "NO_HERO", "ABILITY_NOT_READY", "ABILITY_SPENT",
    "CARD_PENDING",
};

// 28 columns: "x" is column 5 and "unit_type" column 27.
inline constexpr std::array<std::string_view, 28> ENTITY_FIELDS = {
    "uid", "team", "kind", "card_id", "tower_slot", "x", "y", "hp", "max_hp", "radius", "flying",
    "deploy_ticks", "stun_ticks", "knockback_ticks", "footprint", "target_uid", "attack_phase",
    "facing", "shield", "buffs", "status_flags", "level", "mount_uid", "charge", "dest_x",
    "dest_y", "ability_ticks", "unit_type",
};

inline constexpr std::array<std::string_view, 10> STATUS_BITS = {
    "underground", "invisible", "hidden", "evolved", "hero", "clone", "ability_windup",
    "ability_active", "charged", "grounded",
};

inline constexpr std::array<std::string_view, 5> UNIT_ROLES = {
    "own", "second_summon", "spawn", "death_spawn", "release",
};

inline constexpr std::array<std::string_view, 8> PROJECTILE_FIELDS = {
    "team", "x", "y", "aim_x", "aim_y", "target_uid", "splash", "firer_card_id",
};

inline constexpr std::array<std::string_view, 12> SPELL_FIELDS = {
    "team", "card_id", "motion", "x", "y", "aim_x", "aim_y", "delay_ticks", "travelled", "length",
    "hits", "ticks_flown",
};

inline constexpr std::array<std::string_view, 8> SPELL_MOTIONS = {
    "FLIGHT", "AIRBORNE", "ROLLING", "AREA", "PULSING", "FUSE", "STRIKES", "SCHEDULED",
};

inline constexpr std::array<std::string_view, 13> CATALOGUE_FIELDS = {
    "name", "placement", "elixir", "count", "radius", "flying", "hitpoints", "footprint_tiles",
    "card_kind", "variants", "hero", "champion", "evo_cycle",
};

inline constexpr std::array<std::string_view, 3> CARD_KINDS = {"TROOP", "BUILDING", "SPELL"};

// rows views a static table, so it never outlives the names it shows.
struct NameList {
  const char* attribute;
  std::span<const std::string_view> rows;
};

// In the order the module adds them.
inline constexpr std::array<NameList, 9> NAME_LISTS = {{
    {"DEPLOY_REASONS", DEPLOY_REASONS},
    {"ENTITY_FIELDS", ENTITY_FIELDS},
    {"STATUS_BITS", STATUS_BITS},
    {"UNIT_ROLES", UNIT_ROLES},
    {"PROJECTILE_FIELDS", PROJECTILE_FIELDS},
    {"SPELL_FIELDS", SPELL_FIELDS},
    {"SPELL_MOTIONS", SPELL_MOTIONS},
    {"CATALOGUE_FIELDS", CATALOGUE_FIELDS},
    {"CARD_KINDS", CARD_KINDS},
}};

}  // namespace kobrant::py
