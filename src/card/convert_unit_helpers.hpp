#pragma once
// Small converters the unit conversion calls at fixed steps and other converters share.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "card/card_def.hpp"
#include "cardtable/raw_action_graph.hpp"
#include "cardtable/raw_card.hpp"
#include "cardtable/raw_spell_projectile.hpp"
#include "card/spell_def.hpp"
#include "json/value.hpp"

namespace kobrant {

// Refuses an action graph marked as a mechanic this loader does not read.
std::optional<std::string> graph_refusal(const std::optional<RawActionGraph>& graph, std::string_view subject);

struct BombShape {
  struct Bomb {
    std::int32_t deploy_time_ms = 0;
    std::int32_t damage = 0;
    std::int32_t radius = 0;  // millitiles, as read
    bool with_death_spawn = false;
  };
  struct Bottle {
    std::string area;
    std::int32_t deploy_time_ms = 0;
  };
  std::variant<std::monostate, Bomb, Bottle> v;
};

// A hitpoint-less building that only waits out its deploy time and then explodes (a bomb) or
// leaves an area (a bottle).
BombShape bomb_shape_of(const RawCard& row);

// The underground walk and the name of the building it turns into.
std::expected<std::pair<std::optional<SpawnPathfindDef>, std::optional<std::string>>, std::string> spawn_pathfind_of(
    const std::optional<RawSpawnPathfind>& block, bool can_deploy_on_enemy_side);

std::optional<SparkDef> spark_of(const json::Value& value);

std::expected<SpellDef, std::string> deploy_projectile_of(const json::Value& value);
// The hit of a projectile that deals damage over a radius (both present).
SpellHit projectile_hit(const RawSpellProjectile& p);

// "{} {} < 0" for a negative column; absent gives 0.
std::expected<std::int32_t, std::string> negative_refusal(std::optional<std::int32_t> value, std::string_view column);
// A count of at least 1 from a member of the unit's raw columns; absent or null gives 1.
std::expected<std::int32_t, std::string> count_refusal(const json::Value* object, std::string_view member);
std::string projectile_refusal(std::string_view error);

}  // namespace kobrant
