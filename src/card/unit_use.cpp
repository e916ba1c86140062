#include "card/unit_use.hpp"

#include <array>

namespace kobrant {

std::string_view UnitUse::variant_name() const {
  static constexpr std::array<std::string_view, 25> kNames = {
      "Spell",          "Spawner",         "DeathSpawn",   "DeathAreaEffect", "SecondSummon",
      "DeathProjectile", "DeathProjectileRelease", "DeployAreaEffect", "SpawnAreaEffect",
      "IdleArea",       "SpellSummon",     "ProjectileArea", "LifeState",    "Morph",
      "Attach",         "GuardUnit",       "LaneSwitchBomb", "SoulUnit",     "SummonMember",
      "VariantForm",    "BuffDeathSpawn",  "Transform",    "Scheduled",      "DeploySpawnArea",
      "DeploySpawn"};
  return kNames.at(kind);
}

std::vector<NamedUse> split_uses(std::vector<NamedUse> uses) {
  std::vector<NamedUse> out;
  out.reserve(uses.size());
  for (auto& u : uses)
    if (u.first.is_object()) out.push_back(std::move(u));
  for (auto& u : uses)
    if (!u.first.is_object()) out.push_back(std::move(u));
  return out;
}

}  // namespace kobrant
