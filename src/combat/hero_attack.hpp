#pragma once
// What the Attack phase and the fire read of hero forms: where the hero part of the card table
// begins, the siege a form's unit belongs to, and the power shot of a decoy warp.
#include <cstdint>
#include <optional>

#include "card/card_db.hpp"
#include "combat/combat.hpp"

namespace kobrant {

// The first hero-form row: rows at or past it are hero forms and the units their abilities turn
// into. Past every row when the table has no hero form.
std::uint32_t first_hero_form_row(const CardDb& db);
// The siege of the first hero form whose siege turns the hero into this unit row; null when none.
const SiegeDef* siege_of_unit(const CardDb& db, std::uint16_t unit);
// The power shot a unit of this card fires with this attack entry; null when it fires none.
const PowerShotDef* power_shot_taken(const CardDef& def, std::uint8_t attack_seq);

// The side arrows of a power shot, laid beside the volley's last shot when this unit fired it.
// damage and crown_pct are the side arrow's, already scaled and buffed.
void launch_side_arrows(CombatCtx& ctx, std::uint32_t attacker, EntityId target, const PowerShotDef& power,
                        std::int32_t damage, std::int32_t crown_pct);

}  // namespace kobrant
