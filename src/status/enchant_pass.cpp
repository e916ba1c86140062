// The enchanters' clocks and looks, run at the end of the Spawn phase: a unit with an enchant
// waits out its first delay or cooldown, looks for friends in reach, and holds its picks until
// the Projectile phase sends them their bolts.
#include <algorithm>
#include <tuple>

#include "card/card_db.hpp"
#include "combat/row_marks.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

// Native units (subtiles / 18) the pick reach reaches past the block's own.
std::int64_t pick_reach_extra(EnchantPickReach arm) {
  switch (arm) {
    case EnchantPickReach::Centre7550: return 550;
    case EnchantPickReach::Centre7000: return 0;
    case EnchantPickReach::Centre7750: return 750;
  }
  return 0;
}

}  // namespace

// Ticks from a pick to its launch under the launch-delay arm.
std::int32_t BattleState::enchant_launch_ticks(EnchantLaunchDelay arm, std::int32_t buff_delay_ms, std::int32_t tick_ms) {
  const std::int32_t t = std::max(tick_ms, 1);
  const std::int32_t c = checked_cast<std::int32_t>(-div_euclid(-std::int64_t{buff_delay_ms}, std::int64_t{t}));
  switch (arm) {
    case EnchantLaunchDelay::BuffDelayCeilPlusOne: return checked_add(c, 1);
    case EnchantLaunchDelay::BuffDelayCeil: return c;
    case EnchantLaunchDelay::AtPick: return 0;
  }
  return 0;
}

void BattleState::enchant_pass() {
  const CardDb* db = combat_db();
  if (db == nullptr || !(live_row_marks(*this) & row_marks::kEnchant)) return;
  const std::int32_t tick_ms = calib.tick_ms;
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (!ents.alive[s]) continue;
    const auto& block = db->card(ents.card[s]).enchant;
    if (!block) continue;
    const bool held = ents.held(db->buffs, s, calib.full_stop_buff_is_stun == FullStopBuffIsStun::SpeedAndHitSpeedZero);
    const bool paused = held && calib.enchant_stun_at_pick == EnchantStunAtPick::TimerPauses;
    std::uint8_t& state = ents.enchant_state[s];
    std::int32_t& ms = ents.enchant_ms[s];
    if (state == 0) {
      if (calib.enchant_collect_delay_origin == EnchantCollectDelayOrigin::AtDeployEnd && ents.deploy_ms[s] > 0)
        continue;
      state = 1;
      ms = block->first_ms;
      continue;
    }
    if (state == 1 || state == 3) {
      if (ms > 0 && !paused) ms = checked_sub(ms, tick_ms);
      // A run-out launch clock waits for the Projectile phase; a look clock looks in the tick it
      // runs out, so a first delay of n ticks looks n ticks after the tick the unit was made.
      if (state == 3 || ms > 0) continue;
      state = 2;
    }
    if (state != 2) continue;
    if (held && calib.enchant_stun_at_pick != EnchantStunAtPick::Ignored) continue;
    enchant_look(s, *block);
  }
}

void BattleState::enchant_look(std::uint32_t s, const EnchantDef& block) {
  const CardDb& db = *combat_db();
  const EntityId self = ents.id_of(s);
  std::int64_t room = block.max_targets;
  if (calib.enchant_slots == EnchantSlots::HeldAtOnce) {
    // Friends still holding this enchanter's enchant, and its bolts still on their way, keep
    // their places.
    for (std::uint32_t o = 0; o < ents.slot_count(); ++o)
      if (ents.alive[o] && ents.enchant[o] && ents.enchant[o]->source == self) --room;
    for (const Projectile& p : projectiles)
      if (p.enchant && p.enchant->source == self) --room;
  }
  if (room <= 0) return;

  const std::int64_t reach = checked_add(std::int64_t{block.pick_radius / 18}, pick_reach_extra(calib.enchant_pick_reach));
  const std::int64_t reach2 = checked_mul(reach, reach);
  const Vec2 at{ents.pos[s].x / 18, ents.pos[s].y / 18};
  // (squared distance, team_seq, slot) of every friend in reach.
  auto& found = scratch.enchant_candidates;
  found.clear();
  for (std::uint32_t o = 0; o < ents.slot_count(); ++o) {
    if (o == s || !ents.alive[o] || ents.hp[o] < 1 || ents.team[o] != ents.team[s]) continue;
    if (ents.kind[o] != EntityKind::Troop || ents.enchant[o] || ents.tunnel_dest[o]) continue;
    if (std::find(block.excluded.begin(), block.excluded.end(), ents.card[o]) != block.excluded.end()) continue;
    if (ents.attached_to[o] && ents.is_live(*ents.attached_to[o])) continue;
    if (invisible_at(calib.tick_ms, calib.invisibility, db, ents, tick, o)) continue;
    const std::int64_t dx = std::int64_t{ents.pos[o].x / 18} - at.x;
    const std::int64_t dy = std::int64_t{ents.pos[o].y / 18} - at.y;
    const std::int64_t d2 = checked_add(checked_mul(dx, dx), checked_mul(dy, dy));
    if (d2 > reach2) continue;
    found.emplace_back(calib.enchant_pick_order == EnchantPickOrder::Creation ? 0 : d2, ents.team_seq[o], o);
  }
  std::sort(found.begin(), found.end());
  auto& picks = ents.enchant_picks[s];
  picks.clear();
  for (const auto& [d2, seq, o] : found) {
    if (static_cast<std::int64_t>(picks.size()) >= room) break;
    picks.push_back(ents.id_of(o));
  }
  found.clear();
  if (!picks.empty()) {
    ents.enchant_state[s] = 3;
    ents.enchant_ms[s] = checked_mul(enchant_launch_ticks(calib.enchant_launch_delay, block.buff_delay_ms, calib.tick_ms),
                                     std::max(calib.tick_ms, 1));
  } else if (calib.enchant_empty_pick == EnchantEmptyPick::RestartCooldown) {
    ents.enchant_state[s] = 1;
    ents.enchant_ms[s] = block.cooldown_ms;
  }
}

}  // namespace kobrant
