"""A hook thrower pulled to a building goes on after the pull: a pull whose step has truncated to
nothing ends at once and the thrower strikes what it was pulled to, under every arm. Battles with
hooks, saved and loaded in another process at random ticks, run on alike."""

import itertools
import json
import random

import pytest

import kobrant
from elsewhere import commands_to_json, in_another_process
from test_frame_path import EVERY_ARM

SLOTS = [[0, 1, 2], [0, 1, 2]]
FIELD = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
ARMS = {"shipped": {}, **EVERY_ARM}
RED_PRINCESSES_DOWN = [[4000, 3000, 3000], [4000, 0, 0]]

# (cards, spawns, tower hp, plays by tick, the (team, tower slot) the thrower is pulled to, the
# tick by which it has been pulled there, 18 ticks after one of its pull, ticks). Each pull stops 66,601 or 57,601 subtiles from
# the building's centre against a margin one subtile shorter: a step of one subtile, which
# truncates to nothing on both axes.
PULLS = {
    # Red's king, with Red's princess towers down.
    "to_the_king": (["Fisherman"], [(0, 0, 173446, 361473, -1)], RED_PRINCESSES_DOWN, {}, (1, 0), 60, 200),
    # Blue's right princess tower, thrown at while the thrower looked at FireSpirits, which burst.
    "to_a_princess_tower": (["Fisherman", "FireSpirits"], [(1, 0, 245002, 355170, -1)], None,
                            {92: [(0, 1, 293155, 257091)]}, (0, 2), 140, 300),
}


def rows(b):
    return {r[FIELD["uid"]]: r for r in json.loads(b.state_json())["entities"]}


def pulled_battle(case, arm="shipped"):
    names, spawns, towers, _, _, _, _ = PULLS[case]
    b = kobrant.Battle(names, SLOTS, **ARMS[arm])
    b.reset(1, [list(range(len(names)))] * 2, 0, 0, [10000, 10000], towers, spawns)
    return b


def pull_run(case, arm="shipped", save_ticks=()):
    """The building's hp at the tick the thrower has been pulled to it and at the end, the hash
    after every tick, and snapshots at the given ticks."""
    _, _, _, plays, (team, slot), by, ticks = PULLS[case]
    b = pulled_battle(case, arm)
    tower = next(uid for uid, r in rows(b).items() if r[FIELD["team"]] == team and r[FIELD["tower_slot"]] == slot)
    hashes, snapshots, at_pull = [], {}, None
    for t in range(ticks):
        if t in save_ticks:
            snapshots[t] = b.save().decode("latin-1")
        b.step(plays.get(t, []), 1)
        hashes.append(b.state_hash())
        if t == by:
            at_pull = rows(b)[tower][FIELD["hp"]]
    end = rows(b).get(tower)
    return at_pull, end[FIELD["hp"]] if end else 0, hashes, snapshots


@pytest.mark.parametrize("arm", list(ARMS))
@pytest.mark.parametrize("case", sorted(PULLS))
def test_a_thrower_pulled_to_a_building_strikes_it(case, arm):
    at_pull, end, _, _ = pull_run(case, arm)
    # A pull that never ends leaves the thrower unable to strike while the building shoots it.
    assert end < at_pull


def test_pulled_battles_loaded_in_another_process_run_on_alike():
    rnd = random.Random(52)
    runs, here = [], []
    for case, arm in itertools.product(sorted(PULLS), ARMS):
        by, ticks = PULLS[case][5:]
        # One while the thrower is on its way, the others anywhere.
        save_ticks = sorted({by - 18, *rnd.sample(range(1, ticks - 1), 3)})
        _, _, hashes, snapshots = pull_run(case, arm, save_ticks)
        runs.append({"names": PULLS[case][0], "snapshots": snapshots,
                     "commands": commands_to_json(PULLS[case][3]), "end": ticks})
        here.append(hashes)
    there = in_another_process("elsewhere", "loaded_runs", runs)
    for run, hashes, loaded in zip(runs, here, there):
        snapshots = run["snapshots"]
        assert sorted(loaded) == sorted(str(t) for t in snapshots)
        for t, got in loaded.items():
            assert got == hashes[int(t):], t
