"""Every troop goes on acting: random battles over the whole card table under every path arm,
plain and crowded, with button presses, judged strictly (troop_judge.py): no ground troop
stranded or hung, no live entity off the arena, no hp or elixir out of its range. Some of them,
saved at random ticks and loaded in another process, go on with the same hashes."""

import json
import random

import pytest

import kobrant
import troop_judge
from elsewhere import in_another_process

PLAIN = 60
CROWDED = 30

_CAT = []


def catalogue():
    if not _CAT:
        _CAT.append(troop_judge.Catalogue(kobrant))
    return _CAT[0]


@pytest.mark.parametrize("crowded", [False, True], ids=["plain", "crowded"])
@pytest.mark.parametrize("arm", list(troop_judge.ARMS))
def test_random_battles_leave_no_troop_idle_for_good(arm, crowded):
    cat = catalogue()
    found = {}
    for k, plan in enumerate(troop_judge.plans(cat, f"test:{arm}", CROWDED if crowded else PLAIN, crowded)):
        findings = troop_judge.judge(cat, arm, plan)
        if findings:
            found[k] = findings[:5]
    assert not found


def plan_to_json(plan):
    return {**plan, "tries": {str(t): c for t, c in plan["tries"].items()}}


def plan_from_json(plan):
    return {**plan, "tries": {int(t): [tuple(c) for c in cs] for t, cs in plan["tries"].items()}}


def hashes_from(arm, plan, snapshots):
    """Each snapshot loaded into a fresh battle and played on by the plan: the hash at every
    look from there on, by the tick the snapshot was taken at."""
    cat = catalogue()
    plan = plan_from_json(plan)
    out = {}
    for tick, blob in snapshots.items():
        b = kobrant.Battle(None, troop_judge.SLOTS)
        b.load(blob.encode("latin-1"))
        hashes = []
        troop_judge.judge(cat, arm, plan, battle=b, look=lambda t, bb: hashes.append((t, bb.state_hash())))
        out[tick] = hashes
    return out


def assert_reloads_alike(arm, plan, hashes, takes, why=None):
    """The plan's battle saved at each tick of `takes` and loaded in another process goes on with
    `hashes`, the (tick, hash) of every look of the battle played whole."""
    snapshots = {}

    def look(tick, b):
        if tick in takes:
            snapshots[str(tick)] = b.save().decode("latin-1")

    troop_judge.judge(catalogue(), arm, plan, look=look)
    assert len(snapshots) == len(takes)
    there = in_another_process("test_troops_act", "hashes_from", arm, plan_to_json(plan), snapshots)
    for tick, run in there.items():
        assert [tuple(h) for h in run] == [h for h in hashes if h[0] > int(tick)], (why, tick)


@pytest.mark.parametrize("arm", list(troop_judge.ARMS))
def test_random_battles_saved_and_loaded_in_another_process_go_on_alike(arm):
    cat = catalogue()
    rnd = random.Random(arm)
    for crowded in (False, True):
        plan = troop_judge.plans(cat, f"reload:{arm}", 1, crowded)[0]
        hashes = []
        troop_judge.judge(cat, arm, plan, look=lambda t, b: hashes.append((t, b.state_hash())))
        assert_reloads_alike(arm, plan, hashes, {t for t, _ in rnd.sample(hashes[:-1], 3)}, crowded)


def test_a_unit_a_death_blow_kills_stands_at_no_hp_until_the_next_tick():
    """Under the death tick, a death blow lands in its Reap and its victim stands until the next
    tick's Resolve: the judge lets it stand that long, because the next tick takes it."""
    cat = catalogue()
    overrides = {"combat.DEATH_DAMAGE_TICK": json.dumps("client15535_death_tick")}
    plan = troop_judge.plans(cat, "judge2:combat.DEATH_DAMAGE_TICK=client15535_death_tick", 3)[2]
    standing = []

    def look(tick, b):
        f = cat.fields
        standing.extend(r[f["uid"]] for r in json.loads(b.state_json())["entities"] if r[f["hp"]] <= 0)

    assert troop_judge.judge(cat, "shipped", plan, overrides, look=look) == []
    assert standing, "a victim standing at no hp at a look"
    b = troop_judge.new_battle(cat, "shipped", plan, overrides)
    troop_judge.judge(cat, "shipped", plan, overrides, last_tick=590, battle=b)
    assert standing[0] in troop_judge.reaped_next_tick(cat, b)
