/*
 * Declares three kinds of evolution block: three full records that list every key in json_record,
 * KeptRecord aliases that carry only a block name and sometimes a reader holder, and those
 * holders. RawBarrage holds a list of RawBarrageBomb and RawCapture nests RawBuff records, so both
 * read through the shared json machinery. RawEvolution::first_kept_block treats every KeptRecord
 * alias and the attack area type as unconverted when choosing what to refuse. The snipe and drill
 * holders each decode a single field; they do not turn their kept block into a full record.
 */
#pragma once
// The mechanic blocks of an evolution row. The barrage, the capture roll and the attack area
// are read field by field; the other blocks are kept whole (their fields are not declared), so
// the evolution loader can refuse a row that carries one, naming the block. A kept block may
// offer a reader of one of its fields (a drill's waves, a snipe's shot).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cardtable/raw_attack_area.hpp"
#include "cardtable/raw_buff.hpp"
#include "cardtable/raw_kept_record.hpp"
#include "json/record.hpp"

namespace kobrant {

// One bomb of a barrage: its cell across and ahead (half tiles) and its life.
struct RawBarrageBomb {
  // h, v and life_ms are all required, so a bomb that lacks any of them is refused. The zero
  // initialisers only fill a default-constructed bomb.
  std::int32_t h = 0;
  std::int32_t v = 0;
  std::int32_t life_ms = 0;

  static constexpr auto json_record() {
    using R = RawBarrageBomb;
    return json::record<R>("RawBarrageBomb", json::required("h", &R::h), json::required("v", &R::v),
                           json::required("life_ms", &R::life_ms));
  }

  // A RecordInfo lookup over the three bomb keys. Bombs appear only as elements of
  // RawBarrage::bombs.
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawBarrageBomb"; }

  friend bool operator==(const RawBarrageBomb&, const RawBarrageBomb&) = default;
};

struct RawBarrage {
  // The one required key. An empty list still satisfies it, so a barrage may have no bombs.
  std::vector<RawBarrageBomb> bombs;
  std::optional<std::int32_t> radius_milli;
  std::optional<std::int32_t> pushback_milli;
  std::optional<bool> hits_air;
  std::optional<bool> hits_ground;
  std::optional<bool> only_enemies;
  std::optional<std::string> buff;  // a buff row's name
  // The four buff_ keys sit beside the buff name rather than inside it, and none of them is
  // checked against buff here.
  std::optional<std::int32_t> buff_time_ms;
  std::optional<std::int32_t> buff_damage_per_second;
  std::optional<std::int32_t> buff_crown_tower_damage_per_hit;
  std::optional<std::int32_t> buff_hit_frequency_ms;

  static constexpr auto json_record() {
    using R = RawBarrage;
    // Only bombs is required. The ten other keys use json::optional, so each may be absent.
    return json::record<R>("RawBarrage", json::required("bombs", &R::bombs),
                           json::optional("radius_milli", &R::radius_milli),
                           json::optional("pushback_milli", &R::pushback_milli), json::optional("hits_air", &R::hits_air),
                           json::optional("hits_ground", &R::hits_ground),
                           json::optional("only_enemies", &R::only_enemies), json::optional("buff", &R::buff),
                           json::optional("buff_time_ms", &R::buff_time_ms),
                           json::optional("buff_damage_per_second", &R::buff_damage_per_second),
                           json::optional("buff_crown_tower_damage_per_hit", &R::buff_crown_tower_damage_per_hit),
                           json::optional("buff_hit_frequency_ms", &R::buff_hit_frequency_ms));
  }

  // Null gives none.
  static std::expected<std::optional<RawBarrage>, std::string> deserialize_value(json::Value&& value);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawBarrage"; }

  friend bool operator==(const RawBarrage&, const RawBarrage&) = default;
};

// The capture roll. Every key is optional, so an empty object reads as all none, and three keys
// take a full RawBuff record rather than a name.
struct RawCapture {
  std::optional<std::int32_t> roll_speed;
  std::optional<std::int32_t> roll_len_milli;
  std::optional<std::int32_t> radius_milli;
  std::optional<std::int32_t> damage;
  std::optional<std::int32_t> crown_tower_damage_percent;
  std::optional<bool> hits_air;
  std::optional<bool> hits_ground;
  // A nested RawBuff, unlike RawBarrage::buff, which is only a name.
  std::optional<RawBuff> hit_buff;
  std::optional<std::int32_t> hit_buff_ms;
  std::optional<RawBuff> hold_buff;
  std::optional<RawBuff> release_buff;
  std::optional<std::int32_t> release_ms;
  std::optional<std::int32_t> drag_ms;
  std::optional<std::int32_t> hide_distance_milli;
  std::optional<std::int32_t> max_units;

