/*
 * RawSchedule is the outer record: an optional root name and a vector of RawScheduleEntry. Each
 * entry holds scalars plus nested records: an optional RawBuff, two optional RawPosExpr for x and
 * y, and an optional RawRelative. Every type maps JSON keys to members through a constexpr
 * json_record built with json::record, using optional_may_end for std::optional members and
 * defaulted for the vectors. The static readers declared here are defined in raw_schedule.cpp, and
 * the EXTERN lines at the end pair with INSTANCE lines there.
 */
#pragma once
// The action schedules of an area-effect object (`schedule` and `on_hit`): a root action and its
// entries, each entry with what it spawns, when, and where (two position expressions or a
// relative offset). Class names, spawn types and forms stay text; the card database judges them.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cardtable/raw_buff.hpp"
#include "json/record.hpp"

namespace kobrant {

// A form kept as text plus an integer offset; each is optional on its own, so either can be
// present without the other.
struct RawPosExpr {
  std::optional<std::string> form;
  std::optional<std::int32_t> offset_milli;

  static constexpr auto json_record() {
    using R = RawPosExpr;
    // The JSON keys equal the member names, form and offset_milli.
    return json::record<R>("RawPosExpr", json::optional_may_end("form", &R::form),
                           json::optional_may_end("offset_milli", &R::offset_milli));
  }

  // Null gives none.
  static std::expected<std::optional<RawPosExpr>, std::string> deserialize_text(json::Cursor& cursor);
  // Value form: it moves from the json::Value and gives the same optional result as
  // deserialize_text.
  static std::expected<std::optional<RawPosExpr>, std::string> deserialize_value(json::Value&& value);
  static std::expected<bool, std::string> read_element_text(json::SeqText& seq, std::optional<RawPosExpr>& out);
  static std::size_t field_index(std::string_view key);
  // Fixed text naming the struct; unlike the name passed to json::record, it carries a "struct "
  // prefix.
  static std::string_view expecting() { return "struct RawPosExpr"; }

  // Defaulted, so an empty optional differs from any present value; an expression with only form
  // set never equals one with form and offset set.
  friend bool operator==(const RawPosExpr&, const RawPosExpr&) = default;
};

// An x/y pair of integers, each optional independently.
struct RawRelative {
  std::optional<std::int32_t> x;
  std::optional<std::int32_t> y;

  static constexpr auto json_record() {
    using R = RawRelative;
    // Keys x and y map one to one onto the members of the same names.
    return json::record<R>("RawRelative", json::optional_may_end("x", &R::x), json::optional_may_end("y", &R::y));
  }

  // Null gives none.
  static std::expected<std::optional<RawRelative>, std::string> deserialize_text(json::Cursor& cursor);
  static std::expected<std::optional<RawRelative>, std::string> deserialize_value(json::Value&& value);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawRelative"; }

  friend bool operator==(const RawRelative&, const RawRelative&) = default;
};

// Every scalar is a std::optional, so an absent key stays distinguishable from false or zero in
// both the record and its equality.
struct RawScheduleEntry {
  std::optional<std::int32_t> delay_ms;
  // Read from the JSON key "class"; the trailing underscore exists because class is a C++ keyword.
  std::optional<std::string> class_;
  std::optional<bool> cosmetic;
  std::optional<std::string> spawn_type;
  std::optional<std::string> spawn;
  std::optional<std::int32_t> spawn_time_ms;
  // Nested RawBuff record from raw_buff.hpp, read in place as part of the entry.
  std::optional<RawBuff> buff;
  std::vector<std::string> unread;  // empty when absent; null is refused
  std::optional<std::string> action;
  std::optional<bool> use_deploy;
  std::optional<std::int32_t> deploy_time_ms;
  // x and y use the same RawPosExpr record, so each coordinate carries its own form and offset.
  std::optional<RawPosExpr> x;
  std::optional<RawPosExpr> y;
  // This sits beside x and y with no check between them, so an entry can carry all three or none.
  std::optional<RawRelative> relative;

  static constexpr auto json_record() {
    using R = RawScheduleEntry;
    // Key names equal member names except "class", which maps to class_; unread is the only
    // defaulted member, and all others use optional_may_end.
    return json::record<R>(
        "RawScheduleEntry", json::optional_may_end("delay_ms", &R::delay_ms),
        json::optional_may_end("class", &R::class_), json::optional_may_end("cosmetic", &R::cosmetic),
        json::optional_may_end("spawn_type", &R::spawn_type), json::optional_may_end("spawn", &R::spawn),
        json::optional_may_end("spawn_time_ms", &R::spawn_time_ms), json::optional_may_end("buff", &R::buff),
        json::defaulted("unread", &R::unread), json::optional_may_end("action", &R::action),
        json::optional_may_end("use_deploy", &R::use_deploy),
        json::optional_may_end("deploy_time_ms", &R::deploy_time_ms), json::optional_may_end("x", &R::x),
        json::optional_may_end("y", &R::y), json::optional_may_end("relative", &R::relative));
  }

  // The `entries` array of a schedule: null is refused like any other non-array.
  static std::expected<std::vector<RawScheduleEntry>, std::string> deserialize_list_text(json::Cursor& cursor);
  static std::expected<std::vector<RawScheduleEntry>, std::string> deserialize_list_value(json::Value&& value);
  // This element reader lives on the entry type but reads the type of the entry's relative field;
  // its result is seq.next's.
  static std::expected<bool, std::string> read_relative_text(json::SeqText& seq, std::optional<RawRelative>& out);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawScheduleEntry"; }

  // Compares every member in declaration order, including the nested buff, position expressions
  // and relative offset, so it relies on those types' own equality.
  friend bool operator==(const RawScheduleEntry&, const RawScheduleEntry&) = default;
};

// The top-level schedule: an optional root name and the entries read as RawScheduleEntry records.
struct RawSchedule {
  std::optional<std::string> root;
  std::vector<RawScheduleEntry> entries;  // empty when absent; null is refused

  static constexpr auto json_record() {
    using R = RawSchedule;
    // There are only two keys, root and entries; each element of entries goes through
    // RawScheduleEntry's json_record.
    return json::record<R>("RawSchedule", json::optional_may_end("root", &R::root),
                           json::defaulted("entries", &R::entries));
  }

  // Null gives no schedule.
  static std::expected<std::optional<RawSchedule>, std::string> deserialize_text(json::Cursor& cursor);
  static std::expected<std::optional<RawSchedule>, std::string> deserialize_value(json::Value&& value);
  static std::expected<bool, std::string> read_element_text(json::SeqText& seq, std::optional<RawSchedule>& out);
  // Pairs with read_element_text for sequences already parsed into values; both fill the same
  // optional out.
  static std::expected<bool, std::string> read_element_value(json::SeqValue& seq, std::optional<RawSchedule>& out);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawSchedule"; }

  // Entries are compared in order, so the same entries in a different order make two schedules
  // unequal.
  friend bool operator==(const RawSchedule&, const RawSchedule&) = default;
};

// Each of these is matched by an INSTANCE line in raw_schedule.cpp, one per record type.
KOBRANT_JSON_RECORD_EXTERN(RawPosExpr);
KOBRANT_JSON_RECORD_EXTERN(RawRelative);
KOBRANT_JSON_RECORD_EXTERN(RawScheduleEntry);
KOBRANT_JSON_RECORD_EXTERN(RawSchedule);

}  // namespace kobrant
