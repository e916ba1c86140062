#pragma once
// Static queries of Battle over the shipped arena: the crown-tower centres and ground
// passability of the half-tile grid.
#include "py/python.hpp"

namespace kobrant::py {

PyObject* tower_positions();
PyObject* passable_half_cells();

}  // namespace kobrant::py
