"""Troops that carry riders: the cards play, their riders ride on the mount in `state_json`, and
battles full of them continue alike when saved and loaded at random ticks, in another process."""

import json
import random

import pytest

import kobrant
from test_every_card import refusal_of
from test_snapshot import continue_from
from elsewhere import commands_to_json, in_another_process

SLOTS = [[0, 1, 2], [0, 1, 2]]
OK = kobrant.DEPLOY_REASONS.index("OK")


@pytest.mark.parametrize("name, refusal", [
    ("GoblinGiant", None),
    ("GoblinMachine", None),
    # Its mount charges.
    ("RamRider", None),
])
def test_the_rider_cards_play(name, refusal):
    assert refusal_of(name) == refusal


def entities(b):
    return [dict(zip(kobrant.ENTITY_FIELDS, row)) for row in json.loads(b.state_json())["entities"]]


def played(names, card, at=(90000, 150000)):
    b = kobrant.Battle(names, SLOTS)
    b.reset(1, [list(range(len(names)))] * 2, 0, 0, None, None, [])
    for t in range(400):
        got = b.step([(0, names.index(card), *at)] if t % 10 == 0 else [], 1)
        if got and got[0][1] == OK:
            return b
    raise AssertionError("never played")


@pytest.mark.parametrize("card, riders, radius", [("GoblinGiant", 2, 10800), ("GoblinMachine", 1, 0)])
def test_riders_stand_on_their_mount_in_the_state_view(card, riders, radius):
    b = played(["GoblinGiant", "GoblinMachine"], card)
    moved = 0
    before = None
    for t in range(80):
        b.step([], 1)
        units = {u["uid"]: u for u in entities(b) if u["team"] == 0 and u["tower_slot"] == -1}
        mounts = [u for u in units.values() if u["mount_uid"] == -1]
        assert len(mounts) == 1
        mount = mounts[0]
        on = [u for u in units.values() if u["mount_uid"] == mount["uid"]]
        assert len(on) == riders
        assert sorted(b.rider_states()) == sorted((u["uid"], mount["uid"]) for u in on)
        # A rider is put where its mount's move of the tick before left it, before the mount moves.
        x, y = before or (mount["x"], mount["y"])
        for u in on:
            assert (u["x"] - x) ** 2 + (u["y"] - y) ** 2 <= radius ** 2
            assert u["deploy_ticks"] == mount["deploy_ticks"]
        moved += before is not None and before != (mount["x"], mount["y"])
        before = (mount["x"], mount["y"])
    assert moved > 40  # the mount walked and took its riders along


# --- whole battles with riders -----------------------------------------------------------------

NAMES = ["GoblinGiant", "GoblinMachine", "Knight", "Archer", "Fireball", "Musketeer", "RamRider", "Arrows"]
DECK = list(range(8))
END = 1200
# Elixir to spare, so that the mounts come round often.
OVERRIDES = {"match.MANA_REGEN_MS_1X": "1000", "match.MANA_REGEN_MS_2X": "1000"}


def commands_for(rnd):
    out = {}
    for t in range(90, END, 6):
        team = t // 6 % 2
        y = rnd.randrange(30000, 250000) if team == 0 else rnd.randrange(326000, 546000)
        out[t] = [(team, rnd.randrange(4), rnd.randrange(20000, 304000), y)]
    return out


def test_battles_with_riders_saved_at_random_ticks_run_on_alike_in_another_process():
    cases, rode = [], 0
    for seed in range(6):
        rnd = random.Random(seed)
        a = kobrant.Battle(NAMES, SLOTS, calibration_overrides=OVERRIDES)
        a.reset(rnd.randrange(2**63), [DECK, DECK], 1, 0, None, None, [])
        commands = commands_for(rnd)
        saves = sorted(rnd.sample(range(150, END - 100), 2))
        snapshots, hashes = {}, []
        for t in range(END):
            if t in saves:
                snapshots[t] = a.save()
            a.step(commands.get(t, []), 1)
            hashes.append(a.state_hash())
            rode = max(rode, len(a.rider_states()))
        for t, snap in snapshots.items():
            # In this process as well: the loaded battle continues with the same hashes.
            assert continue_from(snap, commands, t, END, NAMES, OVERRIDES) == hashes[t:]
            cases.append((snap.decode("latin-1"), commands_to_json(commands), t, END, hashes[t:]))
    assert rode >= 3  # riders of several mounts were on the board together
    assert in_another_process("test_snapshot", "continued_cases", [c[:4] for c in cases], NAMES, OVERRIDES) == [c[4] for c in cases]


@pytest.mark.parametrize("arm, rider_deploy_ticks", [("mirror_mount", 0), ("own_deploy_time", 20)])
def test_a_setup_spawn_mount_stands_deployed_with_its_riders_under_each_arm(arm, rider_deploy_ticks):
    b = kobrant.Battle(["GoblinGiant"], SLOTS, calibration_overrides={"rider.DEPLOY": json.dumps(arm)})
    b.reset(1, [[0], [0]], 0, 0, None, None, [(0, 0, 90000, 150000, -1)])
    units = [u for u in entities(b) if u["tower_slot"] == -1]
    mount = next(u for u in units if u["mount_uid"] == -1)
    riders = [u for u in units if u["mount_uid"] == mount["uid"]]
    assert mount["deploy_ticks"] == 0
    assert [u["deploy_ticks"] for u in riders] == [rider_deploy_ticks] * 2
