/*
 * Finds the spawn slot a spell shape releases by walking down nested strike deliveries to a
 * projectile or rolling shape; any other end gives null.
 */
#include "card/spell_def.hpp"

namespace kobrant {

std::optional<SpawnDef>* released_spawn(SpellShape& shape) {
  SpellShape* s = &shape;
  while (auto* strikes = s->get<shape::Strikes>()) {
    if (!strikes->def->delivery) return nullptr;
    s = &**strikes->def->delivery;
  }
  if (auto* p = s->get<shape::Projectile>()) return &p->spawn;
  if (auto* r = s->get<shape::Rolling>()) return &r->spawn;
  return nullptr;
}

const std::optional<SpawnDef>* released_spawn(const SpellShape& shape) {
  return released_spawn(const_cast<SpellShape&>(shape));
}

}  // namespace kobrant
