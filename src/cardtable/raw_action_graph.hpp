#pragma once
// The summary of an object's action graph: which trigger starts which root action, the classes
// of the actions it can run, what they spawn, and whether it carries gameplay of its own. The
// card database compares it with the mechanics it models.
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace kobrant {

struct RawActionGraph {
  std::map<std::string, std::string> roots;  // trigger -> root action, in key byte order
  std::vector<std::string> class_types;
  std::vector<std::string> spawns;  // "Kind:Name"
  std::optional<bool> mechanic;

  static constexpr auto json_record() {
    using R = RawActionGraph;
    return json::record<R>("RawActionGraph", json::defaulted("roots", &R::roots),
                           json::defaulted("class_types", &R::class_types), json::defaulted("spawns", &R::spawns),
                           json::optional_may_end("mechanic", &R::mechanic));
  }

  // A graph where it stands in its owner: null gives no graph, which differs from an empty one.
  static std::expected<std::optional<RawActionGraph>, std::string> deserialize_text(json::Cursor& cursor);
  static std::expected<std::optional<RawActionGraph>, std::string> deserialize_value(json::Value&& value);
  // The `roots` map alone; null is refused.
  static std::expected<std::map<std::string, std::string>, std::string> read_roots_text(json::Cursor& cursor);
  static std::expected<std::map<std::string, std::string>, std::string> read_roots_value(json::Value&& value);
  // The next element of an owner's array form: true with it read, false at the end.
  static std::expected<bool, std::string> read_element_text(json::SeqText& seq, std::optional<RawActionGraph>& out);
  static std::expected<bool, std::string> read_element_value(json::SeqValue& seq,
                                                             std::optional<RawActionGraph>& out);
  static std::size_t field_index(std::string_view key);
  static std::string_view expecting() { return "struct RawActionGraph"; }

  friend bool operator==(const RawActionGraph&, const RawActionGraph&) = default;
};

KOBRANT_JSON_RECORD_EXTERN(RawActionGraph);

}  // namespace kobrant
