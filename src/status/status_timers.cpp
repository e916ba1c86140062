// The per-unit status clocks: stun, parry and grounding timers, buff times and pulses, enchants,
// the heals the pulses leave for the Resolve phase, and the slots bound to an area.
#include <algorithm>

#include "card/effect_block.hpp"
#include "status/status_cards.hpp"

namespace kobrant {

void BattleState::tick_status_timers() {
  const std::int32_t step = calib.tick_ms;
  const CardDb* db = combat_db();
  const std::size_t n = ents.slot_count();
  const auto alive = ents.alive.view(n);
  const auto hp = ents.hp.view(n);
  const auto stun = ents.stun_ms.view(n);
  const auto parry = ents.parry_ms.view(n);
  const auto grounded = ents.grounded_ms.view(n);
  const auto enchants = ents.enchant.view(n);
  walk_unit_buffs(ents, [&](std::uint32_t s, auto four) {
    // Most units have no timer running, no buff and no enchant: that is looked at first.
    const bool timed = (stun[s] | parry[s] | grounded[s]) != 0;
    const bool buffed = any_buff_slot(four, [](const BuffSlot& b) { return b.id != 0; });
    if (!timed && !buffed && !enchants[s]) return;
    // A unit at 0 hitpoints keeps its timers in the tick it dies.
    if (!alive[s] || hp[s] <= 0) return;
    for (std::int32_t* t : {&stun[s], &parry[s], &grounded[s]}) {
      if (*t != 0) *t = *t > step ? *t - step : 0;
    }
    if (buffed) {
      for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k, ++four) {
        BuffSlot& b = *four;
        if (b.id == 0) continue;
        b.ms = checked_sub(b.ms, step);
        if (b.ms <= 0) b = BuffSlot{};
      }
    }
    auto& enchant = enchants[s];
    if (!enchant) return;
    if (enchant->finish_ms >= 0) {
      enchant->finish_ms = checked_sub(enchant->finish_ms, step);
      if (enchant->finish_ms <= 0) enchant.reset();
    } else if (!ents.is_live(enchant->source)) {
      // The enchanting unit is gone: the enchant ends, or runs on for its card's finish time.
      if (calib.enchant_instigator_death == EnchantInstigatorDeath::EndsAtDeath) {
        enchant.reset();
        return;
      }
      const CardDef* def = db != nullptr ? &db->card(enchant->card) : nullptr;
      enchant->finish_ms = def != nullptr && def->enchant ? def->enchant->finish_ms : 0;
      if (enchant->finish_ms <= 0) enchant.reset();
    }
  });
}

void BattleState::buff_pulse_pass() {
  scratch.buff_heals.clear();
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  const std::int32_t step = calib.tick_ms;
  const std::span<const BuffDef> defs = db->buffs;
  const std::size_t slots = ents.slot_count();
  const auto alive = ents.alive.view(slots);
  const auto hp = ents.hp.view(slots);
  const auto kinds = ents.kind.view(slots);
  walk_unit_buffs(ents, [&](std::uint32_t s, auto four) {
    // Most units carry no pulsing buff: that is looked at first.
    if (!any_buff_slot(four, [](const BuffSlot& b) { return b.id != 0 && b.pulse_amount != 0; })) return;
    if (!alive[s] || hp[s] <= 0) return;
    const EntityKind kind = kinds[s];
    const bool crown = is_crown_tower(kind);
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k, ++four) {
      BuffSlot& b = *four;
      if (b.id == 0 || b.pulse_amount == 0 || b.id > defs.size()) continue;
      const BuffDef& def = defs[b.id - 1u];
      // Such a buff's clock stands still on a crown tower.
      if (crown && def.no_effect_to_crown_towers) continue;
      std::int64_t p = std::int64_t{b.pulse_ms} - step;
      if (p > 0) {
        b.pulse_ms = checked_cast<std::int32_t>(p);
        continue;
      }
      // A clock that lags several periods behind pays every pulse it owes at once.
      const std::int64_t period = std::max(def.hit_frequency_ms, step);
      std::int64_t n = 1;
      p += period;
      if (p <= 0) {
        const std::int64_t more = -p / period + 1;
        n += more;
        p += more * period;
      }
      b.pulse_ms = checked_cast<std::int32_t>(p);
      const std::int32_t total = checked_cast<std::int32_t>(checked_mul(std::int64_t{b.pulse_amount}, n));
      if (total <= 0) {
        scratch.buff_heals.push_back(BuffHeal{ents.id_of(s), checked_neg(total), def.over_heal_pct});
        continue;
      }
      std::int32_t amount = total;
      if (crown) {
        amount = b.crown_amount > 0 ? checked_cast<std::int32_t>(checked_mul(std::int64_t{b.crown_amount}, n))
                                    : crown_share(calib.crown_rounding, total, def.crown_pct);
      } else if (kind == EntityKind::Building) {
        amount = checked_cast<std::int32_t>(checked_mul(std::int64_t{total}, std::int64_t{def.building_pct}) / 100);
      }
      if (amount > 0) dmg.hits.push_back(Hit{ents.id_of(s), amount, b.reach_hidden, false});
    }
  });
}

