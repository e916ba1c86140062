/*
 * Implements the Battle instance methods as free functions over the Python object's C++ core,
 * turning each core result into Python values. A failed core call reaches Python through raise,
 * which ends the method with the named exception type: ValueError for refused input, RuntimeError
 * for a broken invariant. Methods that need a live battle go through battle(), which refuses until
 * reset or load has installed a state. load builds and checks a whole new state before swapping it
 * in. step writes its log only after its limit checks pass, so a refused call leaves the previous
 * battle and log in place.
 */
#include "py/battle_methods.hpp"

#include <map>
#include <string>

#include "arena/shipped_arena.hpp"
#include "arena/static_queries.hpp"
#include "json/value.hpp"
#include "py/guard.hpp"
#include "py/method.hpp"
#include "py/ref.hpp"
#include "py/unlocked.hpp"
#include "battle/battle_object.hpp"
#include "battle/battle_object_deploy.hpp"
#include "battle/catalogue.hpp"
#include "battle/state_json.hpp"
#include "battle/state_lists.hpp"
#include "deploy/deploy_error.hpp"
#include "deploy/deploy_preview.hpp"
#include "snapshot/snapshot_unbuilt.hpp"

namespace kobrant::py {

namespace {

// Message for every method reached before the core holds a battle state.
constexpr const char* kNoReset = "Battle.reset() has not been called";

kobrant::BattleObject& core(BattleObject& obj) { return *obj.core; }

// Gate for every method that reads or changes the running battle: the core's state pointer stays
// null until reset or load fills it.
BattleState& battle(BattleObject& obj) {
  if (!obj.core->state) raise(PyExc_RuntimeError, kNoReset);
  return *obj.core->state;
}

// Builds the str from an explicit length, so the view need not end in a NUL and may hold embedded
// NULs.
PyObject* new_str(std::string_view text) {
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// Kind is "ability" only when the variant holds an AbilityCommand, otherwise "deploy". A run that
// succeeded reports reason 0 whatever run.reason holds.
PyObject* command_run_tuple(const CommandRun& run) {
  const bool ability = std::holds_alternative<AbilityCommand>(run.command.kind);
  return Py_BuildValue("(isi)", static_cast<int>(run.command.team), ability ? "ability" : "deploy",
                       static_cast<int>(run.ok ? 0 : run.reason));
}

}  // namespace

PyObject* catalogue_json(BattleObject& obj) {
  auto text = kobrant::catalogue_json(core(obj));
  if (!text) raise(PyExc_ValueError, text.error());
  return new_str(*text);
}

// One (role, name, hitpoints) tuple per row the core returns. An unknown card or level arrives as
// the core's error text in a ValueError.
PyObject* unit_hitpoints(BattleObject& obj, std::int64_t card_id, std::int32_t level) {
  auto rows = kobrant::unit_hitpoints(core(obj), card_id, level);
  if (!rows) raise(PyExc_ValueError, rows.error());
  return new_list(rows->size(), [&](std::size_t i) {
    const auto& [role, name, hp] = (*rows)[i];
    // The two strings are owned by Refs. Format O adds the tuple's own reference, so the Refs can
    // drop theirs when the lambda returns, whether or not Py_BuildValue succeeded.
    Ref r{checked(new_str(role))}, n{checked(new_str(name))};
    return Py_BuildValue("(OOL)", r.get(), n.get(), static_cast<long long>(hp));
  });
}

PyObject* card_level(BattleObject& obj) { return PyLong_FromLong(core(obj).card_level()); }
PyObject* tower_level(BattleObject& obj) { return PyLong_FromLong(core(obj).tower_level_value()); }

// Rectangle sizes come from the card table, not the arena. Index 0 is the king tower and index 1
// the princess tower, and every princess tower shares one size.
PyObject* tower_no_deploy_rects(BattleObject& obj) {
  const CardDb& db = *core(obj).db;
  std::array<Vec2, 2> size{};
  const char* names[2] = {"KingTower", "PrincessTower"};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto row = db.find(names[i]);
    // A tower card that is missing or has no size is a data problem rather than a bad argument,
    // hence RuntimeError.
    if (!row || !db.card(*row).no_deploy_size)
      raise(PyExc_RuntimeError, std::string(names[i]) + " has no no_deploy_size_tiles in cards.json");
    size[i] = *db.card(*row).no_deploy_size;
  }
  const auto centres = kobrant::tower_positions();
  return new_list(2, [&](std::size_t team) {
    return new_list(3, [&](std::size_t k) {
      const Vec2 c = centres[team][k];
      // k 0 is the king tower and takes size[0]; k 1 and 2 take the princess size.
      const Vec2 s = size[k == 0 ? 0 : 1];
      // Each box is centre minus and plus half the size, halved with integer division. For
      // example, centre x 100 with size x 7 gives 100-3 and 100+3, so [97, ..., 103, ...]. An odd
      // size therefore loses its remainder on each side.
      return Py_BuildValue("[iiii]", static_cast<int>(checked_sub(c.x, s.x / 2)),
                           static_cast<int>(checked_sub(c.y, s.y / 2)), static_cast<int>(checked_add(c.x, s.x / 2)),
                           static_cast<int>(checked_add(c.y, s.y / 2)));
    });
  });
}

// Moves the already-converted arguments into one ResetArgs and lets the core validate them all.
// Any refusal comes back as a ValueError carrying the core's text.
PyObject* reset(BattleObject& obj, std::uint64_t seed, std::vector<std::vector<std::int64_t>> decks,
                std::uint8_t shuffle, std::uint32_t start_tick, std::optional<std::vector<std::int64_t>> elixir_milli,
                std::optional<std::vector<std::vector<std::int32_t>>> tower_hp, std::vector<SpawnTuple> spawns,
                std::optional<std::vector<std::vector<std::uint8_t>>> forms,
                std::optional<std::vector<std::vector<std::int32_t>>> levels,
                std::optional<std::vector<std::int32_t>> tower_levels) {
  ResetArgs a;
  a.seed = seed;
  a.decks = std::move(decks);
  a.shuffle = shuffle;
  a.start_tick = start_tick;
  a.elixir_milli = std::move(elixir_milli);
  a.tower_hp = std::move(tower_hp);
  // Tuples are unpacked in their Python order (team, card, x, y, hp) into the core's spawn record.
  for (const auto& [team, card, x, y, hp] : spawns) a.spawns.push_back(SetupSpawnArg{team, card, x, y, hp});
  a.forms = std::move(forms);
  a.levels = std::move(levels);
  a.tower_levels = std::move(tower_levels);
  if (auto ok = core(obj).reset(a); !ok) raise(PyExc_ValueError, ok.error());
  Py_RETURN_NONE;
}

PyObject* set_command_delay_ticks(BattleObject& obj, std::uint32_t blue, std::uint32_t red) {
  // The core may refuse a delay; nothing is applied here, and the value is only stored through the
  // core.
  if (auto ok = core(obj).set_command_delay(blue, red); !ok) raise(PyExc_ValueError, ok.error());
  Py_RETURN_NONE;
}

PyObject* command_delay_ticks(BattleObject& obj) {
  const auto& d = core(obj).command_delay_ticks;
  // Format k needs unsigned long, hence the widening casts from the stored per-side values.
  return Py_BuildValue("(kk)", static_cast<unsigned long>(d[0]), static_cast<unsigned long>(d[1]));
}

// Lists one side's queued commands in the order st.commands holds them. The battle is checked
// before the team, so calling this before reset reports the missing reset even for a bad team.
PyObject* pending_commands(BattleObject& obj, std::int64_t team) {
  const BattleState& st = battle(obj);
  if (team != 0 && team != 1) raise(PyExc_ValueError, "team " + std::to_string(team));
  std::vector<const PendingCommand*> rows;
  for (const PendingCommand& c : st.commands)
    if (static_cast<std::int64_t>(c.team) == team) rows.push_back(&c);
  return new_list(rows.size(), [&](std::size_t i) -> PyObject* {
    const PendingCommand& c = *rows[i];
    // Clamps at zero rather than subtracting blindly, since the fields are unsigned. For example,
    // due 15 at tick 12 gives 3, while due 10 at tick 12 gives 0 instead of a huge wrapped value.
    const unsigned long left = c.due > st.tick ? c.due - st.tick : 0;
    // A deploy row reports the card's catalogue id and its position. Any other command is read as
    // an ability, whose row reports 4 plus its button with x and y as 0.
    if (const auto* d = std::get_if<DeployCommand>(&c.kind))
      return Py_BuildValue("(sLiiki)", "deploy", static_cast<long long>(core(obj).catalogue_id(d->card)), d->pos.x,
                           d->pos.y, left, c.cost);
    const auto button = std::get<AbilityCommand>(c.kind).button;
    return Py_BuildValue("(sLiiki)", "ability", static_cast<long long>(4 + button), 0, 0, left, c.cost);
  });
}

// One (team, kind, reason) tuple per entry of the battle's run log, in log order.
PyObject* commands_run(BattleObject& obj) {
  const BattleState& st = battle(obj);
  return new_list(st.run_log.size(), [&](std::size_t i) { return command_run_tuple(st.run_log[i]); });
}

PyObject* check_deploy(BattleObject& obj, std::int64_t team, std::int64_t slot, std::int32_t x, std::int32_t y) {
  // The reason code is returned as a plain int. Apart from the missing-battle check, judging the
  // command is left entirely to command_reason.
  return PyLong_FromLong(command_reason(battle(obj), team, slot, x, y));
}

// Checks run in a fixed order: live battle, team, known card name, then the tap itself via
// judge_tap. A bad tap raises ValueError, while a tap that places nothing returns None.
PyObject* building_placement(BattleObject& obj, std::int64_t team, std::string card_name, std::int32_t x,
                             std::int32_t y) {
  const BattleState& st = battle(obj);
  if (team != 0 && team != 1) raise(PyExc_ValueError, "team must be 0 or 1");
  const auto row = core(obj).db->find(card_name);
  if (!row) raise(PyExc_ValueError, "unknown card " + card_name);
  if (auto ok = judge_tap(st, Vec2{x, y}); !ok) raise(PyExc_ValueError, ok.error());
  const auto placed = st.building_placement(static_cast<Team>(team), *row, Vec2{x, y});
  if (!placed) Py_RETURN_NONE;
  const Rect& b = placed->box;
  // The box is nested as a list inside the tuple: (cx, cy, [x0, y0, x1, y1]).
  return Py_BuildValue("(ii[iiii])", placed->centre.x, placed->centre.y, b.min.x, b.min.y, b.max.x, b.max.y);
}

// Validates team and tap like building_placement. The card name is passed on unchecked, and an
// unknown or unplayable card comes back from the core as an error that debug_text renders into the
// ValueError.
PyObject* formation_preview(BattleObject& obj, std::int64_t team, std::string card_name, std::int32_t x,
                            std::int32_t y) {
  const BattleState& st = battle(obj);
  if (team != 0 && team != 1) raise(PyExc_ValueError, "team must be 0 or 1");
  if (auto ok = judge_tap(st, Vec2{x, y}); !ok) raise(PyExc_ValueError, ok.error());
  auto members = kobrant::formation_preview(st, static_cast<Team>(team), card_name, Vec2{x, y});
  if (!members) raise(PyExc_ValueError, debug_text(members.error()));
  return new_list(members->size(), [&](std::size_t i) {
    const PreviewMember& m = (*members)[i];
    Ref name{checked(new_str(m.name))};
    return Py_BuildValue("(Oiii)", name.get(), m.x, m.y, m.deploy_ms);
  });
}

// Order matters here. A fallback state is kept before anything changes, the commands are applied,
// and then the ticks run without the interpreter lock. The counter and clock limits are checked
// only after the run, and either one raises with a message built from the kept state. The step log
// is replaced last, so a refused step keeps the previous log.
PyObject* step(BattleObject& obj, std::vector<CommandTuple> commands, std::uint32_t ticks) {
  // Called only for its check; the reference is not used.
  battle(obj);
  std::vector<StepCommand> list;
  list.reserve(commands.size());
  for (const auto& [team, slot, x, y] : commands) list.push_back(StepCommand{team, slot, x, y});
  kobrant::BattleObject& o = core(obj);
  // May be null. It is taken before the commands apply, so a refusal below can report from the
  // pre-step battle.
  std::unique_ptr<BattleState> kept = o.keep_near_counter_limit();
  const bool near_clock_end = o.near_clock_end(ticks);
  // Only one fallback is kept. The clock-end copy is taken only when the counter check kept
  // nothing and the run would reach the clock end.
  if (!kept && near_clock_end) kept = o.keep_near_clock_end(ticks);
  auto results = o.step_commands(list);
  if (!results) raise(PyExc_RuntimeError, results.error());
  std::vector<StepCommandRun> log;
  // Commands are applied even when no ticks run. A step of zero ticks, or one whose counter is
  // already past its limit, skips the run.
  if (ticks > 0 && !o.counter_past_limit()) {
    // The lock stays released only for this block, so run_ticks must not touch Python objects. The
    // log it fills is a plain C++ vector.
    Unlocked unlocked;
    o.run_ticks(ticks, log, near_clock_end);
  }
  if (auto past = o.counter_past_limit()) raise(PyExc_RuntimeError, o.step_refused(kept, *past));
  if (near_clock_end)
    if (auto past = o.clock_past_end()) raise(PyExc_RuntimeError, o.clock_refused(kept, *past));
  o.step_log = std::move(log);
  const auto& rows = *results;
  return new_list(rows.size(), [&](std::size_t i) {
    const StepResult& r = rows[i];
    // One tuple per input command, in input order, as (card_id, reason, tick, x, y).
    return Py_BuildValue("(iIkii)", r.card_id, static_cast<unsigned int>(r.reason),
                         static_cast<unsigned long>(r.tick), r.x, r.y);
  });
}

// Reads the core's step log without the battle gate. It lists what the last successful step ran,
// and load clears it.
PyObject* step_commands_run(BattleObject& obj) {
  const auto& log = core(obj).step_log;
  return new_list(log.size(), [&](std::size_t i) {
    const StepCommandRun& r = log[i];
    return Py_BuildValue("(kisLI)", static_cast<unsigned long>(r.tick), static_cast<int>(r.team),
                         r.ability ? "ability" : "deploy", static_cast<long long>(r.what),
                         static_cast<unsigned int>(r.reason));
  });
}

// Returns bytes rather than str. The lookup tables map card rows, unit types, tower slots and
// overrides into the JSON fields.
PyObject* state_json(BattleObject& obj) {
  const BattleState& st = battle(obj);
  const kobrant::BattleObject& c = core(obj);
  auto text = write_state_json(st, *c.db,
                               StateViewTables{c.catalogue_id_of_row, c.unit_types->of_row, c.slot_of_k, c.overrides});
  if (!text) raise(PyExc_ValueError, text.error());
  return PyBytes_FromStringAndSize(text->data(), static_cast<Py_ssize_t>(text->size()));
}

PyObject* unit_types_json(BattleObject& obj) { return new_str(kobrant::unit_types_json(core(obj).unit_types->names)); }
PyObject* unit_types_digest(BattleObject& obj) {
  return new_str(kobrant::unit_types_digest(core(obj).unit_types->names));
}

// Each override value is re-serialised compactly, so the dict holds one canonical text per name.
// The Ref frees the half-built dict if any insert fails.
PyObject* calibration_overrides(BattleObject& obj) {
  Ref dict{checked(PyDict_New())};
  for (const auto& [name, value] : core(obj).overrides) {
    Ref text{checked(new_str(json::write_compact(value)))};
    if (PyDict_SetItemString(dict.get(), name.c_str(), text.get()) < 0) raise_set();
  }
  return dict.release();
}

// Snapshot text is returned as bytes, matching what load takes.
PyObject* save(BattleObject& obj) {
  const std::string text = battle(obj).save();
  return PyBytes_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// Builds the candidate state on a fresh clone of the shipped arena and runs every check on it.
// Only then does it replace the object's battle, so any refusal leaves the current battle and step
// log untouched.
PyObject* load(BattleObject& obj, Blob blob) {
  kobrant::BattleObject& o = core(obj);
  auto loaded = BattleState::load(blob.bytes, o.db, shipped_arena().clone(), o.cards);
  if (!loaded) raise(PyExc_ValueError, loaded.error());
  if (auto ok = check_snapshot_unbuilt(*loaded); !ok) raise(PyExc_ValueError, ok.error());
  const BattleState& st = *loaded;
  // Every card the battle may play or holds on the board is one of this object's.
  auto check = [&](std::uint16_t row, const char* what) {
    // The empty-slot marker always passes. Otherwise a negative catalogue id means the card row is
    // not one this object offers.
    if (row == kEmptyHandSlot || o.catalogue_id(row) >= 0) return;
    raise(PyExc_ValueError, std::string("snapshot ") + what + " " + st.db().card(row).name + " not in catalogue");
  };
  for (const PlayerState& p : st.players) {
    for (std::uint16_t row : p.hand) check(row, "hand card");
    for (std::uint16_t row : p.queue) check(row, "queue card");
  }
  // Queued spawns are checked too, since they will become board entities on a later tick.
  for (const PendingSpawn& p : st.spawn_queue) check(p.card, "pending spawn");
  const Entities& e = st.ents;
  // A crown tower passes only as a tower card: any other card would make units outside the
  // catalogue, and the battle would save what it cannot load.
  const auto king = o.db->find("KingTower"), princess = o.db->find("PrincessTower");
  for (std::uint32_t s = 0; s < e.slot_count(); ++s) {
    if (!e.alive[s]) continue;
    const auto& own_towers = st.towers[team_index(e.team[s])];
    const bool tower_card = e.card[s] == king || e.card[s] == princess;
    // Exempts only a tower card whose entity id appears in its own team's tower list. A tower card
    // placed anywhere else is checked like any other card.
    if (tower_card && std::find(own_towers.begin(), own_towers.end(), e.id_of(s)) != own_towers.end()) continue;
    check(e.card[s], "board entity");
  }
  // Installed only after every check has passed. The old step log is cleared because it described
  // the replaced battle.
  o.state = std::make_unique<BattleState>(std::move(*loaded));
  o.step_log.clear();
  Py_RETURN_NONE;
}

// The flag passed is false.
PyObject* state_hash(BattleObject& obj) { return PyLong_FromUnsignedLongLong(battle(obj).state_hash(false)); }

// Unlike pending_commands, the team is checked before the battle gate, which is reached inside the
// slot_costs call. Exactly four slots are listed, so costs must hold at least four entries.
PyObject* hand_costs(BattleObject& obj, std::int64_t team) {
  if (team != 0 && team != 1) raise(PyExc_ValueError, "team " + std::to_string(team) + " is not 0 or 1");
  const auto costs = slot_costs(battle(obj), static_cast<Team>(team));
  return new_list(4, [&](std::size_t k) { return PyLong_FromLong(costs[k]); });
}

PyObject* mirror_target(BattleObject& obj, std::int64_t team) {
  if (team != 0 && team != 1) raise(PyExc_ValueError, "team " + std::to_string(team) + " is not 0 or 1");
  const auto& last = battle(obj).players[static_cast<std::size_t>(team)].last_played;
  // -1 when the side has played nothing yet; otherwise the catalogue id of its last played card.
  return PyLong_FromLong(last ? core(obj).catalogue_id(*last) : -1);
}

// --- mechanic lists and debug rows ---------------------------------------------------------

namespace {

// Asks the core for one list kind and returns the whole struct; each caller reads only the member
// it asked for.
MechanicLists lists_of(BattleObject& obj, MechanicList which) {
  MechanicLists out;
  mechanic_list(battle(obj), which, out);
  return out;
}

// A list of tuples of ints; `bool_at` marks the one element written as a Python bool.
template <std::size_t N>
PyObject* int_rows(const std::vector<std::array<std::int64_t, N>>& rows, int bool_at = -1) {
  // PyTuple_SetItem steals the reference to v even when it fails, so v is never released here. The
  // Ref on the tuple frees it if a later element fails.
  return new_list(rows.size(), [&](std::size_t i) {
    Ref t{checked(PyTuple_New(N))};
    for (std::size_t k = 0; k < N; ++k) {
      // Only the one index equal to bool_at becomes True or False; the default of -1 matches no
      // index.
      PyObject* v = static_cast<int>(k) == bool_at ? PyBool_FromLong(rows[i][k] != 0)
                                                   : PyLong_FromLongLong(rows[i][k]);
      if (PyTuple_SetItem(t.get(), static_cast<Py_ssize_t>(k), checked(v)) < 0) raise_set();
    }
    return t.release();
  });
}

}  // namespace

PyObject* hidden_uids(BattleObject& obj) {
  const auto rows = lists_of(obj, MechanicList::Hidden).hidden;
  return new_list(rows.size(), [&](std::size_t i) { return PyLong_FromLongLong(rows[i]); });
}
PyObject* spawner_states(BattleObject& obj) { return int_rows(lists_of(obj, MechanicList::Spawner).spawners); }
PyObject* enchant_states(BattleObject& obj) { return int_rows(lists_of(obj, MechanicList::Enchant).enchants); }
PyObject* enchant_timers(BattleObject& obj) {
  return int_rows(lists_of(obj, MechanicList::EnchantTimer).enchant_timers);
}
PyObject* charge_states(BattleObject& obj) { return int_rows(lists_of(obj, MechanicList::Charge).charges); }
PyObject* hide_states(BattleObject& obj) { return int_rows(lists_of(obj, MechanicList::Hide).hides); }
PyObject* rider_states(BattleObject& obj) { return int_rows(lists_of(obj, MechanicList::Rider).riders); }
// Index 1, the cloned flag, is written as a bool.
PyObject* clone_states(BattleObject& obj) { return int_rows(lists_of(obj, MechanicList::Clone).clones, 1); }

// The route list is built first and held by a Ref. Format O takes its own reference, so the route
// stays alive in the row tuple after the Ref releases.
PyObject* debug_units(BattleObject& obj) {
  const auto rows = kobrant::debug_units(battle(obj));
  return new_list(rows.size(), [&](std::size_t i) {
    const DebugUnit& u = rows[i];
    Ref route{new_list(u.route_cells.size(), [&](std::size_t k) {
      return Py_BuildValue("(ii)", u.route_cells[k].first, u.route_cells[k].second);
    })};
    Ref name{checked(new_str(u.name))};
    return Py_BuildValue("(LOiiiiO)", static_cast<long long>(u.uid), name.get(), u.x, u.y, u.deploy_ms, u.speed,
                         route.get());
  });
}

PyObject* debug_contact(BattleObject& obj) { return int_rows(kobrant::debug_contact(battle(obj))); }

// The nudge is judged before anything moves, so a refused move raises with the battle unchanged.
// The bool reports whether an entity was found and moved.
PyObject* debug_nudge(BattleObject& obj, std::int64_t uid, std::int32_t dx, std::int32_t dy) {
  BattleState& st = battle(obj);
  if (auto ok = judge_nudge(st, uid, dx, dy); !ok) raise(PyExc_ValueError, ok.error());
  return PyBool_FromLong(kobrant::debug_nudge(st, uid, dx, dy) ? 1 : 0);
}

// --- construction --------------------------------------------------------------------------

namespace {

// Parsed at compile time. Its ten parameters fix the indexes bound[0] to bound[9] read below, and
// the class doc's signature text must list the same ones.
constexpr Signature kNewSignature = parse_signature(
    "Battle(card_names, slot_of_k, path_search=None, ground_y_clamp=None, ground_deploy_point=None, "
    "calibration_overrides=None, death_spawn_pushback=None, level=None, tower_level=None, tap_snap=None)");

}  // namespace

// Repacks the tuple-and-dict call into the vectorcall shape: one array of positional values then
// keyword values, plus a tuple of keyword names. This lets the shared binder resolve them against
// kNewSignature.
PyObject* battle_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    // The fast-call shape: positional values, then keyword values named by a tuple.
    std::vector<PyObject*> values;
    // A negative size means args was not a tuple and an error is already set.
    const Py_ssize_t npos = PyTuple_Size(args);
    if (npos < 0) raise_set();
    // The values are borrowed; args and kwargs keep them alive for the whole call.
    for (Py_ssize_t i = 0; i < npos; ++i) values.push_back(PyTuple_GetItem(args, i));
    Ref kwnames;
    // Dict values are appended after the positional ones, in the same order as their names go into
    // kwnames.
    if (kwargs != nullptr && PyDict_Size(kwargs) > 0) {
      kwnames = Ref{checked(PyTuple_New(PyDict_Size(kwargs)))};
      Py_ssize_t pos = 0, k = 0;
      PyObject *key = nullptr, *value = nullptr;
      while (PyDict_Next(kwargs, &pos, &key, &value)) {
        // The key is borrowed from the dict, and PyTuple_SetItem steals a reference, so one is
        // added first.
        Py_INCREF(key);
        if (PyTuple_SetItem(kwnames.get(), k++, key) < 0) raise_set();
        values.push_back(value);
      }
    }
    // Optional parameters that the caller left out come back as null entries.
    const auto bound = bind_arguments<10>("Battle", kNewSignature, values.data(), npos, kwnames.get());
    BattleBuildArgs a;
    a.card_names = convert_arg<std::optional<std::vector<std::string>>>(bound[0], "card_names");
    // slot_of_k is the one required name after card_names, so a null here means the binder broke
    // its own rule.
    if (bound[1] == nullptr) internal_failure("slot_of_k unbound");
    const auto slots = convert_arg<std::array<std::array<std::int32_t, 3>, 2>>(bound[1], "slot_of_k");
    a.slot_of_k = slots;
    a.path_search = convert_arg<std::optional<std::string>>(bound[2], "path_search");
    a.ground_y_clamp = convert_arg<std::optional<std::string>>(bound[3], "ground_y_clamp");
    a.ground_deploy_point = convert_arg<std::optional<std::string>>(bound[4], "ground_deploy_point");
    a.calibration_overrides =
        convert_arg<std::optional<std::map<std::string, std::string>>>(bound[5], "calibration_overrides");
    a.death_spawn_pushback = convert_arg<std::optional<std::string>>(bound[6], "death_spawn_pushback");
    a.level = convert_arg<std::optional<std::int32_t>>(bound[7], "level");
    a.tower_level = convert_arg<std::optional<std::int32_t>>(bound[8], "tower_level");
    a.tap_snap = convert_arg<std::optional<std::string>>(bound[9], "tap_snap");

    auto built = kobrant::BattleObject::build(a);
    if (!built)
      raise(built.error().kind == BattleBuildError::Runtime ? PyExc_RuntimeError : PyExc_ValueError,
            built.error().message);
    // The core is owned by the unique_ptr until the allocation succeeds, so a failed allocation
    // still frees it.
    auto owned = std::make_unique<kobrant::BattleObject>(std::move(*built));
    // Allocates through the type's own slot rather than a fixed allocator.
    auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    PyObject* self = checked(alloc(type, 0));
    auto* obj = reinterpret_cast<BattleObject*>(self);
    obj->hold = HoldCounter{};
    // Hands ownership to the Python object; battle_dealloc deletes it.
    obj->core = owned.release();
    return self;
  });
}

// Deletes the core, then frees the memory through the type's tp_free slot. The final DECREF drops
// the reference that every instance of a heap type holds on its type.
void battle_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  delete reinterpret_cast<BattleObject*>(self)->core;
  auto free_fn = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_fn(self);
  Py_DECREF(type);
}

}  // namespace kobrant::py
