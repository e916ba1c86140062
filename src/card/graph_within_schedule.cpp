/*
 * Decides whether a schedule covers an area effect's action graph. An area with no graph always
 * passes. Each graph root must be keyed by OnStartingAction and must name the schedule's root.
 * Each class type except ActionGroup must be the class of some entry. Each spawn must equal an
 * entry's spawn type and spawn joined by a colon.
 */
#include <algorithm>

#include "card/block_builders.hpp"

namespace kobrant {

bool graph_within_schedule(const RawAreaEffect& area, const RawSchedule& schedule) {
  if (!area.action_graph) return true;
  const RawActionGraph& g = *area.action_graph;
  for (const auto& [trigger, root] : g.roots)
    if (trigger != "OnStartingAction" || schedule.root != std::optional<std::string>(root)) return false;
  const auto& entries = schedule.entries;
  for (const auto& type : g.class_types)
    if (type != "ActionGroup" &&
        std::none_of(entries.begin(), entries.end(), [&](const RawScheduleEntry& e) { return e.class_ == type; }))
      return false;
  for (const auto& spawn : g.spawns)
    if (std::none_of(entries.begin(), entries.end(), [&](const RawScheduleEntry& e) {
          // An entry missing either part never matches. For example, spawn_type "Unit" with spawn
          // "X" matches only "Unit:X".
          return e.spawn_type && e.spawn && spawn == *e.spawn_type + ":" + *e.spawn;
        }))
      return false;
  return true;
}

}  // namespace kobrant
