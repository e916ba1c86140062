/*
 * Interns buffs by value in BuffTable's three parallel vectors, one entry each per row, and tests
 * buff equality with the death spawn's unit set aside.
 */
#include "card/buff_table.hpp"

#include <algorithm>

#include "fixed/error.hpp"

namespace kobrant {

bool same_buff(const BuffDef& a, const BuffDef& b) {
  if (a.death_spawn.has_value() != b.death_spawn.has_value()) return false;
  BuffDef x = a;
  BuffDef y = b;
  // The copies are compared with x's unit set to y's, so units never decide the result; the
  // presence check above keeps y's death spawn valid whenever x has one.
  if (x.death_spawn) x.death_spawn->unit = y.death_spawn->unit;
  return x == y;
}

namespace {
constexpr const char* kFull = "more distinct buffs than the table can index";
}

std::expected<BuffRow, std::string> BuffTable::intern(const BuffDef& def, const std::string& name,
                                                      const std::optional<std::string>& spawn_name) {
  for (std::size_t row = 0; row < defs.size(); ++row) {
    // Linear scan: a match needs the same buff and the same spawn name.
    if (!same_buff(defs[row], def) || spawn_names[row] != spawn_name) continue;
    auto& list = names[row];
    // On a match, the new name is added only when it is not empty and not already listed.
    if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    return static_cast<BuffRow>(row);
  }
  if (defs.size() >= kMaxRows) return std::unexpected(kFull);
  defs.push_back(def);
  names.push_back(name.empty() ? std::vector<std::string>{} : std::vector<std::string>{name});
  spawn_names.push_back(spawn_name);
  return static_cast<BuffRow>(defs.size() - 1);
}

std::expected<BuffRow, std::string> BuffTable::push(const BuffDef& def, const std::string& name) {
  if (defs.size() >= kMaxRows) return std::unexpected(kFull);
  defs.push_back(def);
  names.push_back(name.empty() ? std::vector<std::string>{} : std::vector<std::string>{name});
  spawn_names.emplace_back();
  return static_cast<BuffRow>(defs.size() - 1);
}

std::string BuffTable::joined_names(BuffRow row) const {
  if (row >= names.size()) internal_failure("buff row out of range");
  std::string out;
  // Names are joined in the order they were first met, as in "a|b"; a row with no names gives an
  // empty text.
  for (const auto& n : names[row]) {
    if (!out.empty()) out += '|';
    out += n;
  }
  return out;
}

}  // namespace kobrant
