/*
 * Puts spells into the battle's spell list outside the spell pass: a queued spell card and its
 * evolved decoy, a new unit's deploy projectile and deploy area, a fresh unit's spawn area, a
 * death bomb, and a Reap wave's death areas and projectiles. Most functions return early when
 * there is no combat database or when a calibration switch turns a behaviour off. Level-scaled
 * damage is the base damage times the level multiplier over 100. A level that fails there is an
 * internal failure, because it was validated at deploy or enqueue. reap_death_spells builds its
 * spells in scratch storage and appends them to st.spells only once the whole wave is done.
 */
#include "spell/battle_casts.hpp"

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "spell/cast.hpp"
#include "status/buff_pulse.hpp"

namespace kobrant::spell {

// Reads st.db(), not combat_db(), so a queued spell card is cast even when there is no combat
// database.
void cast_queued(BattleState& st, const PendingSpawn& e) {
  const CardDb& db = st.db();
  if (!cast(db, st.calib, st.arena, e.team, e.card, e.level, e.pos, st.tick, st.spells))
    internal_failure("spell level validated at enqueue");
  // An evolved spell's decoy falls at the point mirrored across the centre line.
  const CardDef& c = db.card(e.card);
  if (!c.evo || !c.evo->mirror) return;
  // The decoy keeps y and mirrors x across the arena width. For example, width 18000 and x 5000
  // give 13000.
  const Vec2 mirrored{checked_sub(st.arena.width, e.pos.x), e.pos.y};
  if (!cast(db, st.calib, st.arena, e.team, *c.evo->mirror, e.level, mirrored, st.tick, st.spells))
    internal_failure("the decoy loads with its form");
}

void deploy_projectile(BattleState& st, const PendingSpawn& e) {
  if (st.combat_db() == nullptr) return;
  const CardDb& db = *st.combat_db();
  const CardDef& c = db.card(e.card);
  const Calib& calib = st.calib;
  const auto* proj = c.deploy_projectile ? c.deploy_projectile->shape.get<shape::Projectile>() : nullptr;
  if (proj != nullptr && calib.deploy_projectile != DeployProjectile::NotRead) {
    // The flight lasts n ticks. It is 2 ticks only under ClientOnLandingActionAt2 when the play
    // made an action, and 6 otherwise. With tick_ms 50, 6 ticks give 300 ms.
    const std::int32_t n =
        calib.deploy_projectile == DeployProjectile::ClientOnLandingActionAt2 && e.action_made ? 2 : 6;
    std::int32_t damage = 0;
    if (proj->hit) {
      const auto p = level_multiplier(db, e.card, e.level);
      if (!p) internal_failure("the deploy projectile's level is validated at the play");
      // For example, base damage 200 with multiplier 121 gives 242. A projectile without a hit
      // does zero damage.
      damage = checked_cast<std::int32_t>(std::int64_t{proj->hit->damage} * *p / 100);
    }
    // The flight starts and ends on the play point, so it lands where the unit was put after n
    // ticks.
    st.spells.push_back(Spell{e.team, e.card, e.level, damage, 0,
                              FlightMotion{e.pos, e.pos, Vec2{}, checked_mul(n, calib.tick_ms)}, 0, 0});
  }
}

void after_spawn(BattleState& st, const PendingSpawn& e, std::uint32_t slot) {
  if (st.combat_db() == nullptr) return;
  const CardDb& db = *st.combat_db();
  const CardDef& c = db.card(e.card);
  const Calib& calib = st.calib;
  if (!c.deploy_area_effect) return;
  Entities& ents = st.ents;
  // OneTickLonger adds one tick only to a unit that is still deploying. This happens even when the
  // area itself is not cast below.
  if (calib.deploy_area_effect_deploy_time == DeployAreaEffectDeployTime::OneTickLonger && ents.deploy_ms[slot] > 0)
    ents.deploy_ms[slot] = checked_add(ents.deploy_ms[slot], calib.tick_ms);
  if (calib.deploy_area_effect != DeployAreaEffect::ClientAreaEffect) return;
  if (!objects_for(db, calib, &st.arena, e.team, e.card, e.level, 0, c.deploy_area_effect->shape, ents.pos[slot],
                   st.tick, st.spells))
    internal_failure("deploy area level validated at enqueue");
}

// Succeeds without casting unless the unit is fresh, a combat database exists and the scope is
// EveryRow.
std::expected<void, std::string> cast_spawn_area(BattleState& st, std::uint32_t slot, bool fresh) {
  const CardDb* db = st.combat_db();
  if (!fresh || db == nullptr || st.calib.spawn_area_object_scope != SpawnAreaObjectScope::EveryRow) return {};
  const std::uint16_t row = st.ents.card[slot];
  if (!db->card(row).spawn_area_effect) return {};
  // If any card's spawn pathfind morphs into this row, no area is cast. This is a linear scan over
  // all cards on each call.
  for (const CardDef& other : db->cards)
    if (other.spawn_pathfind && other.spawn_pathfind->morph == row) return {};
  // A failed cast is returned to the caller rather than treated as fatal.
  return cast(*db, st.calib, st.arena, st.ents.team[slot], row, st.ents.level[slot], st.ents.pos[slot], st.tick,
              st.spells);
}

void lay_death_bomb(BattleState& st, std::uint32_t dying, CardRow bomb_row, std::int32_t level) {
  const CardDb& db = st.db();
  const Entities& ents = st.ents;
  const CardDef& c = db.card(ents.card[dying]);
  Vec2 at = ents.pos[dying];
  if (c.evo && c.evo->barrel) {
    // f mirrors the evolved barrel's offset for Red. An offset y of 500 moves Blue up 500 and Red
    // down 500. The result then passes through the arena's held_inside.
    const std::int32_t f = ents.team[dying] == Team::Blue ? 1 : -1;
    at = st.arena.held_inside(Vec2{checked_add(at.x, checked_mul(c.evo->barrel->death_offset_x, f)),
                                   checked_add(at.y, checked_mul(c.evo->barrel->death_offset_y, f))});
  }
  const CardDef& bomb = db.card(bomb_row);
  const auto p = level_multiplier(db, bomb_row, level);
  if (!p) internal_failure("death bomb level validated at deploy");
  const auto damage = checked_cast<std::int32_t>(std::int64_t{bomb.death_damage} * *p / 100);
  // The flight goes from the point to the same point and lasts the bomb card's deploy time.
  st.spells.push_back(
      Spell{ents.team[dying], bomb_row, level, damage, 0, FlightMotion{at, at, Vec2{}, bomb.deploy_time_ms}, 0, 0});
}

void reap_death_spells(BattleState& st, std::span<const EntityId> wave) {
  const CardDb* db = st.combat_db();
  if (db == nullptr) return;
  const Entities& ents = st.ents;
  const Calib& calib = st.calib;
  // Death areas, then death projectiles, joined to the spells after the whole wave.
  std::vector<Spell>& made = st.scratch.outcomes.new_spells;
  // Entries already in the scratch list before this call are left in place. Only spells from first
  // onward are handed over at the end.
  const std::size_t first = made.size();
  for (const EntityId id : wave) {
    const std::uint32_t s = id.index;
    const CardDef& c = db->card(ents.card[s]);
    if (!c.death_area_effect) continue;
    // When the card has its own spell shape, that shape is cast instead of the death area's shape.
    const SpellShape& block = c.spell ? c.spell->shape : c.death_area_effect->shape;
    const std::size_t before = made.size();
    if (!objects_for(*db, calib, &st.arena, ents.team[s], ents.card[s], ents.level[s], 0, block, ents.pos[s], st.tick,
                     made))
      internal_failure("death area effect level validated at deploy");
    const auto* fuse = c.death_area_effect->shape.get<shape::Fuse>();
    // OneTickHop adds one tick to the fuse motions this unit just made that have not flown. It
    // applies only when the death area is a fuse with a positive fuse time.
    if (calib.death_fuse_start == DeathFuseStart::OneTickHop && fuse != nullptr && fuse->fuse_ms > 0) {
      for (std::size_t i = before; i < made.size(); ++i)
        if (auto* f = std::get_if<FuseMotion>(&made[i].motion); f && made[i].flown == 0)
          f->ms = checked_add(f->ms, calib.tick_ms);
    }
  }
  // Projectiles get a second loop over the wave, so every death area comes before every death
  // projectile.
  if (calib.death_spawn_projectile == DeathSpawnProjectile::ClientProjectile) {
    for (const EntityId id : wave) {
      const std::uint32_t s = id.index;
      const CardDef& c = db->card(ents.card[s]);
      if (!c.death_projectile) continue;
      const auto* proj = c.death_projectile->shape.get<shape::Projectile>();
      if (proj == nullptr)
        internal_failure("death projectile level validated at deploy: " + c.name + " leaves no death projectile");
      std::int32_t damage = 0, pulse = 0;
      if (proj->hit) {
        const auto p = level_multiplier(*db, ents.card[s], ents.level[s]);
        if (!p) internal_failure("death projectile level validated at deploy: " + p.error());
        damage = checked_cast<std::int32_t>(std::int64_t{proj->hit->damage} * *p / 100);
        if (proj->hit->buff) {
          const BuffDef& b = db->buffs.at(proj->hit->buff->buff);
          // The pulse comes from the buff's per-second damage, heal and hit frequency. The
          // already-checked level multiplier is supplied through the lambda.
          pulse = *status::pulse_amount(calib.buff_pulse_amount, b.damage_per_second, b.heal_per_second,
                                        b.hit_frequency_ms, [&]() -> std::expected<std::int32_t, std::string> { return *p; });
        }
      }
      const Vec2 at = ents.pos[s];
      // A zero-length flight on the dying unit's point.
      made.push_back(Spell{ents.team[s], ents.card[s], ents.level[s], damage, pulse, FlightMotion{at, at, Vec2{}, 0}, 0, 0});
    }
  }
  for (std::size_t i = first; i < made.size(); ++i) st.spells.push_back(std::move(made[i]));
  // Shrinks the scratch list back to its size on entry, so the moved-from entries are dropped.
  made.resize(first);
}

}  // namespace kobrant::spell
