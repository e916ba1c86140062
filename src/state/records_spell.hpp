#pragma once
// Spells in flight: how each moves and lands (its motion, one of ten) and the state that motion
// keeps from tick to tick. The spell code owns the meanings; these declarations fix the saved form.
#include <cstdint>
#include <variant>
#include <vector>

#include "state/records_shared.hpp"

namespace kobrant {

struct Pulse {
  Vec2 pos;
  std::int32_t life_ms = 0;  // pulses fall only while it is 1 or more
  std::int32_t next_ms = 0;
  static constexpr auto json_record() {
    using R = Pulse;
    return json::record<R>("Pulse", json::required("pos", &R::pos), json::required("life_ms", &R::life_ms),
                           json::required("next_ms", &R::next_ms));
  }
  friend bool operator==(const Pulse&, const Pulse&) = default;
};

// A unit a capture roll has caught.
struct Captive {
  EntityId id;
  std::int32_t d0 = 0;  // millitiles from the roll's point when caught
  bool joined = false;  // rides on the roll's point
  static constexpr auto json_record() {
    using R = Captive;
    return json::record<R>("Captive", json::required("id", &R::id), json::required("d0", &R::d0),
                           json::required("joined", &R::joined));
  }
  friend bool operator==(const Captive&, const Captive&) = default;
};

// A flight to a point.
struct FlightMotion {
  Vec2 pos;
  Vec2 aim;
  Vec2 frac;  // in 1/65536 subtile
  std::int32_t delay_ms = 0;
  static constexpr auto json_record() {
    using R = FlightMotion;
    return json::struct_variant<R>("SpellMotion::Flight", json::required("pos", &R::pos),
                                   json::required("aim", &R::aim), json::required("frac", &R::frac),
                                   json::required("delay_ms", &R::delay_ms));
  }
  friend bool operator==(const FlightMotion&, const FlightMotion&) = default;
};

// A flight that turns into a roll where it lands.
struct AirborneMotion {
  Vec2 pos;
  Vec2 aim;
  Vec2 frac;
  Vec2 roll_start;
  std::int32_t roll_len = 0;
  static constexpr auto json_record() {
    using R = AirborneMotion;
    return json::struct_variant<R>("SpellMotion::Airborne", json::required("pos", &R::pos),
                                   json::required("aim", &R::aim), json::required("frac", &R::frac),
                                   json::required("roll_start", &R::roll_start),
                                   json::required("roll_len", &R::roll_len));
  }
  friend bool operator==(const AirborneMotion&, const AirborneMotion&) = default;
};

// A rolling strip.
struct RollingMotion {
  Vec2 pos;
  std::int32_t travelled = 0;
  std::int32_t len = 0;
  std::vector<EntityId> hit;  // ascending by slot, then generation
  static constexpr auto json_record() {
    using R = RollingMotion;
    return json::struct_variant<R>("SpellMotion::Rolling", json::required("pos", &R::pos),
                                   json::required("travelled", &R::travelled), json::required("len", &R::len),
                                   json::required("hit", &R::hit));
  }
  friend bool operator==(const RollingMotion&, const RollingMotion&) = default;
};

// A roll that catches units and carries them.
struct CaptureRollMotion {
  Vec2 pos;
  std::int32_t travelled = 0;
  std::uint32_t age = 0;
  std::vector<Captive> captives;
  static constexpr auto json_record() {
    using R = CaptureRollMotion;
    return json::struct_variant<R>("SpellMotion::CaptureRoll", json::required("pos", &R::pos),
                                   json::required("travelled", &R::travelled), json::required("age", &R::age),
                                   json::required("captives", &R::captives));
  }
  friend bool operator==(const CaptureRollMotion&, const CaptureRollMotion&) = default;
};

struct AreaMotion {
  Vec2 pos;
  static constexpr auto json_record() {
    return json::struct_variant<AreaMotion>("SpellMotion::Area", json::required("pos", &AreaMotion::pos));
  }
  friend bool operator==(const AreaMotion&, const AreaMotion&) = default;
};

// An area that pulses: its payload is one Pulse.
struct PulsingMotion {
  Pulse pulse;
  static constexpr auto json_record() {
    return json::newtype_variant<PulsingMotion>("SpellMotion::Pulsing", &PulsingMotion::pulse);
  }
  friend bool operator==(const PulsingMotion&, const PulsingMotion&) = default;
};

// A fuse.
struct FuseMotion {
  Vec2 pos;
  std::int32_t ms = 0;
  static constexpr auto json_record() {
    using R = FuseMotion;
    return json::struct_variant<R>("SpellMotion::Fuse", json::required("pos", &R::pos), json::required("ms", &R::ms));
  }
  friend bool operator==(const FuseMotion&, const FuseMotion&) = default;
};

// A series of strikes.
struct StrikesMotion {
  Vec2 pos;
  std::int32_t life_ms = 0;
  std::int32_t next_ms = 0;
  std::uint8_t k = 0;
  std::vector<EntityId> struck;
  static constexpr auto json_record() {
    using R = StrikesMotion;
    return json::struct_variant<R>("SpellMotion::Strikes", json::required("pos", &R::pos),
                                   json::required("life_ms", &R::life_ms), json::required("next_ms", &R::next_ms),
                                   json::required("k", &R::k), json::required("struck", &R::struck));
  }
  friend bool operator==(const StrikesMotion&, const StrikesMotion&) = default;
};

// A schedule of areas timed from the spell's first tick.
struct ScheduledMotion {
  Vec2 pos;
  std::uint32_t born = 0;
  std::uint32_t fired = 0;  // bit j: action j done
  static constexpr auto json_record() {
    using R = ScheduledMotion;
    return json::struct_variant<R>("SpellMotion::Scheduled", json::required("pos", &R::pos),
                                   json::required("born", &R::born), json::required("fired", &R::fired));
  }
  friend bool operator==(const ScheduledMotion&, const ScheduledMotion&) = default;
};

// An ability area attached to a unit.
struct AttachedMotion {
  EntityId parent;
  Vec2 pos;
  std::uint8_t part = 0;  // which of the card's ability areas
  std::int32_t life_ms = 0;
  std::int32_t next_ms = 0;
  static constexpr auto json_record() {
    using R = AttachedMotion;
    return json::struct_variant<R>("SpellMotion::Attached", json::required("parent", &R::parent),
                                   json::required("pos", &R::pos), json::required("part", &R::part),
                                   json::required("life_ms", &R::life_ms), json::required("next_ms", &R::next_ms));
  }
  friend bool operator==(const AttachedMotion&, const AttachedMotion&) = default;
};

using SpellMotion = std::variant<FlightMotion, AirborneMotion, RollingMotion, CaptureRollMotion, AreaMotion,
                                 PulsingMotion, FuseMotion, StrikesMotion, ScheduledMotion, AttachedMotion>;

struct Spell {
  Team team = Team::Blue;
  std::uint16_t card = 0;
  std::int32_t level = 0;
  std::int32_t damage = 0;  // level-scaled when the spell was made
  std::int32_t pulse = 0;
  SpellMotion motion;
  std::uint8_t depth = 0;   // links down the card's chain of spell effects
  std::uint16_t flown = 0;  // ticks of flight, held at 65535
  static constexpr auto json_record() {
    using R = Spell;
    return json::record<R>("Spell", json::required("team", &R::team),
                           json::required("card", &R::card).marked(row_mark::kCard),
                           json::required("level", &R::level), json::required("damage", &R::damage),
                           json::required("pulse", &R::pulse), json::required("motion", &R::motion),
                           json::defaulted("depth", &R::depth), json::defaulted("flown", &R::flown));
  }
  friend bool operator==(const Spell&, const Spell&) = default;
};

}  // namespace kobrant

KOBRANT_JSON_RECORD_EXTERN(kobrant::Pulse);
KOBRANT_JSON_RECORD_EXTERN(kobrant::Captive);
KOBRANT_JSON_RECORD_EXTERN(kobrant::FlightMotion);
KOBRANT_JSON_RECORD_EXTERN(kobrant::AirborneMotion);
KOBRANT_JSON_RECORD_EXTERN(kobrant::RollingMotion);
KOBRANT_JSON_RECORD_EXTERN(kobrant::CaptureRollMotion);
KOBRANT_JSON_RECORD_EXTERN(kobrant::AreaMotion);
KOBRANT_JSON_RECORD_EXTERN(kobrant::PulsingMotion);
KOBRANT_JSON_RECORD_EXTERN(kobrant::FuseMotion);
KOBRANT_JSON_RECORD_EXTERN(kobrant::StrikesMotion);
KOBRANT_JSON_RECORD_EXTERN(kobrant::ScheduledMotion);
KOBRANT_JSON_RECORD_EXTERN(kobrant::AttachedMotion);
KOBRANT_JSON_RECORD_EXTERN(kobrant::Spell);
