// An evolved army: a soldier that dies while its general stands leaves a spectral, made after the
// last wave of the Reap; a general's death takes its spectrals with it in the same wave.
#include <algorithm>

#include "card/card_db.hpp"
#include "spawn/reap_lists.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

bool among(const std::vector<EntityId>& ids, EntityId id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Null unless the card has an evolution with an army definition.
const ArmyDef* army_of(const CardDef& c) { return c.evo && c.evo->army ? &*c.evo->army : nullptr; }

}  // namespace

// Runs over a copy of the roster. Each non-general member that is in the wave and still live
// queues a spectral, but only when a general of its group is live and outside this wave, so a
// soldier falling in the same wave as its general leaves none. Then each live spectral of a group
// whose general is in the wave is appended to the wave itself, and every member in the grown wave
// leaves the roster.
void BattleState::army_deaths(std::vector<EntityId>& wave) {
  if (evo.armies.empty()) return;
  const std::vector<ArmyMember> members = evo.armies;
  auto& spectrals = reap_lists().spectrals;
  for (const ArmyMember& m : members) {
    if (m.role == ArmyRole::General || !among(wave, m.id) || !ents.is_live(m.id)) continue;
    const bool led = std::any_of(members.begin(), members.end(), [&](const ArmyMember& g) {
      return g.role == ArmyRole::General && g.group == m.group && ents.is_live(g.id) && !among(wave, g.id);
    });
    const std::uint32_t s = m.id.index;
    const ArmyDef* army = army_of(def_of(ents.card[s]));
    if (!led || !army) continue;
    // Queued in the reap lists for army_spectrals, carrying the dying member's level, position,
    // radius, team and flight.
    spectrals.push_back(SpectralToMake{ents.level[s], ents.pos[s], m.group, ents.radius[s], army->spectral.unit,
                                       ents.team[s], ents.flying[s]});
  }
  std::vector<std::uint32_t> fallen;
  for (const ArmyMember& m : members)
    if (m.role == ArmyRole::General && among(wave, m.id)) fallen.push_back(m.group);
  for (const ArmyMember& m : members) {
    if (m.role != ArmyRole::Spectral || std::find(fallen.begin(), fallen.end(), m.group) == fallen.end()) continue;
    if (ents.is_live(m.id) && !among(wave, m.id)) wave.push_back(m.id);
  }
  std::erase_if(evo.armies, [&](const ArmyMember& m) { return among(wave, m.id); });
}

// Makes every queued spectral: each one spawns deployed at once, takes the army's spectral buff
// with a stun when the buff lands, and joins the roster under its record's group. The queue is
// cleared and the grid rebuilt before the optional first update, which receives the dead members'
// bodies as blockers.
void BattleState::army_spectrals() {
  auto& spectrals = reap_lists().spectrals;
  if (spectrals.empty()) return;
  const SpectralParentBlocker law = calib.spectral_parent_blocker;
  std::vector<move16402::Blocker> blockers;
  // One blocker per queued record, from its position and radius divided by 18; the last field is 1
  // only under the static walker group law.
  if (law != SpectralParentBlocker::None) {
    for (const SpectralToMake& r : spectrals)
      blockers.push_back(move16402::Blocker{r.pos.x / 18, r.pos.y / 18, r.radius / 18,
                                            static_cast<std::uint8_t>(r.flying ? 1 : 0), static_cast<std::uint8_t>(r.team),
                                            static_cast<std::uint8_t>(law == SpectralParentBlocker::Client15535StaticWalkerGroup ? 1 : 0)});
  }
  std::vector<std::uint32_t> made;
  for (const SpectralToMake& r : spectrals) {
    Vec2 p = r.pos;
    if (calib.spectral_birth_point == SpectralBirthPoint::Client15535WaterNudge && arena.cell > 0) {
      const std::int32_t col = div_euclid(p.x, arena.cell);
      const std::int32_t row = div_euclid(p.y, arena.cell);
      const bool on_grid = col >= 0 && col < arena.cols && row >= 0 && row < arena.rows;
      // Under the water nudge, a birth point on a water cell moves 18 along x, once.
      if (on_grid && (arena.cell_at(col, row) & arena.bit_water) != 0) p.x = checked_add(p.x, 18);
    }
    const auto id = spawn_now(r.team, r.card, r.level, p.x, p.y, EntityKind::Troop, true);
    if (!id) continue;
    const std::uint32_t s = id->index;
    ents.deploy_ms[s] = 0;
    on_deployed(s);
    if (const ArmyDef* army = army_of(def_of(r.card))) {
      BuffHit hit;
      hit.target = *id;
      hit.buff = army->spectral_buff.buff;
      hit.time_ms = army->spectral_buff.time_ms;
      if (apply_buff(s, hit)) land_stun(s, hit.time_ms);
    }
    evo.armies.push_back(ArmyMember{*id, r.group, ArmyRole::Spectral});
    made.push_back(s);
  }
  spectrals.clear();
  rebuild_grid();
  if (calib.spectral_first_update != SpectralFirstUpdate::None && !made.empty())
    first_update(made, calib.spectral_first_update == SpectralFirstUpdate::Client15535SameTickApart, blockers, {});
  // Drops any member, of any group, that is no longer live.
  std::erase_if(evo.armies, [&](const ArmyMember& m) { return !ents.is_live(m.id); });
}

}  // namespace kobrant
