#pragma once
// The rows of the game's table of global constants (globals.csv) that the calibration reads,
// through the shared CSV reader. Each row is looked up in a fresh read of the whole text:
// builds are rare and the table is small.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kobrant {

// The NumberValue of the first row named `name`: "globals.csv: {} missing" when there is no
// such row or its cell is not a decimal i32 (white space around it allowed).
std::expected<std::int32_t, std::string> globals_number(std::string_view csv, std::string_view name);

// The BooleanValue of the first row named `name`: empty, FALSE or false give false; TRUE or
// true give true; a row too short to have the cell gives false.
std::expected<bool, std::string> globals_boolean(std::string_view csv, std::string_view name);

}  // namespace kobrant
