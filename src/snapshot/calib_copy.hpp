#pragma once
// The calibration copy a snapshot carries under "calib": written as one object of the 430
// fields of `Calib` in declaration order; read back as that object (keys in any order, unknown
// keys passed over, 115 required, the rest defaulted) or as an array of the 430 values by
// position, from snapshot text or from a kept value.
#include <expected>
#include <string>
#include <string_view>

#include "calib/calib.hpp"
#include "json/cursor.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace kobrant {

// Appends the object as the writer's next value (the save has written the key "calib").
void serialize_calib_text(const Calib& calib, json::Writer& w);
// The same object as a kept value; it equals the parse of the text.
json::Value serialize_calib_value(const Calib& calib);

// Reads the copy that begins at the cursor and leaves the cursor just after it. Errors carry
// the text position.
std::expected<Calib, std::string> deserialize_calib_text(json::Cursor& c);
// Reads the copy from a kept value, which is consumed. Errors carry no position.
std::expected<Calib, std::string> deserialize_calib_value(json::Value&& v);

// The member "footprint_model", which the copy and the snapshot's top level both write.
void write_footprint_model_field_text(json::Writer& w, FootprintModel model);
// A TowerPercents member: {"king":..,"princess":..,"after_cap":..}.
void write_tower_percents_field_text(json::Writer& w, std::string_view key, const TowerPercents& p);

// What an object form that lacks a field's key gives it: the zero of the field's form, or the
// field's own default (hand_refill_ms 1000, 500, 350; dash_chain_cooldown_ms 11000; ...). Not
// the shipped calibration.
const Calib& calib_copy_defaults();

// The older laws a format-3 snapshot's copy takes for keys it lacks, inserted over the value
// form of a calibration (each replacing the entry there); `old_speed` is the old copy's own
// speed_to_subtiles_per_tick.
void insert_calib_legacy_values(json::Object& calib_object, const json::Value& old_speed);
// Completes the "calib" object of a parsed format-3 snapshot with every field it lacks: the
// legacy value where there is one, else the shipped calibration's. Refuses a snapshot without a
// "calib" object or whose copy lacks speed_to_subtiles_per_tick ("format-3 snapshot: ...").
std::expected<void, std::string> complete_format3_calib(json::Value& snapshot);

}  // namespace kobrant
