// A hero's ability going off: the buffs it puts on the hero, the units and spells it makes, and
// the run records the later passes step. A run keyed by the hero replaces the hero's older one,
// except in the throw and guard lists, where each firing adds a run of its own.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "fixed/checked.hpp"
#include "fixed/error.hpp"
#include "fixed/geometry.hpp"
#include "formation/spawn_points.hpp"
#include "spell/cast.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// Removes the hero's entries (by the key the record is known by), keeping the others' order.
template <class T, class Key>
void drop_runs(std::vector<T>& list, EntityId hero, Key key) {
  // The key is a pointer to member, so one helper serves every run type; erase_if keeps the
  // remaining runs in their order.
  std::erase_if(list, [&](const T& r) { return r.*key == hero; });
}

template <class T, class Key>
void replace_run(std::vector<T>& list, EntityId hero, Key key, T run) {
  // The hero's earlier runs in this list are removed before the new run goes to the back, behind
  // every other hero's runs.
  drop_runs(list, hero, key);
  list.push_back(std::move(run));
}

template <class T>
T or_fail(std::expected<T, std::string> v, const char* why) {
  // A failed lookup here is treated as a broken invariant, not as a refusal to pass on. The
  // message names the check that should already have ruled it out.
  if (!v) internal_failure(why);
  return *v;
}

// A unit an ability puts down: no owner and no source of its own, one more tick on its deploy
// timer (the ability's mark).
PendingSpawn ability_unit(Team team, std::uint16_t card, std::int32_t level, Vec2 pos, bool acquire_delay) {
  // The caller decides acquire_delay. Every other field not set here keeps its PendingSpawn
  // default.
  PendingSpawn p;
  p.team = team;
  p.card = card;
  p.level = level;
  p.pos = pos;
  p.source = kNoCard;
  p.acquire_delay = acquire_delay;
  p.action_made = true;
  return p;
}

// The side's mount offset of a dismount, in millitiles.
constexpr Vec2 dismount_mount_offset(Team team) { return team == Team::Blue ? Vec2{-49, -86} : Vec2{60, 119}; }

// A levelling hero takes the level its quest has earned, or the highest valid one below it, and
// keeps its share of health, healed by part of what it missed.
void level_up(BattleState& st, std::uint32_t slot, EntityId hero, const effect::LevelUp& e) {
  // The quest stack picks the entry of levels. A negative stack counts as 0, and a stack past the
  // end takes the last entry. Example: levels {1, 2, 3} with stack 5 gives add 3.
  Entities& ents = st.ents;
  const CardDb& cdb = st.db();
  const std::uint16_t c = ents.card[slot];
  const std::int32_t from = ents.level[slot];
  std::int32_t stack = 0;
  for (const QuestRun& q : st.quests)
    if (q.id == hero) {
      stack = std::max(q.stack, 0);
      break;
    }
  if (e.levels.empty()) internal_failure("a level-up ability with no levels");
  const std::int32_t add = e.levels[std::min(e.levels.size() - 1, static_cast<std::size_t>(stack))];
  std::int32_t to = checked_add(from, add);
  while (to != from && !level_multiplier(cdb, c, to)) to += to > from ? -1 : 1;
  // Nothing changes when no higher valid level was found or when the current level itself has no
  // multiplier.
  if (to == from || !level_multiplier(cdb, c, from)) return;
  const CardDef& def = cdb.card(c);
  const std::int32_t old_max = ents.max_hp[slot];
  const std::int32_t missing = std::max(checked_sub(old_max, ents.hp[slot]), 0);
  // healed is the current hp plus heal_missing_pct percent of the missing hp. Example: max 1000,
  // hp 400 and pct 50 give missing 600 and healed 700.
  const std::int32_t healed = checked_add(ents.hp[slot], checked_mul(missing, e.heal_missing_pct) / 100);
  const std::int32_t p = or_fail(level_multiplier(cdb, c, to), "the level checked above");
  const auto new_max = checked_cast<std::int32_t>(std::int64_t{def.hitpoints} * p / 100);
  ents.level[slot] = to;
  ents.max_hp[slot] = new_max;
  ents.damage[slot] = checked_cast<std::int32_t>(std::int64_t{def.damage} * p / 100);
  // healed keeps its share of the old maximum under the new one and is capped at the new maximum.
  // old_max is held at 1 or more so a zero maximum cannot divide by zero. Example continued:
  // new_max 1100 gives 700 * 1100 / 1000 = 770.
  const std::int64_t share = std::int64_t{healed} * new_max / std::max(old_max, 1);
  ents.hp[slot] = checked_cast<std::int32_t>(std::min<std::int64_t>(new_max, share));
}

}  // namespace

