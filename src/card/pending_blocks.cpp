// Builders whose conversions are still to come. Until each is written, a row that needs it is
// refused with the block's name, never converted wrongly; replace a function here by its real
// converter in a file of its own.
#include <string>

#include "card/block_builders.hpp"
#include "card/card_db.hpp"

namespace kobrant {

namespace {
std::string pending(std::string_view block) {
  return std::string(block) + " is not converted by this loader yet; not simulated";
}
}  // namespace

std::expected<AttackSelectDef, std::string> attack_select_of(const std::optional<RawActionGraph>&,
                                                             const RawAttackSelect&) {
  return std::unexpected(pending("the attack selector"));
}
std::expected<std::pair<TransformDef, std::string>, std::string> transform_of(const std::optional<RawActionGraph>&,
                                                                              const RawTransform&) {
  return std::unexpected(pending("the transformation"));
}

std::expected<void, std::string> CardDb::load_hero_forms(CardDb&, json::Value&&, BuffTable&, const LoadTables&) {
  return std::unexpected(pending("a hero-form row"));
}

}  // namespace kobrant
