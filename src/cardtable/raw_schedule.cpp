/*
 * Each reader forwards to one generic json routine instantiated for its own result type, so the
 * result type alone decides how null, arrays and bad input are treated. deserialize_text pulls
 * from a text cursor and deserialize_value consumes an already built json::Value by move. The
 * element readers draw one item from a sequence through seq.next, and field_index asks the record
 * info for the type. The INSTANCE lines at the end pair with the EXTERN lines of the header.
 */
#include "cardtable/raw_schedule.hpp"

namespace kobrant {

// Reading std::optional<RawPosExpr> rather than RawPosExpr is what lets a null expression come
// back as an empty optional instead of an error.
std::expected<std::optional<RawPosExpr>, std::string> RawPosExpr::deserialize_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawPosExpr>>(cursor);
}

// The value is taken by rvalue reference and moved on, so the caller's json::Value is left
// moved-from after the call.
std::expected<std::optional<RawPosExpr>, std::string> RawPosExpr::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawPosExpr>>(std::move(value));
}

// out is handed straight to seq.next; the bool and any error text are whatever seq.next reports
// for one element of this type.
std::expected<bool, std::string> RawPosExpr::read_element_text(json::SeqText& seq, std::optional<RawPosExpr>& out) {
  return seq.next(out);
}

std::size_t RawPosExpr::field_index(std::string_view key) { return json::RecordInfo<RawPosExpr>::field_index(key); }

std::expected<std::optional<RawRelative>, std::string> RawRelative::deserialize_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawRelative>>(cursor);
}

std::expected<std::optional<RawRelative>, std::string> RawRelative::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawRelative>>(std::move(value));
}

std::size_t RawRelative::field_index(std::string_view key) { return json::RecordInfo<RawRelative>::field_index(key); }

// The result is a plain vector, not an optional one, which is why null fails here while
// RawSchedule's own readers accept it.
std::expected<std::vector<RawScheduleEntry>, std::string> RawScheduleEntry::deserialize_list_text(
    json::Cursor& cursor) {
  return json::read_text<std::vector<RawScheduleEntry>>(cursor);
}

// Value form of the list reader: it moves from the given json::Value and has the same plain-vector
// result.
std::expected<std::vector<RawScheduleEntry>, std::string> RawScheduleEntry::deserialize_list_value(
    json::Value&& value) {
  return json::from_value<std::vector<RawScheduleEntry>>(std::move(value));
}

// Reads one element typed like the entry's relative field, std::optional<RawRelative>, and returns
// seq.next's result unchanged.
std::expected<bool, std::string> RawScheduleEntry::read_relative_text(json::SeqText& seq,
                                                                      std::optional<RawRelative>& out) {
  return seq.next(out);
}

std::size_t RawScheduleEntry::field_index(std::string_view key) {
  return json::RecordInfo<RawScheduleEntry>::field_index(key);
}

std::expected<std::optional<RawSchedule>, std::string> RawSchedule::deserialize_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawSchedule>>(cursor);
}

std::expected<std::optional<RawSchedule>, std::string> RawSchedule::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawSchedule>>(std::move(value));
}

std::expected<bool, std::string> RawSchedule::read_element_text(json::SeqText& seq, std::optional<RawSchedule>& out) {
  return seq.next(out);
}

// This shares its out type with read_element_text, so a caller can switch between text and value
// sequences without changing how the schedule is stored.
std::expected<bool, std::string> RawSchedule::read_element_value(json::SeqValue& seq,
                                                                 std::optional<RawSchedule>& out) {
  return seq.next(out);
}

// The lookup comes from the generic record info for RawSchedule, whose keys are root and entries.
std::size_t RawSchedule::field_index(std::string_view key) { return json::RecordInfo<RawSchedule>::field_index(key); }

// There is one INSTANCE line per EXTERN line in raw_schedule.hpp, in the same order.
KOBRANT_JSON_RECORD_INSTANCE(RawPosExpr);
KOBRANT_JSON_RECORD_INSTANCE(RawRelative);
KOBRANT_JSON_RECORD_INSTANCE(RawScheduleEntry);
KOBRANT_JSON_RECORD_INSTANCE(RawSchedule);

}  // namespace kobrant
