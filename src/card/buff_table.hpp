#pragma once
// The loader's table of distinct buffs: converters intern each buff they meet by value, so a
// battle refers to a buff by its row and equal buffs share one row.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "card/buff_def.hpp"
#include "card/card_row.hpp"

namespace kobrant {

struct BuffTable {
  // Rows 0 to 65,534; the row value 65,535 is never given out.
  static constexpr std::size_t kMaxRows = 65535;

  std::vector<BuffDef> defs;
  std::vector<std::vector<std::string>> names;
  std::vector<std::optional<std::string>> spawn_names;

  std::size_t size() const { return defs.size(); }

  std::expected<BuffRow, std::string> intern(const BuffDef& def, const std::string& name,
                                             const std::optional<std::string>& spawn_name);
  // Always a new row, for buffs a builder makes itself.
  std::expected<BuffRow, std::string> push(const BuffDef& def, const std::string& name);

  // A row's names joined with "|".
  std::string joined_names(BuffRow row) const;
};

}  // namespace kobrant
