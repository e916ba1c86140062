/*
 * Declares the flat parse target for an ability effect together with its JSON plumbing.
 * json_record pairs every input key with a member, and the text and value readers, the array-form
 * readers and field_index all work from that one table. Text input arrives through a json::Cursor
 * or a json::SeqText, and parsed input through a json::Value or a json::SeqValue, so each entry
 * point comes as a text and value pair. Nested records such as RawBuff, RawAbilityStep and
 * RawHeroArea are read by their own tables when their keys appear.
 */
#pragma once
// What an ability does: one flat record for every effect. `kind` selects the effect and each
// effect reads its own share of the other fields; kinds and values are judged on conversion.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cardtable/raw_ability_step.hpp"
#include "cardtable/raw_buff.hpp"
#include "cardtable/raw_hero_area.hpp"
#include "cardtable/raw_hero_blocks.hpp"
#include "json/record.hpp"

namespace kobrant {

// Apart from kind, every member is a std::optional, so a field that a given kind does not use
// stays empty and is told apart from an explicit 0, false or empty string. Nothing in the struct
// itself ties a field to a kind.
struct RawAbilityEffect {
  // The one key registered with json::required below; the struct holds it as plain text and checks
  // no value itself.
  std::string kind;
  std::optional<std::int32_t> relative_x;
  std::optional<std::int32_t> relative_y;
  std::optional<std::string> unit;
  // Optional bools are three-way: unset, true and false stay distinct after reading.
  std::optional<bool> use_deploy;
  std::optional<bool> validate_as_building;
  // In the array form, read_areas_text and read_areas_value fill this whole optional list from one
  // element.
  std::optional<std::vector<RawHeroArea>> areas;
  std::optional<std::int32_t> radius_milli;
  std::optional<std::string> selection;
  std::optional<bool> once_per_target;
  std::optional<bool> wait_for_target;
  // Entries stay as raw json::Value; std::map keeps the keys sorted, so two filters with the same
  // entries compare equal whatever order they were written in.
  std::optional<std::map<std::string, json::Value>> filter;
  std::optional<std::int32_t> count;
  std::optional<std::int32_t> speed;
  std::optional<std::int32_t> damage;
  std::optional<std::int32_t> secondary_range_milli;
  std::optional<std::int32_t> immune_ms;
  std::optional<std::int32_t> pending_speed_multiplier;
  // Filled by read_steps_text or read_steps_value in the array form; each element is a full
  // RawAbilityStep, which needs its own delay_ms and do keys.
  std::optional<std::vector<RawAbilityStep>> steps;
  // One of six separate RawBuff slots (buff, pending_buff, chain_buff, guard_buff, rest_buff,
  // hold); each is read and compared on its own.
  std::optional<RawBuff> buff;
  std::optional<std::int32_t> time_ms;
  std::optional<std::int32_t> active_ms;
  std::optional<std::int32_t> seek_delay_ms;
  std::optional<std::int32_t> spawn_delay_ms;
  std::optional<std::int32_t> start_offset_milli;
  std::optional<std::int32_t> unit_deploy_ms;
  std::optional<std::int32_t> ramp_start_ms;
  std::optional<std::int32_t> ramp_every_ms;
  // std::vector keeps the written order, and equality compares the lists element by element, so
  // the same speeds in another order are a different effect.
  std::optional<std::vector<std::int32_t>> speeds;
  std::optional<std::int32_t> failsafe_start_ms;
  std::optional<std::int32_t> failsafe_every_ms;
  // A single nested record that still has its own array-form readers, read_landing_text and
  // read_landing_value.
  std::optional<RawThrowLanding> landing;
  std::optional<std::int32_t> flying_height_milli;
  std::optional<std::int32_t> transition_ms;
  std::optional<std::int32_t> total_ms;
  std::optional<std::string> air_unit;
  std::optional<std::int32_t> buff_ms;
  std::optional<std::int32_t> instant_range_milli;
  // Read in the array form by read_reach_text or read_reach_value.
  std::optional<RawReach> reach;
  std::optional<std::int32_t> pending_delay_ms;
  std::optional<std::int32_t> every_ms;
  std::optional<std::int32_t> spin_ms;
  std::optional<RawBuff> pending_buff;
  std::optional<std::int32_t> pending_ms;
  std::optional<RawBuff> chain_buff;
  std::optional<RawBuff> guard_buff;
  std::optional<std::int32_t> guard_ms;
  std::optional<RawBuff> rest_buff;
  std::optional<std::int32_t> rest_ms;
  // A RawSpinArea, a different type from the RawHeroArea list in areas, read by read_area_text or
  // read_area_value.
  std::optional<RawSpinArea> area;
  std::optional<std::vector<std::int32_t>> levels;
  std::optional<std::int32_t> heal_missing_pct;
  std::optional<RawQuest> quest;
  std::optional<std::int32_t> hold_ms;
  std::optional<std::int32_t> push_delay_ms;
  std::optional<std::int32_t> push_milli;
  std::optional<std::int32_t> flight_ms;
  std::optional<std::int32_t> landing_damage;
  std::optional<std::int32_t> landing_radius_milli;
  std::optional<bool> landing_level_scaled;
  std::optional<std::int32_t> retry_ms;
  std::optional<std::int32_t> accel;
  std::optional<std::int32_t> strike_ms;
  std::optional<std::int32_t> strike_damage;
  std::optional<std::int32_t> strike_crown_pct;
  std::optional<std::int32_t> after_crown_pct;
  std::optional<std::int32_t> after_delay_ms;
  std::optional<std::int32_t> available_after_ms;
  std::optional<std::int32_t> buff_delay_ms;
  std::optional<std::int32_t> warp_y_milli;
  std::optional<std::int32_t> warp_delay_ms;
  std::optional<bool> no_move;
  std::optional<std::int32_t> decoy_delay_ms;
  std::optional<std::int32_t> decoy_life_ms;
  std::optional<std::int32_t> power_ms;
  // A RawPowerShot, read by read_power_text or read_power_value; power_ms just above is a separate
  // plain number.
  std::optional<RawPowerShot> power;
  std::optional<std::int32_t> offset_y_milli;
  std::optional<std::int32_t> deploy_ms;
  // Kept as an unread json::Value, so no type is imposed on it here.
  std::optional<json::Value> roll;
  std::optional<std::int32_t> duration_ms;
  std::optional<std::int32_t> width_milli;
  std::optional<std::int32_t> crown_damage;
  std::optional<std::int32_t> push_radius_milli;
  std::optional<std::int32_t> push_damage;
  std::optional<std::int32_t> window_ms;
  std::optional<std::int32_t> fade_ms;
  std::optional<std::int32_t> kill_ms;
  std::optional<std::vector<std::string>> card_group;
  // In the array form, read_spawns_text and read_spawns_value fill this whole optional list from
  // one element.
  std::optional<std::vector<RawFlagSpawn>> spawns;
  std::optional<std::int32_t> no_attack_ms;
  std::optional<std::int32_t> reset_target_ms;
  std::optional<std::int32_t> near_range_milli;
  std::optional<std::int32_t> range_milli;
  std::optional<std::int32_t> sight_range_milli;
  std::optional<std::int32_t> hit_speed_multiplier;
  // far and near share the RawSiegeShot type but are read and compared as two independent records.
  std::optional<RawSiegeShot> far;
  std::optional<RawSiegeShot> near;
  std::optional<std::int32_t> normal_start_radius_milli;
  std::optional<std::string> active;
  std::optional<RawBuff> hold;
  std::optional<std::string> mount;
  std::optional<std::int32_t> no_collide_ms;
  std::optional<std::int32_t> hop_y_milli;
  std::optional<std::int32_t> hop_ms;
  std::optional<std::int32_t> hops;
  std::optional<std::int32_t> mount_hold_ms;
  std::optional<std::int32_t> blow_ms;
  std::optional<std::int32_t> max_count;
  std::optional<std::int32_t> min_radius_milli;
  std::optional<std::int32_t> max_radius_milli;

