#include "card/loader_rules.hpp"

#include "card/text.hpp"

namespace kobrant {

std::optional<std::string> rider_shape(const CardDef& rider, bool other_things, std::string_view row_name) {
  auto refuse = [&](const std::string& phrase) {
    return text::fmt("units.{}: an attached rider that {} is not simulated", row_name, phrase);
  };
  if (rider.kind != CardKind::Troop) return refuse("is a building");
  if (other_things || rider.death_damage > 0)
    return refuse(
        "leaves something on the board of its own besides its dismount (a spawn, an area, a projectile or a death blow)");
  if (rider.death_spawn && rider.death_spawn->count != 1)
    return refuse(text::fmt("leaves {} units where it dies", rider.death_spawn->count));
  if (rider.charge || rider.jump || rider.dash || rider.special)
    return refuse("moves on its own (a charge, a leap, a dash or a hook)");
  if (rider.kamikaze) return refuse("dies on its own hit");
  return std::nullopt;
}

std::optional<std::vector<std::int32_t>> positive_list(const std::optional<std::vector<std::int32_t>>& list) {
  if (!list || list->empty()) return std::nullopt;
  for (auto v : *list)
    if (v < 1) return std::nullopt;
  return list;
}

std::string enchant_refusal(std::string_view reason) { return text::fmt("the unit's enchant: {}; not simulated", reason); }
std::string idle_buff_refusal(std::string_view buff_name, std::string_view reason) {
  return text::fmt("the unit's idle buff {}: {}; not simulated", buff_name, reason);
}
std::string transform_refusal(std::string_view reason) {
  return text::fmt("the unit's transformation: {}; not simulated", reason);
}

}  // namespace kobrant