void BattleState::fire_ability(std::uint32_t slot, std::uint32_t generation) {
  const EntityId hero{slot, generation};
  // A stale id, where the slot's generation has moved on, does nothing, and so does a card without
  // an ability.
  if (!ents.is_live(hero)) return;
  const CardDb& cdb = db();
  const std::uint16_t c = ents.card[slot];
  const CardDef& def = cdb.card(c);
  if (!def.ability) return;
  const AbilityDef ability = *def.ability;
  const std::int32_t level = ents.level[slot];
  const Team team = ents.team[slot];
  const Vec2 at = ents.pos[slot];
  // t is the tick length held at 1 or more, so the divisions by it below never divide by zero.
  const std::int32_t t = std::max(calib.tick_ms, 1);

  const auto self_buff = [&](std::uint16_t buff, std::int32_t time_ms) {
    BuffHit hit;
    hit.target = hero;
    hit.buff = buff;
    hit.time_ms = time_ms;
    // The stun lands only when apply_buff reports the buff applied, and it lasts the buff's time.
    if (apply_buff(slot, hit)) land_stun(slot, time_ms);
  };
  const auto self_apply = [&](const BuffApply& b) { self_buff(b.buff, b.time_ms); };
  const auto level_of = [&](CardRow unit) {
    // The unit's level is derived from the hero's card and level.
    return or_fail(unit_level(cdb, c, unit, std::nullopt, level), "the ability unit's level is validated at try_new");
  };

  std::visit(
      [&]<class E>(const E& e) {
        if constexpr (std::is_same_v<E, effect::DashChain>) {
          // With an enemy inside the radius the chain starts in Aim with that enemy as the hero's
          // target; otherwise it starts in Seek.
          const std::optional<EntityId> first = enemies_within(slot, e.radius, {});
          replace_run(chains, hero, &ChainRun::id,
                      ChainRun{hero, first ? ChainPhase::Aim : ChainPhase::Seek, tick, first, {}, e.count, std::nullopt});
          if (first) {
            ents.target[slot] = first;
            // Under the whole-chain immunity setting, the hero's dash immunity runs to the largest
            // tick value rather than a set span.
            if (calib.dash_chain_immunity == DashChainImmunity::Client15535WholeChain)
              ents.dash_immune_until[slot] = std::numeric_limits<std::uint32_t>::max();
          }
        } else if constexpr (std::is_same_v<E, effect::SpawnAhead>) {
          const bool flying = cdb.card(e.unit).flying_height > 0;
          Vec2 p;
          // A unit placed as a building takes the building point. Any other unit takes the
          // scheduled point, whose choice also depends on whether the unit flies.
          if (e.validate_as_building) {
            p = building_point(team, at.x, at.y, e.relative_x, e.relative_y, e.unit);
          } else {
            const ScheduledPointLaws laws{calib.relative_spawn_offset, calib.team_y_direction,
                                          calib.scheduled_spawn_invalid_point};
            p = scheduled_point(arena, laws, static_cast<int>(team), at, SpawnOffsetRelative{e.relative_x, e.relative_y},
                                flying);
          }
          // The unit joins spawn_queue rather than being released now, and it carries an
          // acquisition delay.
          spawn_queue.push_back(ability_unit(team, e.unit, level_of(e.unit), p, true));
        } else if constexpr (std::is_same_v<E, effect::Areas>) {
          for (const std::uint8_t s : e.start) {
            Spell sp = or_fail(spell::attached_spell(cdb, 0, calib.buff_pulse_amount, team, c, level, hero, at, s),
                               "the ability's areas load with their card");
            // Attached motion has its life and its next pulse each pushed back by one tick length.
            // Other motions are kept as built.
            if (auto* m = std::get_if<AttachedMotion>(&sp.motion)) {
              m->life_ms = checked_add(m->life_ms, calib.tick_ms);
              m->next_ms = checked_add(m->next_ms, calib.tick_ms);
            }
            spells.push_back(std::move(sp));
          }
        } else if constexpr (std::is_same_v<E, effect::ActionGroup>) {
          // Every step acts now; their delays belong to the form the hero takes.
          for (const AbilityStep& st : e.steps) {
            if (std::holds_alternative<step::Taunt>(st.action)) {
              // A taunt replaces any taunt area this hero already runs.
              replace_run(taunts.areas, hero, &TauntRun::by, TauntRun{hero, tick, {}});
            } else if (const auto* own = std::get_if<step::OwnBuff>(&st.action)) {
              self_apply(own->buff);
            } else if (const auto* sh = std::get_if<step::SetShield>(&st.action)) {
              // The shield is the card's shield scaled by the hero's level percent, then by the
              // step's pct, and it overwrites the current shield. Example: shield 500, level
              // percent 120 and pct 50 give 600, then 300.
              const std::int32_t p = or_fail(level_multiplier(cdb, c, level), "the hero's scaling, taken at its creation");
              const auto scaled = checked_cast<std::int32_t>(std::int64_t{sh->shield} * p / 100);
              ents.shield[slot] = checked_mul(scaled, sh->pct) / 100;
            }
          }
        } else if constexpr (std::is_same_v<E, effect::Throw>) {
          // The throw is pushed rather than replaced, and its first step is set for the next tick.
          throws.push_back(ThrowRun{hero, team, c, level, checked_add(tick, 1u), std::nullopt, 0, false, at, at, Vec2{}, 0});
        } else if constexpr (std::is_same_v<E, effect::Deflect>) {
          self_apply(e.buff);
          // Under the tick-short setting the stay buff lasts one tick less than the active time,
          // but never below 0.
          const std::int32_t stay = calib.deflect_stay_time == DeflectStayTime::Client15535TickShort
                                        ? std::max(checked_sub(e.active_ms, calib.tick_ms), 0)
                                        : e.active_ms;
          self_buff(e.stay, stay);
          // n is the active time in whole ticks, at least one, and the run ends n ticks from now.
          // Example: 1000 ms with 33 ms ticks gives n = 30.
          const std::int32_t n = std::max(e.active_ms / t, 1);
          replace_run(deflects, hero, &std::pair<EntityId, std::uint32_t>::first,
                      std::pair<EntityId, std::uint32_t>{hero, checked_add(tick, static_cast<std::uint32_t>(n))});
        } else if constexpr (std::is_same_v<E, effect::SelfBuff>) {
          self_apply(e.buff);
        } else if constexpr (std::is_same_v<E, effect::SpinChain>) {
          replace_run(spins, hero, &SpinRun::id, SpinRun{hero, tick, false, std::nullopt, false, std::nullopt, {}, 0, 0});
        } else if constexpr (std::is_same_v<E, effect::GroundToAir>) {
          self_apply(e.buff);
          // The hero becomes a flyer. If its live target is within instant_range, it starts
          // winding up at once, with its hit time less one tick but never under one tick.
          ents.flying[slot] = true;
          replace_run(lifts, hero, &LiftRun::id, LiftRun{hero, tick, c});
          const std::optional<EntityId> target = ents.target[slot];
          if (target && ents.is_live(*target) &&
              within_range(calib.add_character_range_to_radius, calib.attack_range_rule, at, e.instant_range,
                           ents.radius[slot], ents.pos[target->index], ents.radius[target->index])) {
            ents.attack_phase[slot] = AttackPhase::Windup;
            ents.attack_ms[slot] = std::max(checked_sub(def.hit_speed_ms, calib.tick_ms), calib.tick_ms);
          }
        } else if constexpr (std::is_same_v<E, effect::LevelUp>) {
          level_up(*this, slot, hero, e);
        } else if constexpr (std::is_same_v<E, effect::Warp>) {
          const std::optional<EntityId> w = warp_target(slot);
          // With no warp target, nothing is recorded.
          if (!w) return;
          replace_run(warps.runs, hero, &WarpRun::id, WarpRun{hero, *w, tick, 0, 0, false});
          ents.target[slot] = w;
        } else if constexpr (std::is_same_v<E, effect::Slap>) {
          replace_run(slaps.runs, hero, &SlapRun::id, SlapRun{hero, 0, std::nullopt, tick, 0, {}});
        } else if constexpr (std::is_same_v<E, effect::DecoyWarp>) {
          // The decoy is released at once at the hero's position with no acquisition delay, and
          // the hero's attack sequence restarts at 1.
          release(ability_unit(team, e.decoy, level_of(e.decoy), at, false));
          ents.attack_seq[slot] = 1;
          replace_run(warps.magic, hero, &MagicRun::id, MagicRun{hero, team, c, tick});
        } else if constexpr (std::is_same_v<E, effect::Siege>) {
          self_apply(e.buff);
          self_apply(e.rate);
          // The no-attack time is rounded down to whole ticks and can only lengthen a stun already
          // running.
          ents.stun_ms[slot] = std::max(ents.stun_ms[slot], e.no_attack_ms / t * t);
          rebind_unit(slot, e.unit, false);
          ents.attack_seq[slot] = 1;
          replace_run(warps.sieges, hero, &SiegeRun::id, SiegeRun{hero, c, tick});
        } else if constexpr (std::is_same_v<E, effect::WarpBack>) {
          self_apply(e.buff);
          replace_run(warps.magic, hero, &MagicRun::id, MagicRun{hero, team, c, tick});
        } else if constexpr (std::is_same_v<E, effect::LaneSwitch>) {
          const CardDef& bomb = cdb.card(e.bomb);
          // The bomb must be a summon-only card with a spell; any other card is an internal
          // failure.
          if (!bomb.summon_only || !bomb.spell)
            internal_failure("a lane switch's bomb is a death bomb (the card database binds it so)");
          const std::int32_t b = level_of(e.bomb);
          const std::int32_t p = or_fail(level_multiplier(cdb, e.bomb, b), "the bomb's level is validated at try_new");
          // The bomb's death damage is scaled by its own level percent and flies from the hero's
          // position to that same position.
          const auto damage = checked_cast<std::int32_t>(std::int64_t{bomb.death_damage} * p / 100);
          spells.push_back(Spell{team, e.bomb, b, damage, 0, FlightMotion{at, at, Vec2{}, bomb.deploy_time_ms}, 0, 0});
          replace_run(warps.lanes, hero, &LaneRun::id, LaneRun{hero, tick});
        } else if constexpr (std::is_same_v<E, effect::SoulSummon>) {
          // Souls held from earlier are read from the hero's SoulKing record, which is then
          // dropped. The summon count is base plus held souls, capped at limit. Example: base 2,
          // held 5 and limit 6 give 6.
          std::int32_t k = 0;
          for (const SoulKing& s : warps.souls)
            if (s.id == hero) {
              k = s.souls;
              break;
            }
          drop_runs(warps.souls, hero, &SoulKing::id);
          const std::int32_t n = std::min(e.limit, checked_add(e.base, k));
          replace_run(warps.soul_runs, hero, &SoulRun::id,
                      SoulRun{hero, team, c, level_of(e.unit), tick, at, n, 0, {}});
        } else if constexpr (std::is_same_v<E, effect::FlagSpawns>) {
          // Only an existing flag run is triggered; a hero with none gets no new run.
          for (FlagRun& f : warps.flags)
            if (f.id == hero) {
              f.trigger = tick;
              break;
            }
        } else if constexpr (std::is_same_v<E, effect::Guard>) {
          self_apply(e.hold);
          // The guard run is pushed, so each firing adds one beside any earlier runs.
          warps.guards.push_back(GuardRun{team, c, level, tick, at, std::nullopt, 0, std::nullopt, {}});
        } else if constexpr (std::is_same_v<E, effect::Tether>) {
          std::optional<std::uint32_t> best;
          std::uint32_t best_gap = 0;
          const std::uint32_t born = ents.spawn_tick[slot];
          // Picks the live same-team unit of the monster card whose spawn tick lies closest to the
          // hero's. The gap is taken without unsigned underflow, and on a tie the strict
          // comparison keeps the lowest slot.
          for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
            if (!ents.alive[s] || ents.card[s] != e.monster || ents.team[s] != team) continue;
            const std::uint32_t gap = ents.spawn_tick[s] > born ? ents.spawn_tick[s] - born : born - ents.spawn_tick[s];
            if (!best || gap < best_gap) {
              best = s;
              best_gap = gap;
            }
          }
          // With no such unit, no tether is made.
          if (!best) return;
          replace_run(warps.tethers, hero, &TetherRun::doctor,
                      TetherRun{hero, ents.id_of(*best), e.monster, level, checked_add(tick, 19u)});
        } else if constexpr (std::is_same_v<E, effect::ReRoll>) {
          self_apply(e.hide);
          replace_run(warps.rerolls, hero, &RerollRun::id, RerollRun{hero, c, level, tick, std::nullopt});
        } else if constexpr (std::is_same_v<E, effect::Dismount>) {
          const std::int32_t b = level_of(e.mount);
          const Vec2 d = dismount_mount_offset(team);
          // The mount point is the side's offset scaled by 18 and added to the hero's position.
          const Vec2 mount_at{checked_add(at.x, checked_mul(d.x, 18)), checked_add(at.y, checked_mul(d.y, 18))};
          const bool fitted = calib.dismount_mount_birth == DismountMountBirth::FittedOffset;
          // With the fitted-offset birth, the mount is released now with no deploy time. Otherwise
          // none is released here, and the run records whether the hero was on the ground.
          if (fitted) {
            PendingSpawn p = ability_unit(team, e.mount, b, mount_at,
                                          calib.dismount_mount_acquire == DismountMountAcquire::Client15535EighthFrame);
            p.deploy_ms = 0;
            release(std::move(p));
          }
          const bool jumping = ents.jumping[slot];
          // Under the leap-lands-first setting, a jumping hero keeps its card for now; every other
          // case rebinds it to the walker at once.
          if (!(jumping && calib.dismount_leap_step == DismountLeapStep::Client15535LeapLandsFirst))
            rebind_unit(slot, e.walker, false);
          replace_run(warps.dismounts, hero, &DismountRun::id,
                      DismountRun{hero, team, c, tick, mount_at, std::nullopt,
                                  fitted ? std::nullopt : std::optional<bool>{!jumping}});
        } else if constexpr (std::is_same_v<E, effect::TombMonster>) {
          // The hero takes the active card and full health at that card's scaled hitpoints. The
          // hide buff is then cleared from every slot where it sits, since a slot stores the buff
          // index plus one.
          rebind_unit(slot, e.active, false);
          const std::int32_t p =
              or_fail(level_multiplier(cdb, e.active, level), "the monster's level is validated at try_new");
          const auto hp = checked_cast<std::int32_t>(std::int64_t{cdb.card(e.active).hitpoints} * p / 100);
          ents.max_hp[slot] = hp;
          ents.hp[slot] = hp;
          for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k)
            if (BuffSlot& b = ents.buff(slot, k); !b.empty() && b.id == e.hide.buff + 1u) b = BuffSlot{};
          self_apply(e.hold);
          // Only the first tomb run naming this hero is marked pressed.
          for (TombRun& r : warps.tombs)
            if (r.monster == hero) {
              r.pressed = tick;
              break;
            }
        }
      },
      ability.effect);
}

}  // namespace kobrant