  // Built as a constexpr value, so the key table is fixed at compile time, and each entry pairs a
  // JSON key with a member pointer. A member with no entry here has no key that fills it, yet
  // operator== still compares it, so a new member needs both its declaration and a matching entry.
  static constexpr auto json_record() {
    using R = RawAbilityEffect;
    // The first argument is the record's name within the table; every key after it matches its
    // member name exactly, whereas RawAbilityStep maps the key do to its member do_.
    return json::record<R>(
        "RawAbilityEffect",
        json::required("kind", &R::kind),
        json::optional("relative_x", &R::relative_x),
        json::optional("relative_y", &R::relative_y),
        json::optional("unit", &R::unit),
        json::optional("use_deploy", &R::use_deploy),
        json::optional("validate_as_building", &R::validate_as_building),
        json::optional("areas", &R::areas),
        json::optional("radius_milli", &R::radius_milli),
        json::optional("selection", &R::selection),
        json::optional("once_per_target", &R::once_per_target),
        json::optional("wait_for_target", &R::wait_for_target),
        json::optional("filter", &R::filter),
        json::optional("count", &R::count),
        json::optional("speed", &R::speed),
        json::optional("damage", &R::damage),
        json::optional("secondary_range_milli", &R::secondary_range_milli),
        json::optional("immune_ms", &R::immune_ms),
        json::optional("pending_speed_multiplier", &R::pending_speed_multiplier),
        json::optional("steps", &R::steps),
        json::optional("buff", &R::buff),
        json::optional("time_ms", &R::time_ms),
        json::optional("active_ms", &R::active_ms),
        json::optional("seek_delay_ms", &R::seek_delay_ms),
        json::optional("spawn_delay_ms", &R::spawn_delay_ms),
        json::optional("start_offset_milli", &R::start_offset_milli),
        json::optional("unit_deploy_ms", &R::unit_deploy_ms),
        json::optional("ramp_start_ms", &R::ramp_start_ms),
        json::optional("ramp_every_ms", &R::ramp_every_ms),
        json::optional("speeds", &R::speeds),
        json::optional("failsafe_start_ms", &R::failsafe_start_ms),
        json::optional("failsafe_every_ms", &R::failsafe_every_ms),
        json::optional("landing", &R::landing),
        json::optional("flying_height_milli", &R::flying_height_milli),
        json::optional("transition_ms", &R::transition_ms),
        json::optional("total_ms", &R::total_ms),
        json::optional("air_unit", &R::air_unit),
        json::optional("buff_ms", &R::buff_ms),
        json::optional("instant_range_milli", &R::instant_range_milli),
        json::optional("reach", &R::reach),
        json::optional("pending_delay_ms", &R::pending_delay_ms),
        json::optional("every_ms", &R::every_ms),
        json::optional("spin_ms", &R::spin_ms),
        json::optional("pending_buff", &R::pending_buff),
        json::optional("pending_ms", &R::pending_ms),
        json::optional("chain_buff", &R::chain_buff),
        json::optional("guard_buff", &R::guard_buff),
        json::optional("guard_ms", &R::guard_ms),
        json::optional("rest_buff", &R::rest_buff),
        json::optional("rest_ms", &R::rest_ms),
        json::optional("area", &R::area),
        json::optional("levels", &R::levels),
        json::optional("heal_missing_pct", &R::heal_missing_pct),
        json::optional("quest", &R::quest),
        json::optional("hold_ms", &R::hold_ms),
        json::optional("push_delay_ms", &R::push_delay_ms),
        json::optional("push_milli", &R::push_milli),
        json::optional("flight_ms", &R::flight_ms),
        json::optional("landing_damage", &R::landing_damage),
        json::optional("landing_radius_milli", &R::landing_radius_milli),
        json::optional("landing_level_scaled", &R::landing_level_scaled),
        json::optional("retry_ms", &R::retry_ms),
        json::optional("accel", &R::accel),
        json::optional("strike_ms", &R::strike_ms),
        json::optional("strike_damage", &R::strike_damage),
        json::optional("strike_crown_pct", &R::strike_crown_pct),
        json::optional("after_crown_pct", &R::after_crown_pct),
        json::optional("after_delay_ms", &R::after_delay_ms),
        json::optional("available_after_ms", &R::available_after_ms),
        json::optional("buff_delay_ms", &R::buff_delay_ms),
        json::optional("warp_y_milli", &R::warp_y_milli),
        json::optional("warp_delay_ms", &R::warp_delay_ms),
        json::optional("no_move", &R::no_move),
        json::optional("decoy_delay_ms", &R::decoy_delay_ms),
        json::optional("decoy_life_ms", &R::decoy_life_ms),
        json::optional("power_ms", &R::power_ms),
        json::optional("power", &R::power),
        json::optional("offset_y_milli", &R::offset_y_milli),
        json::optional("deploy_ms", &R::deploy_ms),
        json::optional("roll", &R::roll),
        json::optional("duration_ms", &R::duration_ms),
        json::optional("width_milli", &R::width_milli),
        json::optional("crown_damage", &R::crown_damage),
        json::optional("push_radius_milli", &R::push_radius_milli),
        json::optional("push_damage", &R::push_damage),
        json::optional("window_ms", &R::window_ms),
        json::optional("fade_ms", &R::fade_ms),
        json::optional("kill_ms", &R::kill_ms),
        json::optional("card_group", &R::card_group),
        json::optional("spawns", &R::spawns),
        json::optional("no_attack_ms", &R::no_attack_ms),
        json::optional("reset_target_ms", &R::reset_target_ms),
        json::optional("near_range_milli", &R::near_range_milli),
        json::optional("range_milli", &R::range_milli),
        json::optional("sight_range_milli", &R::sight_range_milli),
        json::optional("hit_speed_multiplier", &R::hit_speed_multiplier),
        json::optional("far", &R::far),
        json::optional("near", &R::near),
        json::optional("normal_start_radius_milli", &R::normal_start_radius_milli),
        json::optional("active", &R::active),
        json::optional("hold", &R::hold),
        json::optional("mount", &R::mount),
        json::optional("no_collide_ms", &R::no_collide_ms),
        json::optional("hop_y_milli", &R::hop_y_milli),
        json::optional("hop_ms", &R::hop_ms),
        json::optional("hops", &R::hops),
        json::optional("mount_hold_ms", &R::mount_hold_ms),
        json::optional("blow_ms", &R::blow_ms),
        json::optional("max_count", &R::max_count),
        json::optional("min_radius_milli", &R::min_radius_milli),
        json::optional("max_radius_milli", &R::max_radius_milli));
  }

