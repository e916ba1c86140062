#pragma once
// The evolution blocks the evolved form cannot take over from the card table as they stand: the
// barrage of bombs on a grid of half-tile cells, and the capture roll.
#include <cstdint>
#include <expected>
#include <string>

#include "card/buff_table.hpp"
#include "card/evo_def.hpp"
#include "cardtable/raw_evolution_blocks.hpp"
#include "card/spell_def.hpp"

namespace kobrant {

std::expected<BarrageDef, std::string> barrage_of(const RawBarrage& raw, BuffTable& table);
// `flight_speed` is the base form's projectile speed, kept as the table gives it.
std::expected<CaptureRollDef, std::string> capture_roll_of(const RawCapture& raw, std::int32_t flight_speed,
                                                           BuffTable& table);

}  // namespace kobrant
