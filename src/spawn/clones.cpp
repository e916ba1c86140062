// Copies of the units a Clone hit, made at the end of the Reap: held for the Clone's hold, and
// sliding apart from the original over it.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat/path_step.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// The hold's buff on unit, lasting ms rather than b's own time.
BuffHit hold_of(EntityId unit, const BuffApply& b, std::int32_t ms) {
  BuffHit hit;
  hit.target = unit;
  hit.buff = b.buff;
  hit.time_ms = ms;
  return hit;
}

}  // namespace

// For each marked unit still live and each Clone spell card, spawns a copy of the same kind on the
// original's point, using the card named by the original's evolution when it has one. The level is
// the original's or the mark's by calibration, falling back to the original's when
// level_multiplier yields nothing.
void BattleState::materialise_clones(std::span<const CloneMark> marks) {
  for (const CloneMark& m : marks) {
    if (!ents.is_live(m.unit)) continue;
    const CardDef& spell_card = def_of(m.card);
    const shape::Clone* clone = spell_card.spell ? spell_card.spell->shape.get<shape::Clone>() : nullptr;
    if (!clone) continue;
    const std::uint32_t u = m.unit.index;
    const std::int32_t h = clone->hold.time_ms;
    const CardDef& original = def_of(ents.card[u]);
    const std::uint16_t card = original.evo && original.evo->cloned_as ? *original.evo->cloned_as : ents.card[u];
    std::int32_t level = calib.clone_level == CloneLevel::OriginalLevel ? ents.level[u] : m.level;
    if (!level_multiplier(db(), card, level)) level = ents.level[u];
    // A copy deploys at once unless calibrated to keep the original's remaining deploy time,
    // clamped at zero.
    const std::int32_t deploy_held = std::max(ents.deploy_ms[u], 0);
    const std::int32_t deploy_left = calib.clone_copy_deploy == CloneCopyDeploy::ClientOriginalRemaining ? deploy_held : 0;

    spawn_source = ents.source[u] != kNoCard ? ents.source[u] : ents.card[u];
    const auto made = spawn_now(ents.team[u], card, level, ents.pos[u].x, ents.pos[u].y, ents.kind[u], false);
    if (!made) continue;
    const std::uint32_t c = made->index;
    make_copy(c);
    ents.facing[c] = ents.facing[u];
    ents.deploy_ms[c] = deploy_left;
    if (deploy_left == 0) on_deployed(c);
    // Units attached to the new copy are marked as copies too.
    for (std::uint32_t r = 0; r < ents.slot_count(); ++r)
      if (ents.alive[r] && ents.attached_to[r] == *made) make_copy(r);
    if (calib.clone_copy_buffs == CloneCopyBuffs::CopiedExceptNotCloned) {
      const auto& buffs = db().buffs;
      for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
        const BuffSlot& b = ents.buff(u, k);
        // Buff slots are copied index for index, skipping empty ids, ids past the buff table and
        // buffs flagged not_cloned.
        if (b.id == 0 || std::size_t{b.id} - 1 >= buffs.size() || buffs[std::size_t{b.id} - 1].not_cloned) continue;
        ents.buff(c, k) = b;
      }
      ents.enchant[c] = ents.enchant[u];
    }
    if (apply_buff(c, hold_of(*made, clone->hold, h))) land_stun(c, h);
    // Both the buff and stun_ms hold the copy for h, even when the buff does not land.
    ents.stun_ms[c] = std::max(ents.stun_ms[c], h);
    // When the hold ends before the original's deploy would, both units are held for the whole
    // deploy time instead.
    if (calib.clone_hold_deploy == CloneHoldDeploy::Client15535CoversDeploy && h < deploy_held) {
      for (const std::uint32_t s : {u, c}) {
        ents.stun_ms[s] = std::max(ents.stun_ms[s], deploy_held);
        if (apply_buff(s, hold_of(ents.id_of(s), clone->hold, deploy_held))) land_stun(s, deploy_held);
      }
    }

    // The pair slides apart over the hold: the original toward the enemy, the copy toward home.
    const std::int32_t t = h / std::max(calib.tick_ms, 1);
    const std::int32_t d = clone->rules.distance_y / 2;
    const std::int32_t side = ents.team[u] == Team::Blue ? 1 : -1;
    if (calib.clone_offset == CloneOffset::OwnerAxisSlideOverHold) {
      // The two shifts are equal and opposite: with h 1000, tick_ms 100 and distance_y 20, t is 10
      // and d is 10, so a Blue original gets dy 1800 and its copy -1800.
      const std::int32_t dy = checked_mul(checked_mul(checked_mul(t, d), side), 18);
      ents.knock_rem[u] = Vec2::checked_add(ents.knock_rem[u], {0, dy});
      ents.knock_rem[c] = Vec2::checked_add(ents.knock_rem[c], {0, checked_neg(dy)});
    } else {
      // Otherwise each unit aims at the middle of the original's column on an end row, half a cell
      // in from the edge: the original at the enemy end, the copy at its own. The direction is
      // scaled to length 256, then by d and t.
      const std::int32_t cell = arena.cell / 18;
      if (cell == 0) internal_failure("arena cell size of zero");
      const Vec2 at{ents.pos[u].x / 18, ents.pos[u].y / 18};
      const std::int32_t column = div_euclid(at.x, cell);
      const std::int32_t xc = checked_add(checked_mul(cell, column), arena.cell / 36);
      const std::int32_t low = arena.cell / 36;
      const std::int32_t high = checked_sub(arena.height / 18, arena.cell / 36);
      const std::int32_t enemy_row = side > 0 ? high : low;
      const std::int32_t own_row = side > 0 ? low : high;
      const auto push = [&](std::uint32_t s, std::int32_t row) {
        Vec2 v = Vec2::checked_sub({xc, row}, at);
        move16402::normalize_to(v, 256);
        const Vec2 step{checked_mul(checked_mul(d, v.x) / 256, checked_mul(t, 18)),
                        checked_mul(checked_mul(d, v.y) / 256, checked_mul(t, 18))};
        ents.knock_rem[s] = Vec2::checked_add(ents.knock_rem[s], step);
      };
      push(u, enemy_row);
      push(c, own_row);
    }
    // Knockback time covers at least the hold for both units.
    ents.knock_ms[u] = std::max(ents.knock_ms[u], h);
    ents.knock_ms[c] = std::max(ents.knock_ms[c], h);
  }
}

}  // namespace kobrant
