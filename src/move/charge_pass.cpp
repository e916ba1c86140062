// The charge pass: a charger gains run-up from its own walk of this tick, and a stop or a
// ladder's dead tick costs it. It runs after every position change of the Move phase, so a knock
// slide has already moved the unit and never counts as run-up.
#include <algorithm>
#include <limits>
#include <optional>

#include "card/card_db.hpp"
#include "combat/row_marks.hpp"
#include "fixed/checked.hpp"
#include "fixed/geometry.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"
#include "target/targeting.hpp"

namespace kobrant {

namespace {

constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

std::int32_t length(Vec2 v) { return static_cast<std::int32_t>(isqrt(len2(v.x, v.y))); }

// A ladder step in subtiles, for the arms that count subtiles.
std::int32_t step_subtiles(std::int32_t s) { return saturating_mul(s, 18); }

template <class T>
T at_or(const std::vector<T>& list, std::uint32_t slot, T none) {
  return slot < list.size() ? list[slot] : none;
}

}  // namespace

std::int32_t BattleState::charge_need(std::uint32_t slot) const {
  const ChargeDef& c = *combat_db()->card(ents.card[slot]).charge;
  std::int64_t need = 10000;
  if (calib.charge_accumulator != ChargeAccumulator::Client16402ProgressPermille)
    need = checked_mul(c.range_raw, calib.charge_range_unit == ChargeRangeUnit::Millitiles ? 18 : 180);
  if (calib.charge_multiplier_meaning == ChargeMultiplierMeaning::AccumulationRate)
    need = need * 100 / std::max(c.speed_multiplier_percent, 1);
  if (calib.charge_accumulator == ChargeAccumulator::TimeMoving)
    need = need * calib.tick_ms / std::max(ents.speed[slot], 1);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(need, 1, kMax32));
}

void BattleState::charge_pass() {
  const CardDb* db = combat_db();
  if (db == nullptr || !(live_row_marks(*this) & row_marks::kCharge)) return;
  const bool arm16402 = calib.path_model == PathModel::Oracle2026 && calib.path_search == PathSearch::Client16402;
  const ChargeAccumulator law = calib.charge_accumulator;
  const CardDb::Rows defs = db->rows();
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto kind = ents.kind.view(n);
  const auto card = ents.card.view(n);
  const auto charged = ents.charged.view(n);
  const auto progress = ents.charge_progress.view(n);
  // Built the first time a charger walks with no live target under the toward-target law.
  std::optional<TargetCtx> ctx;
  // Each outcome reads only the unit's own columns and this tick's lists, never another
  // charger's run-up, so applying it at once equals collecting every outcome first.
  for (std::uint32_t u = 0; u < n; ++u) {
    if (!alive[u] || kind[u] != EntityKind::Troop) continue;
    const CardDef& def = defs[card[u]];
    if (!def.charge) continue;
    const std::int32_t range = std::max(def.charge->range_raw, 1);
    const std::int32_t s = at_or<std::int32_t>(scratch.walk_step, u, 0);
    const bool ladder = at_or<std::uint8_t>(scratch.pushed, u, 0) != 0;
    auto reset = [&] {
      charged[u] = false;
      progress[u] = 0;
    };
    if (ladder) {
      if (!calib.charge_reset_on_knockback || ents.jumping[u]) continue;
      const EntityId id = ents.id_of(u);
      if (std::any_of(evo.rams.begin(), evo.rams.end(), [&](const RamState& r) { return r.id == id && r.recoil; }))
        continue;
      const bool free = ents.deploy_ms[u] == 0 && ents.stun_ms[u] == 0;
      if (!free || s < 1) {
        reset();
        continue;
      }
      if (charged[u]) continue;
    } else if (charged[u] || (arm16402 && at_or<std::uint8_t>(scratch.jumped, u, 0) != 0)) {
      continue;  // held across a leap
    }
    // The gain of this tick, in the law's unit.
    const Vec2 w = at_or(scratch.path_steps, u, Vec2{});
    const Vec2 p = at_or(scratch.pre, u, ents.pos[u]);
    std::int32_t g = 0;
    switch (law) {
      case ChargeAccumulator::Client16402ProgressPermille: {
        std::int64_t l = s;
        if (!ladder && !arm16402) l = len2(w.x, w.y) < 4 ? 0 : length(w) / 18;
        const std::int64_t permille = std::min(std::max<std::int64_t>(l, 0) * 1000, kMax32);
        g = static_cast<std::int32_t>(permille / range);
        break;
      }
      case ChargeAccumulator::WalkDeltaLength:
        g = ladder ? step_subtiles(s) : length(w);
        break;
      case ChargeAccumulator::WalkDeltaTowardTarget: {
        if (ladder) {
          g = step_subtiles(s);
          break;
        }
        std::optional<Vec2> aim;
        const std::optional<EntityId> target = ents.target[u];
        if (target && ents.is_live(*target)) {
          aim = ents.pos[target->index];
        } else {
          if (!ctx) {
            ctx.emplace(TargetCtx::of(*this, *db));
            ctx->lane_doomed = SlotMask{scratch.lane_doomed, nullptr};
          }
          if (const auto tower = default_tower(*ctx, u)) aim = ents.pos[tower->index];
        }
        if (!aim || *aim == p) {
          g = length(w);
          break;
        }
        const Vec2 v = Vec2::checked_sub(*aim, p);
        const std::int64_t dot = std::int64_t{v.x} * w.x + std::int64_t{v.y} * w.y;
        g = static_cast<std::int32_t>(std::max<std::int64_t>(0, dot / isqrt(len2(v.x, v.y))));
        break;
      }
      case ChargeAccumulator::NetMoveLength:
        g = ladder ? step_subtiles(s) : length(Vec2::checked_sub(ents.pos[u], p));
        break;
      case ChargeAccumulator::TimeMoving:
        g = ladder || w != Vec2{} ? calib.tick_ms : 0;
        break;
    }
    // No run-up while an evolved form's shield holds.
    if (ents.shield[u] >= 1 && def.evo && def.evo->charge_after_shield) {
      progress[u] = 0;
    } else if (g >= 1) {
      progress[u] = saturating_add(progress[u], g);
      if (progress[u] >= charge_need(u)) {
        charged[u] = true;
        progress[u] = 0;
      }
    } else if (calib.charge_progress_on_stop == ChargeProgressOnStop::Reset) {
      progress[u] = 0;
    }
  }
}

}  // namespace kobrant
