"""Battles under the trace-fitted 2026 walk (path_search="trace_fitted_astar")."""

import hashlib
import json
import subprocess
import sys

import pytest

import kobrant

UID, X, Y, HP = 0, 5, 6, 7
CELL = 9000
ARENA = json.loads(kobrant.EMBEDDED_ARENA_JSON)


def walk(ticks, spawns):
    b = kobrant.Battle(["Knight"], [[0, 1, 2], [0, 1, 2]], path_search="trace_fitted_astar")
    b.reset(1, [[0], [0]], 0, 0, None, None, list(spawns))
    seen = [json.loads(b.state_json())]
    for _ in range(ticks):
        b.step([], 1)
        seen.append(json.loads(b.state_json()))
    return seen


def row(state, uid):
    return next((e for e in state["entities"] if e[UID] == uid), None)


@pytest.mark.parametrize("x, bridge", [(63000, 0), (261000, 1)])
def test_a_knight_walks_its_lane_over_the_bridge_and_strikes_the_tower(x, bridge):
    seen = walk(500, [(0, 0, x, 150000, -1)])
    knight = [k for k in (row(s, 6) for s in seen) if k]  # until the towers bring it down
    tower_uid = next(e[UID] for e in seen[0]["entities"] if (e[X], e[Y]) == (x, 459000))
    tower = [row(s, tower_uid) for s in seen]
    path = [(k[X], k[Y]) for k in knight]
    assert path[-1][1] > 400000
    # Over the river only between its lane's bridge columns.
    cols = ARENA["bridges"][bridge]["half_cols"]
    rows = ARENA["water_half_rows"]
    crossed = [(px, py) for px, py in path if rows[0] <= py // CELL <= rows[-1]]
    assert crossed
    assert all(cols[0] <= px // CELL <= cols[1] for px, _ in crossed), crossed
    # In range it stands, and the tower loses hitpoints.
    assert path[-1] == path[-20]
    assert tower[-1][HP] < tower[0][HP]


CARDS = ["Knight", "Giant", "Musketeer", "Minions", "Valkyrie", "Archer", "HogRider", "BabyDragon"]

SCRIPT = """
import hashlib, json, kobrant
b = kobrant.Battle(%r, [[0, 1, 2], [0, 1, 2]], path_search="trace_fitted_astar")
b.reset(11, [list(range(8)), list(range(8))], 1, 0, None, None, [])
ticks = 0
while not json.loads(b.state_json())["game_over"] and ticks < 12000:
    t = ticks // 40
    team = t %% 2
    y = 150000 if team == 0 else 426000
    b.step([(team, t %% 4, 63000 if t %% 3 else 261000, y)], 40)
    ticks += 40
print(json.loads(b.state_json())["game_over"], ticks, hashlib.sha256(b.state_json()).hexdigest())
""" % (CARDS,)


def test_a_scripted_battle_runs_to_its_end_alike_in_two_processes():
    runs = [subprocess.run([sys.executable, "-c", SCRIPT], capture_output=True, text=True, check=True).stdout
            for _ in range(2)]
    over, ticks, digest = runs[0].split()
    assert over == "True" and int(ticks) < 12000 and len(digest) == 64
    assert runs[0] == runs[1]
