#pragma once
// Damage, hits, splash, shots and their flight: the operations the Attack, Projectile and
// Resolve phases are built from. Everything buffered goes through the damage buffer, the effect
// buffer or the projectile list; nothing here writes hitpoints except the landings.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "state/battle_state.hpp"

namespace kobrant {

struct CardDb;
struct CardDef;
struct RangeShotDef;

// v x pct / 100 rounded by the crown-tower rounding.
std::int32_t crown_share(CrownRounding rounding, std::int32_t v, std::int32_t pct);
// value x the card's level percent / 100; a failed lookup is an internal failure.
std::int32_t scaled_by_level(const CardDb& db, std::uint16_t card, std::int32_t level, std::int32_t value);

// --- damage-side helpers ---
bool idle_on(const Entities& ents, const CardDb& db, IdleBuff arm, std::uint32_t now, std::uint32_t slot);
std::int32_t damage_reduction_of(const Entities& ents, const CardDb& db, IdleBuff idle, DamageReduction arm,
                                 std::uint32_t now, std::uint32_t slot);
std::int32_t reduce_hit(std::int32_t amount, std::int32_t reduction, DamageReduction arm);
void hold_unkillable(Entities& ents, const CardDb& db, std::uint32_t slot);
// Whether a hit, whatever its flags, is kept off the target now (under ground, hidden, immune
// while dashing, an attached rider).
bool untouchable_now(const Entities& ents, const Calib& calib, const Hit& hit, std::uint32_t now);
// Whether a hit without `own` is refused by the target's card or a buff it carries.
bool immune_to_damage(const Entities& ents, const CardDb& db, std::uint32_t slot);
// Where a landing lists the evolved units it struck: those still standing that have a first-hit
// buff, and those whose shield it broke that have a shield blast. Each appended once, in the
// order met.
struct EvoStruck {
  std::vector<EntityId>& first_hits;
  std::vector<EntityId>& blasts;
};
// Lands the hits one by one; per side whether a king tower was struck.
std::array<bool, 2> land_at_once(Entities& ents, const CardDb& db, const Calib& calib, std::span<const Hit> hits,
                                 std::uint32_t now, const EvoStruck* struck = nullptr);

// --- hit delivery ---
std::int32_t buffed_damage(const Entities& ents, const CardDb& db, std::uint32_t slot, std::int32_t value);
std::optional<std::int32_t> buffed_crown_pct(const Entities& ents, const CardDb& db, std::uint32_t slot);
// One hit per victim around (x, y); the victims' slots replace the list. Returns their number.
std::size_t splash(const Entities& ents, const BucketGrid& grid, Team side, Vec2 at, std::int32_t radius,
                   bool hits_air, bool hits_ground, std::int32_t damage, std::int32_t crown_pct,
                   CrownRounding rounding, DamageBuffer& dmg, std::vector<std::uint32_t>& victims);
void add_splash_bonus(const Entities& ents, EnchantSplashBonus arm, std::span<Hit> hits, std::int32_t bonus,
                      std::int32_t bonus_crown, EntityId target);
// The attack buff on the splash's victims or on the target alone.
void push_buff_hits(const Entities& ents, TargetBuffOnSplash arm, const std::optional<BuffApply>& buff,
                    std::int32_t pulse, std::int32_t src_level, bool before_damage, EntityId target,
                    std::span<const std::uint32_t> victims, EffectBuffer& effects);
// The units whose out-and-back throw is in flight; empty when there is none.
void shot_target_mask(const Entities& ents, std::span<const Projectile> shots, std::vector<std::uint8_t>& out);

// --- shots ---
struct LaunchPoint {
  Vec2 pos;
  bool fresh = false;
};
LaunchPoint launch_point(const Entities& ents, const Calib& calib, std::int32_t start_radius, std::int32_t y_offset,
                         bool force_y_offset, bool homing, std::uint32_t attacker, std::uint32_t target);
Vec2 bearing_point(Vec2 from, Vec2 to, std::int32_t dist, std::int32_t angle, Team side);

// The units the shots in flight will kill within 600 ms, one flag per slot. homing_cards is the
// card database when only homing shots count.
void doomed_by_shots_in_flight(const Entities& ents, std::span<const Projectile> shots, std::size_t count,
                               const Calib& calib, const CardDb* homing_cards, std::vector<std::int64_t>& sums,
                               std::vector<std::int32_t>& etas, std::vector<std::uint8_t>& out);

// What an attack or a shot's step reads and where it writes: hits, effects, the splash's
// victims, and the shots it makes (the projectile list for an attack, the new-shot list while
// the shots in flight are stepped).
struct CombatCtx {
  const Entities& ents;
  const BucketGrid& grid;
  const CardDb& db;
  const Calib& calib;
  DamageBuffer& dmg;
  EffectBuffer& effects;
  std::vector<std::uint32_t>& victims;
  std::uint32_t now = 0;
  std::vector<Projectile>& shots;
  // What the landings ask the Projectile phase to cast and put down after the pass, and the
  // units deflecting shots this tick; none while an attack fires.
  PhaseOutcomes* outcomes = nullptr;
  std::span<const EntityI32> deflectors{};  // unit, reach
};
// Advances one shot by one tick; false when it landed or ended.
bool step_projectile(CombatCtx& ctx, Projectile& shot);

// --- line shots ---
// Tests a line shot at a point: the units it reaches there take its hit, buff and push and join
// its hit list. True when it hit any.
bool straight_hits(CombatCtx& ctx, Projectile& shot, Vec2 at);
// One tick of a shot with a straight part; false when it ended.
bool step_line_shot(CombatCtx& ctx, Projectile& shot);

// The client generator's next value; its first use seeds it from one battle draw.
std::uint32_t client_draw(std::optional<std::uint32_t>& client, Rng& rng);

// What an attack hands the shots it launches.
struct AttackLoad {
  std::int32_t damage = 0;
  std::int32_t crown_pct = 100;
  std::int32_t splash = 0;
  std::int32_t bonus = 0;
  std::int32_t bonus_crown = 0;
  std::int32_t carrier_bonus = 0;
  std::int32_t carrier_bonus_crown = 0;
  std::optional<BuffApply> buff;
  std::int32_t pulse = 0;
};
// A shot of the attacker at the target with the fields every launch sets alike: side, target,
// firer, level, the attack's damage, crown percent and buff.
Projectile shot_of(const CombatCtx& ctx, std::uint32_t attacker, EntityId target, const AttackLoad& load);
// A volley of n line shots (a range shot, a fan, an out-and-back throw) at the target.
void launch_volley(CombatCtx& ctx, Rng& rng, std::optional<std::uint32_t>& client, std::uint32_t attacker,
                   EntityId target, const RangeShotDef& shot, std::int32_t n, std::int32_t speed,
                   const AttackLoad& load);

// --- landings ---
// The plain chain's next unit from the unit just hit, or none.
std::optional<EntityId> chain_next(const CombatCtx& ctx, Team team, std::uint32_t from, const ChainHop& chain,
                                   bool hits_air, bool hits_ground);
// The evolved chain's next unit; candidates the chain remembers are taken only when no other is.
std::optional<EntityId> chain_next_remember(const CombatCtx& ctx, Team team, std::uint32_t from,
                                            const ChainHop& chain, std::uint8_t remember, bool towers_allowed,
                                            bool see_invisible, bool hits_air, bool hits_ground);
// The next hop of a chaining shot that landed on its live target, into the new shots.
void chain_hop(CombatCtx& ctx, const Projectile& shot);
// The sparks a carrier shot fans out where it lands, into the new shots.
void release_sparks(CombatCtx& ctx, const Projectile& shot);
// The next unit after `slot` that a poison hit of `team` at the point takes (alive, of the other
// team, hitpoints above 0, touching the circle, passing the air and ground flags); `slot` moves
// past it. None when the slots run out.
std::optional<EntityId> poison_victims(const Entities& ents, std::uint32_t& slot, Team team, Vec2 point,
                                       std::int32_t radius, bool hits_air, bool hits_ground);
// The areas landings asked for, cast in order after the pass.
void apply_released_areas(BattleState& st, std::span<const ReleasedArea> records);

// --- the attack ---
// One unit's attack on the tick it lands: damage into the buffer, shots into the list. The
// launch of a line volley draws its holds from the battle's generators.
void fire(CombatCtx& ctx, std::uint32_t attacker, EntityId target, std::span<const EntityId> extra, Rng& rng,
          std::optional<std::uint32_t>& client_rng);

}  // namespace kobrant
