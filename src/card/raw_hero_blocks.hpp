#pragma once
// The smaller blocks of a hero's ability effect: the power shot of a decoy warp (its two
// projectiles kept unread), the area of a spin chain, and the blocks whose fields no reader
// declares, kept whole (flag spawns, siege shots, throw landing, quest, reach).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "card/raw_kept_record.hpp"
#include "json/record.hpp"

namespace kobrant {

struct RawPowerShot {
  std::optional<json::Value> middle;  // read as projectile objects where the shot is built
  std::optional<json::Value> side;
  std::int32_t count = 0;
  std::int32_t distance_milli = 0;

  static constexpr auto json_record() {
    using R = RawPowerShot;
    return json::record<R>("RawPowerShot", json::optional("middle", &R::middle), json::optional("side", &R::side),
                           json::required("count", &R::count), json::required("distance_milli", &R::distance_milli));
  }

  // Null gives none.
  static std::expected<std::optional<RawPowerShot>, std::string> deserialize_text(json::Cursor& cursor);
  static std::expected<std::optional<RawPowerShot>, std::string> deserialize_value(json::Value&& value);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawPowerShot"; }

  friend bool operator==(const RawPowerShot&, const RawPowerShot&) = default;
};

struct RawSpinArea {
  std::optional<std::string> name;
  std::optional<std::int32_t> life_ms;
  std::optional<std::int32_t> radius_milli;
  std::optional<std::int32_t> damage;
  std::optional<std::int32_t> crown_tower_damage_percent;
  std::optional<bool> hits_ground;
  std::optional<bool> hits_air;
  std::optional<bool> only_enemies;

  static constexpr auto json_record() {
    using R = RawSpinArea;
    return json::record<R>("RawSpinArea", json::optional("name", &R::name), json::optional("life_ms", &R::life_ms),
                           json::optional("radius_milli", &R::radius_milli), json::optional("damage", &R::damage),
                           json::optional("crown_tower_damage_percent", &R::crown_tower_damage_percent),
                           json::optional("hits_ground", &R::hits_ground), json::optional("hits_air", &R::hits_air),
                           json::optional("only_enemies", &R::only_enemies));
  }

  // Null gives none.
  static std::expected<std::optional<RawSpinArea>, std::string> deserialize_text(json::Cursor& cursor);
  static std::expected<std::optional<RawSpinArea>, std::string> deserialize_value(json::Value&& value);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawSpinArea"; }

  friend bool operator==(const RawSpinArea&, const RawSpinArea&) = default;
};

using RawFlagSpawn = KeptRecord<"RawFlagSpawn">;
using RawSiegeShot = KeptRecord<"RawSiegeShot">;
using RawThrowLanding = KeptRecord<"RawThrowLanding">;
using RawQuest = KeptRecord<"RawQuest">;
// Its areas are area-effect records; kept whole until it is declared with that reader.
using RawReach = KeptRecord<"RawReach">;

}  // namespace kobrant
