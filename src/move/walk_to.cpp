/*
 * Works out the parts of walk_to's step: the unit's own capped and turned step, and the mean of
 * the contact pushes, each also recording its part in the Walk that walk_to returns.
 */
#include "move/walk_to.hpp"

#include <algorithm>

#include "move/primitives.hpp"

namespace kobrant::move16402 {

Vec2 own_step(Vec2 d, std::int32_t speed, bool set_dir, std::int32_t offset, Walk& w) {
  const std::int32_t len = sat_len(d.x, d.y);
  // Capped at 250 whatever the speed, and never past the aim. A negative speed gives a negative
  // length, so the step points back along d.
  const std::int32_t s = std::min({speed, len, 250});
  Vec2 q = step_vector(d, len, s);
  if (set_dir) {
    Vec2 h = d;
    normalize_to(h, 256);
    w.heading = h;
  }
  if (offset != 0) q = turn_step(q, offset, s);
  return q;
}

Vec2 contact_mean(Contact& contact, Walk& w) {
  Vec2 mean{contact.sum_x / contact.count, contact.sum_y / contact.count};
  // 22500 is 150 squared, so only a mean longer than 150 is cut back to 150. walk_to calls this
  // only when count is above 0, so the divisions are defined.
  if (sat_len2(mean.x, mean.y) > 22500) normalize_to(mean, 150);
  w.contact_x = mean.x;
  w.contact_y = mean.y;
  w.contact_count = contact.count;
  contact.sum_x = contact.sum_y = contact.count = 0;
  return mean;
}

}  // namespace kobrant::move16402
