/*
 * Defines RawActionGraph's readers as thin calls into the json helpers, each choosing its target
 * type: an optional graph, the bare roots map, or one array element taken through the sequence's
 * next.
 */
#include "cardtable/raw_action_graph.hpp"

namespace kobrant {

std::expected<std::optional<RawActionGraph>, std::string> RawActionGraph::deserialize_text(json::Cursor& cursor) {
  return json::read_text<std::optional<RawActionGraph>>(cursor);
}

std::expected<std::optional<RawActionGraph>, std::string> RawActionGraph::deserialize_value(json::Value&& value) {
  return json::from_value<std::optional<RawActionGraph>>(std::move(value));
}

// The target is a plain std::map, not an optional, so there is no none result to map null onto.
std::expected<std::map<std::string, std::string>, std::string> RawActionGraph::read_roots_text(
    json::Cursor& cursor) {
  return json::read_text<std::map<std::string, std::string>>(cursor);
}

std::expected<std::map<std::string, std::string>, std::string> RawActionGraph::read_roots_value(
    json::Value&& value) {
  return json::from_value<std::map<std::string, std::string>>(std::move(value));
}

// seq.next fills out and passes its bool or error back unchanged.
std::expected<bool, std::string> RawActionGraph::read_element_text(json::SeqText& seq,
                                                                   std::optional<RawActionGraph>& out) {
  return seq.next(out);
}

std::expected<bool, std::string> RawActionGraph::read_element_value(json::SeqValue& seq,
                                                                    std::optional<RawActionGraph>& out) {
  return seq.next(out);
}

std::size_t RawActionGraph::field_index(std::string_view key) {
  return json::RecordInfo<RawActionGraph>::field_index(key);
}

KOBRANT_JSON_RECORD_INSTANCE(RawActionGraph);

}  // namespace kobrant
