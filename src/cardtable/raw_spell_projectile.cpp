/*
 * Defines the readers and the deep equality for RawSpellProjectile. The readers forward to generic
 * json routines; the spawn_projectile readers fill a std::unique_ptr, which is how one level of a
 * chain owns the next. A unique_ptr member makes the struct move-only and makes a defaulted
 * comparison compare addresses. Equality is therefore written by hand: flat_fields ties every
 * other member into one tuple, and operator== compares those tuples, then steps down both chains
 * together.
 */
#include "cardtable/raw_spell_projectile.hpp"

#include <tuple>

namespace kobrant {

std::expected<RawSpellProjectile, std::string> RawSpellProjectile::deserialize_text(json::Cursor& cursor) {
  return json::read_text<RawSpellProjectile>(cursor);
}

std::expected<RawSpellProjectile, std::string> RawSpellProjectile::deserialize_value(json::Value&& value) {
  return json::from_value<RawSpellProjectile>(std::move(value));
}

// This uses the same cursor as deserialize_text; only the result type differs, and that type is
// what turns null into an empty optional.
std::expected<std::optional<RawSpellProjectile>, std::string> RawSpellProjectile::deserialize_option_text(
    json::Cursor& cursor) {
  return json::read_text<std::optional<RawSpellProjectile>>(cursor);
}

// out is a unique_ptr, so whatever level is read becomes owned by the caller's pointer; the bool
// is seq.next's.
std::expected<bool, std::string> RawSpellProjectile::read_spawn_projectile_text(
    json::SeqText& seq, std::unique_ptr<RawSpellProjectile>& out) {
  return seq.next(out);
}

// Value-sequence counterpart of the text reader, with the same unique_ptr out.
std::expected<bool, std::string> RawSpellProjectile::read_spawn_projectile_value(
    json::SeqValue& seq, std::unique_ptr<RawSpellProjectile>& out) {
  return seq.next(out);
}

std::size_t RawSpellProjectile::field_index(std::string_view key) {
  return json::RecordInfo<RawSpellProjectile>::field_index(key);
}

namespace {

// std::tie builds a tuple of const references, so nothing is copied. spawn_projectile is the only
// member left out, because operator== walks it separately. A member added to the struct but not
// listed here is ignored by equality.
auto flat_fields(const RawSpellProjectile& p) {
  return std::tie(p.name, p.speed, p.damage, p.crown_tower_damage_percent, p.radius_milli, p.aoe_to_air,
                  p.aoe_to_ground, p.only_enemies, p.pushback_milli, p.pushback_all, p.maximum_targets,
                  p.projectile_radius_milli, p.projectile_radius_y_milli, p.projectile_range_milli,
                  p.min_distance_milli, p.spawn_character, p.spawn_character_count, p.spawn_character_deploy_time_ms,
                  p.spawn_character_level_index, p.spawn_area_effect_object, p.target_buff, p.buff_time_ms,
                  p.spawn_count, p.scatter, p.action_graph);
}

}  // namespace

bool operator==(const RawSpellProjectile& a, const RawSpellProjectile& b) {
  const RawSpellProjectile* x = &a;
  const RawSpellProjectile* y = &b;
  // Walk the chain level by level instead of recursing.
  for (;;) {
    // Tuple != compares member by member in the listed order and stops at the first difference.
    if (flat_fields(*x) != flat_fields(*y)) return false;
    // Chains of different length are unequal: if a has two levels, b has one, and their first
    // levels match, a still has a next level and b does not, so false is returned.
    if (!x->spawn_projectile || !y->spawn_projectile) return !x->spawn_projectile && !y->spawn_projectile;
    // Both pointers are non-null here, since the line above returns whenever either is null.
    x = x->spawn_projectile.get();
    y = y->spawn_projectile.get();
  }
}

KOBRANT_JSON_RECORD_INSTANCE(RawSpellProjectile);

}  // namespace kobrant
