#pragma once
// What one pulse of a buff deals, under the battle's pulse law: positive damages, negative heals.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "calib/calib.hpp"
#include "card/buff_apply.hpp"
#include "card/card_row.hpp"
#include "fixed/checked.hpp"

namespace kobrant {

struct CardDb;

namespace status {

// The pulse from the buff's rates and period at a level percent; `percent` is asked only when
// the amount is not already 0.
template <class Percent>
std::expected<std::int32_t, std::string> pulse_amount(BuffPulseAmount law, std::int32_t dps, std::int32_t hps,
                                                      std::int32_t period, Percent&& percent);

// 0 when the hit carries no buff, the buff neither damages nor heals, or its period is not positive.
std::expected<std::int32_t, std::string> buff_pulse_amount(const CardDb& db, BuffPulseAmount law,
                                                           const std::optional<BuffApply>& buff, CardRow card,
                                                           std::int32_t level);

template <class Percent>
std::expected<std::int32_t, std::string> pulse_amount(BuffPulseAmount law, std::int32_t dps, std::int32_t hps,
                                                      std::int32_t period, Percent&& percent) {
  if ((dps == 0 && hps == 0) || period <= 0) return 0;
  if (law == BuffPulseAmount::ScaledPerSecondTimesFrequency) {
    const std::int64_t n = std::int64_t{dps} - hps;
    if (n == 0) return 0;
    const std::expected<std::int32_t, std::string> p = percent();
    if (!p) return std::unexpected(p.error());
    const std::int64_t s = (n < 0 ? -n : n) * *p / 100;
    const std::int64_t amount = std::int64_t{period} * s / 1000;
    return checked_cast<std::int32_t>(n < 0 ? -amount : amount);
  }
  const std::int64_t q = std::int64_t{period} * (std::int64_t{dps} - hps) / 1000;
  if (q == 0) return 0;
  const std::expected<std::int32_t, std::string> p = percent();
  if (!p) return std::unexpected(p.error());
  const std::int64_t amount = (q < 0 ? -q : q) * *p / 100;
  return checked_cast<std::int32_t>(q < 0 ? -amount : amount);
}

}  // namespace status
}  // namespace kobrant
