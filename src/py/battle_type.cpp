/*
 * Assembles the Python Battle class from a static spec. A method table binds each Python signature
 * text, a hold mode and a C++ function with its docstring, and type slots add the class doc,
 * constructor and deallocator. Exclusive holds go to the methods that change the battle or its
 * settings (reset, set_command_delay_ticks, step, load, debug_nudge), Shared to the other $self
 * methods, and None to the module-level queries that take no self. make_battle_type creates the
 * heap type once and caches it, and battle_type hands back that cached pointer.
 */
#include "py/python.hpp"

#include "py/arena_queries.hpp"
#include "py/battle_methods.hpp"
#include "py/battle_object.hpp"
#include "py/build_queries.hpp"
#include "py/method.hpp"
#include "py/text.hpp"

namespace kobrant::py {

namespace {

// Must list the same parameters, in the same order, as the signature battle_new binds against.
// Otherwise introspection would show one call shape while construction accepts another.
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
    battle_method<"catalogue_json($self)", HoldMode::Shared, &catalogue_json,
                  "The catalogue as a JSON array, one row per card in CATALOGUE_FIELDS order, under "
                  "the calibration and card values this object's battles run with.">(),
    battle_method<"unit_hitpoints($self, card_id, level)", HoldMode::Shared, &unit_hitpoints,
                  "Every unit the catalogue card puts on the board at that level, as (role, unit name, "
                  "hitpoints) with the roles of UNIT_ROLES.">(),
    battle_method<"card_level($self)", HoldMode::Shared, &card_level,
                  "The card level of this object: its `level`, else the highest first level of the "
                  "card table's rarities.">(),
    battle_method<"tower_level($self)", HoldMode::Shared, &tower_level,
                  "The crown-tower level of this object: its `tower_level`, else its card level.">(),
    battle_method<"provenance()", HoldMode::None, &provenance,
                  "The source revision this module was built from, as (commit, tree): 40 "
                  "lowercase hex digits and \"clean\", \"dirty\" or \"unknown\".">(),
    battle_method<"territory_model()", HoldMode::None, &territory_model,
                  "The territory model compiled in: the one value of arena.TERRITORY_MODEL the "
                  "engine implements.">(),
    battle_method<"tower_no_deploy_rects($self)", HoldMode::Shared, &tower_no_deploy_rects,
                  "The crown towers' no-deploy rectangles per team (Blue, Red), in engine k order "
                  "(king, engine-Left, engine-Right), each [x0, y0, x1, y1] in subtiles.">(),
    battle_method<"tower_positions()", HoldMode::None, &tower_positions,
                  "The crown-tower centres of the shipped arena in subtiles: per team (Blue, "
                  "Red), (x, y) of the king, the engine-Left and the engine-Right tower.">(),
    battle_method<"passable_half_cells()", HoldMode::None, &passable_half_cells,
                  "Ground passability of the shipped arena's half-tile grid: rows of 1 "
                  "(passable ground) and 0, indexed [hy][hx].">(),
    battle_method<"rng_stream(seed, n)", HoldMode::None, &rng_stream,
                  "The first n outputs of the battle generator seeded with seed, in order: the "
                  "same draws a battle reset with that seed makes first. n is at most 16777216 "
                  "(2^24); a larger n raises ValueError before anything is built.">(),
    battle_method<"reset($self, seed, decks, shuffle, start_tick, elixir_milli, tower_hp, spawns, "
                  "forms=None, levels=None, tower_levels=None)",
                  HoldMode::Exclusive, &reset,
                  "Starts a new battle: decks are [blue, red] lists of catalogue ids, shuffle 0 none, 1 "
                  "independent, 2 mirrored; spawns are (team, card_id, x, y, hp) tuples. A refusal "
                  "raises ValueError and keeps the previous battle.">(),
    battle_method<"set_command_delay_ticks($self, blue, red)", HoldMode::Exclusive, &set_command_delay_ticks,
                  "Sets the command delay per side in ticks; it takes effect at the next reset.">(),
    battle_method<"command_delay_ticks($self)", HoldMode::Shared, &command_delay_ticks,
                  "The command delay per side, as (blue, red).">(),
    battle_method<"pending_commands($self, team)", HoldMode::Shared, &pending_commands,
                  "The side's accepted commands still waiting, in run order, as (kind, what, x, y, "
                  "ticks_left, cost).">(),
    battle_method<"commands_run($self)", HoldMode::Shared, &commands_run,
                  "The delayed commands the last tick ran, as (team, kind, reason).">(),
    battle_method<"check_deploy($self, team, slot, x, y)", HoldMode::Shared, &check_deploy,
                  "The DEPLOY_REASONS code that step would give this command alone, now.">(),
    battle_method<"building_placement($self, team, card_name, x, y)", HoldMode::Shared, &building_placement,
                  "Where a building played at (x, y) would stand, as (cx, cy, [x0, y0, x1, y1]) in "
                  "subtiles, or None when no building can be placed from that tap.">(),
    battle_method<"formation_preview($self, team, card_name, x, y)", HoldMode::Shared, &formation_preview,
                  "The units a deploy of the named card would lay at (x, y), taken unchanged, as (unit "
                  "name, x, y, deploy ms) in creation order.">(),
    battle_method<"step($self, commands, ticks)", HoldMode::Exclusive, &step,
                  "Applies at most one legal command per side, given as (team, slot, x, y), then runs "
                  "up to `ticks` ticks with the interpreter lock released, stopping when the battle is "
                  "decided. Returns (card_id, reason, tick, x, y) per command, in input order.">(),
    battle_method<"step_commands_run($self)", HoldMode::Shared, &step_commands_run,
                  "The delayed commands the last step ran, as (tick, team, kind, what, reason).">(),
    battle_method<"state_json($self)", HoldMode::Shared, &state_json,
                  "The battle as compact JSON bytes, every entity an array in ENTITY_FIELDS order.">(),
    battle_method<"unit_types_json($self)", HoldMode::Shared, &unit_types_json,
                  "The unit-type vocabulary that an entity row's unit_type indexes, as a JSON array.">(),
    battle_method<"unit_types_digest($self)", HoldMode::Shared, &unit_types_digest,
                  "FNV-1a 64 of unit_types_json(), as 16 lowercase hexadecimal digits.">(),
    battle_method<"calibration_overrides($self)", HoldMode::Shared, &calibration_overrides,
                  "The applied calibration overrides, name to canonical compact JSON text, in name "
                  "order.">(),
    battle_method<"save($self)", HoldMode::Shared, &save,
                  "The battle as snapshot bytes: compact UTF-8 JSON, format 20.">(),
    battle_method<"load($self, blob)", HoldMode::Exclusive, &load,
                  "Replaces the battle by the one a snapshot (bytes) holds, after its checks and the "
                  "catalogue check; a refused snapshot changes nothing.">(),
    battle_method<"state_hash($self)", HoldMode::Shared, &state_hash,
                  "FNV-1a 64 of the battle state's fixed byte stream, tick first: equal battles give "
                  "equal hashes on every machine.">(),
    battle_method<"hand_costs($self, team)", HoldMode::Shared, &hand_costs,
                  "Per hand slot the whole elixir that playing it now would debit, -1 where no play "
                  "resolves.">(),
    battle_method<"mirror_target($self, team)", HoldMode::Shared, &mirror_target,
                  "The catalogue id of the card a Mirror of the side would copy now, or -1.">(),
    battle_method<"hidden_uids($self)", HoldMode::Shared, &hidden_uids,
                  "The uids of the live entities under ground (hide state Hidden), in slot order.">(),
    battle_method<"spawner_states($self)", HoldMode::Shared, &spawner_states,
                  "(uid, spawn_ms, spawn_wave_left) of every live periodic spawner.">(),
    battle_method<"enchant_states($self)", HoldMode::Shared, &enchant_states,
                  "(uid, source_uid, count, finish_ms) of every live entity carrying an enchant.">(),
    battle_method<"enchant_timers($self)", HoldMode::Shared, &enchant_timers,
                  "(uid, enchant_state, enchant_ms, picks) of every live enchant giver.">(),
    battle_method<"charge_states($self)", HoldMode::Shared, &charge_states,
                  "(uid, charged, charge_progress) of every live charging unit.">(),
    battle_method<"hide_states($self)", HoldMode::Shared, &hide_states,
                  "(uid, hide, hide_ms) of every live hiding building.">(),
    battle_method<"rider_states($self)", HoldMode::Shared, &rider_states,
                  "(uid, mount_uid) of every live rider on a live mount.">(),
    battle_method<"clone_states($self)", HoldMode::Shared, &clone_states,
                  "(uid, cloned, grounded_ms) of every live copy or grounded flier.">(),
    battle_method<"debug_units($self)", HoldMode::Shared, &debug_units,
                  "(uid, name, x, y, deploy_ms, speed, route) of every live troop, the route as "
                  "(col, row) half-tile cells.">(),
    battle_method<"debug_contact($self)", HoldMode::Shared, &debug_contact,
                  "(uid, avoid_offset, seg_dir_x, seg_dir_y, facing_x, facing_y) of every live troop.">(),
    battle_method<"debug_nudge($self, uid, dx, dy)", HoldMode::Exclusive, &debug_nudge,
                  "Moves the live entity with that uid by (dx, dy) subtiles; False when there is none; "
                  "ValueError, the battle unchanged, when it would leave the arena.">(),
    {nullptr, nullptr, 0, nullptr},
};

// There is no tp_init, so all argument handling and core building happen in battle_new. tp_doc
// needs a non-const pointer, which the cast supplies; the text lives in a constexpr object for the
// whole process.
PyType_Slot g_slots[] = {
    {Py_tp_doc, const_cast<char*>(kClassDoc.c_str())},
    {Py_tp_methods, g_methods},
    {Py_tp_new, reinterpret_cast<void*>(&battle_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(&battle_dealloc)},
    {0, nullptr},
};

// The dotted name makes kobrant the class's module and Battle its name. The basic size reserves
// room for the hold counter and core pointer after the object head. Without Py_TPFLAGS_BASETYPE,
// Python code cannot subclass Battle, and without the GC flag, instances are not tracked by the
// cycle collector.
PyType_Spec g_spec = {
    "kobrant.Battle",
    static_cast<int>(sizeof(BattleObject)),
    0,
    Py_TPFLAGS_DEFAULT,
    g_slots,
};

PyTypeObject* g_type = nullptr;  // one per process, never freed

}  // namespace

// Null until make_battle_type has succeeded, so callers must handle that case.
PyTypeObject* battle_type() { return g_type; }

// Idempotent once it succeeds. If PyType_FromSpec fails it returns null with a Python error set
// and the cache stays null, so a later call tries again.
PyTypeObject* make_battle_type() {
  if (g_type == nullptr) g_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&g_spec));
  return g_type;
}

}  // namespace kobrant::py
