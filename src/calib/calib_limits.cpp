#include "calib/calib_limits.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "calib/calib.hpp"

namespace kobrant {

namespace {

// Distances in millitiles: a thousand tiles is far beyond the arena, and its square in subtiles
// still fits 64 bits. Times in ms: ten minutes.
constexpr std::int64_t kDistance = 1'000'000;
constexpr std::int64_t kSubtiles = 18'000'000;
constexpr std::int64_t kMs = 600'000;
// A path's cost is summed over the whole grid and multiplied by the diagonal ratio in 32 bits.
constexpr std::int64_t kPathCost = 10'000;
// Hitpoints and damage are scaled by a level's percent in 32 bits.
constexpr std::int64_t kStat = 1'000'000;
// Below: a value the engine reads with a meaning however negative it is.
constexpr std::int64_t kNoFloor = std::numeric_limits<std::int32_t>::min();

constexpr CalibLimit kLimits[] = {
    {"time.TICK_MS.value", 1, 1000},
    {"time.SPEED_TO_SUBTILES_PER_TICK.value", 0, 1000},
    {"time.PROJECTILE_SPEED_TO_SUBTILES_PER_TICK.value", 1, 1000},
    {"targeting.EXTRA_SIGHT_RANGE_TO_CROWN_TOWERS.value", -kDistance, kDistance},
    {"targeting.EXTRA_SIGHT_RANGE_TO_BUILDING.value", -kDistance, kDistance},
    {"targeting.LOGIC_RANGE_EXTENSION_TO_KEEP_TARGET.value", -kDistance, kDistance},
    {"targeting.LOGIC_CANCEL_HIT_FROM_LONG_DISTANCE_RANGE.value", -kDistance, kDistance},
    {"targeting.TOWER_CANCEL_HIT_FROM_LONG_DISTANCE_RANGE.value", 0, kDistance},
    {"pathfinding.PATHFINDING_COSTS.value.default", 1, kPathCost},
    {"pathfinding.PATHFINDING_COSTS.value.road", 1, kPathCost},
    {"pathfinding.PATHFINDING_COSTS.value.blocked", 0, kPathCost},
    {"pathfinding.PATHFINDING_COSTS.value.water", 1, kPathCost},
    {"pathfinding.PATHFINDING_COSTS.value.building", 0, kPathCost},
    {"pathfinding.PATHFINDING_COSTS.value.defaultheuristic", 0, kPathCost},
    {"pathfinding.DIAGONAL_COST_RATIO.value.num", 1, kPathCost},
    {"pathfinding.DIAGONAL_COST_RATIO.value.den", 1, kPathCost},
    // In millitiles: the ladder's end is that far from the unit, and the walk scales the way
    // there by 256 in 32 bits.
    {"pathfinding.MAX_PUSHBACK_LENGTH.value", 1, kDistance},
    // An interval of ticks (null: none); every positive one is run.
    {"pathfinding.REPATH_INTERVAL_TICKS.value", 1, std::numeric_limits<std::int32_t>::max()},
    {"match.MANA_REGEN_MS_1X.value", 1, kMs},
    {"match.MANA_REGEN_MS_2X.value", 1, kMs},
    // Zero or less switches the triple rate off.
    {"match.MANA_REGEN_MS_OVERTIME.value", kNoFloor, kMs},
    {"match.START_MANA.value", 0, 1000},
    {"match.MAX_MANA.value", 1, 1000},
    // Zero or less wakes the king at once. A princess tower down at reset starts the wake clock
    // here, and the clock is saved and counts on as a timer does.
    {"match.KING_ACTIVATE_TIME_MS.value", -kMs, kMs},
    // A day of battle at one millisecond a tick still counts in 32 bits.
    {"match.REGULAR_TIME_S.value", kNoFloor, 86'400},
    // Zero or less plays no overtime.
    {"match.OVERTIME_S.value", kNoFloor, 86'400},
    {"match.HAND_REFILL_MS_1X.value", 0, kMs},
    {"match.HAND_REFILL_MS_2X.value", 0, kMs},
    {"match.HAND_REFILL_MS_3X.value", 0, kMs},
    // A percent per level compounds over every tower level in 64 bits.
    {"combat.KING_DAMAGE_PERCENT_PER_LEVEL.value", -100, 1000},
    {"knockback.DURATION_MS.value", 0, kMs},
    // Every pass of the frame-planned separation goes over every troop, each tick: a few passes
    // settle a crowd, and tens leave room for a study of more without a tick that never ends.
    // None or fewer runs no pass.
    {"collision.SEPARATION_ITERATIONS.value", kNoFloor, 64},
    {"knockback.ROLLING_CONTACT_RADIUS.value", -kSubtiles, kSubtiles},
    {"spells.CLONE_HITPOINTS.value.hitpoints", 1, kStat},
    {"spells.CLONE_HITPOINTS.value.shield", 0, kStat},
    {"cards.CLIENT16402_VALUES.value.values.*.Hitpoints", 0, kStat},
    {"cards.CLIENT16402_VALUES.value.values.*.ProjectileDamage", 0, kStat},
    {"cards.CLIENT16402_VALUES.value.values.*.CrownTowerDamagePercent", -100, 1000},
    {"cards.CLIENT16402_VALUES.value.values.*.AreaHitSpeed", 0, kMs},
    {"cards.CLIENT16402_VALUES.value.values.*.AreaBuffTime", 0, kMs},
};

// The table, then every scaled integer field it does not name: at least the range in which
// its scaling cannot overflow.
std::vector<CalibLimit> all_limits() {
  std::vector<CalibLimit> out(std::begin(kLimits), std::end(kLimits));
  for (const CalibFieldInfo& f : kCalibFields) {
    if (f.kind != CalibKind::I32 || f.scale == 1) continue;
    const bool listed = std::any_of(std::begin(kLimits), std::end(kLimits),
                                    [&](const CalibLimit& l) { return l.path == f.path; });
    const std::int64_t bound = std::numeric_limits<std::int32_t>::max() / f.scale;
    if (!listed) out.push_back({f.path, -bound, bound});
  }
  return out;
}

std::string_view first_segment(std::string_view path) { return path.substr(0, path.find('.')); }
std::string_view after_first(std::string_view path) {
  const std::size_t dot = path.find('.');
  return dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
}

std::unexpected<std::string> outside(const std::string& at, const std::string& value, const CalibLimit& limit) {
  return std::unexpected(outside_limit(at, value, limit.lo, limit.hi));
}

std::expected<void, std::string> check_at(const json::Value& v, std::string_view rest, std::string& at,
                                          const CalibLimit& limit) {
  if (rest.empty()) {
    std::int64_t n = 0;
    if (const std::uint64_t* u = v.as_uint()) {
      if (*u > static_cast<std::uint64_t>(limit.hi)) return outside(at, std::to_string(*u), limit);
      n = static_cast<std::int64_t>(*u);
    } else if (const std::int64_t* i = v.as_int()) {
      n = *i;
    } else {
      return {};
    }
    if (n < limit.lo || n > limit.hi) return outside(at, std::to_string(n), limit);
    return {};
  }
  const json::Object* object = v.as_object();
  if (object == nullptr) return {};
  const std::string_view member = first_segment(rest);
  const std::size_t mark = at.size();
  for (const auto& [key, child] : *object) {
    if (member != "*" && key != member) continue;
    at += '.';
    at += key;
    if (auto ok = check_at(child, after_first(rest), at, limit); !ok) return ok;
    at.resize(mark);
  }
  return {};
}

}  // namespace

std::span<const CalibLimit> calib_limits() {
  static const std::vector<CalibLimit> limits = all_limits();
  return limits;
}

const CalibLimit* calib_limit_at(std::string_view path) {
  for (const CalibLimit& limit : calib_limits())
    if (limit.path == path) return &limit;
  return nullptr;
}

std::string outside_limit(std::string_view at, std::string_view value, std::int64_t lo, std::int64_t hi) {
  return std::string(at) + " = " + std::string(value) + " is outside " + std::to_string(lo) + " to " +
         std::to_string(hi);
}

std::expected<void, std::string> check_override_limits(std::string_view name, const json::Value& value) {
  const std::string prefix = std::string(name) + ".value";
  for (const CalibLimit& limit : calib_limits()) {
    if (!limit.path.starts_with(prefix)) continue;
    std::string_view rest = limit.path.substr(prefix.size());
    if (!rest.empty() && rest.front() != '.') continue;  // another key sharing the prefix
    if (!rest.empty()) rest.remove_prefix(1);
    std::string at = prefix;
    if (auto ok = check_at(value, rest, at, limit); !ok) return ok;
  }
  return {};
}

}  // namespace kobrant
