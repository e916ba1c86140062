#pragma once
// The one law by which every option enum of the calibration copy is read, driven by the enum's
// variant names: the name as a string, or an object of one member whose key is the name and
// whose value is null. `TowerCancelRange` follows it too, its `Beyond` carrying an integer.
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "calib/calib_types.hpp"
#include "json/cursor.hpp"
#include "json/value.hpp"

namespace kobrant {

using OptionNames = std::span<const std::string_view>;

// The variants of TowerCancelRange, in index order.
inline constexpr std::string_view kTowerCancelRangeNames[] = {"Global", "Beyond"};

// From text: the cursor stands where the value begins and ends just after it.
std::expected<std::size_t, std::string> read_option_text(json::Cursor& c, OptionNames names);
// From a kept value, which is consumed.
std::expected<std::size_t, std::string> read_option_value(json::Value& v, OptionNames names);

std::expected<TowerCancelRange, std::string> read_tower_cancel_range_text(json::Cursor& c);
std::expected<TowerCancelRange, std::string> read_tower_cancel_range_value(json::Value& v);

// The name written for a stored index; an index past the last gives the last name, so a
// footprint code of 2 or more is "StaticBitmap".
inline std::string_view option_name(OptionNames names, std::size_t index) {
  return names[index < names.size() ? index : names.size() - 1];
}

}  // namespace kobrant
