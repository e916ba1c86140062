#pragma once
// The small forms every saved record is built from, declared once for the record engine: the
// handle and the point (declared beside their types, which sit below the engine's users), the
// generator, the buff a shot carries, a unit's buff and enchant slots, the sides and the
// other enums of the entity table, the enchant on its way, and the battle's outcome.
#include <cstdint>
#include <optional>
#include <variant>

#include "card/buff_apply.hpp"
#include "entity/entity_id.hpp"
#include "entity/enums.hpp"
#include "entity/slots.hpp"
#include "fixed/rng.hpp"
#include "fixed/vec2.hpp"
#include "json/record.hpp"
#include "state/outcome.hpp"
#include "state/row_mark.hpp"

namespace kobrant::json {

template <>
struct Declared<EntityId> {
  static constexpr auto json_record() {
    using R = EntityId;
    return record<R>("EntityId", required("index", &R::index), required("generation", &R::generation));
  }
};

template <>
struct Declared<Vec2> {
  static constexpr auto json_record() { return record<Vec2>("Vec2", required("x", &Vec2::x), required("y", &Vec2::y)); }
};

// Both words as they stand: nothing checks that the increment is odd.
template <>
struct Declared<Rng> {
  static constexpr auto json_record() { return record<Rng>("Rng", required("state", &Rng::state), required("inc", &Rng::inc)); }
};

// The last four may be missing, also from the end of the array form.
template <>
struct Declared<BuffSlot> {
  static constexpr auto json_record() {
    using R = BuffSlot;
    return record<R>("BuffSlot", required("id", &R::id).marked(row_mark::kBuffPlusOne), required("ms", &R::ms), required("pulse_ms", &R::pulse_ms),
                     required("pulse_amount", &R::pulse_amount), optional_may_end("source", &R::source),
                     defaulted("src_level", &R::src_level), defaulted("crown_amount", &R::crown_amount),
                     defaulted("reach_hidden", &R::reach_hidden));
  }
};

// The buff a shot applies where it hits.
template <>
struct Declared<BuffApply> {
  static constexpr auto json_record() {
    using R = BuffApply;
    return record<R>("BuffApply", required("buff", &R::buff).marked(row_mark::kBuff), required("time_ms", &R::time_ms));
  }
};

template <>
struct Declared<EnchantSlot> {
  static constexpr auto json_record() {
    using R = EnchantSlot;
    return record<R>("EnchantSlot", required("source", &R::source),
                     required("card", &R::card).marked(row_mark::kCard),
                     required("level", &R::level), required("count", &R::count), required("finish_ms", &R::finish_ms));
  }
};

}  // namespace kobrant::json

KOBRANT_JSON_RECORD_EXTERN(kobrant::EntityId);
KOBRANT_JSON_RECORD_EXTERN(kobrant::Vec2);
KOBRANT_JSON_RECORD_EXTERN(kobrant::Rng);
KOBRANT_JSON_RECORD_EXTERN(kobrant::BuffSlot);
KOBRANT_JSON_RECORD_EXTERN(kobrant::EnchantSlot);
KOBRANT_JSON_RECORD_EXTERN(kobrant::BuffApply);

namespace kobrant {

// The entity table's enums, saved by variant name.
constexpr json::UnitVariants<2> json_variants(Team) { return {VariantNames<Team>::names}; }
constexpr json::UnitVariants<4> json_variants(EntityKind) { return {VariantNames<EntityKind>::names}; }
constexpr json::UnitVariants<3> json_variants(AttackPhase) { return {VariantNames<AttackPhase>::names}; }
constexpr json::UnitVariants<3> json_variants(DashState) { return {VariantNames<DashState>::names}; }
constexpr json::UnitVariants<3> json_variants(HideState) { return {VariantNames<HideState>::names}; }

// An enchant on its way to a unit: in a shot, or beside its target in the effect buffer.
struct EnchantPayload {
  EntityId source;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  static constexpr auto json_record() {
    using R = EnchantPayload;
    return json::record<R>("EnchantPayload", json::required("source", &R::source),
                           json::required("card", &R::card).marked(row_mark::kCard),
                           json::required("level", &R::level));
  }
  friend bool operator==(const EnchantPayload&, const EnchantPayload&) = default;
};

// The outcome as a snapshot holds it: null while undecided, {"Winner":"Blue"} or "Draw".
struct OutcomeWinner {
  Team team = Team::Blue;
  static constexpr auto json_record() { return json::newtype_variant<OutcomeWinner>("Outcome::Winner", &OutcomeWinner::team); }
  friend bool operator==(const OutcomeWinner&, const OutcomeWinner&) = default;
};
struct OutcomeDraw {
  static constexpr auto json_record() { return json::unit_variant<OutcomeDraw>("Outcome::Draw"); }
  friend bool operator==(const OutcomeDraw&, const OutcomeDraw&) = default;
};
using SavedOutcome = std::optional<std::variant<OutcomeWinner, OutcomeDraw>>;

}  // namespace kobrant

KOBRANT_JSON_RECORD_EXTERN(kobrant::EnchantPayload);
KOBRANT_JSON_RECORD_EXTERN(kobrant::OutcomeWinner);
KOBRANT_JSON_RECORD_EXTERN(kobrant::OutcomeDraw);

namespace kobrant::json {

// The battle keeps its outcome in one byte; the snapshot shows the enum it stands for.
template <>
struct Via<Outcome> {
  using Saved = SavedOutcome;
  static Saved to_saved(Outcome o) {
    switch (o) {
      case Outcome::BlueWins: return OutcomeWinner{Team::Blue};
      case Outcome::RedWins: return OutcomeWinner{Team::Red};
      case Outcome::Draw: return OutcomeDraw{};
      case Outcome::Undecided: break;
    }
    return std::nullopt;
  }
  static Outcome from_saved(Saved&& s) {
    if (!s) return Outcome::Undecided;
    if (const auto* w = std::get_if<OutcomeWinner>(&*s)) return winner(w->team);
    return Outcome::Draw;
  }
};

}  // namespace kobrant::json
