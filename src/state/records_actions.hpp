#pragma once
// Actions due at a later time: a transform, a delayed hit, a delayed buff or a hero's ability.
#include <cstdint>
#include <variant>

#include "state/records_shared.hpp"

namespace kobrant {

// A live unit turned in place into another card row.
struct TransformAction {
  EntityId entity;
  std::uint16_t into = 0;
  bool reset_target = false;  // also drops its target and attack state
  static constexpr auto json_record() {
    using R = TransformAction;
    return json::struct_variant<R>("ScheduledAction::Transform", json::required("entity", &R::entity),
                                   json::required("into", &R::into).marked(row_mark::kCard), json::required("reset_target", &R::reset_target));
  }
  friend bool operator==(const TransformAction&, const TransformAction&) = default;
};

struct DamageAction {
  EntityId target;
  std::int32_t amount = 0;
  std::int32_t crown_pct = 0;  // the share a crown tower takes
  static constexpr auto json_record() {
    using R = DamageAction;
    return json::struct_variant<R>("ScheduledAction::Damage", json::required("target", &R::target),
                                   json::required("amount", &R::amount), json::required("crown_pct", &R::crown_pct));
  }
  friend bool operator==(const DamageAction&, const DamageAction&) = default;
};

struct BuffAction {
  EntityId target;
  std::uint16_t buff = 0;  // buff row
  std::int32_t time_ms = 0;
  static constexpr auto json_record() {
    using R = BuffAction;
    return json::struct_variant<R>("ScheduledAction::Buff", json::required("target", &R::target),
                                   json::required("buff", &R::buff).marked(row_mark::kBuff), json::required("time_ms", &R::time_ms));
  }
  friend bool operator==(const BuffAction&, const BuffAction&) = default;
};

// A hero's ability, pressed for `team` at `cost` (given back when the hero is gone by then).
struct AbilityAction {
  EntityId hero;
  Team team = Team::Blue;
  std::int32_t cost = 0;
  bool started = false;  // until then the action waits and its time does not run
  bool waited = false;
  static constexpr auto json_record() {
    using R = AbilityAction;
    return json::struct_variant<R>("ScheduledAction::Ability", json::required("hero", &R::hero),
                                   json::defaulted("team", &R::team), json::defaulted("cost", &R::cost),
                                   json::defaulted("started", &R::started), json::defaulted("waited", &R::waited));
  }
  friend bool operator==(const AbilityAction&, const AbilityAction&) = default;
};

using ScheduledAction = std::variant<TransformAction, DamageAction, BuffAction, AbilityAction>;

struct Scheduled {
  std::int32_t ms = 0;  // fires once it is 0 or less
  ScheduledAction action;
  static constexpr auto json_record() {
    return json::record<Scheduled>("Scheduled", json::required("ms", &Scheduled::ms),
                                   json::required("action", &Scheduled::action));
  }
  friend bool operator==(const Scheduled&, const Scheduled&) = default;
};

}  // namespace kobrant

KOBRANT_JSON_RECORD_EXTERN(kobrant::TransformAction);
KOBRANT_JSON_RECORD_EXTERN(kobrant::DamageAction);
KOBRANT_JSON_RECORD_EXTERN(kobrant::BuffAction);
KOBRANT_JSON_RECORD_EXTERN(kobrant::AbilityAction);
KOBRANT_JSON_RECORD_EXTERN(kobrant::Scheduled);
