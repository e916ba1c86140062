#pragma once
// The integers an override may give a calibration key: the ranges inside which the engine's
// arithmetic holds for a whole battle. The registry's readers test kinds and options; these
// bounds catch the values of the right kind that would overflow or run a nonsensical battle.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace kobrant {

struct CalibLimit {
  // "section.KEY.value[.member...]"; a member "*" stands for every member of an object.
  std::string_view path;
  std::int64_t lo;
  std::int64_t hi;
};

std::span<const CalibLimit> calib_limits();

// Tests every integer the override's value holds at a bounded path of the key `name`
// ("section.KEY"); a value of another kind is left to the key's reader.
std::expected<void, std::string> check_override_limits(std::string_view name, const json::Value& value);

}  // namespace kobrant
