#pragma once
// The builders of a hero's ability effect: its action group, its power-shot arrows, the areas it
// hangs on the hero and the presence test of a spin chain's buffs.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card/ability_def.hpp"
#include "card/buff_table.hpp"
#include "card/card_def.hpp"
#include "cardtable/raw_ability_step.hpp"
#include "cardtable/raw_buff.hpp"
#include "cardtable/raw_hero_area.hpp"
#include "json/value.hpp"

namespace kobrant {

// `cards` are the rows loaded so far, in row order.
std::expected<effect::ActionGroup, std::string> action_group_of(std::string_view label,
                                                                const std::vector<RawAbilityStep>& steps,
                                                                const CardDef& hero, BuffTable& table,
                                                                const std::vector<CardDef>& cards);
std::expected<PowerArrow, std::string> power_shot_of(const json::Value& shot, std::string_view label);
// Appends the area (after its end area) to `areas`; none for an empty area with no end.
std::expected<std::optional<std::uint8_t>, std::string> hero_area_of(const RawHeroArea& area,
                                                                     std::vector<AttachedArea>& areas,
                                                                     BuffTable& table);
std::expected<RawBuff, std::string> spin_missing(const std::optional<RawBuff>& buff, std::string_view label,
                                                 std::string_view part);

}  // namespace kobrant
