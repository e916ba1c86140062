/*
 * Declares the saved form of combat state: hits queued in a DamageBuffer until Resolve, and
 * Projectile, a shot in flight. A Projectile's optional parts (Straight, Carrier, SpearTrail,
 * ChainHop with its own optional EvoHop, and BounceHop) are set only for the shots that use them.
 * Each struct's json_record lists its members under their saved names and marks each one required,
 * defaulted or optional, and a member left out of that list has no saved form. The defaulted
 * operator== compares every member in turn, lists element by element and in order.
 */
#pragma once
// Damage waiting for the Resolve phase, and shots in flight with their optional parts. The
// combat code owns what the fields mean; these declarations fix their saved form.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "state/records_shared.hpp"

namespace kobrant {

// One buffered hit; lands in Resolve.
struct Hit {
  // Only target and amount are required in the saved form; the two flags are defaulted, so a
  // snapshot without them loads both as false.
  EntityId target;
  // A signed 32-bit amount; the record itself keeps no range on it.
  std::int32_t amount = 0;
  bool ignores_hide = false;  // lands on a hidden building too
  bool own = false;           // lands whole, without the target's damage reduction
  static constexpr auto json_record() {
    using R = Hit;
    return json::record<R>("Hit", json::required("target", &R::target), json::required("amount", &R::amount),
                           json::defaulted("ignores_hide", &R::ignores_hide), json::defaulted("own", &R::own));
  }
  friend bool operator==(const Hit&, const Hit&) = default;
};

// Two buffers compare equal only when they hold the same hits in the same order, since the order
// is part of how they land.
struct DamageBuffer {
  std::vector<Hit> hits;  // in the order buffered, which is the order they land
  static constexpr auto json_record() { return json::record<DamageBuffer>("DamageBuffer", json::required("hits", &DamageBuffer::hits)); }
  friend bool operator==(const DamageBuffer&, const DamageBuffer&) = default;
};

// A shot that hits the units on its way, or flies out and back.
struct Straight {
  // origin, reach, push, push_all, only_enemies, hold, period, start, t and hit must all appear in
  // a snapshot; only stop_on_hit and thrower may be missing.
  Vec2 origin;
  std::int32_t reach = 0;
  std::int32_t push = 0;  // below 1: no push
  bool push_all = false;
  bool only_enemies = false;
  std::int32_t hold = 0;
  std::int32_t period = 0;  // ticks of an out-and-back throw; below 1 for a shot that flies on
  std::int32_t start = 0;
  std::int32_t t = 0;
  // Each Straight keeps its own list of struck ids, so units one shot has hit are not seen by
  // another shot's list.
  std::vector<EntityId> hit;
  bool stop_on_hit = false;
  // Empty when the shot has no thrower; saved with optional_may_end, like each optional part of
  // Projectile.
  std::optional<EntityId> thrower;
  static constexpr auto json_record() {
    using R = Straight;
    return json::record<R>("Straight", json::required("origin", &R::origin), json::required("reach", &R::reach),
                           json::required("push", &R::push), json::required("push_all", &R::push_all),
                           json::required("only_enemies", &R::only_enemies), json::required("hold", &R::hold),
                           json::required("period", &R::period), json::required("start", &R::start),
                           json::required("t", &R::t), json::required("hit", &R::hit),
                           json::defaulted("stop_on_hit", &R::stop_on_hit),
                           json::optional_may_end("thrower", &R::thrower));
  }
  friend bool operator==(const Straight&, const Straight&) = default;
};

// A carried volley, released where the shot lands.
struct Carrier {
  // Only from, card and damage are required; bonus and bonus_crown read 0 when missing.
  Vec2 from;
  // Tagged with row_mark::kCard, as is each card field in this file, so the saved form marks the
  // value as a card row.
  std::uint16_t card = 0;
  std::int32_t damage = 0;
  std::int32_t bonus = 0;
  std::int32_t bonus_crown = 0;
  static constexpr auto json_record() {
    using R = Carrier;
    return json::record<R>("Carrier", json::required("from", &R::from),
                           json::required("card", &R::card).marked(row_mark::kCard),
                           json::required("damage", &R::damage), json::defaulted("bonus", &R::bonus),
                           json::defaulted("bonus_crown", &R::bonus_crown));
  }
  friend bool operator==(const Carrier&, const Carrier&) = default;
};

// The extra state of an evolved form's chain.
struct EvoHop {
  std::uint16_t n = 0;  // held at 65535
  std::uint32_t shot = 0;
  static constexpr auto json_record() {
    return json::record<EvoHop>("EvoHop", json::required("n", &EvoHop::n), json::required("shot", &EvoHop::shot));
  }
  friend bool operator==(const EvoHop&, const EvoHop&) = default;
};

// left, radius and hit are required; wait reads 0 when missing, and evo is set only for the
// evolved form's chain.
struct ChainHop {
  std::uint8_t left = 0;
  std::int32_t radius = 0;
  std::vector<EntityId> hit;  // oldest first
  std::uint8_t wait = 0;
  std::optional<EvoHop> evo;
  static constexpr auto json_record() {
    using R = ChainHop;
    return json::record<R>("ChainHop", json::required("left", &R::left), json::required("radius", &R::radius),
                           json::required("hit", &R::hit), json::defaulted("wait", &R::wait),
                           json::optional_may_end("evo", &R::evo));
  }
  friend bool operator==(const ChainHop&, const ChainHop&) = default;
};

// Unlike ChainHop, hit here is defaulted, so a snapshot without it loads an empty list; left,
// range and from are required.
struct BounceHop {
  std::uint8_t left = 0;
  std::int32_t range = 0;
  Vec2 from;
  std::vector<EntityId> hit;
  static constexpr auto json_record() {
    using R = BounceHop;
    return json::record<R>("BounceHop", json::required("left", &R::left), json::required("range", &R::range),
                           json::required("from", &R::from), json::defaulted("hit", &R::hit));
  }
  friend bool operator==(const BounceHop&, const BounceHop&) = default;
};

// The trail a shot leaves behind while it flies.
struct SpearTrail {
  // All four fields are required whenever the trail is saved; the trail as a whole is optional on
  // Projectile.
  std::uint16_t card = 0;
  std::int32_t level = 0;
  std::uint16_t steps = 0;  // held at 65535
  std::uint16_t next = 0;   // held at 65535
  static constexpr auto json_record() {
    using R = SpearTrail;
    return json::record<R>("SpearTrail", json::required("card", &R::card).marked(row_mark::kCard),
                           json::required("level", &R::level),
                           json::required("steps", &R::steps), json::required("next", &R::next));
  }
  friend bool operator==(const SpearTrail&, const SpearTrail&) = default;
};

// A shot in flight: the first eleven fields are always saved, the rest default when missing.
struct Projectile {
  Team team = Team::Blue;
  Vec2 pos;
  EntityId target;
  Vec2 aim;
  std::int32_t speed = 0;
  std::int32_t damage = 0;
  std::int32_t crown_pct = 0;
  std::int32_t splash = 0;
  bool hits_air = false;
  bool hits_ground = false;
  // Example: a frac x of 32768 is half a subtile, since 32768 / 65536 = 0.5.
  Vec2 frac;  // in 1/65536 subtile
  bool fresh = false;
  std::optional<BuffApply> buff;
  std::int32_t pulse = 0;
  // Tagged as a card row, like release and Carrier::card.
  std::optional<std::uint16_t> firer_card;
  std::optional<EntityId> firer;
  bool deflected = false;
  std::optional<Straight> straight;
  std::optional<EntityId> hook;
  std::optional<Carrier> carrier;
  bool fixed = false;
  // The kCard mark is placed on the whole optional pair, whose first member is the card row.
  std::optional<std::pair<std::uint16_t, std::int32_t>> release;  // card row, level
  bool buff_first = false;
  std::int32_t src_level = 0;
  std::optional<EnchantPayload> enchant;
  std::int32_t bonus = 0;
  std::int32_t bonus_crown = 0;
  std::optional<SpearTrail> trail;
  std::optional<ChainHop> chain;
  std::optional<BounceHop> bounce;
  static constexpr auto json_record() {
    using R = Projectile;
    return json::record<R>(
        "Projectile", json::required("team", &R::team), json::required("pos", &R::pos),
        json::required("target", &R::target), json::required("aim", &R::aim), json::required("speed", &R::speed),
        json::required("damage", &R::damage), json::required("crown_pct", &R::crown_pct),
        json::required("splash", &R::splash), json::required("hits_air", &R::hits_air),
        json::required("hits_ground", &R::hits_ground), json::required("frac", &R::frac),
        json::defaulted("fresh", &R::fresh), json::optional_may_end("buff", &R::buff),
        json::defaulted("pulse", &R::pulse), json::optional_may_end("firer_card", &R::firer_card).marked(row_mark::kCard),
        json::optional_may_end("firer", &R::firer), json::defaulted("deflected", &R::deflected),
        json::optional_may_end("straight", &R::straight), json::optional_may_end("hook", &R::hook),
        json::optional_may_end("carrier", &R::carrier), json::defaulted("fixed", &R::fixed),
        json::optional_may_end("release", &R::release).marked(row_mark::kCard), json::defaulted("buff_first", &R::buff_first),
        json::defaulted("src_level", &R::src_level), json::optional_may_end("enchant", &R::enchant),
        json::defaulted("bonus", &R::bonus), json::defaulted("bonus_crown", &R::bonus_crown),
        json::optional_may_end("trail", &R::trail), json::optional_may_end("chain", &R::chain),
        json::optional_may_end("bounce", &R::bounce));
  }
  // Compares all 30 members, each optional part as a whole nested record, so shots that differ
  // only in one part compare unequal.
  friend bool operator==(const Projectile&, const Projectile&) = default;
};

}  // namespace kobrant

KOBRANT_JSON_RECORD_EXTERN(kobrant::Hit);
KOBRANT_JSON_RECORD_EXTERN(kobrant::DamageBuffer);
KOBRANT_JSON_RECORD_EXTERN(kobrant::Straight);
KOBRANT_JSON_RECORD_EXTERN(kobrant::Carrier);
KOBRANT_JSON_RECORD_EXTERN(kobrant::EvoHop);
KOBRANT_JSON_RECORD_EXTERN(kobrant::ChainHop);
KOBRANT_JSON_RECORD_EXTERN(kobrant::BounceHop);
KOBRANT_JSON_RECORD_EXTERN(kobrant::SpearTrail);
KOBRANT_JSON_RECORD_EXTERN(kobrant::Projectile);
