// The cages of evolved forms: a free cage grabs the nearest enemy ground troop in reach, holds it
// where it stood for a pause, drags it in over five ticks, snaps it onto itself, hides it and
// wears it down until it dies; then it cools down and looks again.
#include <algorithm>
#include <array>
#include <tuple>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "fixed/geometry.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// Long enough to outlast any hold: the captive stays stunned and hidden until let go.
constexpr std::int32_t kHeld = 536870911;
// How far along the drag the captive has come after each of its five ticks, in ten-thousandths.
constexpr std::array<std::int64_t, 5> kDragSteps{367, 735, 1070, 1300, 1460};

std::uint32_t tick_plus(std::uint32_t now, std::int64_t ticks) {
  return checked_cast<std::uint32_t>(checked_add(std::int64_t{now}, ticks));
}

struct Nearest {
  std::int64_t d2 = 0;
  std::uint32_t seq = 0;
  std::uint32_t slot = 0;
  bool found = false;
};

}  // namespace

void BattleState::open_cage_run(EntityId id, std::uint16_t card, Vec2 at) {
  const CardDb* cdb = combat_db();
  if (cdb == nullptr) return;
  const auto& form = cdb->card(card).evo;
  if (form && form->cage) evo.cages.push_back(CageRun{id, std::nullopt, 0, 0, at, 0});
}

void BattleState::cage_pass() {
  const CardDb* cdb = combat_db();
  if (cdb == nullptr || evo.cages.empty()) return;
  auto& held = scratch.caged;
  held.clear();
  for (const CageRun& r : evo.cages)
    if (r.captive) held.push_back(*r.captive);
  std::erase_if(evo.cages, [&](const CageRun& r) { return !ents.is_live(r.cage); });

  const std::int32_t tick_ms = std::max(calib.tick_ms, 1);
  const std::uint32_t hide_at_extra = calib.cage_captive_shots == CageCaptiveShots::AfterShotsHiddenOnSnap ? 6 : 7;
  bool moved = false;
  for (CageRun& r : evo.cages) {
    const std::uint32_t c = r.cage.index;
    const CardDef& card = cdb->card(ents.card[c]);
    if (!card.evo || !card.evo->cage) continue;
    const CageDef& def = *card.evo->cage;

    if (r.captive) {
      const EntityId v = *r.captive;
      if (ents.is_live(v) && ents.hp[v.index] > 0) {
        if (tick < r.grab) continue;
        const std::int64_t e = std::int64_t{tick} - r.grab;
        const std::int64_t pause = def.pause_ms / tick_ms;
        Vec2& at = ents.pos[v.index];
        const Vec2 stood = at;
        if (e == 0) {
          r.from = at;
          const std::int64_t d2 = dist2(at, ents.pos[c]);
          r.d0 = d2 <= 3 ? 0 : checked_cast<std::int32_t>(isqrt(d2) / 18);
          ents.stun_ms[v.index] = kHeld;
          continue;
        }
        if (e <= pause) {
          at = r.from;
        } else if (e <= pause + 5) {
          std::int64_t s = 0;
          for (std::int64_t k = 0; k < e - pause; ++k) s += kDragSteps[static_cast<std::size_t>(k)];
          const std::int64_t d = std::max<std::int64_t>(r.d0, 1);
          const auto along = [&](std::int32_t from, std::int32_t to) {
            const std::int64_t step = (std::int64_t{to} - from) / 18;
            const std::int64_t part = checked_mul(checked_mul(step, s), d + 1090) / checked_mul(d, std::int64_t{10000});
            return checked_cast<std::int32_t>(checked_add(std::int64_t{from}, checked_mul(part, std::int64_t{18})));
          };
          at = Vec2{along(r.from.x, ents.pos[c].x), along(r.from.y, ents.pos[c].y)};
        } else {
          at = ents.pos[c];
        }
        if (at != stood) moved = true;
        if (e == pause + hide_at_extra) {
          BuffHit hide;
          hide.target = v;
          hide.buff = def.hide;
          hide.time_ms = kHeld;
          apply_buff(v.index, hide);
        }
        const std::int64_t every = std::max<std::int64_t>(def.hit_ms / tick_ms, 1);
        if (e >= every && e % every == 0) {
          // The cage's bite lands on hitpoints at once, outside the damage buffer.
          std::int64_t bite = def.damage;
          if (const auto pct = level_multiplier(*cdb, ents.card[c], ents.level[c]); pct)
            bite = checked_mul(bite, std::int64_t{*pct}) / 100;
          ents.hp[v.index] = checked_cast<std::int32_t>(checked_sub(std::int64_t{ents.hp[v.index]}, bite));
          if (ents.hp[v.index] < 1) {
            r.captive.reset();
            r.free_at = tick_plus(tick, def.cooldown_ms / tick_ms);
          }
        }
        continue;
      }
      // Gone by other means: the cooldown counts from the tick before the pass found it so.
      r.captive.reset();
      r.free_at = tick_plus(tick == 0 ? 0 : tick - 1, def.cooldown_ms / tick_ms);
      if (r.free_at >= tick) continue;
    }

    if (tick < r.free_at || ents.deploy_ms[c] >= 1) continue;
    const Vec2 centre = ents.pos[c];
    const Team side = ents.team[c];
    Nearest best;
    for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
      if (!ents.alive[s] || ents.team[s] == side || ents.kind[s] != EntityKind::Troop || ents.flying[s]) continue;
      if (ents.hp[s] <= 0) continue;
      const std::int64_t d2 = dist2(ents.pos[s], centre);
      if (d2 > square64(std::int64_t{def.reach} + ents.radius[s])) continue;
      const EntityId id = ents.id_of(s);
      if (std::find(held.begin(), held.end(), id) != held.end()) continue;
      const std::uint32_t seq = ents.creation_seq[s];
      if (best.found && std::tie(best.d2, best.seq, best.slot) <= std::tie(d2, seq, s)) continue;
      best = Nearest{d2, seq, s, true};
    }
    if (!best.found) continue;
    const EntityId picked = ents.id_of(best.slot);
    r.captive = picked;
    r.grab = tick_plus(tick, std::max<std::int64_t>(def.grab_delay_ms / tick_ms + 1, 0));
    // Taken at once: a later cage of the same pass must not pick the same unit.
    held.push_back(picked);
  }
  held.clear();
  if (moved) rebuild_grid();
}

}  // namespace kobrant
