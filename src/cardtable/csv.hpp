#pragma once
// The small CSV reader of the game's own tables: a header row, a type row that is skipped,
// then records. It never fails.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kobrant::csv {

struct CsvTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> records;  // each as many fields as its line has
};

CsvTable read_csv(std::string_view text);

// One line split into fields: commas outside quotes separate, quotes are not copied, and two
// quotes inside quotes give one.
std::vector<std::string> csv_record(std::string_view line);

// White space at both ends removed, as the Unicode definition has it.
std::string_view trim(std::string_view s);

// A signed 32-bit decimal: an optional sign, then digits. The refusals are the parser's texts
// ("cannot parse integer from empty string", "invalid digit found in string", "number too
// large to fit in target type", "number too small to fit in target type").
std::expected<std::int32_t, std::string> parse_i32(std::string_view s);

}  // namespace kobrant::csv
