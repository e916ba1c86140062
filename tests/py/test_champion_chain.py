"""A champion's pressed dash chain that waits for its first victim: the champion walks on and
strikes what it reaches meanwhile, under each pending rule and immunity, and the chain starts when
an enemy ground troop comes within its reach; such battles, saved at random ticks and loaded in
another process, run on to the same hashes."""

import json
import random

import pytest

import kobrant
from elsewhere import commands_to_json, in_another_process

SLOTS = [[0, 1, 2], [0, 1, 2]]
NAMES = ["GoldenKnight", "Knight", "Archer", "Goblins", "Giant", "Musketeer", "Valkyrie", "Pekka"]
CHAMPION, KNIGHT = 0, 1
WAIT = {"combat.DASH_CHAIN_PENDING": '"wait_for_ground_character"'}
WHOLE_CHAIN = {"combat.DASH_CHAIN_IMMUNITY": '"client15535_whole_chain"'}
PLAYED, PRESSED = 600, 640
# Blue's champion goes down in the left lane and is pressed before it meets anything.
COMMANDS = {PLAYED: [(0, CHAMPION, 63000, 200000)], PRESSED: [(0, 4, 0, 0)]}
# Red's Knight, played by the champion as it strikes Red's left tower.
RED_KNIGHT = {800: [(1, KNIGHT, 90000, 430000)]}


def battle(overrides):
    b = kobrant.Battle(NAMES, SLOTS, calibration_overrides=overrides)
    deck = list(range(8))
    b.reset(5, [deck, deck], 0, 0, [10000, 10000], None, [])
    return b


def step(b, commands, t):
    results = b.step(commands.get(t, []), 1)
    assert all(kobrant.DEPLOY_REASONS[r[1]] == "OK" for r in results), (t, results)


def entities(b):
    return [dict(zip(kobrant.ENTITY_FIELDS, row)) for row in json.loads(b.state_json())["entities"]]


def red_left_tower(b):
    """Its row, or None once it is down."""
    return next((u for u in entities(b) if u["team"] == 1 and u["tower_slot"] == 1), None)


def chains(b):
    return json.loads(b.save())["chains"]


MODELS = {m: {"pathfinding.ALGORITHM": json.dumps(m)} for m in
          ("lane_flow_with_local_avoidance", "weighted_grid_astar_community", "post2025_diagonal_with_lookahead")}
ARMS = [
    ("waits", WAIT),
    ("waits, immune through the chain", {**WAIT, **WHOLE_CHAIN}),
    ("runs to its target", {}),
    # The frame-planned walks carry the chain as the sequential pass does.
    *((f"runs to its target, {m}", o) for m, o in MODELS.items()),
    ("waits, lane_flow_with_local_avoidance", {**WAIT, **MODELS["lane_flow_with_local_avoidance"]}),
]
RELOADED = ARMS[:2] + ARMS[3:]


@pytest.mark.parametrize("what, overrides", ARMS, ids=[a[0] for a in ARMS])
def test_a_pressed_champion_with_no_troop_about_takes_the_tower_it_walks_to(what, overrides):
    b = battle(overrides)
    for t in range(PRESSED + 1):
        step(b, COMMANDS, t)
    tower = red_left_tower(b)
    for t in range(PRESSED + 1, PRESSED + 400):
        step(b, COMMANDS, t)
    hurt = red_left_tower(b)
    assert hurt is None or hurt["hp"] < tower["hp"], what
    # With no troop about, a waiting chain never leaves its wait: the blows were the champion's own.
    if overrides.get("combat.DASH_CHAIN_PENDING"):
        assert [r["phase"] for r in chains(b)] == ["Seek"]


def test_a_waiting_chain_starts_at_a_troop_that_comes_within_its_reach():
    commands = {**COMMANDS, **RED_KNIGHT}
    b = battle(WAIT)
    for t in range(800):
        step(b, commands, t)
    (run,) = chains(b)
    assert run["phase"] == "Seek"
    champion = next(u for u in entities(b) if u["team"] == 0 and u["card_id"] == CHAMPION)
    assert champion["target_uid"] == red_left_tower(b)["uid"]
    step(b, commands, 800)
    (run,) = chains(b)
    knight = next(u for u in entities(b) if u["team"] == 1 and u["card_id"] == KNIGHT)
    champion = next(u for u in entities(b) if u["uid"] == champion["uid"])
    assert run["phase"] == "Aim" and champion["target_uid"] == knight["uid"]
    for t in range(801, 806):
        step(b, commands, t)
    hurt = next(u for u in entities(b) if u["uid"] == knight["uid"])
    assert hurt["hp"] < knight["hp"]


# --- saved and loaded at random ticks ------------------------------------------------------------

TICKS = 1000


def run(overrides, commands, saves):
    """The hash after every tick, and a snapshot at each save tick (before that tick's step)."""
    b = battle(overrides)
    hashes, snapshots = [], {}
    for t in range(TICKS):
        if t in saves:
            snapshots[t] = b.save()
        step(b, commands, t)
        hashes.append(b.state_hash())
    return hashes, snapshots


@pytest.mark.parametrize("what, overrides", RELOADED, ids=[a[0] for a in RELOADED])
def test_a_battle_with_a_waiting_chain_loaded_at_random_ticks_runs_on_alike_in_another_process(what, overrides):
    commands = {**COMMANDS, **RED_KNIGHT}
    rnd = random.Random(what)
    # The wait, the tick the chain starts, its dash and landing, and the fight after.
    saves = {PRESSED + 1, 800, 801, 802}
    # Where the chain runs to its current target, it dashes at the tower about tick 700.
    saves |= set(range(696, 704, 2))
    saves |= set(rnd.sample(range(PRESSED + 2, 800), 4)) | set(rnd.sample(range(803, TICKS), 3))
    hashes, snapshots = run(overrides, commands, saves)
    phases = {r["phase"] for s in snapshots.values() for r in json.loads(s)["chains"]}
    assert {"Seek", "Dash"} <= phases or {"Seek", "Landed"} <= phases, phases
    cases = [(s.decode("latin-1"), commands_to_json(commands), t, TICKS) for t, s in sorted(snapshots.items())]
    theirs = in_another_process("test_snapshot", "continued_cases", cases, NAMES, overrides)
    for (t, _), got in zip(sorted(snapshots.items()), theirs):
        assert got == hashes[t:], (what, t)