void BattleState::land_buff_heals() {
  for (const BuffHeal& h : scratch.buff_heals) {
    const std::uint32_t s = h.unit.index;
    if (!ents.is_live(h.unit) || ents.hp[s] <= 0) continue;
    const std::int64_t max_hp = ents.max_hp[s];
    const std::int64_t cap = h.over_heal_pct <= 100 ? max_hp : checked_mul(std::int64_t{h.over_heal_pct}, max_hp) / 100;
    const std::int64_t room = cap - ents.hp[s];
    std::int64_t amount = h.amount;
    // A unit at or over its cap takes no more healing, but a negative heal still lands.
    if (room <= 0) {
      if (amount > 0) amount = 0;
    } else {
      amount = std::min(amount, room);
    }
    ents.hp[s] = checked_cast<std::int32_t>(checked_add(std::int64_t{ents.hp[s]}, amount));
  }
  scratch.buff_heals.clear();
}

// The (point, buff) pairs the live areas on the board hold: a pulsing area by the block its chain
// depth reaches, an attached one by its card's numbered area.
void BattleState::collect_area_buffs() {
  auto& out = scratch.area_buffs;
  out.clear();
  const CardDb* db = combat_db();
  if (db == nullptr) return;
  for (const Spell& spell : spells) {
    // The areas that live on: a pulsing area and an area a unit carries.
    const SpellHit* hit = nullptr;
    Vec2 at;
    if (const auto* pulsing = std::get_if<PulsingMotion>(&spell.motion)) {
      if (pulsing->pulse.life_ms < 1) continue;
      const SpellShape* block = block_at_depth(db->card(spell.card), spell.depth);
      const auto* area = block != nullptr ? block->get<shape::PulsingAreaEffect>() : nullptr;
      if (area != nullptr) hit = &area->hit;
      at = pulsing->pulse.pos;
    } else if (const auto* attached = std::get_if<AttachedMotion>(&spell.motion)) {
      if (attached->life_ms < 1) continue;
      if (const AttachedArea* area = effect_block(*db, spell.card, attached->part)) hit = &area->hit;
      at = attached->pos;
    }
    if (hit == nullptr) continue;
    for (const auto& buff : {hit->buff, hit->buff2}) {
      if (buff) out.push_back(AreaBuff{at, checked_cast<std::uint16_t>(std::uint32_t{buff->buff} + 1)});
    }
  }
}

void BattleState::release_source_bound_buffs() {
  const auto& held = scratch.area_buffs;
  bool collected = false;
  const auto alive = ents.alive.view(ents.slot_count());
  walk_unit_buffs(ents, [&](std::uint32_t s, auto four) {
    if (!any_buff_slot(four, [](const BuffSlot& b) { return b.source.has_value(); }) || !alive[s]) return;
    for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k, ++four) {
      BuffSlot& b = *four;
      if (!b.source) continue;
      if (!collected) {
        collect_area_buffs();
        collected = true;
      }
      const bool kept = std::any_of(held.begin(), held.end(),
                                    [&](const AreaBuff& a) { return a.source == *b.source && a.id == b.id; });
      if (!kept) b = BuffSlot{};
    }
  });
}

}  // namespace kobrant
