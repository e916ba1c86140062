// Hook drags in the Move phase: a hooked troop is dragged to its thrower in fixed steps, and a
// thrower whose hook caught a building is pulled to the building; both stop at the thrower's
// drag margin, edge to edge.
#include <algorithm>

#include "card/card_db.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

constexpr std::int64_t kVictimDragStep = 9180;
constexpr std::int64_t kHookSelfDragStep = 8100;

}  // namespace

void BattleState::step_hook_drags() {
  if (calib.special_hook != SpecialHook::ClientHookDrag) return;
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  const std::size_t n = ents.slot_count();
  bool moved = false;
  // Where u lands moved by d scaled to length `step` of its length `len`, truncating, held to
  // the arena.
  const auto moved_by = [&](std::uint32_t u, Vec2 d, std::int64_t len, std::int64_t step) {
    const Vec2 p = ents.pos[u];
    return arena.held_inside(std::int64_t{p.x} + checked_mul(std::int64_t{d.x}, step) / len,
                             std::int64_t{p.y} + checked_mul(std::int64_t{d.y}, step) / len);
  };

  for (std::uint32_t u = 0; u < n; ++u) {
    if (!ents.alive[u] || !ents.hooked_by[u]) continue;
    const EntityId h = *ents.hooked_by[u];
    const bool h_live = ents.is_live(h);

    if (ents.special_on[u] == h && ents.kind[h.index] != EntityKind::Troop) {
      // The thrower pulled toward the building it hooked.
      if (!db->card(ents.card[u]).special || !h_live) {
        ents.hooked_by[u].reset();
        release_hook(u);
        continue;
      }
      if (ents.push_active[u] || ents.knock_ms[u] >= 1) continue;
      const Vec2 d = Vec2::checked_sub(ents.pos[h.index], ents.pos[u]);
      const std::int64_t len = isqrt(len2(d));
      const std::int64_t margin = std::int64_t{db->card(ents.card[u]).special->drag_margin} + ents.radius[u] +
                                  ents.radius[h.index];
      // A saved state may hold bodies of negative radius: standing on the building's centre
      // ends the pull too, where there is no direction left to pull in. So does a step that
      // truncates to nothing, a subtile outside the margin on a slant: it would never close.
      const bool over = len - margin < 1 || len < 1;
      const Vec2 to = over ? ents.pos[u] : moved_by(u, d, len, std::min(len - margin, kHookSelfDragStep));
      if (to == ents.pos[u]) {
        ents.hooked_by[u].reset();
        release_hook(u);
        prime_after_release(u);
        continue;
      }
      ents.pos[u] = to;
      moved = true;
      continue;
    }

    // The victim dragged toward its thrower.
    if (ents.drag_idle[u]) {
      ents.drag_idle[u] = false;
      ents.hooked_by[u].reset();
      continue;
    }
    if (!h_live) {
      ents.hooked_by[u].reset();
      continue;
    }
    const auto& special = db->card(ents.card[h.index]).special;
    if (!special) continue;
    // The drag waits while a knockback moves the victim, and goes on from where it left it.
    if (ents.push_active[u] || ents.knock_ms[u] >= 1) continue;
    const Vec2 d = Vec2::checked_sub(ents.pos[h.index], ents.pos[u]);
    const std::int64_t len = isqrt(len2(d));
    const std::int64_t margin = std::int64_t{special->drag_margin} + ents.radius[u] + ents.radius[h.index];
    if (len < 1 || len - kVictimDragStep < margin) {
      // The next full step would bring the edges closer than the margin: the drag ends here.
      const bool named = ents.special_on[h.index] == ents.id_of(u);
      release_hook_on(u, h);
      if (named) prime_after_release(h.index);
      if (calib.hook_release == HookRelease::ClientIdleTick) {
        ents.hooked_by[u] = h;
        ents.drag_idle[u] = true;
      }
      if (calib.hook_drag_route == HookDragRoute::Client16402Dropped) {
        ents.route[u].clear();
        ents.route_goal[u].reset();
        ents.seg_dir[u] = Vec2{};
      }
      continue;
    }
    ents.pos[u] = moved_by(u, d, len, kVictimDragStep);
    moved = true;
  }
  if (moved) rebuild_grid();
}

void BattleState::prime_after_release(std::uint32_t slot) {
  if (calib.attack_cycle != AttackCycle::ProgressCredit) return;
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  const std::int32_t hs = db->card(ents.card[slot]).hit_speed_ms;
  if (hs <= calib.tick_ms) return;
  // The first hit lands on the tick after the release, with no fresh load.
  ents.attack_phase[slot] = AttackPhase::Windup;
  ents.attack_ms[slot] = hs - calib.tick_ms;
}

}  // namespace kobrant
