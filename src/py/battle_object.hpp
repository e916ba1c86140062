#pragma once
// The Python object behind a Battle.
#include "py/python.hpp"

#include "py/hold.hpp"

namespace kobrant::py {

struct BattleObject {
  PyObject_HEAD
  HoldCounter hold;
};

// The class, made once per process by make_battle_type; null before.
PyTypeObject* battle_type();
PyTypeObject* make_battle_type();

}  // namespace kobrant::py
