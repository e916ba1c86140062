// The target filter of a striking area's victim selector: enemies' characters only, with the
// skips and candidates the selector reads.
#include "card/area_convert.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

// Maps a target filter to the selector's fields. It refuses any filter that is not enemy-only
// characters, or that sets a column or tag the selector does not read; blank booleans count as
// false.
std::expected<SelectorFilter, std::string> selector_filter(const RawTargetFilter& f) {
  auto on = [](const std::optional<bool>& b) { return b.value_or(false); };
  const std::string l = f.name.value_or("");
  if (!on(f.match_team_enemy) || on(f.match_team_own))
    return std::unexpected(text::fmt("target filter {} does not take enemies alone", l));
  if (!on(f.match_type_characters)) return std::unexpected(text::fmt("target filter {} does not take characters", l));
  const std::pair<const std::optional<bool>*, const char*> unsimulated[] = {
      {&f.filter_invisible, "FilterInvisible"}, {&f.filter_flying, "FilterFlying"}, {&f.filter_cloning, "FilterCloning"}};
  for (const auto& [value, column] : unsimulated)
    if (on(*value)) return std::unexpected(text::fmt("target filter {}: {} is not simulated", l, column));
  bool untargetable = false;
  if (f.tags)
    for (const std::string& tag : *f.tags) {
      // UNTARGETABLE becomes a skip, and the two collision tags are accepted and dropped.
      if (tag == "UNTARGETABLE")
        untargetable = true;
      else if (tag != "NO_CHECKCOLLISIONS" && tag != "NO_CHECKAVOIDANCE")
        return std::unexpected(text::fmt("target filter {}: the tag {} is not simulated", l, tag));
    }
  // The fields are positional: the first four are skips. The last three are inverted, so each one
  // says whether buildings, princess towers or the summoner stay candidates.
  return SelectorFilter{on(f.filter_hidden),           on(f.filter_underground),      on(f.filter_dash_immune),
                        untargetable,                  !on(f.filter_buildings),       !on(f.filter_princess_towers),
                        !on(f.filter_summoner)};
}

}  // namespace kobrant
