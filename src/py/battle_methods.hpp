/*
 * Declares each Battle method as a plain function taking the Python object first, then its
 * arguments as C++ values in the order of the Python signature. Parameters that default to None
 * are optionals.
 */
#pragma once
// The instance methods of Battle: each converts nothing itself (the method table did) and
// answers from the object's C++ core.
#include "py/python.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "py/battle_object.hpp"
#include "py/convert.hpp"

namespace kobrant::py {

using SpawnTuple = std::tuple<std::int64_t, std::int64_t, std::int32_t, std::int32_t, std::int32_t>;
using CommandTuple = std::tuple<std::int64_t, std::int64_t, std::int32_t, std::int32_t>;

PyObject* catalogue_json(BattleObject& obj);
PyObject* unit_hitpoints(BattleObject& obj, std::int64_t card_id, std::int32_t level);
PyObject* card_level(BattleObject& obj);
PyObject* tower_level(BattleObject& obj);
PyObject* tower_no_deploy_rects(BattleObject& obj);
// The last three optionals are the ones the Python signature defaults to None. elixir_milli and
// tower_hp are optional too, but they must still be passed.
PyObject* reset(BattleObject& obj, std::uint64_t seed, std::vector<std::vector<std::int64_t>> decks,
                std::uint8_t shuffle, std::uint32_t start_tick, std::optional<std::vector<std::int64_t>> elixir_milli,
                std::optional<std::vector<std::vector<std::int32_t>>> tower_hp, std::vector<SpawnTuple> spawns,
                std::optional<std::vector<std::vector<std::uint8_t>>> forms,
                std::optional<std::vector<std::vector<std::int32_t>>> levels,
                std::optional<std::vector<std::int32_t>> tower_levels);
PyObject* set_command_delay_ticks(BattleObject& obj, std::uint32_t blue, std::uint32_t red);
PyObject* command_delay_ticks(BattleObject& obj);
// team must be 0 or 1; other values raise ValueError.
PyObject* pending_commands(BattleObject& obj, std::int64_t team);
PyObject* commands_run(BattleObject& obj);
PyObject* check_deploy(BattleObject& obj, std::int64_t team, std::int64_t slot, std::int32_t x, std::int32_t y);
PyObject* building_placement(BattleObject& obj, std::int64_t team, std::string card_name, std::int32_t x,
                             std::int32_t y);
PyObject* formation_preview(BattleObject& obj, std::int64_t team, std::string card_name, std::int32_t x,
                            std::int32_t y);
// Each command tuple is (team, slot, x, y). ticks may be 0 to apply commands without advancing.
PyObject* step(BattleObject& obj, std::vector<CommandTuple> commands, std::uint32_t ticks);
PyObject* step_commands_run(BattleObject& obj);
PyObject* state_json(BattleObject& obj);
PyObject* unit_types_json(BattleObject& obj);
PyObject* unit_types_digest(BattleObject& obj);
PyObject* calibration_overrides(BattleObject& obj);
PyObject* save(BattleObject& obj);
// Blob carries the snapshot bytes that save produced.
PyObject* load(BattleObject& obj, Blob blob);
PyObject* state_hash(BattleObject& obj);
PyObject* hand_costs(BattleObject& obj, std::int64_t team);
PyObject* mirror_target(BattleObject& obj, std::int64_t team);

PyObject* hidden_uids(BattleObject& obj);
PyObject* spawner_states(BattleObject& obj);
PyObject* enchant_states(BattleObject& obj);
PyObject* enchant_timers(BattleObject& obj);
PyObject* charge_states(BattleObject& obj);
PyObject* hide_states(BattleObject& obj);
PyObject* rider_states(BattleObject& obj);
PyObject* clone_states(BattleObject& obj);
PyObject* debug_units(BattleObject& obj);
PyObject* debug_contact(BattleObject& obj);
// Returns a Python bool, or raises ValueError when the move is refused.
PyObject* debug_nudge(BattleObject& obj, std::int64_t uid, std::int32_t dx, std::int32_t dy);

// Battle.__new__ and the release of the object's core.
PyObject* battle_new(PyTypeObject* type, PyObject* args, PyObject* kwargs);
// Frees the C++ core the object owns, then the object itself.
void battle_dealloc(PyObject* self);

}  // namespace kobrant::py
