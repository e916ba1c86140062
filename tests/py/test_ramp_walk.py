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


def run(spawns, commands, saves, overrides=OWN_WALK):
    """The hash after every tick, and a snapshot at each save tick (before that tick's step)."""
    b = kobrant.Battle(NAMES, SLOTS, calibration_overrides=overrides)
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


# --- the grace a swing sets, under each tick order ---------------------------------------------

def every_entity(b):
    return [dict(zip(kobrant.ENTITY_FIELDS, row)) for row in json.loads(b.state_json())["entities"]]


# A miner that walks up to Red's left tower; the grace its swing sets, as the Status phases after
# the swing read it, up to its first blow. Under the legacy order the miner walks and starts its
# swing in one tick, and the next Status phase takes that walk off the new grace.
ORDERS = [
    ("client16402", False, 1000),
    ("legacy_move_before_attack", True, 950),
    ("client_sequential_strike", False, 1000),
]


@pytest.mark.parametrize("order, walked, grace", ORDERS, ids=[o[0] for o in ORDERS])
def test_the_grace_a_swing_sets_loses_the_walk_of_its_tick(order, walked, grace):
    b = kobrant.Battle(NAMES, SLOTS, calibration_overrides={**OWN_WALK, "match.TICK_ORDER": json.dumps(order)})
    b.reset(3, [[0, 1, 2, 3], [0, 1, 2, 3]], 0, 0, [10000, 10000], None, [(0, MINER, 63000, 330000, -1)])

    def miner():
        return next(u for u in every_entity(b) if u["card_id"] == MINER)

    before = miner()
    for _ in range(200):
        b.step([], 1)
        now = miner()
        if now["attack_phase"] != 0:
            break
        before = now
    else:
        pytest.fail("the miner never swings")
    assert ((now["x"], now["y"]) != (before["x"], before["y"])) == walked
    seen = set()
    while miner()["attack_phase"] == 1:
        (run,) = ramps(b.save())
        seen.add(run["grace_ms"])
        b.step([], 1)
    assert seen == {grace}


def test_a_miner_that_walks_and_swings_in_one_tick_under_the_legacy_order_loads_and_runs_on_alike():
    legacy = {**OWN_WALK, "match.TICK_ORDER": '"legacy_move_before_attack"'}
    spawns = [(0, MINER, 63000, 330000, -1), (1, MINER, 261000, 250000, -1)]
    rnd = random.Random("legacy")
    # Around the swing that follows the walk, and the fight after.
    saves = {59, 60, 61, 62} | set(rnd.sample(range(63, TICKS), 6))
    hashes, snapshots = run(spawns, {}, saves, legacy)
    assert {r["grace_ms"] for s in snapshots.values() for r in ramps(s)} >= {950}
    cases = [(s.decode("latin-1"), commands_to_json({}), t, TICKS) for t, s in sorted(snapshots.items())]
    theirs = in_another_process("test_snapshot", "continued_cases", cases, NAMES, legacy)
    for (t, _), got in zip(sorted(snapshots.items()), theirs):
        assert got == hashes[t:], t
