/*
 * Out-of-line JSON hooks for the hero area, each forwarding to the generic json readers, plus a
 * deep equality that walks the end_area chain. Equality compares each level's plain fields through
 * flat_fields and then steps both chains together.
 */
#include "cardtable/raw_hero_area.hpp"

#include <tuple>

namespace kobrant {

std::expected<RawHeroArea, std::string> RawHeroArea::deserialize_text(json::Cursor& cursor) {
  return json::read_text<RawHeroArea>(cursor);
}

std::expected<RawHeroArea, std::string> RawHeroArea::deserialize_value(json::Value&& value) {
  return json::from_value<RawHeroArea>(std::move(value));
}

std::expected<std::optional<std::vector<RawHeroArea>>, std::string> RawHeroArea::deserialize_list_text(
    json::Cursor& cursor) {
  return json::read_text<std::optional<std::vector<RawHeroArea>>>(cursor);
}

std::expected<std::optional<std::vector<RawHeroArea>>, std::string> RawHeroArea::deserialize_list_value(
    json::Value&& value) {
  return json::from_value<std::optional<std::vector<RawHeroArea>>>(std::move(value));
}

std::expected<bool, std::string> RawHeroArea::read_end_area_text(json::SeqText& seq,
                                                                 std::unique_ptr<RawHeroArea>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawHeroArea::read_end_area_value(json::SeqValue& seq,
                                                                  std::unique_ptr<RawHeroArea>& out) {
  return seq.next(out);
}

std::size_t RawHeroArea::field_index(std::string_view key) { return json::RecordInfo<RawHeroArea>::field_index(key); }

namespace {

// Ties every field except end_area by reference, so a field added to RawHeroArea but not listed
// here is ignored by ==.
auto flat_fields(const RawHeroArea& a) {
  return std::tie(a.name, a.life_ms, a.hit_speed_ms, a.hit_speed_offset_ms, a.damage, a.damage_level_scaling,
                  a.crown_tower_damage_percent, a.radius_milli, a.hits_ground, a.hits_air, a.only_enemies,
                  a.pushback_milli, a.follow_parent, a.stay_after_parent_dies, a.buff, a.buff_time_ms);
}

}  // namespace

bool operator==(const RawHeroArea& a, const RawHeroArea& b) {
  const RawHeroArea* x = &a;
  const RawHeroArea* y = &b;
  // A loop rather than recursion, so a long chain does not deepen the stack. For example, if a has
  // two levels and b has one: level 0 matches and both have a next, so both step; level 1 matches,
  // then x has a next and y does not, so the result is false.
  for (;;) {
    if (flat_fields(*x) != flat_fields(*y)) return false;
    if (!x->end_area || !y->end_area) return !x->end_area && !y->end_area;
    x = x->end_area.get();
    y = y->end_area.get();
  }
}

KOBRANT_JSON_RECORD_INSTANCE(RawHeroArea);

}  // namespace kobrant
