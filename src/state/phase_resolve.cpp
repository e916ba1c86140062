// Resolve's death rule: after the phase the death queue holds exactly the live units below 1
// hitpoint, in slot order, and the riders that die with their mounts. Landing the tick's hits
// comes with combat; the rule runs on its own so that a tower drained to 0 falls.
#include <algorithm>

#include "state/battle_state.hpp"

namespace kobrant {

void BattleState::phase_resolve() {
  death_queue.clear();
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (ents.alive[s] && ents.hp[s] < 1) death_queue.push_back(ents.id_of(s));
  }
  if (death_queue.empty()) return;
  // Riders die with their mounts (one level: riders of riders added here are not searched).
  const std::size_t dead = death_queue.size();
  for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
    if (!ents.alive[s] || !ents.attached_to[s]) continue;
    const EntityId mount = *ents.attached_to[s];
    const auto first = death_queue.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(dead);
    if (std::find(first, last, mount) == last) continue;
    const EntityId id = ents.id_of(s);
    if (std::find(death_queue.begin(), death_queue.end(), id) == death_queue.end()) death_queue.push_back(id);
  }
  std::stable_sort(death_queue.begin(), death_queue.end(),
                   [](EntityId a, EntityId b) { return a.index < b.index; });
}

}  // namespace kobrant
