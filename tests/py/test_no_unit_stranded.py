"""No unit stranded by the path arms: a unit that a charge left in the river wades out, a unit
pushed off its route onto the bank plans another, a troop walks round a building that stands on
its line; and random battles over the whole card table, under every arm, keep every entity in
the arena and never leave a ground troop standing with nowhere to go."""

import itertools
import json
import random

import pytest

import kobrant
from elsewhere import in_another_process
from test_frame_path import EVERY_ARM

SLOTS = [[0, 1, 2], [0, 1, 2]]
FIELD = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
ARENA = json.loads(kobrant.EMBEDDED_ARENA_JSON)
GRID = ARENA["grid"] if isinstance(ARENA["grid"], list) else json.loads(ARENA["grid"])
WATER = ARENA["bits"]["WATER"]
CELL = kobrant.SUBTILE // ARENA["half_tiles_per_tile"]
WIDTH, HEIGHT = (n * kobrant.SUBTILE for n in ARENA["tiles"])
OK = kobrant.DEPLOY_REASONS.index("OK")
# Every arm a battle can select: the shipped one (no option) and the four frame-planned ones.
ARMS = {"shipped": {}, **EVERY_ARM}
FRAME_ARMS = sorted(EVERY_ARM)


def arm_options(arm, overrides=None):
    options = dict(ARMS[arm])
    if overrides:
        options["calibration_overrides"] = {**options.get("calibration_overrides", {}), **overrides}
    return options


def entities(b):
    return [dict(zip(kobrant.ENTITY_FIELDS, row)) for row in json.loads(b.state_json().decode())["entities"]]


