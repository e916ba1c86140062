#pragma once
// The game's table of global constants (globals.csv): a header row, then records; the type row
// under the header is an ordinary record here. Each row the calibration asks for is looked up
// in a fresh read of the whole text: builds are rare and the table is small.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kobrant {

struct CsvTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> records;  // in file order; may be shorter than the header
};

// Lines split at line feeds; a byte-order mark at a line's start is dropped and blank lines are
// skipped. Cells are split at commas; a quoted cell loses its quotes, and a doubled quote inside
// it stands for one quote.
CsvTable read_csv(std::string_view text);

// The NumberValue of the first row named `name`: "globals.csv: {} missing" when there is no
// such row or its cell is not a decimal i32 (white space around it allowed).
std::expected<std::int32_t, std::string> globals_number(std::string_view csv, std::string_view name);

// The BooleanValue of the first row named `name`: empty, FALSE or false give false; TRUE or
// true give true; a row too short to have the cell gives false.
std::expected<bool, std::string> globals_boolean(std::string_view csv, std::string_view name);

}  // namespace kobrant
