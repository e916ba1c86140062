"""Every troop of the frame-planned models arrives: troops that share a waypoint, a crossing begun
between the bank and the water, a waypoint beside or under a building, a troop pushed off its
straight line onto the bank, a large troop beside buildings that leave it no gap, and under the
grid model one squeezed into a gap too narrow for it, all walk on; the battles saved and loaded in
another process run on alike."""

import json
import random

import pytest

import kobrant
from elsewhere import in_another_process

SLOTS = [[0, 1, 2], [0, 1, 2]]
MODELS = ["lane_flow_with_local_avoidance", "weighted_grid_astar_community", "post2025_diagonal_with_lookahead"]
FIELD = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
BOX = 4500     # a troop that stays inside a box this wide...
HOLD = 300     # ...for this many ticks, doing nothing, is stuck


def options(model):
    return {"calibration_overrides": {"pathfinding.ALGORITHM": json.dumps(model)}}


# (cards, setup spawns (team, card, x, y), plays (tick, team, x, y) of the Blue deck's one card,
# ticks). Every ground troop must go on acting over the ticks, under every model.
CASES = {
    # Routed through the same bridge point or grid cell, each finds the other on it, touching.
    "archers_meeting_at_the_bridge": (["Archer"], [(0, 0, 30000, 255000), (0, 0, 100000, 255000)], [], 900),
    "archers_meeting_at_a_cell": (["Archer"], [(0, 0, 13000, 254000), (0, 0, 113000, 254000)], [], 900),
    # Between its entry bank and the water: the bank point lies behind it.
    "assassin_past_its_bank": (["Assassin", "Princess"], [(0, 0, 63000, 263289), (1, 1, 189000, 314982)], [], 900),
    # Its sideways point lies exactly on the tower's footprint widened by its radius.
    "blowdart_beside_its_tower": (["BlowdartGoblin"], [(0, 0, 100000, 153000)], [], 900),
    # A building is played onto the bridge point of a route already planned, shutting that bridge.
    "cannon_on_a_kept_waypoint": (["Cannon", "Knight"], [(0, 1, 110000, 40000)], [(100, 0, 63000, 252000)], 900),
    # Walked off the straight line it planned over the bridge, onto the bank beside a cannon.
    "goblin_on_the_bank": (["Goblins", "Cannon"], [(0, 0, 28684, 64366), (0, 1, 45000, 243000)], [], 600),
    # A large troop between buildings that leave it no gap to pass.
    "giant_between_bomb_towers": (["Giant", "BombTower"], [(0, 1, 63000, 243000), (0, 1, 117000, 243000),
                                                           (0, 0, 90000, 225000)], [], 900),
}


# Squeezed into a gap between its own buildings narrower than itself, with every grid cell round
# it walled: the grid model leads it out through the walls.
SQUEEZED = (["AxeMan", "Tombstone"], [(0, 1, 27000, 189000), (0, 1, 81000, 189000), (0, 0, 53492, 180464)], [], 900)
GRID = "weighted_grid_astar_community"


def start(case, model):
    names, spawns, plays, _ = SQUEEZED if case == "squeezed" else CASES[case]
    b = kobrant.Battle(names, SLOTS, **options(model))
    b.reset(1, [[0], [0]], 0, 0, None, None, [(t, c, x, y, -1) for t, c, x, y in spawns])
    return b, {t: (team, 0, x, y) for t, team, x, y in plays}


def stuck_troops(b, ticks, plays=None, saves=(), snapshots=None, hashes=None):
    """Steps the battle tick by tick and returns the uids of the ground troops that stayed in one
    box for HOLD ticks while acting on nothing (no target, or targets whose hp and shield never
    changed); snapshots and hashes are taken on the way when asked."""
    tracks, stuck = {}, set()
    for t in range(ticks):
        if snapshots is not None and t in saves:
            snapshots[t] = b.save().decode("latin-1")
        cmds = [plays[t]] if plays and t in plays else []
        b.step(cmds, 1)
        if hashes is not None:
            hashes.append(b.state_hash())
        state = json.loads(b.state_json())
        if state["game_over"]:
            break
        rows = {r[FIELD["uid"]]: r for r in state["entities"]}
        for uid, r in rows.items():
            if r[FIELD["kind"]] != 0 or r[FIELD["tower_slot"]] != -1 or r[FIELD["flying"]] or \
                    r[FIELD["deploy_ticks"]] > 0 or r[FIELD["stun_ticks"]] > 0:
                continue
            target = rows.get(r[FIELD["target_uid"]])
            mark = (r[FIELD["target_uid"]], target[FIELD["hp"]] + target[FIELD["shield"]] if target else 0)
            seen = tracks.setdefault(uid, [])
            seen.append((r[FIELD["x"]], r[FIELD["y"]], mark))
            del seen[:-HOLD]
            xs, ys = [s[0] for s in seen], [s[1] for s in seen]
            marks = {s[2] for s in seen}
            # A troop that keeps losing and finding its target does nothing either, unless it hurts it.
            if len(seen) == HOLD and max(xs) - min(xs) <= BOX and max(ys) - min(ys) <= BOX and \
                    len(marks) == len({m[0] for m in marks}):
                stuck.add(uid)
    return stuck


@pytest.mark.parametrize("case,model", [(c, m) for c in CASES for m in MODELS])
def test_every_troop_walks_on(case, model):
    b, plays = start(case, model)
    assert stuck_troops(b, CASES[case][3], plays) == set()


def test_a_grid_walker_squeezed_in_a_gap_walks_on():
    b, _ = start("squeezed", GRID)
    assert stuck_troops(b, SQUEEZED[3]) == set()


def test_the_giant_finds_a_way_round_the_bomb_towers():
    # Its own bridge is shut to it: the way round passes the other bridge.
    for model in MODELS:
        b, _ = start("giant_between_bomb_towers", model)
        b.step([], 600)
        giant = next(r for r in json.loads(b.state_json())["entities"] if r[FIELD["tower_slot"]] == -1 and
                     r[FIELD["radius"]] == 13500)
        assert giant[FIELD["y"]] > 315000, model


# --- the mended battles, saved mid-way and loaded in another process -----------------------------

def test_the_mended_battles_loaded_in_another_process_run_on_alike():
    rnd = random.Random(52)
    runs, here = [], []
    for case, model in [(c, m) for c in sorted(CASES) for m in MODELS] + [("squeezed", GRID)]:
        ticks = 400
        b, plays = start(case, model)
        saves = sorted(rnd.sample(range(1, ticks - 1), 3))
        snapshots, hashes = {}, []
        stuck_troops(b, ticks, plays, saves, snapshots, hashes)
        names = (SQUEEZED if case == "squeezed" else CASES[case])[0]
        runs.append({"names": names, "options": options(model), "snapshots": snapshots,
                     "commands": {str(t): [c] for t, c in plays.items()}, "end": ticks})
        here.append(hashes)
    there = in_another_process("elsewhere", "loaded_runs", runs)
    for run, hashes, loaded in zip(runs, here, there):
        assert sorted(loaded) == sorted(str(t) for t in run["snapshots"])
        for t, got in loaded.items():
            assert got == hashes[int(t):len(hashes)], t
