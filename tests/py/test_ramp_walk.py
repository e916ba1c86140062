"""A ramping attacker's grace under the own-walk arm, where only a tick of its own walk runs the
grace down: battles that hold one from reset, from a play, from a Clone's copy, and random battles
over the whole table, saved at random ticks and loaded in another process, run on to the same
hashes as the battle that was never saved."""

import json
import random

import pytest

import kobrant
import test_every_card as every
from elsewhere import commands_to_json, in_another_process

SLOTS = [[0, 1, 2], [0, 1, 2]]
OWN_WALK = {"combat.RAMP_GRACE_MOVE": '"client15535_own_walk"'}
NAMES = ["Knight", "MightyMiner", "Clone", "Archer"]
KNIGHT, MINER, CLONE = 0, 1, 2

# (what, setup spawns, commands by tick); decks dealt in order: slot 1 the miner, slot 2 the Clone.
CASES = [
    ("miners among the setup spawns", [(0, MINER, 160000, 150000, -1), (1, MINER, 160000, 420000, -1)], {}),
    ("a played miner, then cloned as it comes down",
     [(1, KNIGHT, 160000, 330000, -1)], {95: [(0, 1, 150000, 150000)], 100: [(0, 2, 150000, 150000)]}),
]
TICKS = 400


def ramps(snapshot):
    return json.loads(snapshot)["warps"].get("ramps", [])


def run(spawns, commands, saves):
    """The hash after every tick, and a snapshot at each save tick (before that tick's step)."""
    b = kobrant.Battle(NAMES, SLOTS, calibration_overrides=OWN_WALK)
    b.reset(3, [[0, 1, 2, 3], [0, 1, 2, 3]], 0, 0, [10000, 10000], None, spawns)
    hashes, snapshots = [], {}
    for t in range(TICKS):
        if t in saves:
            snapshots[t] = b.save()
        results = b.step(commands.get(t, []), 1)
        assert all(kobrant.DEPLOY_REASONS[r[1]] == "OK" for r in results), (t, results)
        hashes.append(b.state_hash())
    return hashes, snapshots


@pytest.mark.parametrize("what, spawns, commands", CASES, ids=[c[0] for c in CASES])
def test_a_ramping_unit_loaded_at_random_ticks_runs_on_alike_in_another_process(what, spawns, commands):
    rnd = random.Random(what)
    saves = {0, 1, 101, 102} | set(rnd.sample(range(2, TICKS), 8))
    hashes, snapshots = run(spawns, commands, saves)
    # The saves catch the miners with their ramp runs; setup spawns hold theirs from the start.
    assert any(ramps(s) for s in snapshots.values()) and (commands or ramps(snapshots[0]))
    cases = [(s.decode("latin-1"), commands_to_json(commands), t, TICKS) for t, s in sorted(snapshots.items())]
    theirs = in_another_process("test_snapshot", "continued_cases", cases, NAMES, OWN_WALK)
    for (t, _), got in zip(sorted(snapshots.items()), theirs):
        assert got == hashes[t:], (what, t)


def test_the_clone_copies_the_miner_with_a_ramp_of_its_own():
    _, snapshots = run(*CASES[1][1:], {150})
    assert len(ramps(snapshots[150])) == 2


# --- random battles over the whole table ---------------------------------------------------------

EVERY_OWN_WALK = {**every.OVERRIDES, **OWN_WALK}


def replayed_under_own_walk(plans_in, snapshots):
    """`test_every_card.replayed_from_json` with the own-walk arm, for the other process."""
    every.OVERRIDES = EVERY_OWN_WALK
    return every.replayed_from_json(plans_in, snapshots)


@pytest.fixture(scope="module")
def battles():
    with pytest.MonkeyPatch.context() as patch:
        patch.setattr(every, "OVERRIDES", EVERY_OWN_WALK)
        rnd = random.Random(48)
        out = []
        for plan in every.plans(seed=48):
            plan["saves"] = sorted(set(plan["saves"]) | set(rnd.sample(range(100, 1200), 4)))
            hashes, snapshots, _ = every.run(plan)
            plan["end"] = len(hashes)
            out.append((plan, hashes, snapshots))
        return out


def test_random_battles_over_the_whole_table_load_at_random_ticks_and_run_on_alike(battles):
    # Some save catches a ramping unit with its run.
    assert any(ramps(s) for _, _, snapshots in battles for s in snapshots.values())
    plans_out = [{**plan, "commands": commands_to_json(plan["commands"])} for plan, *_ in battles]
    snaps = [{t: s.decode("latin-1") for t, s in snapshots.items()} for *_, snapshots in battles]
    got = in_another_process("test_ramp_walk", "replayed_under_own_walk", plans_out, snaps)
    for (plan, hashes, snapshots), theirs in zip(battles, got):
        assert theirs["whole"] == hashes
        for t in snapshots:
            assert theirs["loaded"][str(t)] == hashes[t:], t
