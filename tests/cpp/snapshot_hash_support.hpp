#pragma once
// Shared pieces of the state-hash tests: a small card database whose rows switch every card
// condition of the hash on or off, a bare battle state over it, byte strings written the way the
// hash feeds them, and the test that one stream is another with bytes put in at one place.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "card/card_db.hpp"
#include "snapshot/state_hash.hpp"
#include "snapshot/saved_walk.hpp"
#include "state/battle_state.hpp"

namespace kobrant::snapshot_hash_support {

// Card rows of the small database.
inline constexpr std::uint16_t kPlain = 0;     // a troop with none of the blocks the hash asks about
inline constexpr std::uint16_t kMirror = 1;    // a mirror spell
inline constexpr std::uint16_t kLoaded = 2;    // a troop with every block the hash asks about
inline constexpr std::uint16_t kSniper = 3;    // a troop whose evolution snipes
// Buff rows: 0 plain, 1 with a death spawn.
inline constexpr std::uint16_t kDeathSpawnBuff = 1;

inline std::shared_ptr<const CardDb> small_db() {
  static const std::shared_ptr<const CardDb> db = [] {
    auto d = std::make_shared<CardDb>();
    CardDef plain{};
    plain.name = "Plain";
    d->cards.push_back(plain);
    CardDef mirror{};
    mirror.name = "Mirror";
    mirror.kind = CardKind::Spell;
    mirror.spell = SpellDef{shape::Mirror{}, PlacementAnywhere{}};
    d->cards.push_back(mirror);
    CardDef loaded{};
    loaded.name = "Loaded";
    loaded.life_state = LifeStateDef{};
    loaded.invisible_when_idle = 1000;
    loaded.mana = ManaDef{std::pair<std::int32_t, std::int32_t>{1, 1000}, 0, 0};
    loaded.attack_select = AttackSelectDef{};
    loaded.enchant = EnchantDef{};
    loaded.parry = ParryDef{};
    loaded.idle_buff = IdleBuffDef{};
    loaded.kamikaze_time_ms = 500;
    d->cards.push_back(loaded);
    CardDef sniper{};
    sniper.name = "Sniper";
    sniper.evo = EvoDef{};
    sniper.evo->snipe = SnipeDef{};
    d->cards.push_back(sniper);
    d->buffs.push_back(BuffDef{});
    BuffDef spawning{};
    spawning.death_spawn = BuffDeathSpawn{};
    d->buffs.push_back(spawning);
    return std::shared_ptr<const CardDb>(std::move(d));
  }();
  return db;
}

// The calibration options under which the entity table feeds its conditional rows.
inline void slot_conditions_on(Calib& c) {
  c.post_kill_wait = PostKillWait::AttackFinish;
  c.preserve_target_scope = PreserveTargetScope::ProjectileAttackersOnly;
  c.chase_drop_range = ChaseDropRange::ClientSightMinus1000;
  c.chase_drop_walking_away = ChaseDropWalkingAway::Client15535GrowingAway;
  c.chase_rescan_pass_over = ChaseRescanPassOver::Client15535RecedingLaneWalk;
  c.load_timer_target_loss = LoadTimerTargetLoss::Client15535StandsAfterWalkLoss;
  c.jump_landing_scope = JumpLandingScope::Client15535WholeTick;
  c.first_tower_pick = FirstTowerPick::ClientSpawnLane;
  c.doomed_target_drop = DoomedTargetDrop::ProjectileAttackers;
  c.formation_stagger_wait = FormationStaggerWait::Client16402;
  c.death_slide_aim = DeathSlideAim::FixedEndPoint;
  c.dash_attack = DashAttack::ClientDash;
}

// A battle state with no unit, no tower and nothing in flight, over the small database.
inline BattleState bare_state(std::shared_ptr<const CardDb> db = small_db()) {
  BattleState st;
  auto cards = std::make_shared<CoreCards>();
  cards->db = std::move(db);
  st.cards = std::move(cards);
  return st;
}

inline EntityId add_unit(BattleState& st, std::uint16_t card, Team team = Team::Blue) {
  NewEntity n;
  n.card = card;
  n.team = team;
  n.hp = 100;
  const EntityId id = st.ents.insert(n);
  st.ents.pad_missing_columns();
  return id;
}

// Bytes as the hash feeds them.
struct Bytes {
  std::string s;
  Bytes& b(std::uint8_t v) {
    s.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Bytes& u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& raw(std::string_view t) {
    s.append(t);
    return *this;
  }
  Bytes& id(EntityId e) { return u32(e.index).u32(e.generation); }
  Bytes& point(Vec2 p) { return i32(p.x).i32(p.y); }
  operator std::string() const { return s; }  // NOLINT: a byte string wherever one is expected
};

// Whether `after` is `before` with `put` inserted at one place.
inline bool is_insertion(const std::string& before, const std::string& after, const std::string& put) {
  if (after.size() != before.size() + put.size()) return false;
  for (std::size_t p = 0; p <= before.size(); ++p) {
    if (before.compare(0, p, after, 0, p) != 0) return false;
    if (after.compare(p, put.size(), put) == 0 && before.compare(p, std::string::npos, after, p + put.size()) == 0)
      return true;
  }
  return false;
}

// Whether `after` is `before` with `old` replaced by `now` at one place.
inline bool is_replacement(const std::string& before, const std::string& after, const std::string& old,
                           const std::string& now) {
  for (std::size_t p = 0; p + old.size() <= before.size(); ++p) {
    if (before.compare(p, old.size(), old) != 0) continue;
    if (before.substr(0, p) + now + before.substr(p + old.size()) == after) return true;
  }
  return false;
}

inline std::string hex(const std::string& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += digits[u >> 4];
    out += digits[u & 15];
  }
  return out;
}

}  // namespace kobrant::snapshot_hash_support

