/*
 * Reads one named constant out of the text of globals.csv. Each entry parses the whole text, finds
 * the Name column and one value column by their headers, takes the first record whose Name cell
 * matches, and converts that record's cell. Every failure is returned as an error string.
 */
#include "calib/globals_csv.hpp"

#include <optional>

#include "cardtable/csv.hpp"

#include "calib/calib_quote.hpp"

namespace kobrant {
namespace {

struct Columns {
  std::size_t name;
  std::size_t wanted;
};

// Headers must match exactly, and the first equal header wins. A missing Name column is reported
// before the value column is looked up.
std::expected<Columns, std::string> columns(const csv::CsvTable& table, std::string_view wanted) {
  auto find = [&](std::string_view h) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < table.header.size(); ++i)
      if (table.header[i] == h) return i;
    return std::nullopt;
  };
  const auto name = find("Name");
  if (!name) return std::unexpected(std::string("globals.csv: no Name"));
  const auto col = find(wanted);
  if (!col) return std::unexpected("globals.csv: no " + std::string(wanted));
  return Columns{*name, *col};
}

// Records too short to hold a name cell are skipped. The name cell is not trimmed, so " Foo" does
// not match "Foo".
const std::vector<std::string>* find_row(const csv::CsvTable& table, std::size_t name_col,
                                         std::string_view name) {
  for (const auto& record : table.records)
    if (record.size() > name_col && record[name_col] == name) return &record;
  return nullptr;
}

std::string missing_global(std::string_view name) {
  return "globals.csv: " + std::string(name) + " missing";
}

}  // namespace

std::expected<std::int32_t, std::string> globals_number(std::string_view text, std::string_view name) {
  const csv::CsvTable table = csv::read_csv(text);
  auto cols = columns(table, "NumberValue");
  if (!cols) return std::unexpected(std::move(cols.error()));
  const auto* row = find_row(table, cols->name, name);
  if (row == nullptr || row->size() <= cols->wanted) return std::unexpected(missing_global(name));
  // Only the value cell is trimmed. A parse failure gives the same "missing" error as an absent
  // row.
  if (auto v = csv::parse_i32(csv::trim((*row)[cols->wanted]))) return *v;
  return std::unexpected(missing_global(name));
}

std::expected<bool, std::string> globals_boolean(std::string_view text, std::string_view name) {
  const csv::CsvTable table = csv::read_csv(text);
  auto cols = columns(table, "BooleanValue");
  if (!cols) return std::unexpected(std::move(cols.error()));
  const auto* row = find_row(table, cols->name, name);
  if (row == nullptr) return std::unexpected(missing_global(name));
  // Unlike globals_number, a row too short for the cell gives false here, not an error.
  if (row->size() <= cols->wanted) return false;
  const std::string_view cell = csv::trim((*row)[cols->wanted]);
  if (cell.empty() || cell == "FALSE" || cell == "false") return false;
  if (cell == "TRUE" || cell == "true") return true;
  // Any other spelling, such as "True" or "1", is an error that quotes the cell.
  return std::unexpected("globals.csv: " + std::string(name) + " BooleanValue " +
                         calib_quoted_prefix(cell) + " is not a boolean");
}

}  // namespace kobrant
