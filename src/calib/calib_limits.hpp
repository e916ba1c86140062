#pragma once
// The integers an override may give a calibration key: the ranges inside which the engine's
// arithmetic holds for a whole battle. They judge only what the registry's own readers and
// checks accept, and catch the values of the right kind that would overflow; a value the engine
// reads with a meaning, however large or low, stays inside its range.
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
// The limit of a path ("time.TICK_MS.value"); null when the table bounds none there.
const CalibLimit* calib_limit_at(std::string_view path);
// "{at} = {value} is outside {lo} to {hi}", the refusal of a value past a limit.
std::string outside_limit(std::string_view at, std::string_view value, std::int64_t lo, std::int64_t hi);

// Tests every integer the override's value holds at a bounded path of the key `name`
// ("section.KEY"); a value of another kind is left to the key's reader.
std::expected<void, std::string> check_override_limits(std::string_view name, const json::Value& value);

}  // namespace kobrant
