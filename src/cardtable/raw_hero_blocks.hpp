#pragma once
// The smaller blocks of a hero's ability effect: the power shot of a decoy warp (its two
// projectiles kept unread), the area of a spin chain, the reach of a ground-to-air effect, and
// the blocks whose fields no reader declares, kept whole (flag spawns, siege shots, throw
// landing, quest).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "cardtable/raw_area_effect.hpp"
#include "cardtable/raw_block.hpp"
#include "cardtable/raw_kept_record.hpp"
#include "json/record.hpp"

namespace kobrant {

struct RawPowerShot : OptionalBlock<RawPowerShot> {
  std::optional<json::Value> middle;  // read as projectile objects where the shot is built
  std::optional<json::Value> side;
  std::int32_t count = 0;
  std::int32_t distance_milli = 0;

  static constexpr auto json_record() {
    using R = RawPowerShot;
    return json::record<R>("RawPowerShot", json::optional("middle", &R::middle), json::optional("side", &R::side),
                           json::required("count", &R::count), json::required("distance_milli", &R::distance_milli));
  }

  friend bool operator==(const RawPowerShot&, const RawPowerShot&) = default;
};

struct RawSpinArea : OptionalBlock<RawSpinArea> {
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

  friend bool operator==(const RawSpinArea&, const RawSpinArea&) = default;
};

using RawFlagSpawn = KeptRecord<"RawFlagSpawn">;
using RawSiegeShot = KeptRecord<"RawSiegeShot">;
using RawThrowLanding = KeptRecord<"RawThrowLanding">;
using RawQuest = KeptRecord<"RawQuest">;

// The tornado and the damage area of a ground-to-air reach, both area-effect records.
struct RawReach : OptionalBlock<RawReach> {
  std::optional<std::int32_t> offset_y_milli;
  std::optional<RawAreaEffect> tornado;
  std::optional<RawAreaEffect> damage;

  static constexpr auto json_record() {
    using R = RawReach;
    return json::record<R>("RawReach", json::optional("offset_y_milli", &R::offset_y_milli),
                           json::optional("tornado", &R::tornado), json::optional("damage", &R::damage));
  }

  friend bool operator==(const RawReach&, const RawReach&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawPowerShot);
KOBRANT_JSON_RECORD_EXTERN(RawSpinArea);
KOBRANT_JSON_RECORD_EXTERN(RawReach);

}  // namespace kobrant
