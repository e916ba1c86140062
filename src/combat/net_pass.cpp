// The net throwers of evolved forms: a unit that has held a target in range casts a net, which
// leaves after the cast time as a shot carrying the snare; then the net cools down.
#include <algorithm>

#include "card/card_db.hpp"
#include "fixed/geometry.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

std::uint32_t tick_plus(std::uint32_t now, std::int64_t ticks) {
  return checked_cast<std::uint32_t>(checked_add(std::int64_t{now}, ticks));
}

// Whether the unit is about to shoot: just loaded, or its next shot 1 to 4 ticks away. A net is
// not cast across a shot.
bool in_shot_window(const Entities& ents, const CardDef& card, std::uint32_t u, std::int32_t tick_ms) {
  const std::int64_t four = 4 * std::int64_t{tick_ms};
  if (card.load_time_ms >= 1 && ents.attack_load_ms[u] >= 1 && ents.attack_load_ms[u] >= card.load_time_ms - four)
    return true;
  if (card.hit_speed_ms < 1 || ents.attack_phase[u] == AttackPhase::Idle) return false;
  const std::int64_t r = ((std::int64_t{ents.attack_ms[u]} % card.hit_speed_ms) + card.hit_speed_ms) % card.hit_speed_ms;
  const std::int64_t ticks = (card.hit_speed_ms - r + tick_ms - 1) / tick_ms;
  return ticks >= 1 && ticks <= 4;
}

void throw_net(BattleState& st, std::uint32_t u, std::uint32_t t, const CardDef& card, const NetDef& def) {
  const Entities& ents = st.ents;
  const bool edge = st.calib.net_launch == NetLaunch::Client15535EdgeNextTick;
  const std::int64_t c = checked_add(std::int64_t{def.start_extra}, std::int64_t{edge ? ents.radius[u] : card.projectile_start_radius});
  const Vec2 from = ents.pos[u];
  const std::int64_t dx = std::int64_t{ents.pos[t].x} - from.x;
  const std::int64_t dy = std::int64_t{ents.pos[t].y} - from.y;
  const std::int64_t len = std::max<std::int64_t>(isqrt(len2(dx, dy)), 1);
  Projectile p;
  p.team = ents.team[u];
  p.pos = Vec2{checked_cast<std::int32_t>(from.x + checked_mul(dx, c) / len),
               checked_cast<std::int32_t>(from.y + checked_mul(dy, c) / len)};
  p.target = ents.id_of(t);
  p.aim = ents.pos[t];
  p.speed = checked_mul(def.speed, st.calib.projectile_speed_to_subtiles_per_tick);
  p.crown_pct = 100;
  p.hits_air = true;
  p.hits_ground = true;
  p.fresh = !edge;
  p.buff = def.snare;
  p.firer = ents.id_of(u);
  p.firer_card = ents.card[u];
  p.src_level = ents.level[u];
  st.projectiles.push_back(std::move(p));
}

}  // namespace

void BattleState::net_pass() {
  const CardDb* cdb = combat_db();
  if (cdb == nullptr || evo.nets.empty()) return;
  std::erase_if(evo.nets, [&](const NetRun& r) { return !ents.is_live(r.id); });
  const std::int32_t tick_ms = std::max(calib.tick_ms, 1);
  for (NetRun& r : evo.nets) {
    const std::uint32_t u = r.id.index;
    const CardDef& card = cdb->card(ents.card[u]);
    if (!card.evo || !card.evo->net) continue;
    const NetDef& def = *card.evo->net;
    const std::optional<EntityId>& target = ents.target[u];
    if (target != r.target) {
      r.target = target;
      r.since = tick;
    }
    const bool target_live = target && ents.is_live(*target);
    if (!r.throw_at) {
      if (tick < r.ready_at || ents.deploy_ms[u] > 0 || !target_live) continue;
      const bool open = calib.net_cast_window == NetCastWindow::TargetHold
                            ? std::int64_t{tick} >= std::int64_t{r.since} + 5
                            : !in_shot_window(ents, card, u, tick_ms);
      if (!open) continue;
      const std::uint32_t t = target->index;
      const std::int64_t reach = std::int64_t{def.range} + ents.radius[u] + ents.radius[t];
      if (dist2(ents.pos[u], ents.pos[t]) <= square64(reach)) r.throw_at = tick_plus(tick, def.cast_ms / tick_ms);
    } else if (tick >= *r.throw_at) {
      r.throw_at.reset();
      // A target lost during the cast gets no net, but the cooldown runs all the same.
      if (target_live) throw_net(*this, u, target->index, card, def);
      r.ready_at = tick_plus(tick, std::int64_t{def.cooldown_ms / tick_ms} + 1);
    }
  }
}

}  // namespace kobrant
