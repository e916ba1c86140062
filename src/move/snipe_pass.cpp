// The snipe pass: a sniper with shots left and no ordinary target in its attack range aims at a
// unit far ahead of it in a narrow lane. It runs on the tick's final points; the attack code
// fires the snipe and spends the shot, and this pass ends the snipe on the tick after.
#include <algorithm>
#include <optional>
#include <tuple>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "fixed/checked.hpp"
#include "state/battle_state.hpp"
#include "target/target_ctx.hpp"

namespace kobrant {

namespace {

// A candidate's place in the lane: how far ahead (native units) and its order among equals.
struct LaneKey {
  std::int64_t ahead = 0;
  std::uint32_t team_seq = 0;
  std::uint32_t slot = 0;
  friend auto operator<=>(const LaneKey&, const LaneKey&) = default;
};

class Sniping {
 public:
  Sniping(BattleState& st, const CardDb& db) : st_(st), e_(st.ents), ctx_(TargetCtx::of(st, db)) {}

  // The candidate's key when it stands in the sniper's lane of half-width w; none when it does not.
  std::optional<LaneKey> in_lane(std::uint32_t s, const SnipeDef& d, std::uint32_t c, std::int32_t w) const {
    if (!can_target(ctx_, s, c, false)) return std::nullopt;
    if (d.skip_towers && is_crown_tower(e_.kind[c])) return std::nullopt;
    const std::int64_t sign = e_.team[s] == Team::Blue ? 1 : -1;
    const Vec2 sp = e_.pos[s], cp = e_.pos[c];
    const std::int64_t ahead = (std::int64_t{cp.y} - sp.y) / 18 * sign;
    const std::int64_t side = (std::int64_t{cp.x} - sp.x) / 18;
    if (ahead < d.min / 18 || ahead > d.max / 18) return std::nullopt;
    if ((side < 0 ? -side : side) > (std::int64_t{w} + e_.radius[c]) / 18) return std::nullopt;
    return LaneKey{ahead, e_.team_seq[c], c};
  }

  bool live(const std::optional<EntityId>& id) const { return id && e_.is_live(*id); }

  // Clears the aim; the target goes with it only when it was the aim.
  void drop(std::uint32_t s, std::optional<EntityId>& aim) const {
    const std::optional<EntityId> had = aim;
    aim.reset();
    e_.attack_seq[s] = 0;
    if (had && e_.target[s] == had) stand_down(s);
  }

  void stand_down(std::uint32_t s) const {
    e_.target[s].reset();
    e_.attack_phase[s] = AttackPhase::Idle;
    e_.attack_ms[s] = 0;
    e_.target_locked[s] = false;
  }

  BattleState& st_;
  Entities& e_;
  TargetCtx ctx_;
};

}  // namespace

void BattleState::snipe_pass() {
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  Sniping sn(*this, *db);
  const bool last_first = calib.snipe_repick == SnipeRepick::Client15535LastTargetFirst;
  auto& doomed = scratch.snipe_doomed;
  doomed_by_shots_in_flight(ents, projectiles, projectiles.size(), calib,
                            calib.doomed_set_shots == DoomedSetShots::ClientHomingOnly ? db : nullptr, scratch.sums,
                            scratch.etas, doomed);
  const auto is_doomed = [&](std::uint32_t c) { return c < doomed.size() && doomed[c] != 0; };
  const std::uint32_t n = static_cast<std::uint32_t>(ents.slot_count());
  for (SniperAmmo& r : evo.snipers) {
    const EntityId id = std::get<0>(r);
    if (!ents.is_live(id)) continue;
    const std::uint32_t s = id.index;
    const CardDef& card = db->card(ents.card[s]);
    if (!card.evo || !card.evo->snipe) continue;
    const SnipeDef& d = *card.evo->snipe;
    std::optional<EntityId>& aim = std::get<2>(r);
    // The shot is done: the snipe ends once its cooldown is over.
    const std::int32_t h = card.hit_speed_ms;
    if (aim && ents.target[s] == aim && h >= 1 && ents.attack_ms[s] >= h) {
      if (ents.attack_phase[s] == AttackPhase::Cooldown) continue;
      if (last_first) {
        auto last = std::find_if(evo.snipe_last.begin(), evo.snipe_last.end(),
                                 [&](const SnipeLast& l) { return l.first == id; });
        if (last != evo.snipe_last.end()) {
          last->second = *aim;
        } else {
          evo.snipe_last.emplace_back(id, *aim);
        }
      }
      aim.reset();
      ents.attack_seq[s] = 0;
      sn.stand_down(s);
      continue;
    }
    if (std::get<1>(r) == 0 || ents.deploy_ms[s] >= 1) {
      sn.drop(s, aim);
      continue;
    }
    const std::optional<EntityId> target = sn.live(ents.target[s]) ? ents.target[s] : std::nullopt;
    const bool in_range = target && target != aim &&
                          in_reach(calib, ents.pos[s], card.range, ents.radius[s], ents.pos[target->index],
                                   ents.radius[target->index]);
    std::optional<EntityId> choice;
    if (aim) {
      if (in_range) {
        sn.drop(s, aim);
        continue;
      }
      if (sn.live(aim) && sn.in_lane(s, d, aim->index, d.locked_clip)) choice = aim;
    }
    if (last_first && !in_range && !choice) {
      for (const auto& [who, last] : evo.snipe_last) {
        if (who != id) continue;
        if (ents.is_live(last) && sn.in_lane(s, d, last.index, d.locked_clip) &&
            !(d.skip_pending && is_doomed(last.index)))
          choice = last;
        break;
      }
    }
    if (!choice && !in_range) {
      std::optional<LaneKey> best;
      for (std::uint32_t c = 0; c < n; ++c) {
        if (d.skip_pending && is_doomed(c)) continue;
        const auto key = sn.in_lane(s, d, c, d.clip);
        if (key && (!best || *key < *best)) best = key;
      }
      if (best) choice = ents.id_of(best->slot);
    }
    if (!choice) {
      sn.drop(s, aim);
      continue;
    }
    if (ents.target[s] != choice) {
      ents.attack_phase[s] = AttackPhase::Idle;
      ents.attack_ms[s] = 0;
      ents.fired_at[s].reset();
    }
    ents.target[s] = choice;
    ents.attack_seq[s] = 1;
    aim = choice;
  }
}

}  // namespace kobrant
