"""Our separation judged where the tick leaves a unit: its move in a tick, the buildings' push-out
after the separation included, is no longer than the straight push's move from the same state with
its own push-out, by more than the unit's walk. A step aside or a slow parting shorter than a walk
may carry a unit into a building's footprint that the straight push leaves it outside of (or at its
edge), and the push-out would then throw it about a tile.

tests/fixtures/snapshots_before_a_throw/NAME.json were saved by the build before this rule: the
crowded building-heavy battle that bench/stall_throws.py plays for a plan seed under an arm and push
model, saved just before the tick in which the unit was thrown (`battle_at(arm, push, seed, tick)`),
with the commands of that tick's step below. How far the straight push with its push-out moves the
unit in that tick, and its walk, are bench/separation_judge.py's figures on that build (which moved
the units 10,553, 9,775 and 8,539)."""

import json
import math
import os
import random

import pytest

import kobrant
from elsewhere import loaded_elsewhere

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "fixtures", "snapshots_before_a_throw")
SLOTS = [[0, 1, 2], [0, 1, 2]]

# name: (arm, push model, plan seed, tick, commands of the step, slot, uid, by the straight push, walk)
THROWS = {
    "royal_giant": ("trace_fitted_astar", "speed_weighted", 2955061024595138794, 570, [], 25, 38, 1332, 810),
    "pekka": ("lane_flow_with_local_avoidance", "equal_split", 104205712069790720, 2971, [(1, 0, 66624, 401146)],
              6, 417, 3481, 810),
    "bowler": ("lane_flow_with_local_avoidance", "equal_split", 5299977709554751400, 2002, [], 35, 124, 1082, 810),
}


def fixture(name):
    with open(os.path.join(FIXTURES, f"{name}.json"), "rb") as f:
        return f.read()


def loaded(blob):
    b = kobrant.Battle(None, SLOTS)
    b.load(blob)
    return b


def point(ents, slot):
    return ents["pos"][slot]["x"], ents["pos"][slot]["y"]


@pytest.mark.parametrize("name", list(THROWS))
def test_a_unit_our_rules_part_is_pushed_out_of_buildings_no_further_than_after_the_straight_push(name):
    arm, push, seed, tick, commands, slot, uid, straight, walk = THROWS[name]
    b = loaded(fixture(name))
    was = json.loads(b.save())
    assert was["tick"] == tick - 1
    ents = was["ents"]
    assert ents["alive"][slot] and 2 * ents["team_seq"][slot] + (ents["team"][slot] == "Red") == uid
    b.step(commands, 1)
    now = json.loads(b.save())["ents"]
    assert now["alive"][slot] and now["team_seq"][slot] == ents["team_seq"][slot]
    assert math.dist(point(ents, slot), point(now, slot)) <= straight + walk


def test_battles_saved_after_such_a_tick_run_on_alike_in_another_process():
    """Played on from each fixture without plays, saved at a few ticks drawn from the throw's tick on
    (the throw's own start among them), and loaded again elsewhere: the same hashes tick by tick."""
    rnd = random.Random(90)
    for name, (*_, tick, commands, _slot, _uid, _straight, _walk) in THROWS.items():
        b = loaded(fixture(name))
        end = tick - 1 + 300
        saves = {tick - 1} | set(rnd.sample(range(tick, end), 3))
        snapshots, hashes = {}, []
        for t in range(tick - 1, end):
            if t in saves:
                snapshots[str(t)] = b.save().decode("latin-1")
            b.step(commands if t == tick - 1 else [], 1)
            hashes.append((t, b.state_hash()))
        there = loaded_elsewhere(snapshots, end, commands={tick - 1: commands})
        for t, run in there.items():
            assert run == [h for at, h in hashes if at >= int(t)], (name, t)
