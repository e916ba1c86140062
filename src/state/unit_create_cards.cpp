#include "state/unit_create_cards.hpp"

#include "fixed/checked.hpp"
#include "state/records_text.hpp"

namespace kobrant {

std::uint16_t CoreCards::push(CoreCard card) {
  const auto row = checked_cast<std::uint16_t>(cards.size());
  names.emplace(card.name, row);
  cards.push_back(std::move(card));
  return row;
}

std::optional<std::uint16_t> CoreCards::row_of(std::string_view name) const {
  const auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

const CoreCard& CoreCards::card(std::uint16_t row) const {
  if (row >= cards.size()) internal_failure("card row outside the card table");
  return cards[row];
}

std::expected<std::int32_t, std::string> CoreCards::level_multiplier(std::uint16_t row, std::int32_t level) const {
  const CoreCard& c = card(row);
  const std::int32_t local = checked_sub(level, c.relative_level);
  if (local < 1 || local > c.level_count)
    return std::unexpected(fmt("{} ({}) has no level {} (local {}, valid 1..={})", c.name, c.rarity, level,
                                       local, c.level_count));
  const std::int32_t base = c.level_base ? *c.level_base : checked_add(c.relative_level, 1);
  const std::int32_t index = checked_sub(level, base);
  if (index < 0) return std::unexpected(fmt("{}: level {} is below its base level {}", c.name, level, base));
  const auto too_short = [&] {
    return std::unexpected(fmt("{}: multiplier table too short for level {} (base {})", c.name, level, base));
  };
  if (c.level_table) {
    if (static_cast<std::size_t>(index) >= c.level_table->size()) return too_short();
    return (*c.level_table)[static_cast<std::size_t>(index)];
  }
  if (index == 0) return 100;
  if (static_cast<std::size_t>(index - 1) >= c.ladder.size()) return too_short();
  return c.ladder[static_cast<std::size_t>(index - 1)];
}

std::expected<void, std::string> CoreCards::check_levels_in(std::uint16_t row, std::int32_t level) const {
  auto m = level_multiplier(row, level);
  if (!m) return std::unexpected(std::move(m.error()));
  return {};
}

std::vector<std::int32_t> core_common_ladder() {
  return {110, 121, 133, 146, 160, 176, 193, 212, 233, 256, 281, 309, 339, 372, 409};
}

}  // namespace kobrant
