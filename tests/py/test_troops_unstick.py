"""Crowded battles in which troops once stood for good: jammed among their own side's units, or
pinned between one of their buildings and the board's edge or the river, or shut in by their own
buildings. A troop held in one place walks out along the grid's route, through its own side's units
and buildings; a grid walker with no way round the walls is led through them at a price. Each
battle plays to its end with every troop acting."""

import json
import os
import random
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import kobrant  # noqa: E402
import troop_judge  # noqa: E402
from test_troops_act import assert_reloads_alike  # noqa: E402

CASES = [
    ("lane_flow_with_local_avoidance", "judge", 136, 135),
    ("lane_flow_with_local_avoidance", "judge", 137, 136),
    ("lane_flow_with_local_avoidance", "judge", 138, 137),
    ("lane_flow_with_local_avoidance", "judge", 252, 251),
    ("weighted_grid_astar_community", "judge", 42, 41),
    ("weighted_grid_astar_community", "judge3", 552, 551),
    ("weighted_grid_astar_community", "judge3", 386, 385),
    ("post2025_diagonal_with_lookahead", "judge2", 166, 165),
    ("trace_fitted_astar", "judge2", 287, 286),
    ("trace_fitted_astar", "judge3", 697, 696),
    # Shut in by their own buildings, or jammed on a bank, until they walked through their own side.
    ("lane_flow_with_local_avoidance", "judge", 347, 346),
    ("lane_flow_with_local_avoidance", "judge2", 910, 909),
    ("lane_flow_with_local_avoidance", "judge3", 813, 812),
    ("lane_flow_with_local_avoidance", "judge3", 103, 102),
    ("weighted_grid_astar_community", "judge3", 383, 382),
    ("weighted_grid_astar_community", "judge2", 154, 153),
    ("weighted_grid_astar_community", "judge3", 915, 914),
    ("post2025_diagonal_with_lookahead", "judge", 391, 390),
    ("post2025_diagonal_with_lookahead", "judge", 120, 119),
    ("post2025_diagonal_with_lookahead", "judge2", 724, 723),
    ("trace_fitted_astar", "judge", 245, 244),
    ("trace_fitted_astar", "judge", 802, 801),
    ("trace_fitted_astar", "judge3", 333, 332),
]


@pytest.mark.parametrize("arm,tag,count,index", CASES)
def test_a_once_stuck_troop_goes_on(arm, tag, count, index):
    cat = troop_judge.Catalogue(kobrant)
    plan = troop_judge.plans(cat, f"{tag}:{arm}", count, True)[index]
    assert troop_judge.judge(cat, arm, plan) == []


def inside_own_building(cat, battle):
    """Whether a large ground troop stands well inside one of its own side's buildings, as one
    walking out of a pocket does."""
    f = cat.fields
    rows = json.loads(battle.state_json())["entities"]
    buildings = [r for r in rows if r[f["kind"]] != 0 and r[f["tower_slot"]] == -1]
    for r in rows:
        if r[f["kind"]] != 0 or r[f["flying"]] or r[f["radius"]] < 12000:
            continue
        for q in buildings:
            reach = q[f["radius"]] + r[f["radius"]] - 1000
            if q[f["team"]] == r[f["team"]] and (q[f["x"]] - r[f["x"]]) ** 2 + (q[f["y"]] - r[f["y"]]) ** 2 < reach**2:
                return True
    return False


# One battle per arm, saved at looks where a troop walks out through its own building.
RELOADED = [c for c in CASES if c[1:] in {("judge", 347, 346), ("judge2", 154, 153), ("judge", 391, 390),
                                          ("judge3", 333, 332)}]


@pytest.mark.parametrize("arm,tag,count,index", RELOADED)
def test_a_troop_walking_out_is_saved_and_loaded_in_another_process_alike(arm, tag, count, index):
    cat = troop_judge.Catalogue(kobrant)
    plan = troop_judge.plans(cat, f"{tag}:{arm}", count, True)[index]
    hashes, inside = [], []

    def look(tick, b):
        hashes.append((tick, b.state_hash()))
        if inside_own_building(cat, b):
            inside.append(tick)

    troop_judge.judge(cat, arm, plan, look=look)
    assert len(inside) >= 3, f"only {len(inside)} looks with a troop inside its own building, at ticks {inside}"
    assert_reloads_alike(arm, plan, hashes, set(random.Random(arm).sample(inside, 3)))
