// The areas the Projectile phase's landings asked for, cast in order once the spells have
// stepped: a card's own area where its shot came down, or one of its evolved form's areas bound
// to the unit it hit.
#include <variant>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "fixed/checked.hpp"
#include "spell/cast.hpp"
#include "state/records_text.hpp"

namespace kobrant {

namespace {

// What carries an area cast with no unit: slot 0 a generation behind, gone for good (the slot
// would have to be reused 2^32 - 1 times more), so the area's own `stay` keeps it where it fell.
EntityId no_carrier(const Entities& ents) {
  if (ents.slot_count() == 0) internal_failure("a shot's area landed on a field that never held a unit");
  return EntityId{0, wrapping_sub(ents.generation[0], 1u)};
}

void push_bound_area(BattleState& st, const CardDb& db, const ReleasedArea& r, std::uint8_t part) {
  // A fireworks burst or a freeze volley's area is cast where the shot came down, tied to no unit.
  const EntityId parent = r.source ? *r.source : no_carrier(st.ents);
  auto area = spell::attached_spell(db, 0, st.calib.buff_pulse_amount, r.team, r.card, r.level, parent, r.at, part);
  if (!area) internal_failure(fmt("released area level validated at deploy: {}", area.error()));
  st.spells.push_back(std::move(*area));
}

}  // namespace

void apply_released_areas(BattleState& st, std::span<const ReleasedArea> records) {
  // Only shots land areas, and a battle without its card database fires none.
  if (records.empty()) return;
  const CardDb& db = st.db();
  for (const ReleasedArea& r : records) {
    const CardDef& card = db.card(r.card);
    if (r.code) {
      if (*r.code == 250) {
        if (!r.source || !st.ents.is_live(*r.source) || !card.evo || !card.evo->dart_poison) continue;
        st.add_poison_stack(*r.source, r.team, r.card, r.level);
        continue;
      }
      push_bound_area(st, db, r, *r.code);
      continue;
    }
    if (r.source && card.evo && card.evo->impact_area) {
      push_bound_area(st, db, r, 254);
      continue;
    }
    const std::size_t first = st.spells.size();
    if (auto cast = spell::cast(db, st.calib, st.arena, r.team, r.card, r.level, r.at, st.tick, st.spells); !cast)
      internal_failure(fmt("released area level validated at deploy: {}", cast.error()));
    // A spear's pulsing area waits out its first period whatever the battle's pulsing law.
    const auto* pulsing = card.projectile_area ? card.projectile_area->shape.get<shape::PulsingAreaEffect>() : nullptr;
    if (!card.evo || !card.evo->spear || pulsing == nullptr) continue;
    const std::int32_t delay = std::max(checked_sub(pulsing->hit_speed_ms, st.calib.tick_ms), 0);
    for (std::size_t i = first; i < st.spells.size(); ++i)
      if (auto* m = std::get_if<PulsingMotion>(&st.spells[i].motion)) m->pulse.next_ms = delay;
  }
}

}  // namespace kobrant
