#pragma once
// The evolution-only part of an `evolutions` row: which card it evolves, after how many cycles,
// the unit name of its cloned version, and its mechanic blocks. The same row's card fields are
// read separately as a card row; each reader skips the other's keys. Read from kept values only.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "cardtable/raw_evolution_blocks.hpp"
#include "json/record.hpp"

namespace kobrant {

struct RawEvolution {
  std::string form_of;
  std::optional<RawBarrage> evo_barrage;
  std::optional<RawDuplication> evo_duplication;
  std::optional<RawSnipe> evo_snipe;
  std::optional<RawSpear> evo_spear;
  std::optional<RawRam> evo_ram;
  std::optional<RawStages> evo_stages;
  std::optional<RawWind> evo_wind;
  std::optional<RawGhost> evo_ghost;
  std::optional<RawArmy> evo_army;
  std::optional<RawCapture> evo_capture;
  std::optional<RawBarrel> evo_barrel;
  std::optional<RawShotSpawn> evo_shot_spawn;
  std::optional<RawFall> evo_fall;
  std::optional<RawFirstHit> evo_first_hit;
  std::optional<RawRing> evo_ring;
  std::optional<RawChargeAfterShield> evo_charge_after_shield;
  std::optional<RawShieldBlast> evo_shield_blast;
  std::optional<RawDataOnly> evo_data_only;
  std::optional<RawSpawnRage> evo_hit_rage;
  std::optional<RawBounce> evo_bounce;
  std::optional<RawAttackArea> evo_attack_area;
  std::optional<RawFarShot> evo_far_shot;
  std::optional<RawUppercut> evo_uppercut;
  std::optional<RawKillHeal> evo_kill_heal;
  std::optional<RawDeathAction> evo_death_action;
  std::optional<RawImpactArea> evo_impact_area;
  std::optional<RawFireworks> evo_fireworks;
  std::optional<RawSoulDrain> evo_soul_drain;
  std::optional<RawCage> evo_cage;
  std::optional<RawAxe> evo_axe;
  std::optional<RawSpawnBelow> evo_spawn_below;
  std::optional<RawFreezeVolley> evo_freeze_volley;
  std::optional<RawNet> evo_net;
  std::optional<RawDartPoison> evo_dart_poison;
  std::optional<RawFurnace> evo_furnace;
  std::optional<RawEvoChain> evo_chain;
  std::optional<RawDrill> evo_drill;
  std::optional<RawMirror> evo_mirror;
  std::optional<RawRageGhost> evo_rage_ghost;
  std::optional<std::int32_t> evo_cycles;
  std::optional<std::string> cloned_version;

  static constexpr auto json_record() {
    using R = RawEvolution;
    return json::record<R>(
        "RawEvolution",
        json::required("form_of", &R::form_of),
        json::optional("evo_barrage", &R::evo_barrage),
        json::optional("evo_duplication", &R::evo_duplication),
        json::optional("evo_snipe", &R::evo_snipe),
        json::optional("evo_spear", &R::evo_spear),
        json::optional("evo_ram", &R::evo_ram),
        json::optional("evo_stages", &R::evo_stages),
        json::optional("evo_wind", &R::evo_wind),
        json::optional("evo_ghost", &R::evo_ghost),
        json::optional("evo_army", &R::evo_army),
        json::optional("evo_capture", &R::evo_capture),
        json::optional("evo_barrel", &R::evo_barrel),
        json::optional("evo_shot_spawn", &R::evo_shot_spawn),
        json::optional("evo_fall", &R::evo_fall),
        json::optional("evo_first_hit", &R::evo_first_hit),
        json::optional("evo_ring", &R::evo_ring),
        json::optional("evo_charge_after_shield", &R::evo_charge_after_shield),
        json::optional("evo_shield_blast", &R::evo_shield_blast),
        json::optional("evo_data_only", &R::evo_data_only),
        json::optional("evo_hit_rage", &R::evo_hit_rage),
        json::optional("evo_bounce", &R::evo_bounce),
        json::optional("evo_attack_area", &R::evo_attack_area),
        json::optional("evo_far_shot", &R::evo_far_shot),
        json::optional("evo_uppercut", &R::evo_uppercut),
        json::optional("evo_kill_heal", &R::evo_kill_heal),
        json::optional("evo_death_action", &R::evo_death_action),
        json::optional("evo_impact_area", &R::evo_impact_area),
        json::optional("evo_fireworks", &R::evo_fireworks),
        json::optional("evo_soul_drain", &R::evo_soul_drain),
        json::optional("evo_cage", &R::evo_cage),
        json::optional("evo_axe", &R::evo_axe),
        json::optional("evo_spawn_below", &R::evo_spawn_below),
        json::optional("evo_freeze_volley", &R::evo_freeze_volley),
        json::optional("evo_net", &R::evo_net),
        json::optional("evo_dart_poison", &R::evo_dart_poison),
        json::optional("evo_furnace", &R::evo_furnace),
        json::optional("evo_chain", &R::evo_chain),
        json::optional("evo_drill", &R::evo_drill),
        json::optional("evo_mirror", &R::evo_mirror),
        json::optional("evo_rage_ghost", &R::evo_rage_ghost),
        json::optional("evo_cycles", &R::evo_cycles),
        json::optional("cloned_version", &R::cloned_version));
  }

  // One row; null and scalars are refused.
  static std::expected<RawEvolution, std::string> deserialize_value(json::Value&& value);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawEvolution"; }
  // The key of the first block (in declaration order) that is present and has no builder (kept
  // unread, or read but not converted, as the attack area), for the loader's refusal; none when
  // every present block is one the loader converts.
  std::optional<std::string_view> first_kept_block() const;

  friend bool operator==(const RawEvolution&, const RawEvolution&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawEvolution);

}  // namespace kobrant
