"""The frame-planned path models from Python: a troop walks its lane, crosses over a bridge and
strikes the tower; a scripted battle plays to its end, alike in two processes; battles under every
arm, the 2026 search too, load mid-flight and run on alike."""

import json
import subprocess
import sys

import pytest
from hypothesis import given, settings, strategies as st

import kobrant
from test_movement import walks_its_lane_and_strikes
from test_snapshot import SLOTS, decks_for, held_for, random_commands, runs_on_alike_after_load

ARMS = ["lane_flow_with_local_avoidance", "weighted_grid_astar_community", "post2025_diagonal_with_lookahead"]
# Every arm a battle can select besides the shipped one: the three models and the 2026 search.
EVERY_ARM = {**{arm: {"calibration_overrides": {"pathfinding.ALGORITHM": json.dumps(arm)}} for arm in ARMS},
             "trace_fitted_astar": {"path_search": "trace_fitted_astar"}}


def battle(arm, names=("Knight",)):
    return kobrant.Battle(list(names), [[0, 1, 2], [0, 1, 2]], **EVERY_ARM[arm])


@pytest.mark.parametrize("arm", ARMS)
def test_a_knight_walks_its_lane_over_the_bridge_and_strikes_the_tower(arm):
    b = battle(arm)
    b.reset(1, [[0], [0]], 0, 0, None, None, [(0, 0, 63000, 150000, -1)])
    seen = [json.loads(b.state_json())]
    for _ in range(500):
        b.step([], 1)
        seen.append(json.loads(b.state_json()))
    walks_its_lane_and_strikes(seen)


# Blue plays a card every 30 ticks, down alternate lanes; Red answers now and then. The battle
# is stepped to its end.
SCRIPT = """
import hashlib, json, kobrant
b = kobrant.Battle(["Knight", "Giant"], [[0, 1, 2], [0, 1, 2]],
                   calibration_overrides={"pathfinding.ALGORITHM": json.dumps(%r)})
b.reset(9, [[0, 1], [0, 1]], 0, 0, None, None, [(0, 1, 63000, 200000, -1), (0, 0, 261000, 200000, -1),
                                                (1, 0, 63000, 380000, -1)])
t = 0
while not json.loads(b.state_json())["game_over"] and t < 20000:
    cmds = []
    if t %% 30 == 0:
        cmds.append((0, t // 30 %% 2, 63000 if t // 60 %% 2 else 261000, 150000))
    if t %% 170 == 0:
        cmds.append((1, 0, 63000 if t // 170 %% 2 else 261000, 420000))
    b.step(cmds, 10)
    t += 10
state = json.loads(b.state_json())
print(state["game_over"], state["winner"], hashlib.sha256(b.state_json()).hexdigest())
"""


@pytest.mark.parametrize("arm", ARMS)
def test_a_scripted_battle_plays_to_its_end_alike_in_two_processes(arm):
    runs = [subprocess.run([sys.executable, "-c", SCRIPT % arm], capture_output=True, text=True, check=True).stdout
            for _ in range(2)]
    assert runs[0] == runs[1]
    over, _, digest = runs[0].split()
    assert over == "True" and len(digest) == 64


@pytest.mark.parametrize("arm", EVERY_ARM)
def test_a_saved_battle_loads_and_runs_on_alike(arm):
    b = battle(arm)
    b.reset(4, [[0], [0]], 0, 0, None, None, [(0, 0, 63000, 150000, -1), (0, 0, 70000, 152000, -1),
                                              (1, 0, 63000, 400000, -1)])
    b.step([], 120)
    c = kobrant.Battle(["Knight"], [[0, 1, 2], [0, 1, 2]])
    c.load(b.save())
    for _ in range(150):
        b.step([], 1)
        c.step([], 1)
        assert c.state_hash() == b.state_hash()


@settings(max_examples=40, deadline=None)
@given(st.randoms(use_true_random=False))
def test_random_battles_under_each_model_load_mid_flight_and_run_on_alike(rnd):
    arm = rnd.choice(sorted(EVERY_ARM))
    a = kobrant.Battle(None, SLOTS, **EVERY_ARM[arm])
    a.reset(rnd.randrange(2**63), decks_for(rnd, held_for(rnd, rnd.randrange(3))), 1, 0, None, None, [])
    save_at = rnd.randrange(95, 400)
    runs_on_alike_after_load(a, None, random_commands(rnd, range(90, 500, 10), 10), save_at, 500)