def wet(x, y):
    """Whether the point touches a water cell (a point on a cell edge touches both cells)."""
    cols = {x // CELL, (x - 1) // CELL} if x % CELL == 0 else {x // CELL}
    rows = {y // CELL, (y - 1) // CELL} if y % CELL == 0 else {y // CELL}
    return any(0 <= r < len(GRID) and 0 <= c < len(GRID[r]) and GRID[r][c] & WATER for r in rows for c in cols)


# --- a guard's charge that ends in the river or runs into a building -----------------------------

GUARD_NAMES = ["LittlePrince", "Knight", "Archer", "Goblins", "Giant", "Musketeer", "Valkyrie", "Pekka"]
# Where Blue's LittlePrince goes down; its button is pressed 30 ticks later and its guard charges
# up the arena: into the river beside the left bridge, or through Blue's left princess tower.
GUARD_PLAYS = {"into_the_river": (27000, 230000), "through_its_tower": (81000, 63000)}
GUARD_TICKS = 300


def guard_pressed(arm, at):
    b = kobrant.Battle(GUARD_NAMES, SLOTS, **arm_options(arm))
    b.reset(5, [list(range(8)), list(range(8))], 0, 0, [10000, 10000], None, [])
    b.step([], 90)
    (_, reason, *_), = b.step([(0, 0, *at)], 1)
    assert reason == OK
    b.step([], 29)
    (_, reason, *_), = b.step([(0, 4, 0, 0)], 1)
    assert reason == OK
    return b


def guard_rows(arm, at):
    """The guard's row on each tick it is seen alive."""
    b = guard_pressed(arm, at)
    known = {u["uid"] for u in entities(b)}
    guard, rows = None, []
    for _ in range(GUARD_TICKS):
        b.step([], 1)
        units = {u["uid"]: u for u in entities(b)}
        if guard is None:
            guard = next((uid for uid, u in units.items()
                          if uid not in known and u["team"] == 0 and u["tower_slot"] == -1), None)
        if guard in units:
            rows.append(units[guard])
    return rows


@pytest.mark.parametrize("play", sorted(GUARD_PLAYS))
@pytest.mark.parametrize("arm", list(ARMS))
def test_a_guard_walks_on_after_its_charge(arm, play):
    rows = guard_rows(arm, GUARD_PLAYS[play])
    assert len(rows) > 100, "the guard lives on after its charge"
    # Its run holds it while it charges; a charge that never arrives would hold it for good.
    assert sum(u["stun_ticks"] > 0 for u in rows) <= 30
    # The charge itself may run over the water for a few ticks; then it walks out, as under the
    # shipped arm.
    assert sum(wet(u["x"], u["y"]) for u in rows) <= 20


# --- a route barred, a building on the line ------------------------------------------------------

# (arm, overrides, card, spawn point, Red's princess towers down, (tick, point) of a nudge,
# the y the troop must pass, within ticks).
BARRED = {
    # Pushed back beside the bridge so that its next leg crosses the water.
    "nudged_giant": ("weighted_grid_astar_community", None, "Giant", (225000, 150000), True,
                     (179, (238500, 262000)), 315000, 400),
    # Its own princess tower stands on its line, farther than it sees.
    "knight_behind_its_tower": ("post2025_diagonal_with_lookahead", None, "Knight", (261000, 30000), False, None,
                                160000, 300),
    "knight_behind_its_tower_replanning": ("post2025_diagonal_with_lookahead",
                                           {"pathfinding.REPATH_INTERVAL_TICKS": "20"}, "Knight", (261000, 30000),
                                           False, None, 160000, 300),
}


def troop(b):
    return next(u for u in entities(b) if u["tower_slot"] == -1)


def barred_run(case, save_ticks=()):
    """The troop's highest y over the case's ticks, the hash after every tick, and snapshots at
    the given ticks."""
    arm, overrides, card, (x, y), towers_down, nudge, _, ticks = BARRED[case]
    b = kobrant.Battle([card], SLOTS, **arm_options(arm, overrides))
    b.reset(1, [[0], [0]], 0, 0, None, [[4000, 3000, 3000], [4000, 0, 0]] if towers_down else None,
            [(0, 0, x, y, -1)])
    top, hashes, snapshots = 0, [], {}
    for t in range(ticks):
        if t in save_ticks:
            snapshots[t] = b.save().decode("latin-1")
        if nudge and t == nudge[0]:
            u = troop(b)
            assert b.debug_nudge(u["uid"], nudge[1][0] - u["x"], nudge[1][1] - u["y"])
        b.step([], 1)
        hashes.append(b.state_hash())
        top = max(top, troop(b)["y"])
    return top, hashes, snapshots


@pytest.mark.parametrize("case", sorted(BARRED))
def test_a_troop_whose_way_is_barred_finds_another(case):
    top, _, _ = barred_run(case)
    assert top >= BARRED[case][6]


# --- a unit put down on the arena's edges and corners ------------------------------------------

# Held points land on the closed box's far edges too; a Knight put down on each edge and corner
# walks off it under every arm.
EDGE_POINTS = [(0, 0, 0), (0, WIDTH, 0), (1, 0, HEIGHT), (1, WIDTH, HEIGHT), (0, WIDTH, 150000),
               (0, 162000, 0), (1, 162000, HEIGHT), (1, WIDTH, 528000)]


@pytest.mark.parametrize("arm", list(ARMS))
def test_a_knight_put_down_on_an_edge_walks_off_it(arm):
    for team, x, y in EDGE_POINTS:
        b = kobrant.Battle(["Knight"], SLOTS, **arm_options(arm))
        b.reset(1, [[0], [0]], 0, 0, None, None, [(team, 0, x, y, -1)])
        b.step([], 60)
        u = troop(b)
        assert abs(u["x"] - x) + abs(u["y"] - y) > 18000, (team, x, y)


# --- the mended battles, saved mid-way and loaded in another process -----------------------------

def guard_run(arm, at, save_ticks):
    """The guard's battle from the press on: the hash after every tick and snapshots."""
    b = guard_pressed(arm, at)
    hashes, snapshots = [], {}
    for t in range(120):
        if t in save_ticks:
            snapshots[t] = b.save().decode("latin-1")
        b.step([], 1)
        hashes.append(b.state_hash())
    return hashes, snapshots


def test_the_mended_battles_loaded_in_another_process_run_on_alike():
    rnd = random.Random(47)
    runs, here = [], []
    for case in sorted(BARRED):
        ticks, nudge = BARRED[case][7], BARRED[case][5]
        # The nudge is a debug call, not a command: a battle is saved after it.
        first = nudge[0] + 1 if nudge else 1
        _, hashes, snapshots = barred_run(case, sorted(rnd.sample(range(first, ticks - 1), 3)))
        runs.append({"names": [BARRED[case][2]], "snapshots": snapshots, "end": ticks})
        here.append(hashes)
    for arm in FRAME_ARMS:
        for at in GUARD_PLAYS.values():
            hashes, snapshots = guard_run(arm, at, sorted(rnd.sample(range(5, 60), 3)))
            runs.append({"names": GUARD_NAMES, "snapshots": snapshots, "end": 120})
            here.append(hashes)
    there = in_another_process("elsewhere", "loaded_runs", runs)
    for run, hashes, loaded in zip(runs, here, there):
        assert sorted(loaded) == sorted(str(t) for t in run["snapshots"])
        for t, run in loaded.items():
            assert run == hashes[int(t):], t


# --- random battles over the whole table under every arm -----------------------------------------

# Elixir to spare, so that every card of a deck comes round and is played.
FAST = {"match.MANA_REGEN_MS_1X": "5000", "match.MANA_REGEN_MS_2X": "5000", "match.MANA_REGEN_MS_OVERTIME": "5000"}
BATTLES = 10
LAST_TICK = 3000
# A ground troop with nothing to strike that stands this long on one point is stranded.
STAND_TICKS = 300


def random_plans(arm):
    """The arm's battles: decks dealt from every playable card, a champion at most in each; plays
    every five ticks, alternately Blue's and Red's, at random points, mostly on the player's side."""
    from test_every_card import CHAMPIONS, playable
    rnd = random.Random(arm)
    cards = playable()
    # Seven cards of each deck come round the other cards in turn, the eighth is the next
    # champion while any is left; twenty decks deal every card.
    champions = [c for c in cards if c in CHAMPIONS]
    others = [c for c in cards if c not in CHAMPIONS]
    champions = rnd.sample(champions, len(champions))
    others = itertools.cycle(rnd.sample(others, len(others)))
    decks = [[next(others) for _ in range(7)] + [champions[k] if k < len(champions) else next(others)]
             for k in range(2 * BATTLES)]
    plans = []
    for k in range(BATTLES):
        commands = {}
        for t in range(5, LAST_TICK, 5):
            team = t // 5 % 2
            y = rnd.randrange(HEIGHT // 2) + (HEIGHT // 2 if team else 0)
            commands[t] = [(team, rnd.randrange(4), rnd.randrange(WIDTH + 1), y if rnd.random() < 0.8
                            else rnd.randrange(HEIGHT + 1))]
        plans.append({"seed": rnd.randrange(2**63), "decks": decks[2 * k:2 * k + 2], "commands": commands})
    return plans


def strandings(arm, plan):
    """One battle to its end or LAST_TICK, every ready button pressed: the entities seen outside
    the arena and the ground troops that stood STAND_TICKS with no target, each once, as
    (tick, uid, card id, x, y)."""
    b = kobrant.Battle(None, SLOTS, **arm_options(arm, FAST))
    b.reset(plan["seed"], plan["decks"], 1, 0, None, None, [])
    outside, stood = {}, {}
    still = {}
    for t in range(LAST_TICK):
        commands = list(plan["commands"].get(t, []))
        if t % 5 == 2:
            commands += [(team, slot, 0, 0) for team in (0, 1) for slot in (4, 5, 6)
                         if b.check_deploy(team, slot, 0, 0) == OK][:1]
        b.step(commands, 1)
        state = json.loads(b.state_json().decode())
        for row in state["entities"]:
            uid, x, y = row[FIELD["uid"]], row[FIELD["x"]], row[FIELD["y"]]
            if not (0 <= x <= WIDTH and 0 <= y <= HEIGHT) and uid not in outside:
                outside[uid] = (state["tick"], uid, row[FIELD["card_id"]], x, y)
            waiting = (row[FIELD["tower_slot"]] == -1 and row[FIELD["kind"]] == 0 and not row[FIELD["flying"]]
                       and row[FIELD["deploy_ticks"]] == 0 and row[FIELD["target_uid"]] == -1)
            if not waiting:
                still.pop(uid, None)
                continue
            since, at = still.get(uid, (t, (x, y)))
            if at != (x, y):
                since, at = t, (x, y)
            still[uid] = (since, at)
            if t - since >= STAND_TICKS and uid not in stood:
                speed = next((u[5] for u in b.debug_units() if u[0] == uid), 0)
                if speed > 0:
                    stood[uid] = (state["tick"], uid, row[FIELD["card_id"]], x, y)
        if state["game_over"]:
            break
    return sorted(outside.values()), sorted(stood.values())


_SEEN = {}


def seen_under(arm):
    """The strandings of the arm's battles, by seed; played once per test session."""
    if arm not in _SEEN:
        _SEEN[arm] = {plan["seed"]: strandings(arm, plan) for plan in random_plans(arm)}
    return _SEEN[arm]


@pytest.mark.parametrize("arm", list(ARMS))
def test_random_battles_keep_every_entity_in_the_arena(arm):
    found = {seed: outside for seed, (outside, _) in seen_under(arm).items() if outside}
    assert not found


@pytest.mark.parametrize("arm", list(ARMS))
def test_random_battles_strand_no_ground_troop(arm):
    found = {seed: stood for seed, (_, stood) in seen_under(arm).items() if stood}
    assert not found