// ---------------------------------------------------------------------------------------------
// Every value of a battle state one by one: grown so that each list holds one element and each
// optional a value, filled with distinct numbers, and nudged one value at a time. Driven by the
// record declarations through the saved walk.

namespace kobrant::snapshot_hash_support {

namespace grow_detail = saved_walk::detail;

// Every list one element long, every optional present, every variant on alternative `alt`
// (modulo its count).
template <class T>
void grow(T& x, std::size_t alt) {
  if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
                std::is_same_v<T, Calib> || std::is_same_v<T, EntityId>) {
  } else if constexpr (grow_detail::is_optional<T>::value) {
    if (!x) x.emplace();
    grow(*x, alt);
  } else if constexpr (json::IsList<T>::value) {
    if (x.empty()) x.resize(1);
    for (auto& e : x) grow(e, alt);
  } else if constexpr (grow_detail::is_array<T>::value) {
    for (auto& e : x) grow(e, alt);
  } else if constexpr (json::IsTuple<T>::value) {
    std::apply([&](auto&... e) { (grow(e, alt), ...); }, x);
  } else if constexpr (grow_detail::is_variant<T>::value) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((alt % sizeof...(I) == I ? (void)x.template emplace<I>() : void()), ...);
    }(std::make_index_sequence<std::variant_size_v<T>>{});
    std::visit([&](auto& a) { grow(a, alt); }, x);
  } else {
    json::decl_of<T>().fields.each([&](const auto& f) { grow(x.*(f.member), alt); });
  }
}

// Gives every number a distinct value; card and buff rows name the small database's rows whose
// conditions feed the most.
struct Fill {
  std::uint32_t next = 3;
  void enter(std::string_view, std::string_view) {}
  void leave() {}
  template <class T>
  void scalar(T& x, std::uint8_t mark) {
    if constexpr (std::is_same_v<T, bool>) {
      x = true;
    } else if constexpr (std::is_enum_v<T>) {
      x = static_cast<T>(1);
    } else {
      if (mark == row_mark::kCard || mark == row_mark::kCardOrNone) {
        x = static_cast<T>(kLoaded);
      } else if (mark == row_mark::kBuff) {
        x = static_cast<T>(kDeathSpawnBuff);
      } else if (mark == row_mark::kBuffPlusOne) {
        x = static_cast<T>(kDeathSpawnBuff + 1);
      } else {
        x = static_cast<T>(next++);
      }
    }
  }
  void entity(EntityId& id, std::uint8_t) {
    id.index = next++;
    id.generation = next++;
  }
};

