"""Walkers laid deep into each other as they meet head-on (a nudge puts one on the other's column,
as a spawn, a push-out or a crowd can): under every planned arm and push model the separation parts
them straight, so in the tick after neither moves further than its walk, its share of their overlap
grown by both walks, and the pair's pace (the give-way to its right); they still get past each
other, and the battle saved then runs on alike in another process."""

import json
import math

import pytest

import elsewhere
import head_on
import kobrant
import troop_judge

PLANNED = [arm for arm in troop_judge.ARMS if arm != "shipped"]
BRIDGE = head_on.BRIDGES["left"]
# (Blue's card, Red's card, how deep the nudge lays them, how far beside Blue's column)
MEETINGS = (("Giant", "Giant", 23000, 0), ("HogRider", "Golem", 12000, 3000), ("Golem", "HogRider", 5000, 0),
            ("RoyalGiant", "GoblinGiant", 20000, 3000))


def units(b):
    """uid -> (x, y, radius, speed, mass) of every live troop."""
    e = json.loads(b.save())["ents"]
    return {2 * e["team_seq"][s] + (e["team"][s] == "Red"): (e["pos"][s]["x"], e["pos"][s]["y"], e["radius"][s],
                                                               e["speed"][s], e["mass"][s])
            for s, alive in enumerate(e["alive"]) if alive and e["kind"][s] == "Troop"}


def share(push, me, other):
    """My share of an overlap with `other` under the push model."""
    if push == "mass_weighted":
        return other[4] / (me[4] + other[4]) if me[4] and other[4] else 0.5
    if push == "speed_weighted":
        return other[3] / (me[3] + other[3])
    return 0.5


def meeting(arm, push, blue, red, deep, beside):
    """The battle of a Blue and a Red walker sent at each other over the left bridge, Red nudged deep
    into Blue as they are about to touch; and the two uids."""
    cat = troop_judge.catalogue_of(kobrant)
    ids = [cat.names.index(blue), cat.names.index(red)]
    overrides = {"collision.PUSH_MODEL": json.dumps(push)} if push != "mass_weighted" else None
    b = kobrant.Battle(None, troop_judge.SLOTS, **troop_judge.arm_options(cat, arm, overrides))
    b.reset(7, [ids, ids], 0, 0, None, head_on.STURDY_TOWERS,
            [(0, ids[0], BRIDGE, 240000, -1), (1, ids[1], BRIDGE, 340000, -1)])
    for _ in range(400):
        b.step([], 1)
        now = units(b)
        pair = [min(u for u in now if u % 2 == side) for side in (0, 1)]
        (ax, ay, ar, *_), (cx, cy, cr, *_) = now[pair[0]], now[pair[1]]
        if math.dist((ax, ay), (cx, cy)) < ar + cr + 4000:
            break
    else:
        pytest.fail("the walkers never met")
    dy = math.isqrt(max((ar + cr - deep) ** 2 - beside ** 2, 0))
    assert b.debug_nudge(pair[1], ax + beside - cx, ay + dy - cy)
    return b, pair


@pytest.mark.parametrize("push", head_on.PUSH_MODELS)
@pytest.mark.parametrize("arm", PLANNED)
@pytest.mark.parametrize("blue,red,deep,beside", MEETINGS)
def test_walkers_laid_deep_into_each_other_part_straight_and_pass(arm, push, blue, red, deep, beside):
    b, (u, v) = meeting(arm, push, blue, red, deep, beside)
    was = units(b)
    b.step([], 1)
    now = units(b)
    one, two = was[u], was[v]
    pace = max(one[3], two[3])
    grown = one[2] + two[2] - math.dist(one[:2], two[:2]) + one[3] + two[3]
    for me, other, uid in ((one, two, u), (two, one, v)):
        moved = math.dist(me[:2], now[uid][:2])
        assert moved <= me[3] + grown * share(push, me, other) + pace + 2, (uid, moved)
    # Each gets past the other: Blue's walker ends up the arena from Red's, or one of them falls.
    for _ in range(600):
        b.step([], 1)
        now = units(b)
        if u not in now or v not in now or now[u][1] > now[v][1]:
            break
    else:
        pytest.fail(f"still face to face: {now[u]} {now[v]}")


def test_deep_meetings_saved_run_on_alike_in_another_process():
    arm, push = "post2025_diagonal_with_lookahead", "equal_split"
    b, _ = meeting(arm, push, "Giant", "Giant", 23000, 0)
    start = json.loads(b.save())["tick"]
    cat = troop_judge.catalogue_of(kobrant)
    options = troop_judge.arm_options(cat, arm, {"collision.PUSH_MODEL": json.dumps(push)})
    snapshots, hashes = {}, []
    for t in range(start, start + 120):
        if t - start in (0, 1, 7, 40):
            snapshots[str(t)] = b.save().decode("latin-1")
        b.step([], 1)
        hashes.append((t, b.state_hash()))
    there = elsewhere.loaded_elsewhere(snapshots, start + 120, options=options)
    for t, run in there.items():
        assert run == [h for at, h in hashes if at >= int(t)], t
