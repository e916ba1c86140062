#include "py/python.hpp"

#include "py/arena_queries.hpp"
#include "py/battle_object.hpp"
#include "py/build_queries.hpp"
#include "py/method.hpp"
#include "py/text.hpp"

namespace kobrant::py {

namespace {

constexpr Text kSignature =
    "(card_names, slot_of_k, path_search=None, ground_y_clamp=None, ground_deploy_point=None, "
    "calibration_overrides=None, death_spawn_pushback=None, level=None, tower_level=None, "
    "tap_snap=None)";

// The interpreter reads the text signature from the head of the class doc.
constexpr auto kClassDoc =
    join(Text("Battle"), kSignature, Text("\n--\n\n"),
         Text("One battle behind the Python `Engine` protocol."));

// The rows keep the order of the class's method table; later methods slot in at their places.
PyMethodDef g_methods[] = {
    battle_method<"provenance()", HoldMode::None, &provenance,
                  "The source revision this module was built from, as (commit, tree): 40 "
                  "lowercase hex digits and \"clean\", \"dirty\" or \"unknown\".">(),
    battle_method<"territory_model()", HoldMode::None, &territory_model,
                  "The territory model compiled in: the one value of arena.TERRITORY_MODEL the "
                  "engine implements.">(),
    battle_method<"tower_positions()", HoldMode::None, &tower_positions,
                  "The crown-tower centres of the shipped arena in subtiles: per team (Blue, "
                  "Red), (x, y) of the king, the engine-Left and the engine-Right tower.">(),
    battle_method<"passable_half_cells()", HoldMode::None, &passable_half_cells,
                  "Ground passability of the shipped arena's half-tile grid: rows of 1 "
                  "(passable ground) and 0, indexed [hy][hx].">(),
    battle_method<"rng_stream(seed, n)", HoldMode::None, &rng_stream,
                  "The first n outputs of the battle generator seeded with seed, in order: the "
                  "same draws a battle reset with that seed makes first.">(),
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot g_slots[] = {
    {Py_tp_doc, const_cast<char*>(kClassDoc.c_str())},
    {Py_tp_methods, g_methods},
    {0, nullptr},
};

PyType_Spec g_spec = {
    "kobrant.Battle",
    static_cast<int>(sizeof(BattleObject)),
    0,
    // No constructor yet: the interpreter refuses to make instances.
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    g_slots,
};

PyTypeObject* g_type = nullptr;  // one per process, never freed

}  // namespace

PyTypeObject* battle_type() { return g_type; }

PyTypeObject* make_battle_type() {
  if (g_type == nullptr) g_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&g_spec));
  return g_type;
}

}  // namespace kobrant::py
