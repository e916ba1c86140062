/*
 * Looks up the hit's buff row, then hands its damage and heal rates and its hit period to
 * pulse_amount. The level percent is passed as a callback, so it is computed only when the pulse
 * law actually needs it.
 */
#include "status/buff_pulse.hpp"

#include "card/card_db.hpp"
#include "card/level.hpp"

namespace kobrant::status {

std::expected<std::int32_t, std::string> buff_pulse_amount(const CardDb& db, BuffPulseAmount law,
                                                           const std::optional<BuffApply>& buff, CardRow card,
                                                           std::int32_t level) {
  if (!buff) return 0;
  // A row past the buff table is treated as an internal failure, not as a buff that does nothing.
  if (buff->buff >= db.buffs.size()) internal_failure("buff row outside the buff table");
  const BuffDef& def = db.buffs[buff->buff];
  return pulse_amount(law, def.damage_per_second, def.heal_per_second, def.hit_frequency_ms,
                      [&] { return level_multiplier(db, card, level); });
}

}  // namespace kobrant::status
