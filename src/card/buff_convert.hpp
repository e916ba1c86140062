#pragma once
// From a buff as the card table spells it to a distinct buff row, with the refusals of what the
// engine does not simulate.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "card/buff_apply.hpp"
#include "card/buff_def.hpp"
#include "card/buff_table.hpp"
#include "cardtable/raw_buff.hpp"

namespace kobrant {

// The conversion of a raw buff (the record's own `convert`); `context` names the user.
std::expected<BuffDef, std::string> convert_buff(const RawBuff& raw, std::string_view context, bool accept_empty,
                                                 bool hero);

std::expected<BuffApply, std::string> buff_apply_of(BuffTable& table, const BuffDef& def, const RawBuff& raw,
                                                    std::optional<std::int32_t> buff_time, std::string_view context);
std::expected<BuffApply, std::string> timed_buff_of(BuffTable& table, const RawBuff& raw,
                                                    std::optional<std::int32_t> buff_time, std::string_view context);
std::expected<BuffApply, std::string> hero_timed_buff_of(BuffTable& table, const RawBuff& raw,
                                                         std::optional<std::int32_t> buff_time,
                                                         std::string_view context);
std::expected<BuffApply, std::string> invisible_buff_of(BuffTable& table, const RawBuff& raw,
                                                        std::optional<std::int32_t> buff_time,
                                                        std::string_view context);

}  // namespace kobrant