  static constexpr auto json_record() {
    using R = RawCapture;
    // Fifteen optional keys, listed in the same order as the members.
    return json::record<R>(
        "RawCapture", json::optional("roll_speed", &R::roll_speed), json::optional("roll_len_milli", &R::roll_len_milli),
        json::optional("radius_milli", &R::radius_milli), json::optional("damage", &R::damage),
        json::optional("crown_tower_damage_percent", &R::crown_tower_damage_percent),
        json::optional("hits_air", &R::hits_air), json::optional("hits_ground", &R::hits_ground),
        json::optional("hit_buff", &R::hit_buff), json::optional("hit_buff_ms", &R::hit_buff_ms),
        json::optional("hold_buff", &R::hold_buff), json::optional("release_buff", &R::release_buff),
        json::optional("release_ms", &R::release_ms), json::optional("drag_ms", &R::drag_ms),
        json::optional("hide_distance_milli", &R::hide_distance_milli), json::optional("max_units", &R::max_units));
  }

  // Null gives none.
  static std::expected<std::optional<RawCapture>, std::string> deserialize_value(json::Value&& value);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawCapture"; }

  friend bool operator==(const RawCapture&, const RawCapture&) = default;
};

using RawDuplication = KeptRecord<"RawDuplication">;

using RawSnipeShot = KeptRecord<"RawSnipeShot">;
// The reader holder for RawSnipe. It has no fields, so it adds nothing to a RawSnipe's value.
struct SnipeFieldReaders {
  // The `shot` element of a snipe's array form: null gives no shot.
  static std::expected<bool, std::string> read_shot_value(json::SeqValue& seq, std::optional<RawSnipeShot>& out);
  // With no members, any two holders compare equal.
  friend bool operator==(const SnipeFieldReaders&, const SnipeFieldReaders&) = default;
};
using RawSnipe = KeptRecord<"RawSnipe", SnipeFieldReaders>;

using RawSpear = KeptRecord<"RawSpear">;
using RawRam = KeptRecord<"RawRam">;
using RawStages = KeptRecord<"RawStages">;
using RawWind = KeptRecord<"RawWind">;
using RawGhost = KeptRecord<"RawGhost">;
using RawArmy = KeptRecord<"RawArmy">;
using RawBarrel = KeptRecord<"RawBarrel">;
using RawShotSpawn = KeptRecord<"RawShotSpawn">;
using RawFall = KeptRecord<"RawFall">;
using RawFirstHit = KeptRecord<"RawFirstHit">;
using RawRing = KeptRecord<"RawRing">;
using RawChargeAfterShield = KeptRecord<"RawChargeAfterShield">;
using RawShieldBlast = KeptRecord<"RawShieldBlast">;
using RawDataOnly = KeptRecord<"RawDataOnly">;
using RawSpawnRage = KeptRecord<"RawSpawnRage">;
using RawBounce = KeptRecord<"RawBounce">;
using RawFarShot = KeptRecord<"RawFarShot">;
using RawUppercut = KeptRecord<"RawUppercut">;
using RawKillHeal = KeptRecord<"RawKillHeal">;
using RawDeathAction = KeptRecord<"RawDeathAction">;
using RawImpactArea = KeptRecord<"RawImpactArea">;
using RawFireworks = KeptRecord<"RawFireworks">;
using RawSoulDrain = KeptRecord<"RawSoulDrain">;
using RawCage = KeptRecord<"RawCage">;
using RawAxe = KeptRecord<"RawAxe">;
using RawSpawnBelow = KeptRecord<"RawSpawnBelow">;
using RawFreezeVolley = KeptRecord<"RawFreezeVolley">;
using RawNet = KeptRecord<"RawNet">;
using RawDartPoison = KeptRecord<"RawDartPoison">;
using RawFurnace = KeptRecord<"RawFurnace">;
using RawEvoChain = KeptRecord<"RawEvoChain">;
// The reader holder for RawDrill, which exposes a decoder for the waves field alone.
struct DrillFieldReaders {
  // A drill's `waves` from a parsed value: null gives none; otherwise a list of waves, each a
  // list of integers.
  static std::expected<std::optional<std::vector<std::vector<std::int32_t>>>, std::string> read_waves_value(
      json::Value&& value);
  friend bool operator==(const DrillFieldReaders&, const DrillFieldReaders&) = default;
};
using RawDrill = KeptRecord<"RawDrill", DrillFieldReaders>;
using RawMirror = KeptRecord<"RawMirror">;
using RawRageGhost = KeptRecord<"RawRageGhost">;

// Declared extern here, and matched by the instance lines in raw_evolution_blocks.cpp.
KOBRANT_JSON_RECORD_EXTERN(RawBarrageBomb);
KOBRANT_JSON_RECORD_EXTERN(RawBarrage);
KOBRANT_JSON_RECORD_EXTERN(RawCapture);

}  // namespace kobrant
