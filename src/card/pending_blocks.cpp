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

std::expected<UnitConversion, std::string> convert_death_bomb(RawCard&&, std::int32_t, std::int32_t, std::int32_t, bool,
                                                              BuffTable&, const LoadTables&) {
  return std::unexpected(pending("a death bomb"));
}
std::expected<std::pair<SpawnerDef, std::string>, std::string> spawner_of(const RawSpawner&) {
  return std::unexpected(pending("the spawner"));
}
std::expected<std::pair<AttachDef, std::string>, std::string> convert_attach(const RawSpawner&) {
  return std::unexpected(pending("the attached riders"));
}
Block<std::pair<DeathSpawnDef, std::string>> death_spawn_counts(const std::optional<RawDeathSpawn>& b) {
  if (!b) return std::nullopt;
  return std::unexpected(pending("the death spawn"));
}
Block<ChargeDef> charge_of(const std::optional<RawCharge>& b, CardKind) {
  if (!b) return std::nullopt;
  return std::unexpected(pending("the charge"));
}
Block<JumpDef> jump_of(const std::optional<RawJump>& b, CardKind) {
  if (!b) return std::nullopt;
  return std::unexpected(pending("the jump"));
}
Block<DashDef> dash_of(const std::optional<RawDash>& b, CardKind) {
  if (!b) return std::nullopt;
  return std::unexpected(pending("the dash"));
}
Block<ReflectDef> reflect_of(const std::optional<RawReflectedAttack>& b, BuffTable&) {
  if (!b) return std::nullopt;
  return std::unexpected(pending("the reflected attack"));
}
Block<VariableDamageDef> variable_damage_of(const std::optional<RawVariableDamage>& b) {
  if (!b) return std::nullopt;
  return std::unexpected(pending("the variable damage"));
}
Block<ComboDef> combo_of(const std::optional<RawCombo>& b) {
  if (!b) return std::nullopt;
  return std::unexpected(pending("the combo"));
}
Block<SpecialDef> special_of(const std::optional<RawSpecial>& b, CardKind) {
  if (!b) return std::nullopt;
  return std::unexpected(pending("the special attack"));
}
std::expected<CustomShotDef, std::string> custom_first_projectile_of(std::string_view,
                                                                     const std::map<std::string, json::Value>&) {
  return std::unexpected(pending("the custom first projectile"));
}
Block<ManaDef> mana_of(const std::optional<RawMana>& b, CardKind) {
  if (!b) return std::nullopt;
  return std::unexpected(pending("the elixir block"));
}
Block<AbilityDef> ability_of(const std::optional<RawAbility>& b, CardKind, BuffTable&) {
  if (!b) return std::nullopt;
  return std::unexpected(pending("the ability"));
}
std::expected<AttackSelectDef, std::string> attack_select_of(const std::optional<RawActionGraph>&,
                                                             const RawAttackSelect&) {
  return std::unexpected(pending("the attack selector"));
}
std::expected<EnchantDef, std::string> enchant_of(const std::optional<RawActionGraph>&, const RawEnchantFriends&) {
  return std::unexpected(pending("the enchant"));
}
std::expected<std::pair<TransformDef, std::string>, std::string> transform_of(const std::optional<RawActionGraph>&,
                                                                              const RawTransform&) {
  return std::unexpected(pending("the transformation"));
}
std::expected<ParryDef, std::string> counter_of(const std::optional<RawActionGraph>&, BuffTable&, const RawParry&) {
  return std::unexpected(pending("the counter"));
}
std::expected<std::pair<IdleBuffDef, std::optional<std::string>>, std::string> idle_buff_of(BuffTable&,
                                                                                             const RawIdleBuff&) {
  return std::unexpected(pending("the idle buff"));
}

std::expected<void, std::string> CardDb::load_hero_forms(CardDb&, json::Value&&, BuffTable&, const LoadTables&) {
  return std::unexpected(pending("a hero-form row"));
}

}  // namespace kobrant