  // One effect; null is refused.
  static std::expected<RawAbilityEffect, std::string> deserialize_text(json::Cursor& cursor);
  // Reads the same record as deserialize_text from an already parsed json::Value, which is passed
  // as an rvalue, so the caller gives that value up.
  static std::expected<RawAbilityEffect, std::string> deserialize_value(json::Value&& value);
  // Element readers of the array form: true with the element read (null gives none), false at
  // the end of the array.
  static std::expected<bool, std::string> read_areas_text(json::SeqText& seq,
                                                          std::optional<std::vector<RawHeroArea>>& out);
  // The value-side twin of read_areas_text, with the same true, false and null contract.
  static std::expected<bool, std::string> read_areas_value(json::SeqValue& seq,
                                                           std::optional<std::vector<RawHeroArea>>& out);
  // Reads the whole spawns list from one array-form element.
  static std::expected<bool, std::string> read_spawns_text(json::SeqText& seq,
                                                           std::optional<std::vector<RawFlagSpawn>>& out);
  static std::expected<bool, std::string> read_spawns_value(json::SeqValue& seq,
                                                            std::optional<std::vector<RawFlagSpawn>>& out);
  // Reads the whole steps list from one array-form element.
  static std::expected<bool, std::string> read_steps_text(json::SeqText& seq,
                                                          std::optional<std::vector<RawAbilityStep>>& out);
  static std::expected<bool, std::string> read_steps_value(json::SeqValue& seq,
                                                           std::optional<std::vector<RawAbilityStep>>& out);
  // Readers for single nested records follow the same contract, with one element giving one
  // optional record.
  static std::expected<bool, std::string> read_area_text(json::SeqText& seq, std::optional<RawSpinArea>& out);
  static std::expected<bool, std::string> read_area_value(json::SeqValue& seq, std::optional<RawSpinArea>& out);
  // The power record alone; power_ms is not touched here.
  static std::expected<bool, std::string> read_power_text(json::SeqText& seq, std::optional<RawPowerShot>& out);
  static std::expected<bool, std::string> read_power_value(json::SeqValue& seq, std::optional<RawPowerShot>& out);
  static std::expected<bool, std::string> read_landing_text(json::SeqText& seq, std::optional<RawThrowLanding>& out);
  static std::expected<bool, std::string> read_landing_value(json::SeqValue& seq,
                                                             std::optional<RawThrowLanding>& out);
  // Reads one array-form element into the quest record.
  static std::expected<bool, std::string> read_quest_text(json::SeqText& seq, std::optional<RawQuest>& out);
  static std::expected<bool, std::string> read_quest_value(json::SeqValue& seq, std::optional<RawQuest>& out);
  static std::expected<bool, std::string> read_reach_text(json::SeqText& seq, std::optional<RawReach>& out);
  static std::expected<bool, std::string> read_reach_value(json::SeqValue& seq, std::optional<RawReach>& out);
  // Maps a key to its index through json::RecordInfo, which works over the table that json_record
  // defines.
  static std::size_t field_index(std::string_view key);
  // A fixed literal, so renaming the struct or its record name leaves it unchanged; RawAreaEffect
  // takes its text from the record table instead.
  static std::string_view expecting() { return "struct RawAbilityEffect"; }

  // Compares members in declaration order, the json::Value ones included; two empty optionals are
  // equal, while an empty one and a set one are not.
  friend bool operator==(const RawAbilityEffect&, const RawAbilityEffect&) = default;
};

// Pairs with a KOBRANT_JSON_RECORD_INSTANCE line in a source file, as the other records here do.
KOBRANT_JSON_RECORD_EXTERN(RawAbilityEffect);

}  // namespace kobrant
