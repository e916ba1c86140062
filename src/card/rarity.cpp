/*
 * Builds RarityRow values either from a parsed card-table section (rarity_of) or from rarities.csv
 * text; both drop the leading 100, so equal figures give equal ladders. shipped_rarities parses
 * the embedded CSV once and stops the process if that fails. highest_table_level then picks a
 * default unified level from any list of rows.
 */
#include "card/rarity.hpp"

#include "cardtable/csv.hpp"
#include "cardtable/text.hpp"
#include "fixed/checked.hpp"
#include "fixed/error.hpp"

namespace kobrant {

std::expected<RarityRow, std::string> rarity_of(std::string_view name, const RawRarity& raw) {
  if (!raw.multiplier_percent_by_level) return std::unexpected(text::fmt("rarities.{}: no multiplier_percent_by_level", name));
  if (!raw.level_count || *raw.level_count <= 0) return std::unexpected(text::fmt("rarities.{}: no level_count", name));
  const auto& list = *raw.multiplier_percent_by_level;
  // The list must be non-empty, start at 100 and hold at least level_count entries. For example,
  // [100, 110, 121] with level_count 3 passes and becomes the ladder [110, 121].
  if (list.size() < static_cast<std::size_t>(*raw.level_count) || list.empty() || list.front() != 100) {
    std::vector<std::string> items;
    for (auto v : list) items.push_back(std::to_string(v));
    return std::unexpected(text::fmt("rarities.{}: ladder [{}] does not start at 100 and cover {} levels", name,
                                     text::join(items, ", "), *raw.level_count));
  }
  if (!raw.relative_level || *raw.relative_level < 0)
    return std::unexpected(text::fmt("rarities.{}: no relative_level", name));
  return RarityRow{std::string(name), std::vector<std::int32_t>(list.begin() + 1, list.end()), *raw.level_count,
                   *raw.relative_level};
}

std::expected<std::vector<RarityRow>, std::string> read_rarities_csv(std::string_view text) {
  const csv::CsvTable table = csv::read_csv(text);
  std::size_t cols[4];
  constexpr std::string_view kWanted[4] = {"Name", "LevelCount", "RelativeLevel", "PowerLevelMultiplier"};
  // Each wanted header is matched by exact text at its first occurrence, and a missing one refuses
  // the whole file.
  for (int i = 0; i < 4; ++i) {
    std::size_t at = 0;
    while (at < table.header.size() && table.header[at] != kWanted[i]) ++at;
    if (at == table.header.size()) return std::unexpected(text::fmt("rarities.csv: no column {}", kWanted[i]));
    cols[i] = at;
  }
  // A record too short to reach a column reads that cell as empty, the same as a blank cell.
  auto cell = [](const std::vector<std::string>& rec, std::size_t col) -> std::string_view {
    return col < rec.size() ? csv::trim(rec[col]) : std::string_view{};
  };
  std::vector<RarityRow> rows;
  bool started_ladder = false;  // whether the last rarity's level-1 multiplier has been met
  for (const auto& rec : table.records) {
    const std::string_view name = cell(rec, cols[0]);
    // A non-empty Name opens a new rarity, and later records with a blank Name only add
    // multipliers to it. So the records "Common,13,0,100" and ",,,110" give one row whose ladder
    // is [110].
    if (!name.empty()) {
      auto number = [&](std::size_t col) -> std::expected<std::int32_t, std::string> {
        auto v = csv::parse_i32(cell(rec, col));
        if (!v) return std::unexpected(text::fmt("rarities.csv {}: {}", name, v.error()));
        return *v;
      };
      auto count = number(cols[1]);
      if (!count) return std::unexpected(count.error());
      auto relative = number(cols[2]);
      if (!relative) return std::unexpected(relative.error());
      rows.push_back(RarityRow{std::string(name), {}, *count, *relative});
      started_ladder = false;
    }
    const std::string_view mult = cell(rec, cols[3]);
    if (!mult.empty()) {
      auto v = csv::parse_i32(mult);
      if (!v) return std::unexpected(text::fmt("rarities.csv multiplier: {}", v.error()));
      if (rows.empty()) return std::unexpected(std::string("rarities.csv: multiplier before any rarity"));
      // A rarity's first multiplier is its local level 1's, which the ladder never stores: the
      // same rule as the card table's own section, so equal figures give equal ladders.
      if (!started_ladder) {
        started_ladder = true;
        if (*v != 100)
          return std::unexpected(text::fmt("rarities.csv {}: ladder does not start at 100", rows.back().name));
        continue;
      }
      rows.back().ladder.push_back(*v);
    }
  }
  return rows;
}

const std::vector<RarityRow>& shipped_rarities() {
  // A function-local static is built once under the runtime's one-time lock.
  static const std::vector<RarityRow> rows = [] {
    auto r = read_rarities_csv(embedded::rarities_csv);
    // A shipped table that fails to parse is an internal failure, not an error returned to the
    // caller.
    if (!r) internal_failure("shipped rarities.csv must parse: \"" + r.error() + "\"");
    return std::move(*r);
  }();
  return rows;
}

std::int32_t highest_table_level(const std::vector<RarityRow>& rows) {
  bool any = false;
  std::int32_t best = 0;
  for (const auto& r : rows) {
    if (r.level_count <= 0) continue;
    // Rows whose level_count is not positive are skipped, and with none left the result is 1. For
    // example, relative levels 0 and 2 give first levels 1 and 3, so the result is 3.
    const std::int32_t first = checked_add(r.relative_level, std::int32_t{1});
    if (!any || first > best) best = first;
    any = true;
  }
  return any ? best : 1;
}

}  // namespace kobrant
