// Buffs change a unit's pace by their strongest speed-up and their strongest slow only: two slows
// do not add.
#include <algorithm>

#include "card/card_db.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

namespace {

// up starts at 100 so that a unit with only slows keeps its full pace; down is the size of the
// strongest slow, in percent.
struct UpDown {
  std::int64_t up = 100;
  std::int64_t down = 0;
  bool any = false;  // an occupied slot, whatever its buff does
};

// Buff ids are 1-based into db->buffs and 0 marks an empty slot. An id past the table, or a null
// db, still sets any but changes neither pace.
UpDown strongest(const Entities& e, const CardDb* db, std::uint32_t slot) {
  UpDown r;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
    const BuffSlot& b = e.buff(slot, k);
    if (b.id == 0) continue;
    r.any = true;
    if (db == nullptr || std::size_t{b.id} - 1 >= db->buffs.size()) continue;
    const std::int64_t p = db->buffs[std::size_t{b.id} - 1].speed_pct;
    if (p > 0) r.up = std::max(r.up, p);
    if (p < 0) r.down = std::max(r.down, -p);
  }
  return r;
}

std::int64_t compose(const UpDown& f, std::int64_t x) {
  // Each division truncates. Example: up 150, down 30, x 40 gives 40*150/100 = 60, then 60*70/100
  // = 42. A slow above 100 clamps to 0 and stops the unit.
  return x * f.up / 100 * std::clamp<std::int64_t>(100 - f.down, 0, 100) / 100;
}

}  // namespace

std::int32_t BattleState::effective_speed(std::uint32_t slot) const {
  const CardDb* db = combat_db();
  std::int64_t v = ents.speed[slot];
  // At least 1 so the division to whole units never divides by zero.
  const std::int64_t k = std::max(calib.speed_to_subtiles_per_tick, 1);
  const UpDown f = strongest(ents, db, slot);
  if (f.any) {
    // Any occupied slot floors the speed to whole native units.
    std::int64_t s = v / k;
    if (calib.buff_speed_composition == BuffSpeedComposition::StrongestUpAndDown) {
      s = compose(f, s);
    } else if (db != nullptr) {
      for (std::size_t i = 0; i < kBuffSlotsPerUnit; ++i) {
        const BuffSlot& b = ents.buff(slot, i);
        if (b.id == 0 || std::size_t{b.id} - 1 >= db->buffs.size()) continue;
        std::int64_t p = db->buffs[std::size_t{b.id} - 1].speed_pct;
        if (p == 0) continue;
        if (p < 0) p = p < -100 ? 0 : p + 100;
        s = s * p / 100;
        break;
      }
    }
    // Rebuilt as a multiple of k, so the remainder below one native unit is lost.
    v = k * s;
  }
  if (db != nullptr) {
    const auto& charge = db->card(ents.card[slot]).charge;
    // The charge multiplier needs the card to have a charge. Under MovementWhenCharged it applies
    // only while the unit is charged, and under MovementAlways it applies whenever the card has a
    // charge.
    const bool applies = charge && ((calib.charge_multiplier_meaning == ChargeMultiplierMeaning::MovementWhenCharged &&
                                     ents.charged[slot]) ||
                                    calib.charge_multiplier_meaning == ChargeMultiplierMeaning::MovementAlways);
    if (applies) v = k * (std::int64_t{charge->speed_multiplier_percent} * (v / k) / 100);
  }
  return checked_cast<std::int32_t>(v);
}

std::int64_t BattleState::buff_composed(std::uint32_t slot, std::int64_t x) const {
  return compose(strongest(ents, combat_db(), slot), x);
}

std::int32_t BattleState::buffed_tick_ms(std::uint32_t slot) const {
  const std::int64_t t = calib.tick_ms;
  const UpDown f = strongest(ents, combat_db(), slot);
  // With no occupied slot the tick is unscaled. Otherwise it scales by up and down as compose
  // does.
  if (!f.any) return static_cast<std::int32_t>(t);
  // Doubled so the half millisecond survives to the last step.
  return checked_cast<std::int32_t>(f.up * 2 * t / 100 * std::clamp<std::int64_t>(100 - f.down, 0, 100) / 100 / 2);
}

}  // namespace kobrant