// Counts the values, names each by its innermost field ("Entities.hp", "Projectile.pulse"; the
// fields of a point or a handle by the field holding it) and nudges the one numbered `target`.
struct Nudge {
  std::size_t target = static_cast<std::size_t>(-1);
  std::size_t n = 0;
  std::uint16_t cards = 1;
  bool collect = false;
  std::vector<std::string> names;
  std::set<std::string> seen;
  std::vector<std::string> frames;
  std::vector<bool> pushed;

  void enter(std::string_view record, std::string_view key) {
    const bool push = record != "Vec2" && record != "EntityId";
    pushed.push_back(push);
    if (!push) return;
    frames.push_back(std::string(record) + "." + std::string(key));
    if (collect) seen.insert(frames.back());
  }
  void leave() {
    if (pushed.back()) frames.pop_back();
    pushed.pop_back();
  }
  std::string name() const { return frames.empty() ? std::string() : frames.back(); }

  template <class T>
  void scalar(T& x, std::uint8_t mark) {
    if (collect) names.push_back(name());
    if (n++ != target) return;
    if constexpr (std::is_same_v<T, bool>) {
      x = !x;
    } else if constexpr (std::is_same_v<T, Outcome>) {
      x = x == Outcome::Undecided ? Outcome::Draw : Outcome::Undecided;
    } else if constexpr (std::is_enum_v<T>) {
      x = static_cast<T>(static_cast<int>(x) == 0 ? 1 : 0);
    } else if (mark == row_mark::kCard || mark == row_mark::kCardOrNone) {
      x = static_cast<T>(x == 0xFFFF ? 0 : (static_cast<std::size_t>(x) + 1) % cards);
    } else if (x == std::numeric_limits<T>::max()) {
      --x;
    } else {
      ++x;
    }
  }
  void entity(EntityId& id, std::uint8_t) {
    scalar(id.index, 0);
    scalar(id.generation, 0);
  }
};

// The fields the stream leaves out: never fed, whatever they hold.
inline const std::set<std::string>& not_fed() {
  static const std::set<std::string> names = {
      // Top-level members the hash leaves out; of the death queue only the length.
      "BattleState.card_level", "BattleState.tower_level", "BattleState.deck_levels", "BattleState.forms",
      "BattleState.shuffle_decks", "BattleState.bucket_subtiles", "BattleState.command_delay_ticks",
      "BattleState.mana_unit", "BattleState.mana_rate", "BattleState.death_queue", "GridSaved.epochs", "Occluder.x",
      "Occluder.y", "Occluder.r",
      // Entity columns.
      "Entities.source", "Entities.push_applied", "Entities.push_neighbours",
      // Shots: the buff's own fields, the firer, the pulse.
      "Projectile.pulse", "Projectile.firer_card", "Projectile.firer", "BuffApply.time_ms",
      "Spell.flown", "PendingSpawn.source", "PendingSpawn.morph_birth", "Hit.ignores_hide", "Hit.own",
      // The effect buffer's buff list.
      "BuffHit.target", "BuffHit.buff", "BuffHit.time_ms", "BuffHit.pulse_amount", "BuffHit.first_pulse_ms",
      "BuffHit.source", "BuffHit.src_level", "BuffHit.before_damage", "BuffHit.crown_amount", "BuffHit.reach_hidden",
      "EvoCounter.cycles", "PoisonRun.team", "FurnaceRun.quick", "FurnaceRun.first", "FurnaceRun.right",
      "DismountRun.mount_due", "EvoBoard.attack_areas"};
  return names;
}

// A field that is not fed itself but decides whether others are: the buff row of a shot, by
// its buff's death spawn.
inline bool decides_only(const std::string& name) { return name == "BuffApply.buff"; }

}  // namespace kobrant::snapshot_hash_support
