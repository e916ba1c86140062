#pragma once
// The converters of a row's mechanic blocks and of the area and projectile objects it names.
// Each gives no block, the block, or a refusal that ends the row's conversion. The unit
// conversion and the load call them at fixed steps.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "card/buff_table.hpp"
#include "card/card_def.hpp"
#include "card/load_tables.hpp"
#include "cardtable/raw_card.hpp"
#include "cardtable/raw_spell_projectile.hpp"

namespace kobrant {

template <class T>
using Block = std::expected<std::optional<T>, std::string>;

// A table flag: absent reads as false.
inline bool flag(const std::optional<bool>& b) { return b.value_or(false); }

struct BombShape;

// Spell rows and hitpoint-less bombs.
std::expected<UnitConversion, std::string> convert_spell(RawCard&& row, BuffTable& table, const LoadTables& tables);
std::expected<UnitConversion, std::string> convert_death_bomb(RawCard&& row, std::int32_t deploy_time_ms,
                                                              std::int32_t damage, std::int32_t radius,
                                                              bool with_death_spawn, BuffTable& table,
                                                              const LoadTables& tables);

// Spawned-unit blocks: each block with the name of the unit it puts down.
Block<std::pair<SpawnerDef, std::string>> spawner_of(const std::optional<RawSpawner>& block);
std::expected<std::pair<AttachDef, std::string>, std::string> convert_attach(const RawSpawner& block);
Block<std::pair<DeathSpawnDef, std::string>> death_spawn_counts(const std::optional<RawDeathSpawn>& block);

// Movement, attack and elixir blocks.
Block<ChargeDef> charge_of(const std::optional<RawCharge>& block, CardKind kind);
Block<JumpDef> jump_of(const std::optional<RawJump>& block, CardKind kind);
Block<DashDef> dash_of(const std::optional<RawDash>& block, CardKind kind);
Block<ReflectDef> reflect_of(const std::optional<RawReflectedAttack>& block, BuffTable& table);
Block<VariableDamageDef> variable_damage_of(const std::optional<RawVariableDamage>& block);
Block<ComboDef> combo_of(const std::optional<RawCombo>& block);
Block<SpecialDef> special_of(const std::optional<RawSpecial>& block, CardKind kind);
std::optional<RangeShotDef> range_shot_of(const RawProjectileObj& object);
std::expected<CustomShotDef, std::string> custom_first_projectile_of(std::string_view name,
                                                                     const std::map<std::string, json::Value>& projectiles);
Block<ManaDef> mana_of(const std::optional<RawMana>& block, CardKind kind);
Block<AbilityDef> ability_of(const std::optional<RawAbility>& block, CardKind kind, BuffTable& table);

// Blocks read from the unit's action graph.
std::expected<AttackSelectDef, std::string> attack_select_of(const std::optional<RawActionGraph>& graph,
                                                             const RawAttackSelect& block);
std::expected<EnchantDef, std::string> enchant_of(const std::optional<RawActionGraph>& graph,
                                                  const RawEnchantFriends& block);
// The transformation and the name of the row it turns into.
std::expected<std::pair<TransformDef, std::string>, std::string> transform_of(
    const std::optional<RawActionGraph>& graph, const RawTransform& block);
std::expected<ParryDef, std::string> counter_of(const std::optional<RawActionGraph>& graph, BuffTable& table,
                                                const RawParry& block);
// The idle buff and the name of the area it pulses, when it has one.
std::expected<std::pair<IdleBuffDef, std::optional<std::string>>, std::string> idle_buff_of(BuffTable& table,
                                                                                             const RawIdleBuff& block);

// Area and projectile objects a row names; the load wraps an area's shape with placement
// Anywhere.
std::expected<ShapeConversion, std::string> convert_area_effect(const RawAreaEffect& area, BuffTable& table,
                                                                const LoadTables& tables);
std::expected<ShapeConversion, std::string> idle_buff_area_of(const RawAreaEffect& area, BuffTable& table,
                                                              const LoadTables& tables);
std::expected<ShapeConversion, std::string> spawn_area_effect_of(const RawAreaEffect& area, BuffTable& table,
                                                                 const LoadTables& tables);
std::expected<ShapeConversion, std::string> deploy_area_effect_of(const RawAreaEffect& area,
                                                                  std::string_view unit_name, BuffTable& table,
                                                                  const LoadTables& tables);
std::expected<SpellConversion, std::string> death_projectile_of(const RawSpellProjectile& projectile,
                                                                BuffTable& table, const LoadTables& tables);
// Whether an area's action graph runs nothing but its schedule.
bool graph_within_schedule(const RawAreaEffect& area, const RawSchedule& schedule);

}  // namespace kobrant
