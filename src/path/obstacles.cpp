// The building lists every Path phase rebuilds, and the digests that tell the path grid when
// a side's buildings changed.
#include "card/card_db.hpp"
#include "fixed/fnv.hpp"
#include "path/grid16402.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// Low 32 bits of FNV-1a 64 over the friendly entries' centres and radii.
std::uint32_t digest_of(const std::vector<Obstacle>& list) {
  Fnv64 f;
  for (const Obstacle& o : list) {
    if (!o.friendly) continue;
    const Vec2 c = o.centre();
    f.i32(c.x);
    f.i32(c.y);
    f.i32(o.radius);
  }
  return static_cast<std::uint32_t>(f.value());
}

}  // namespace

void BattleState::build_obstacles() {
  auto& abs = path_rt.obstacles;
  auto& red = path_rt.obstacles_red;
  const Vec2 far{arena.width, arena.height};
  // Entries are written over the last tick's in place. An entry alike but for its hitpoints
  // keeps its mirror too (the first entry's mirror shows the arena's size has not changed),
  // and while every entry is alike the digests, which read no hitpoints, cannot have moved.
  std::size_t j = 0;
  bool same = abs.size() == red.size();
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (!ents.alive[s] || ents.kind[s] == EntityKind::Troop) continue;
    const Team team = ents.team[s];
    const int king = ents.kind[s] == EntityKind::KingTower ? static_cast<int>(side_index(team)) : 2;
    const Footprint fp = arena.building_footprint(calib.footprint_model, ents.pos[s], ents.radius[s], king);
    if (same && j < abs.size()) {
      Obstacle& a = abs[j];
      if (a.slot == static_cast<std::int32_t>(s) && a.generation == ents.generation[s] && a.radius == ents.radius[s] &&
          a.spawn_tick == ents.spawn_tick[s] && a.level == ents.level[s] && a.card == ents.card[s] &&
          a.team_seq == ents.team_seq[s] && a.friendly == (team == Team::Blue) && a.footprint == fp &&
          (j != 0 || red[0].footprint == fp.relative_to(far))) {
        a.hp = ents.hp[s];
        red[j].hp = a.hp;
        ++j;
        continue;
      }
    }
    same = false;
    abs.resize(j);
    red.resize(j);
    Obstacle o;
    o.footprint = fp;
    o.slot = static_cast<std::int32_t>(s);
    o.generation = ents.generation[s];
    o.radius = ents.radius[s];
    o.spawn_tick = ents.spawn_tick[s];
    o.level = ents.level[s];
    o.hp = ents.hp[s];
    o.card = ents.card[s];
    o.team_seq = ents.team_seq[s];
    o.friendly = team == Team::Blue;
    abs.push_back(o);
    o.footprint = o.footprint.relative_to(far);
    o.friendly = team == Team::Red;
    red.push_back(o);
    ++j;
  }
  // Entries beyond the board's (a building gone, or last tick's bombs) change the lists.
  if (abs.size() != j) same = false;
  abs.resize(j);
  red.resize(j);
  // An empty board is digested every time: a runtime never built holds no digests yet.
  if (!same || j == 0) path_rt.obstacle_digests = {digest_of(abs), digest_of(red)};
  if (calib.death_bomb_obstacle != DeathBombObstacle::Client15535FusedBuilding) return;
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  // Bombs on their fuse come after the digests: they never restamp the grid by themselves.
  for (std::size_t k = 0; k < spells.size(); ++k) {
    const Spell& sp = spells[k];
    const auto* flight = std::get_if<FlightMotion>(&sp.motion);
    if (flight == nullptr || flight->delay_ms <= 0) continue;
    const CardDef& def = db->cards.at(sp.card);
    if (!def.summon_only || !def.spell || def.collision_radius < 1) continue;
    Obstacle o;
    o.footprint = arena.building_footprint(calib.footprint_model, flight->pos, def.collision_radius, 2);
    o.slot = checked_sub(-1, checked_cast<std::int32_t>(k));
    o.generation = 0;
    o.radius = def.collision_radius;
    o.spawn_tick = -1;
    o.level = sp.level;
    o.hp = 0;
    o.card = sp.card;
    o.team_seq = checked_cast<std::uint32_t>(k);
    o.friendly = sp.team == Team::Blue;
    abs.push_back(o);
    o.footprint = o.footprint.relative_to(far);
    o.friendly = sp.team == Team::Red;
    red.push_back(o);
  }
}

}  // namespace kobrant
