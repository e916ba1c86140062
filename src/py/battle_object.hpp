#pragma once
// The Python object behind a Battle.
#include "py/python.hpp"

#include "py/hold.hpp"

namespace kobrant {
class BattleObject;
}

namespace kobrant::py {

struct BattleObject {
  PyObject_HEAD
  HoldCounter hold;
  kobrant::BattleObject* core;  // owned; set before the object is handed out
};

// The class, made once per process by make_battle_type; null before.
PyTypeObject* battle_type();
PyTypeObject* make_battle_type();

}  // namespace kobrant::py
