// The areas a unit names for its idle buff, its spawn and its deploy: each judged by its action
// graph before its plain conversion.
#include "card/area_convert.hpp"
#include "card/block_builders.hpp"
#include "card/convert_unit_helpers.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

// Converts the raw area effects a unit names for its idle buff, its spawn and its deploy into
// shape conversions. Each entry point first asks graph_refusal about the area's action graph and
// returns its text as the error when it gives one. It then hands the area to convert_plain_area
// with false as the last argument and passes that result on. The idle buff path also refuses any
// shape other than a one-shot AreaEffect or a childless PulsingAreaEffect, while the deploy path
// skips the graph check when the graph only spawns the owner itself.
std::expected<ShapeConversion, std::string> idle_buff_area_of(const RawAreaEffect& area, BuffTable& table,
                                                              const LoadTables& tables) {
  // An unnamed area gives an empty name, which only appears in the messages.
  const std::string n = area.name.value_or("");
  if (auto r = graph_refusal(area.action_graph, text::fmt("idle buff area {}", n))) return std::unexpected(*r);
  auto conv = convert_plain_area(area, table, tables, false);
  // Errors from the plain conversion pass through unchanged.
  if (!conv) return conv;
  const auto* pulsing = conv->shape.get<shape::PulsingAreaEffect>();
  // A pulsing area that has a child is refused here, as is every shape other than these two.
  if (!conv->shape.get<shape::AreaEffect>() && !(pulsing && !pulsing->child))
    return std::unexpected(text::fmt("idle buff area {} is neither a one-shot nor a pulsing area; not simulated", n));
  return conv;
}

std::expected<ShapeConversion, std::string> spawn_area_effect_of(const RawAreaEffect& area, BuffTable& table,
                                                                 const LoadTables& tables) {
  if (auto r = graph_refusal(area.action_graph, text::fmt("spawn area effect {}", area.name.value_or(""))))
    return std::unexpected(*r);
  return convert_plain_area(area, table, tables, false);
}

std::expected<ShapeConversion, std::string> deploy_area_effect_of(const RawAreaEffect& area,
                                                                  std::string_view unit_name, BuffTable& table,
                                                                  const LoadTables& tables) {
  // A graph that only spawns the owner itself is the owner's own deploy.
  const auto& g = area.action_graph;
  // The test needs exactly one class type, ActionSpawn, and exactly one spawn, and that spawn must
  // equal "CharacterType:" followed by unit_name. A second class type or a second spawn sends the
  // graph to graph_refusal.
  const bool own_deploy = g && g->class_types.size() == 1 && g->class_types[0] == "ActionSpawn" &&
                          g->spawns.size() == 1 && g->spawns[0] == text::fmt("CharacterType:{}", unit_name);
  if (!own_deploy)
    if (auto r = graph_refusal(g, text::fmt("deploy area effect {}", area.name.value_or(""))))
      return std::unexpected(*r);
  return convert_plain_area(area, table, tables, false);
}

}  // namespace kobrant
