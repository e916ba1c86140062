/*
 * Converts the static arena queries into nested Python lists. Tower centres become a per-team list
 * of (x, y) int tuples, and the passability grid becomes rows of ints indexed [hy][hx].
 */
#include "py/arena_queries.hpp"

#include "arena/static_queries.hpp"
#include "py/guard.hpp"
#include "py/ref.hpp"

namespace kobrant::py {

PyObject* tower_positions() {
  const auto towers = kobrant::tower_positions();
  return new_list(towers.size(), [&](std::size_t team) {
    return new_list(towers[team].size(), [&](std::size_t k) {
      const auto& p = towers[team][k];
      return Py_BuildValue("(ii)", static_cast<int>(p.x), static_cast<int>(p.y));
    });
  });
}

PyObject* passable_half_cells() {
  const auto cells = kobrant::passable_half_cells();
  return new_list(cells.size(), [&](std::size_t hy) {
    return new_list(cells[hy].size(),
                    [&](std::size_t hx) { return PyLong_FromLong(cells[hy][hx]); });
  });
}

}  // namespace kobrant::py
