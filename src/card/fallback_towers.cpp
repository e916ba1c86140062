/*
 * Hands out a JSON card table built into the program, holding one row each for the king tower and
 * the princess tower.
 */
#include "card/fallback_towers.hpp"

namespace kobrant {

std::string_view fallback_towers_json() {
  // Static constexpr storage outlives every call, so the returned view never dangles. Any edit to
  // this text must stay valid JSON in the card table's field layout.
  static constexpr std::string_view kText = R"json({"version":"fallback","cards":[{"name":"KingTower","kind":"building","rarity":"Common","hitpoints":2400,"damage":50,"hit_speed_ms":1000,"range_milli":7000,"sight_range_milli":7000,"collision_radius_milli":2000,"attacks_air":true,"attacks_ground":true,"no_deploy_size_tiles":[18,16],"projectile":{"name":"KingProjectile","speed":1000}},{"name":"PrincessTower","kind":"building","rarity":"Common","hitpoints":1400,"damage":50,"hit_speed_ms":800,"range_milli":7500,"sight_range_milli":7500,"collision_radius_milli":1500,"attacks_air":true,"attacks_ground":true,"no_deploy_size_tiles":[11,21],"projectile":{"name":"TowerPrincessProjectile","speed":600}}]})json";
  return kText;
}

}  // namespace kobrant
