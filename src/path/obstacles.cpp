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
  // keeps its footprints too: a building that has not moved, under the same model and arena
  // size, has the same ones. While every entry is alike the digests, which read no hitpoints,
  // cannot have moved.
  std::size_t j = 0;
  bool same = abs.size() == red.size() && path_rt.made_model == calib.footprint_model && path_rt.made_far == far;
  path_rt.made_model = calib.footprint_model;
  path_rt.made_far = far;
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto kind = ents.kind.view(n);
  const auto team_of = ents.team.view(n);
  const auto pos = ents.pos.view(n);
  const auto radius = ents.radius.view(n);
  const auto generation = ents.generation.view(n);
  const auto spawn_tick = ents.spawn_tick.view(n);
  const auto level = ents.level.view(n);
  const auto card = ents.card.view(n);
  const auto team_seq = ents.team_seq.view(n);
  const auto hp = ents.hp.view(n);
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!alive[s] || kind[s] == EntityKind::Troop) continue;
    const Team team = team_of[s];
    const int king = kind[s] == EntityKind::KingTower ? static_cast<int>(side_index(team)) : 2;
    if (same && j < abs.size()) {
      Obstacle& a = abs[j];
      if (a.slot == static_cast<std::int32_t>(s) && a.generation == generation[s] && a.radius == radius[s] &&
          a.made_at == pos[s] && a.made_king == king && a.spawn_tick == spawn_tick[s] && a.level == level[s] &&
          a.card == card[s] && a.team_seq == team_seq[s] && a.friendly == (team == Team::Blue)) {
        a.hp = hp[s];
        red[j].hp = a.hp;
        ++j;
        continue;
      }
    }
    same = false;
    abs.resize(j);
    red.resize(j);
    Obstacle o;
    o.footprint = arena.building_footprint(calib.footprint_model, pos[s], radius[s], king);
    o.slot = static_cast<std::int32_t>(s);
    o.generation = generation[s];
    o.radius = radius[s];
    o.spawn_tick = spawn_tick[s];
    o.level = level[s];
    o.hp = hp[s];
    o.card = card[s];
    o.team_seq = team_seq[s];
    o.friendly = team == Team::Blue;
    o.made_at = pos[s];
    o.made_king = static_cast<std::int8_t>(king);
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
