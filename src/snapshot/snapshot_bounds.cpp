// The load's bounds: a snapshot may hold any number its fields' widths allow, but the battle's
// arithmetic holds only inside the bounds that a caller's arguments and overrides are held to.
// A number no battle could reach from reset is refused by name before the battle runs on it.
#include <algorithm>
#include <array>
#include <limits>
#include <tuple>

#include "calib/calib_limits.hpp"
#include "card/card_db.hpp"
#include "card/evo_def.hpp"
#include "card/level.hpp"
#include "fixed/ticks.hpp"
#include "snapshot/calib_copy_access.hpp"
#include "snapshot/saved_walk.hpp"
#include "snapshot/snapshot.hpp"
#include "snapshot/unit_place.hpp"
#include "state/reset.hpp"

namespace kobrant {
namespace snapshot_bounds {
namespace {

static_assert(kCalibFieldCount == kCalibCopyFieldCount);

struct OutOfBounds {
  std::string message;
};

void refuse(std::string message) { throw OutOfBounds{"snapshot: " + std::move(message)}; }

// Timers count by a tick at a time and are added in pairs: about six days each way leaves that
// room in 32 bits, and holds the 2^29 - 1 ms the engine gives a buff or stun meant to last. The
// clocks that count on for as long as a battle runs are held within it.
constexpr std::int64_t kTimerLimit = kClockLimit;

std::string at(std::string_view name, std::size_t i) { return std::string(name) + "[" + std::to_string(i) + "]"; }

void limited(const std::string& what, std::int64_t v, std::int64_t lo, std::int64_t hi) {
  if (v < lo || v > hi) refuse(outside_limit(what, std::to_string(v), lo, hi));
}

// The copy holds scaled integers; an override's bound is on the value before its scale. The
// three hand refill keys share one field.
void calib_in_limits(const Calib& c) {
  constexpr std::string_view kRefill[] = {"match.HAND_REFILL_MS_1X.value", "match.HAND_REFILL_MS_2X.value",
                                          "match.HAND_REFILL_MS_3X.value"};
  const auto copy = calib_copy_fields();
  for (const CalibLimit& limit : calib_limits()) {
    for (std::size_t k = 0; k < 3; ++k)
      if (limit.path == kRefill[k]) limited(at("calib.hand_refill_ms", k), c.hand_refill_ms[k], limit.lo, limit.hi);
    for (std::size_t i = 0; i < kCalibFieldCount; ++i) {
      const CalibFieldInfo& f = kCalibFields[i];
      if (f.kind != CalibKind::I32 || f.path != limit.path) continue;
      limited("calib." + std::string(copy[i].key), calib_copy::field_at<std::int32_t>(c, copy[i]), limit.lo * f.scale,
              limit.hi * f.scale);
    }
  }
}

// The calibration's fields of their own shapes, held where their override keys are held; a
// pulsing offset becomes the first pulse's timer, so it is held as a saved timer is.
void calib_values_in_limits(const Calib& c) {
  auto held = [](const std::string& what, std::optional<std::int32_t> v, std::string_view path) {
    if (const CalibLimit* limit = calib_limit_at(path); limit && v) limited(what, *v, limit->lo, limit->hi);
  };
  held("calib.dash_chain_cooldown_ms", c.dash_chain_cooldown_ms, "combat.DASH_CHAIN_COOLDOWN.value");
  held("calib.repath_interval_ticks", c.repath_interval_ticks, "pathfinding.REPATH_INTERVAL_TICKS.value");
  held("calib.clone_hitpoints[0]", c.clone_hitpoints.first, "spells.CLONE_HITPOINTS.value.hitpoints");
  held("calib.clone_hitpoints[1]", c.clone_hitpoints.second, "spells.CLONE_HITPOINTS.value.shield");
  for (std::size_t i = 0; i < c.pulsing_area_offsets.size(); ++i)
    limited(at("calib.pulsing_area_offsets", i), c.pulsing_area_offsets[i].second, 0, kTimerLimit);
}

// The crown towers' percent rates per level are held as the king's damage rate is.
void tower_rates_in_limits(const Calib& c) {
  const CalibLimit* limit = calib_limit_at("combat.KING_DAMAGE_PERCENT_PER_LEVEL.value");
  if (limit == nullptr) return;
  const std::pair<const char*, const TowerPercents*> rates[] = {{"calib.tower_hp_pct", &c.tower_hp_pct},
                                                                 {"calib.tower_dmg_pct", &c.tower_dmg_pct}};
  for (const auto& [name, pct] : rates) {
    limited(std::string(name) + ".king", pct->king, limit->lo, limit->hi);
    limited(std::string(name) + ".princess", pct->princess, limit->lo, limit->hi);
    limited(std::string(name) + ".after_cap", pct->after_cap, limit->lo, limit->hi);
  }
}

// Reset alone writes the elixir unit and rates; any other figure divides or overflows later.
void elixir_as_reset_gives(const Snapshot& s) {
  const ElixirRates e = elixir_rates(s.calib);
  if (s.mana_unit != e.unit)
    refuse("mana_unit " + std::to_string(s.mana_unit) + " is not the " + std::to_string(e.unit) +
           " its calibration gives");
  for (std::size_t i = 0; i < 2; ++i)
    if (s.mana_rate[i] != e.rate[i])
      refuse(at("mana_rate", i) + " " + std::to_string(s.mana_rate[i]) + " is not the " + std::to_string(e.rate[i]) +
             " its calibration gives");
}

// As reset and the command delay are judged: the battle must count from its tick to its end, and
// every command it takes on the way to when it runs.
void ticks_count_to_the_end(const Snapshot& s) {
  const std::uint64_t left = ticks_to_end({s.calib, s.tick, s.overtime, s.outcome.has_value(), s.towers, s.ents});
  if (left > kLastTick - s.tick)
    refuse(beyond_its_end("tick", s.tick, left));
  const std::uint64_t room = kLastTick - s.tick - left;
  for (std::size_t i = 0; i < 2; ++i)
    if (s.command_delay_ticks[i] > room)
      refuse(at("command_delay_ticks", i) + " " + std::to_string(s.command_delay_ticks[i]) + " is beyond " +
             std::to_string(room) + ", the longest command delay a battle can count to its end with");
}

// Tick stamps and counts lie at most half the stamps' room past the battle's end and a command's
// delay: the other half is left for what is added to them (a duration, a tick, the hash's one).
// The count keeps the whole room past the battle's end, so this and what is added fit 32 bits.
std::int64_t stamp_limit(const Snapshot& s) {
  const std::uint64_t end = std::max<std::uint64_t>(s.tick, overtime_end_tick(s.calib));
  const std::uint64_t delay = std::max(s.command_delay_ticks[0], s.command_delay_ticks[1]);
  return static_cast<std::int64_t>(end + delay + kTiebreakTicks / 2);
}

void level_judged(const std::string& what, std::int64_t level) {
  if (auto ok = judge_level(what, level); !ok) refuse(ok.error());
}

void ladder_holds(const CardDb& db, CardRow row, const std::string& what, std::int32_t level) {
  if (auto ok = check_levels(db, row, level); !ok) refuse(what + " " + std::to_string(level) + ": " + ok.error());
}

// Every card a side may still play, in every form it was dealt, at the level it plays at: the
// play itself takes these as judged.
void levels_as_reset_judges(const Snapshot& s, const CardDb& db) {
  for (std::size_t t = 0; t < 2; ++t) {
    level_judged(at("card_level", t), s.card_level[t]);
    level_judged(at("tower_level", t), s.tower_level[t]);
    for (const char* name : {"KingTower", "PrincessTower"})
      if (const auto row = db.find(name)) ladder_holds(db, *row, at("tower_level", t), s.tower_level[t]);
    const auto& levels = s.deck_levels[t];
    for (std::size_t i = 0; i < levels.size(); ++i) level_judged(at(at("deck_levels", t), i), levels[i]);
    const PlayerState& p = s.players[t];
    for (std::size_t i = 0; i < s.decks[t].size(); ++i) {
      const auto row = db.find(s.decks[t][i]);
      if (!row) continue;
      const bool own = i < levels.size();
      const std::int32_t level = own ? levels[i] : s.card_level[t];
      const std::string what = own ? at(at("deck_levels", t), i) : at("card_level", t);
      ladder_holds(db, *row, what, level);
      for (const EvoCounter& e : p.evo)
        if (e.card == *row) ladder_holds(db, e.form, what, level);
      for (const auto& [base, hero] : db.hero_form_index)
        if (base == *row && std::find(p.heroes.begin(), p.heroes.end(), base) != p.heroes.end())
          ladder_holds(db, hero, what, level);
    }
  }
  for (std::size_t i = 0; i < s.ents.level.size(); ++i) level_judged(at("ents.level", i), s.ents.level[i]);
  // A standing unit's level is the level its spawners and death spawns make units at.
  const std::size_t n = std::min({s.ents.alive.size(), s.ents.card.size(), s.ents.level.size()});
  for (std::size_t i = 0; i < n; ++i)
    if (s.ents.alive[i] && s.ents.card[i] < db.cards.size())
      ladder_holds(db, s.ents.card[i], at("ents.level", i), s.ents.level[i]);
}

// A spawner's wave counts down from its card's number of units; it emits the units left at once
// when it has no interval, so a larger count could emit without end.
void waves_as_cards_give(const Snapshot& s, const CardDb& db) {
  std::int64_t most = 0;
  for (const CardDef& c : db.cards)
    if (c.spawner) most = std::max<std::int64_t>(most, c.spawner->number);
  for (std::size_t i = 0; i < s.ents.spawn_wave_left.size(); ++i)
    if (const std::int32_t w = s.ents.spawn_wave_left[i]; w < 0 || w > most)
      refuse(at("ents.spawn_wave_left", i) + " " + std::to_string(w) + " is outside 0 to " + std::to_string(most));
}

// The move law squares the distance between a unit and the point pushing it in millitiles in
// 32 bits, so no two points may lie farther apart than the arena widened by three tiles each
// way allows: (18000 + 6000)^2 + (32000 + 6000)^2 stays below 2^31 (three and a half tiles is the
// most it takes). Every point is held to that box; the other products of points (squares in 64
// bits, the walk's carry scaled by 65536, steps scaled by 256) hold far beyond it.
constexpr std::int64_t kMarginSubtiles = kPointMarginSubtiles;
// The bucket grid is sized from the arena by its cell: a thousand tiles is beyond any board.
constexpr std::int64_t kBucketLimit = 18'000'000;
constexpr std::int64_t kSquareLimit = 2'147'483'647;
// A direction is scaled to 256 and multiplied by a distance in 32 bits.
constexpr std::int64_t kDirectionLimit = 256;
// The walk's carry is a fraction of a subtile in 1/65536.
constexpr std::int64_t kCarryLimit = 65'535;
// Displacements are added to points in 32 bits; a thousand tiles is far beyond any push.
constexpr std::int64_t kDisplacementLimit = 18'000'000;
// Radii are summed with ranges in 32 bits and squared in 64. A unit's body radius is also cubed
// into its mass, which fits 32 bits below about 320 tiles: bodies are held to 55.
constexpr std::int64_t kRadiusLimit = 18'000'000;
constexpr std::int64_t kBodyRadiusLimit = 1'000'000;
// Damage and heal amounts are added in pairs (a shot's damage and its bonus) in 32 bits; real
// ones are a few thousand.
constexpr std::int64_t kAmountLimit = std::int64_t{1} << 30;
// A pace is never negative, and the walk scales it by a fixed-point step of 256 in 32 bits.
constexpr std::int64_t kSpeedLimit = 1'000'000;
// A shot's pace is the product of its card's speed and the calibration's scale, made in 32 bits,
// and stepped in 64 bits and wider: it holds any pace that product gives.
constexpr std::int64_t kShotSpeedLimit = std::numeric_limits<std::int32_t>::max();

struct Range {
  std::int64_t lo = 0;
  std::int64_t hi = 0;
};

// A buff's pulse is paid once for every period its clock owes, and a building takes a percent
// of it, in 32 bits; real ones are a few hundred.
constexpr std::int64_t kPulseLimit = std::int64_t{1} << 24;
// An elixir cost is multiplied by the elixir unit (below 2^39 under any calibration) in 64 bits.
constexpr std::int64_t kCostLimit = 1'000'000;
// A crown tower's share of a blow, in percent: as far as card values may set it, which give it as
// an offset from 100.
Range pct_range() {
  const CalibLimit* limit = calib_limit_at("cards.CLIENT16402_VALUES.value.values.*.CrownTowerDamagePercent");
  return limit ? Range{-100, limit->hi + 100} : Range{-100, 1'000};
}

// What a saved pair of coordinates holds, by the field it is saved in. Points are subtiles
// unless named here.
enum class PairKind : std::uint8_t { Point, NativePoint, LadderEnd, Direction, Carry, Displacement };

PairKind pair_kind(std::string_view field) {
  constexpr std::pair<std::string_view, PairKind> kKinds[] = {
      {"src", PairKind::NativePoint},         // a push's source, in millitiles
      {"push_target", PairKind::LadderEnd},   // a knockback ladder's end, in millitiles
      {"facing", PairKind::Direction},        {"seg_dir", PairKind::Direction},
      {"frac", PairKind::Carry},              {"move_frac", PairKind::Carry},
      {"by", PairKind::Displacement},         {"knock_rem", PairKind::Displacement},
      {"push_applied", PairKind::Displacement}, {"attach_offset", PairKind::Displacement},
  };
  for (const auto& [name, kind] : kKinds)
    if (field == name) return kind;
  return PairKind::Point;
}

// The box every point is held to, per axis, in subtiles.
struct PointBox {
  Range x;
  Range y;
  std::int64_t ladder = 0;  // how far past the box in millitiles a ladder may end

  static PointBox around(const Arena& arena, const Calib& calib, std::int64_t margin = kMarginSubtiles) {
    return PointBox{{-margin, arena.width + margin}, {-margin, arena.height + margin}, calib.max_pushback_length};
  }
  Range axis(bool vertical, PairKind kind) const {
    const Range r = vertical ? y : x;
    switch (kind) {
      case PairKind::Point:
        return r;
      case PairKind::NativePoint:
        return Range{r.lo / 18, r.hi / 18};
      case PairKind::LadderEnd:
        return Range{r.lo / 18 - ladder, r.hi / 18 + ladder};
      case PairKind::Direction:
        return Range{-kDirectionLimit, kDirectionLimit};
      case PairKind::Carry:
        return Range{-kCarryLimit, kCarryLimit};
      case PairKind::Displacement:
        break;
    }
    return Range{-kDisplacementLimit, kDisplacementLimit};
  }
  // Any two points of the box apart in millitiles, squared, fit 32 bits.
  bool squares_fit() const {
    const std::int64_t w = (x.hi - x.lo) / 18 + 1, h = (y.hi - y.lo) / 18 + 1;
    return w * w + h * h <= kSquareLimit;
  }
};

// A line shot flies to the end of its line, which lies a shot's length beyond where it was fired,
// and a spark a spark's length beyond where its carrier landed: the points of a shot in flight
// are held to the box widened by the longest of them.
std::int64_t shot_margin(const CardDb& db) {
  std::int64_t longest = 0;
  for (const CardDef& c : db.cards) {
    std::int64_t line = 0;
    if (c.range_shot) line = std::max<std::int64_t>(line, c.range_shot->range);
    if (c.spark) line = std::max<std::int64_t>(line, c.spark->range);
    longest = std::max(longest, line + std::max<std::int64_t>(c.projectile_start_radius, 0));
  }
  return 2 * kMarginSubtiles + longest;
}

struct NumberWalk {
  const PointBox& box;
  const PointBox& shot_box;
  std::int64_t stamp_limit;
  std::vector<std::string_view> keys;
  std::vector<std::string_view> records;
  const CardDb& db;

  // A record that plays a card at a level (a spell, a unit to come, a run) makes that card's
  // units at it later: its ladder must hold there, as the play that made it was judged.
  template <class R>
  void record(const R& r) {
    if constexpr (requires {
                    requires std::is_integral_v<std::remove_cvref_t<decltype(r.card)>>;
                    requires std::is_integral_v<std::remove_cvref_t<decltype(r.level)>>;
                  }) {
      if (r.card >= db.cards.size()) return;  // refused by the row checks
      std::string path;
      for (std::string_view k : keys) {
        path += k;
        path += '.';
      }
      path += "level";
      ladder_holds(db, static_cast<CardRow>(r.card), path, static_cast<std::int32_t>(r.level));
    }
  }

  void enter(std::string_view name, std::string_view key) {
    records.push_back(name);
    keys.push_back(key);
  }
  void leave() {
    records.pop_back();
    keys.pop_back();
  }
  void entity(const EntityId&, std::uint8_t) {}
  // What a number at the current place may hold: a range, none, or a range that also lets the
  // released-fuse mark through. It depends only on the place, never on the number.
  struct Rule {
    std::int64_t lo = 0, hi = 0;
    bool checked = false;
    bool fuse_mark = false;
  };
  static Rule range(std::int64_t lo, std::int64_t hi) { return Rule{lo, hi, true, false}; }

  template <class T>
  Rule rule_here() const {
    const std::string_view key = keys.back();
    if (records.back() == "Vec2") {
      const std::string_view field = keys.size() > 1 ? keys[keys.size() - 2] : key;
      const PairKind kind = pair_kind(field);
      const bool shot = keys.front() == "projectiles" && kind == PairKind::Point;
      const Range r = (shot ? shot_box : box).axis(key == "y", kind);
      return range(r.lo, r.hi);
    }
    if (key == "lifetime_acc") {
      // The lifetime drain's carry is a remainder of 100.
      return range(-99, 99);
    }
    if (key.ends_with("radius") || key == "splash") {
      const bool body = keys.size() == 2 && keys[0] == "ents" && key == "radius";
      const std::int64_t limit = body ? kBodyRadiusLimit : kRadiusLimit;
      return range(-limit, limit);
    }
    if (key.ends_with("_ms") || key == "ms") {
      // A spell's fuse whose units are already out is marked with the i32 minimum.
      Rule r = range(-kTimerLimit, kTimerLimit);
      r.fuse_mark = keys.size() == 3 && keys[0] == "spells" && keys[1] == "motion" && key == "delay_ms";
      return r;
    }
    if (key == "pulse" || key == "pulse_amount" || key == "crown_amount") return range(-kPulseLimit, kPulseLimit);
    if (key == "damage" || key.ends_with("_damage") || key.starts_with("bonus") || key.ends_with("amount"))
      return range(-kAmountLimit, kAmountLimit);
    if (key == "cost") {
      // A cost is paid, never given: a negative one waiting in the queue would let a play
      // through on elixir the side does not have.
      return range(0, kCostLimit);
    }
    if (key == "hp" && keys.size() == 2 && keys[0] == "ents") {
      // A blow lands saturated at the i32 minimum, and a dead slot keeps what it died with; a
      // live unit is held by live_hitpoints_leave_room.
      return Rule{};
    }
    if (key == "hp" || key == "max_hp" || key == "shield") {
      // Hitpoints go below zero by at most a blow; a tower may hold all an i32 holds.
      return range(-kAmountLimit, std::numeric_limits<std::int32_t>::max());
    }
    if (key == "level" || key.ends_with("_level")) return range(-kLevelLimit, kLevelLimit);
    if (key.ends_with("pct")) {
      static const Range pct = pct_range();
      return range(pct.lo, pct.hi);
    }
    if (key == "push_speed") {
      // A knockback ladder ends on its one step of 25 backward, and keeps that speed.
      return range(-25, kSpeedLimit);
    }
    if (key == "speed" && keys.front() == "projectiles") return range(0, kShotSpeedLimit);
    if (key == "speed" || key.ends_with("_speed")) return range(0, kSpeedLimit);
    if ((keys.size() == 2 && (key == "team_counter" || key == "creation_counter")) || key.ends_with("_seq") ||
        key == "seq") {
      // The creation counters, and the sequence numbers drawn from them: as far as a step goes
      // on from, so that what loads can step.
      return range(0, kStepCounterLimit);
    }
    if (key == "generation" || key.ends_with("_counter") || key.ends_with("group")) {
      // A slot's reuses and the evolution groups count up with the creations, so they are held
      // as the creation counters are, and below them by what_the_creations_count.
      return range(0, kLoadCounterLimit);
    }
    if constexpr (std::is_same_v<T, std::uint32_t>) {
      if (!whole_word(key)) return range(0, stamp_limit);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
      // Counts, distances and the like: as far as a timer may run.
      return range(-kTimerLimit, kTimerLimit);
    }
    // Narrower numbers are counts held at their maximum, rows and codes the table checks judge;
    // the 64-bit ones (elixir, the generator, a button) are judged above or by their use.
    return Rule{};
  }

  // The place's names are the record declarations' own texts, so a place is known by where its
  // names lie. The rule of the last places met is kept: a column or a list of points asks the
  // same few places over and over.
  struct Place {
    const char* key = nullptr;
    const char* parent = nullptr;
    const char* front = nullptr;
    const char* record = nullptr;
    std::size_t depth = 0;
    int type = 0;
    bool operator==(const Place&) const = default;
  };
  struct Kept {
    Place place;
    Rule rule;
  };
  std::array<Kept, 2> kept{};
  std::size_t next_kept = 0;

  template <class T>
  static constexpr int type_tag() {
    return static_cast<int>(sizeof(T)) * 2 + (std::is_signed_v<T> ? 1 : 0);
  }

  template <class T>
  void scalar(const T& v, std::uint8_t) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
      if (keys.empty()) return;
      const Place here{keys.back().data(), keys.size() > 1 ? keys[keys.size() - 2].data() : nullptr,
                       keys.front().data(), records.back().data(), keys.size(), type_tag<T>()};
      const Rule* rule = nullptr;
      for (const Kept& k : kept)
        if (k.place == here) rule = &k.rule;
      if (rule == nullptr) {
        Kept& slot = kept[next_kept];
        next_kept = (next_kept + 1) % kept.size();
        slot = Kept{here, rule_here<T>()};
        rule = &slot.rule;
      }
      if (!rule->checked) return;
      const auto x = static_cast<std::int64_t>(v);
      if (rule->fuse_mark && x == std::numeric_limits<std::int32_t>::min()) return;
      within(x, rule->lo, rule->hi);
    }
  }
  // The 32-bit words that are not tick stamps or counts: digests (a unit's last plan holds the
  // obstacle digest it was made under), a bit set, the generator's draw, the stamps "never"
  // (held at the type's maximum), and those the load judges first.
  bool whole_word(std::string_view key) const {
    constexpr std::string_view kWhole[] = {"epochs", "client_rng", "lane_window_end", "dash_immune_until",
                                           "move_ticks", "last_plan_tick", "tick", "command_delay_ticks", "free"};
    for (std::string_view k : kWhole)
      if (key == k) return true;
    return key == "fired" && records.back() == "SpellMotion::Scheduled";
  }
  void within(std::int64_t x, std::int64_t lo, std::int64_t hi) const {
    if (x >= lo && x <= hi) return;
    std::string path;
    for (std::string_view k : keys) {
      if (!path.empty()) path += '.';
      path += k;
    }
    refuse(path + " " + std::to_string(x) + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
  }
};

// The run records' fields the passes count to and index by, held to what a battle gives them: a
// soul run lays at most 256 souls, from an order of one place per soul (made on its first step),
// and counts its souls from none; a drill's block has two waves; a picked slap holds its victim;
// a quest was begun by the saved tick.
void runs_as_battles_give(const Snapshot& s) {
  constexpr std::int32_t kMostSouls = 256;
  for (std::size_t i = 0; i < s.warps.soul_runs.size(); ++i) {
    const SoulRun& r = s.warps.soul_runs[i];
    const std::string what = at("warps.soul_runs", i);
    if (r.count > kMostSouls)
      refuse(what + ".count " + std::to_string(r.count) + " is past " + std::to_string(kMostSouls) +
             ", the most souls a run lays");
    // A run of no souls or fewer is dropped at its first step, before it lays any.
    limited(what + ".done", r.done, 0, std::max(r.count, 0));
    const std::size_t places = static_cast<std::size_t>(std::max(r.count - 1, 1));
    if (!r.order.empty() && r.order.size() != places)
      refuse(what + ".order holds " + std::to_string(r.order.size()) + " places, not the " + std::to_string(places) +
             " of its count");
  }
  constexpr std::int64_t kWaves = std::tuple_size_v<decltype(DrillDef::waves)>;
  for (std::size_t i = 0; i < s.evo.drills.size(); ++i)
    limited(at("evo.drills", i) + ".wave", s.evo.drills[i].wave, 0, kWaves - 1);
  constexpr std::uint8_t kPicked = 1;
  for (std::size_t i = 0; i < s.slaps.runs.size(); ++i)
    if (s.slaps.runs[i].phase == kPicked && !s.slaps.runs[i].target)
      refuse(at("slaps.runs", i) + ".target is none in phase 1, where the slap has picked it");
  for (std::size_t i = 0; i < s.quests.size(); ++i)
    if (s.quests[i].born > s.tick)
      refuse(at("quests", i) + ".born " + std::to_string(s.quests[i].born) + " is past the tick " +
             std::to_string(s.tick));
}

// A roll's distance so far lies between none and its length. Its point, held to the box as every
// point is, stops at the box's edge as it rolls on (the step holds it there), so every point it
// passes through saves and loads again.
void rolls_within_their_length(const Snapshot& s) {
  for (std::size_t i = 0; i < s.spells.size(); ++i)
    if (const auto* r = std::get_if<RollingMotion>(&s.spells[i].motion))
      limited(at("spells", i) + ".motion.Rolling.travelled", r->travelled, 0, std::max(r->len, 0));
}

// Every live unit stands on the arena, as the engine holds each one it moves: one off it is never
// reached by a walk, a hook or a push back, and stands there for good. The wider box above holds
// only what points elsewhere in a snapshot may reach.
void live_units_on_the_arena(const Snapshot& s, const CardDb& db, const Arena& arena) {
  const Entities& e = s.ents;
  for (std::size_t i = 0; i < e.alive.size(); ++i) {
    if (!e.alive[i]) continue;
    if (const auto off = off_the_arena(arena, e.pos[i].x, e.pos[i].y))
      refuse(at("ents.pos", i) + "." + off->text() + ", the arena a live unit (" + db.card(e.card[i]).name +
             ") stands on");
  }
}

// Elixir is held between none and a full bar.
void mana_in_the_bar(const Snapshot& s) {
  // Reset starts each side at START_MANA even above the cap, which the first tick clamps, so a
  // battle saved before its first tick holds that much.
  const std::int64_t full = std::int64_t{std::max(s.calib.max_mana, s.calib.start_mana)} * s.mana_unit;
  for (std::size_t t = 0; t < 2; ++t)
    if (s.players[t].mana < 0 || s.players[t].mana > full)
      refuse(at("players", t) + ".mana " + std::to_string(s.players[t].mana) + " is outside 0 to " +
             std::to_string(full));
}

// What the bounds alone leave open: a number at its bound that the battle's own ticks carry on
// past it, so that a loaded battle would save what no load takes. Each is held where a battle's
// ticks keep it, so whatever a loaded battle saves loads again.

bool crown_tower(EntityKind k) { return k == EntityKind::KingTower || k == EntityKind::PrincessTower; }

// Reset makes the crown towers first, in new slots, and nothing makes one later: the battle's
// handles to them and their live slots hold generation 0.
void crown_towers_as_reset_makes(const Snapshot& s, const CardDb& db) {
  for (std::size_t t = 0; t < 2; ++t)
    for (std::size_t k = 0; k < 3; ++k)
      if (const auto& id = s.towers[t][k]; id && id->generation != 0)
        refuse(at(at("towers", t), k) + ".generation " + std::to_string(id->generation) +
               " is not 0, the generation reset makes a crown tower with");
  const Entities& e = s.ents;
  for (std::size_t i = 0; i < e.alive.size(); ++i)
    if (e.alive[i] && crown_tower(e.kind[i]) && e.generation[i] != 0)
      refuse(at("ents.generation", i) + " " + std::to_string(e.generation[i]) + " of a crown tower (" +
             db.card(e.card[i]).name + ") is not 0, the generation reset makes it with");
}

// A slot's generation counts its reuses and an evolution group is drawn as a unit is made, so both
// stay below the creation counter, which the step limit holds below the load limit. A migrated
// snapshot's counter was rebuilt from its slot count and says nothing of reuses.
void what_the_creations_count(const Snapshot& s, bool migrated) {
  if (migrated) return;
  const Entities& e = s.ents;
  const std::int64_t made = e.creation_counter;
  for (std::size_t i = 0; i < e.generation.size(); ++i)
    if (e.generation[i] >= made)
      refuse(at("ents.generation", i) + " " + std::to_string(e.generation[i]) + " is outside 0 to " +
             std::to_string(made - 1) + ", the reuses ents.creation_counter " + std::to_string(made) + " counts");
  if (s.evo.next_group > made)
    refuse("evo.next_group " + std::to_string(s.evo.next_group) + " is outside 0 to " + std::to_string(made) +
           ", the creations ents.creation_counter counts");
}

// A swing's progress counts on over the swings at one target. A tick adds to it at most a tick's
// credit at the fastest hit speed a buff gives, or the rest of its cycle (a charged blow), and a
// unit made in a tick takes a second attack step in it; a swing starts at most a load time in.
// Past the clock limit it is folded back by whole swings, so it never counts beyond that.
std::int64_t most_swing(const Snapshot& s, const CardDb& db) {
  std::int64_t up = 100;
  if (s.calib.hit_speed_buff != HitSpeedBuff::None)
    for (const BuffDef& b : db.buffs) up = std::max<std::int64_t>(up, b.hit_speed_pct);
  const std::int64_t credit = (std::int64_t{s.calib.tick_ms} * up + 99) / 100;
  std::int64_t cycle = 0, load = 0;
  for (const CardDef& c : db.cards) {
    cycle = std::max<std::int64_t>(cycle, c.hit_speed_ms);
    load = std::max<std::int64_t>(load, c.load_time_ms);
  }
  const std::int64_t pace = 2 * std::max(cycle, credit);
  const std::int64_t ticks = std::int64_t{s.tick} + 2;
  return ticks > (kTimerLimit - load) / pace ? kTimerLimit : ticks * pace + load;
}

// Counts the ticks add to: a walker's stall count gains one a tick; an enchanted unit's attacks one
// a tick, two in the tick a copy of it is made; the king's wake clock a tick's ms from where reset
// or its first hit started it, up to the clock limit once the king is awake; a swing as above. None
// is further on than the ticks the battle has run take it.
void counts_within_the_ticks(const Snapshot& s, const CardDb& db) {
  const Entities& e = s.ents;
  const std::int64_t tick = s.tick;
  for (std::size_t i = 0; i < e.stall_ticks.size(); ++i)
    if (e.stall_ticks[i] > tick)
      refuse(at("ents.stall_ticks", i) + " " + std::to_string(e.stall_ticks[i]) + " is outside 0 to " +
             std::to_string(tick) + ", the ticks the battle has run");
  for (std::size_t i = 0; i < e.enchant.size(); ++i)
    if (const auto& en = e.enchant[i]; en && en->count > 2 * tick)
      refuse(at("ents.enchant", i) + ".count " + std::to_string(en->count) + " is outside 0 to " +
             std::to_string(2 * tick) + ", two attacks for each tick the battle has run");
  const std::int64_t wake =
      std::min(std::max<std::int64_t>(s.calib.king_activate_time_ms, 0) + tick * s.calib.tick_ms, kTimerLimit);
  for (std::size_t t = 0; t < 2; ++t)
    if (const auto& w = s.king_wake_ms[t]; w && *w > wake)
      refuse(at("king_wake_ms", t) + " " + std::to_string(*w) + " is outside " + std::to_string(-kTimerLimit) +
             " to " + std::to_string(wake) + ", the most the wake clock counts to by the tick " + std::to_string(tick));
  const std::int64_t swing = most_swing(s, db);
  for (std::size_t i = 0; i < e.attack_ms.size(); ++i)
    if (e.attack_ms[i] > swing)
      refuse(at("ents.attack_ms", i) + " " + std::to_string(e.attack_ms[i]) + " is outside " +
             std::to_string(-kTimerLimit) + " to " + std::to_string(swing) + ", the most a swing counts to by the tick " +
             std::to_string(tick));
}

// Walkers lay their routes around the buildings and crown towers by their radii: a body the card
// table gives none (wider than every card's, or below none) lays route points off the board.
void bodies_as_cards_give(const Snapshot& s, const CardDb& db) {
  std::int64_t widest = 0;
  for (const CardDef& c : db.cards) widest = std::max<std::int64_t>(widest, c.collision_radius);
  const Entities& e = s.ents;
  for (std::size_t i = 0; i < e.alive.size(); ++i) {
    const std::int32_t r = e.radius[i];
    if (!e.alive[i] || e.kind[i] == EntityKind::Troop || (r >= 0 && r <= widest)) continue;
    refuse(at("ents.radius", i) + " " + std::to_string(r) + " is outside 0 to " + std::to_string(widest) +
           ", the body radii the card table gives " +
           (crown_tower(e.kind[i]) ? "a crown tower (" : "a building (") + db.card(e.card[i]).name + ")");
  }
}

// A live unit at no hitpoints or fewer is taken by the next Resolve, after the drain and blows of
// that tick: half the room below zero is left for them, and a dead slot keeps what it died with.
void live_hitpoints_leave_room(const Snapshot& s, const CardDb& db) {
  constexpr std::int64_t kLowest = -kAmountLimit / 2;
  const Entities& e = s.ents;
  for (std::size_t i = 0; i < e.alive.size(); ++i)
    if (e.alive[i] && e.hp[i] < kLowest)
      refuse(at("ents.hp", i) + " " + std::to_string(e.hp[i]) + " is outside " + std::to_string(kLowest) + " to " +
             std::to_string(std::numeric_limits<std::int32_t>::max()) + ", the room a live unit (" +
             db.card(e.card[i]).name + ") keeps for the blows of the tick it falls in");
}

// A knockback ladder steps 25 slower each tick while its speed is 0 or more, and stops on the step
// that takes it below: an active one already below 0 would step past the -25 a stopped one keeps.
void ladders_as_their_steps_leave_them(const Snapshot& s) {
  const Entities& e = s.ents;
  for (std::size_t i = 0; i < e.alive.size(); ++i)
    if (e.alive[i] && e.push_active[i] && e.push_speed[i] < 0)
      refuse(at("ents.push_speed", i) + " " + std::to_string(e.push_speed[i]) +
             " is below 0, the least an active knockback ladder steps at");
}

// A shot lands its damage and bonus as one blow, on a crown tower its share of the damage and the
// crown bonus, each added in 32 bits: each alone is held above, and the sum is held here. A
// carrier's sparks land its figures at its card's spark share, and a unit its blows at its card's.
void blows_fit_32_bits(const Snapshot& s, const CardDb& db) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
  const std::int64_t add = s.calib.crown_rounding == CrownRounding::CeilKeptShare ? 99
                           : s.calib.crown_rounding == CrownRounding::RoundHalfUp  ? 50
                                                                                   : 0;
  const auto fits = [&](const std::string& what, std::int64_t damage, std::int64_t pct, std::int64_t bonus,
                        std::int64_t bonus_crown) {
    const std::int64_t share = (damage * pct + add) / 100;
    // Either end: a negative damage with a negative bonus is a heal, added in 32 bits as well.
    const auto past = [&](std::int64_t v) {
      return v > kMost   ? " add past " + std::to_string(kMost) + ", the most a blow holds"
             : v < -kMost - 1 ? " add below " + std::to_string(-kMost - 1) + ", the least a blow holds"
                              : std::string();
    };
    if (const std::string out = past(damage + bonus); !out.empty())
      refuse(what + " " + std::to_string(damage) + " and its bonus " + std::to_string(bonus) + out);
    std::string out = past(share);
    if (out.empty()) out = past(share + bonus_crown);
    if (!out.empty())
      refuse(what + " " + std::to_string(damage) + " at " + std::to_string(pct) + " percent and its crown bonus " +
             std::to_string(bonus_crown) + out);
  };
  // A live unit's blow and death blow, at its card's share on a crown tower.
  const Entities& e = s.ents;
  for (std::size_t i = 0; i < e.alive.size(); ++i) {
    if (!e.alive[i] || e.card[i] >= db.cards.size()) continue;
    const CardDef& c = db.card(e.card[i]);
    fits(at("ents.damage", i), e.damage[i], c.crown_tower_damage_percent, 0, 0);
    fits(at("ents.death_damage", i), e.death_damage[i], c.death_crown_pct.value_or(c.crown_tower_damage_percent), 0,
         0);
  }
  for (std::size_t i = 0; i < s.projectiles.size(); ++i) {
    const Projectile& p = s.projectiles[i];
    fits(at("projectiles", i) + ".damage", p.damage, p.crown_pct, p.bonus, p.bonus_crown);
    if (p.carrier && p.carrier->card < db.cards.size())
      if (const auto& spark = db.card(p.carrier->card).spark)
        fits(at("projectiles", i) + ".carrier.damage", p.carrier->damage, spark->crown_pct, p.carrier->bonus,
             p.carrier->bonus_crown);
  }
}

}  // namespace
}  // namespace snapshot_bounds

