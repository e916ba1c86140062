// The sequential strike pass: one unit at a time, in creation order, decides and attacks, so a
// direct strike made early in the pass lands before later units decide. Each unit's decision
// reads either the hitpoints the pass has left or those of its start.
#include <algorithm>

#include "card/card_db.hpp"
#include "target/targeting.hpp"

namespace kobrant {

void BattleState::phase_target_attack_sequential(std::optional<std::span<const std::uint32_t>> slots,
                                                 std::size_t shot_count) {
  const CardDb* cdb = combat_db();
  // When no slot list is given, the per-pass lists are cleared and the hide, ring and taunt passes
  // run once here; each per-unit call below passes a one-slot list, so phase_target_with skips
  // them.
  if (!slots) {
    scratch.launched.clear();
    scratch.strike_lethal.clear();
    rebuild_grid();
    if (cdb) hide_pass(scratch.candidates);
    if (!evo.rings.empty()) ring_pass();
    if (!taunts.taunted.empty() || !taunts.areas.empty()) taunt_pass();
  }
  if (!cdb) return;
  auto& visit = scratch.visit;
  visit.clear();
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (!ents.alive[s] || cdb->card(ents.card[s]).hit_speed_ms <= 0) continue;
    if (slots && std::find(slots->begin(), slots->end(), s) == slots->end()) continue;
    visit.push_back(s);
  }
  // A stable sort on creation_seq gives creation order, and units with equal creation_seq keep
  // slot order.
  std::stable_sort(visit.begin(), visit.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return ents.creation_seq[a] < ents.creation_seq[b]; });
  auto& start_hp = scratch.start_hp;
  // Hitpoints before any strike of this pass, which later units may decide against.
  start_hp.assign(ents.hp.begin(), ents.hp.end());

  auto& changed = scratch.changed;
  for (const std::uint32_t u : visit) {
    const std::uint32_t one[1] = {u};
    const std::span<const std::uint32_t> only{one};
    // A unit struck down earlier in the pass neither decides nor attacks.
    if (!ents.alive[u]) continue;
    const CardDef& def = cdb->card(ents.card[u]);
    const auto& target = ents.target[u];
    const bool live = live_handle(ents, target);
    bool reach = false;
    if (live) {
      const std::int32_t own = walking_own_radius(calib, def, ents.route_goal[u].has_value(), ents.radius[u]);
      reach = in_reach(calib, ents.pos[u], def.range, own, ents.pos[target->index], ents.radius[target->index]);
    }
    const bool chasing = calib.pass_kill_chase == PassKillChase::Client15535ChaserReadsPass && live && !reach;
    // A living unit with its target out of reach decides on the current hitpoints when idle, or
    // when chasing under the pass-kill-chase calibration.
    if (!reach && ents.hp[u] > 0 && (chasing || ents.attack_phase[u] == AttackPhase::Idle)) {
      phase_target_with(only, shot_count);
    } else {
      // A kamikaze mid-swing whose timer reaches its hit speed this tick also sees the launched
      // slots as changed; for example, 900 plus a 100 ms tick meets a 1000 ms hit speed.
      const bool launcher = calib.kamikaze_launch_pass == KamikazeLaunchPass::Client15535LauncherReadsStart &&
                            ents.attack_phase[u] != AttackPhase::Idle && def.kamikaze &&
                            checked_add(ents.attack_ms[u], calib.tick_ms) >= def.hit_speed_ms;
      changed.clear();
      // Changed slots are those whose hitpoints moved since the start, except the unit itself
      // while it keeps 1 or more.
      for (std::uint32_t v = 0; v < ents.slot_count() && v < start_hp.size(); ++v) {
        if (ents.hp[v] == start_hp[v]) continue;
        if (v == u && ents.hp[u] >= 1) continue;
        if (!launcher && std::find(scratch.launched.begin(), scratch.launched.end(), v) != scratch.launched.end())
          continue;
        changed.push_back(v);
      }
      if (changed.empty()) {
        phase_target_with(only, shot_count);
      } else {
        // turn_hp keeps the current hitpoints, which lethal_at reads while the board shows the
        // start-of-pass values.
        if (calib.doomed_read_in_pass == DoomedReadInPass::Client15535AtTurn) scratch.turn_hp.assign(ents.hp.begin(), ents.hp.end());
        auto& now_hp = scratch.struck;
        now_hp.clear();
        for (const std::uint32_t v : changed) {
          now_hp.emplace_back(EntityId{v, 0}, ents.hp[v]);
          // Rolled back only while the unit decides; the loop below restores the stored values.
          ents.hp[v] = start_hp[v];
        }
        phase_target_with(only, shot_count);
        for (const auto& [v, hp] : now_hp) ents.hp[v.index] = hp;
        now_hp.clear();
        scratch.turn_hp.clear();
      }
    }
    // The strike lands before the next unit in the order decides.
    phase_attack_for(only);
  }
  if (!slots) {
    // Slots still alive but at 0 or fewer hitpoints were struck down during this pass.
    scratch.pass_struck.clear();
    for (std::uint32_t s = 0; s < ents.slot_count(); ++s)
      if (ents.alive[s] && ents.hp[s] < 1) scratch.pass_struck.push_back(ents.id_of(s));
  }
}

}  // namespace kobrant