std::expected<void, std::string> check_snapshot_bounds(Snapshot& snap, const CardDb& db, const Arena& arena,
                                                       bool migrated) {
  using namespace snapshot_bounds;
  try {
    if (snap.bucket_subtiles > kBucketLimit)
      refuse("bucket_subtiles " + std::to_string(snap.bucket_subtiles) + " is above " + std::to_string(kBucketLimit));
    calib_in_limits(snap.calib);
    calib_values_in_limits(snap.calib);
    tower_rates_in_limits(snap.calib);
    elixir_as_reset_gives(snap);
    ticks_count_to_the_end(snap);
    levels_as_reset_judges(snap, db);
    mana_in_the_bar(snap);
    waves_as_cards_give(snap, db);
    const PointBox box = PointBox::around(arena, snap.calib);
    if (!box.squares_fit()) internal_failure("an arena too large for the move law's 32-bit squares");
    const PointBox shot_box = PointBox::around(arena, snap.calib, shot_margin(db));
    NumberWalk numbers{box, shot_box, stamp_limit(snap), {}, {}, db};
    saved_walk::walk_state(numbers, snap);
    live_units_on_the_arena(snap, db, arena);
    runs_as_battles_give(snap);
    rolls_within_their_length(snap);
    crown_towers_as_reset_makes(snap, db);
    what_the_creations_count(snap, migrated);
    counts_within_the_ticks(snap, db);
    bodies_as_cards_give(snap, db);
    live_hitpoints_leave_room(snap, db);
    ladders_as_their_steps_leave_them(snap);
    blows_fit_32_bits(snap, db);
  } catch (const OutOfBounds& r) {
    return std::unexpected(r.message);
  }
  return {};
}

}  // namespace kobrant
