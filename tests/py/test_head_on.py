"""Units that meet head-on get past each other under every path arm and push model (head_on.py):
the shapes that once stood face to face for good or carried a unit off its target, every pair of
cards that do not fight each other meeting at a bridge or on an open column, a unit already in
the river wading out of it, and such battles reloaded in another process."""

import functools
import json
import random

import pytest

import head_on
import kobrant
import troop_judge
from elsewhere import commands_to_json, in_another_process
from test_no_unit_stranded import wet

PLANNED = [arm for arm in troop_judge.ARMS if arm != "shipped"]
EDGE = 4500  # the first column's centre
COLUMNS = (EDGE, 117000, 166500)


@functools.cache
def cards():
    return head_on.Cards(kobrant)


@functools.cache
def shipped(scene):
    return head_on.judge(cards(), "shipped", scene)


def scene_of(shape):
    c = cards()
    kind, *args = shape
    ids = [c.ids[a] if isinstance(a, str) and a in c.ids else a for a in args]
    if kind == "bridge":
        a, b, *rest = ids
        return head_on.bridge_scene(a, b, *rest)
    if kind == "open":
        return head_on.open_scene(c, *ids)
    return head_on.carried_scene(c, *ids)


# Each stood, or carried a unit off, under every planned arm (or the one named) before units that
# walk into each other gave way to their right.
SHAPES = {
    "Giant v Giant at the left bridge": (("bridge", "Giant", "Giant"), None),
    "Giant v RoyalGiant at the right bridge": (("bridge", "Giant", "RoyalGiant", "right"), None),
    "GiantBuffer v Giant": (("bridge", "GiantBuffer", "Giant"), None),
    "Balloon mirror at the right bridge": (("bridge", "Balloon", "Balloon", "right"), None),
    "Ghost mirror": (("bridge", "Ghost", "Ghost"), None),
    "HogRider mirror": (("bridge", "HogRider", "HogRider"), None),
    "LavaHound mirror at the right bridge": (("bridge", "LavaHound", "LavaHound", "right"), None),
    "ElectroGiant mirror": (("bridge", "ElectroGiant", "ElectroGiant"), None),
    "Giant mirror, Red 10 ticks later": (("bridge", "Giant", "Giant", "left", 10), None),
    "Balloon mirror, Red 3 ticks later": (("bridge", "Balloon", "Balloon", "left", 3), None),
    "Giants two a side": (("bridge", "Giant", "Giant", "left", 0, True), None),
    "Balloons two a side at the right bridge": (("bridge", "Balloon", "Balloon", "right", 0, True), None),
    "Giants on the edge column": (("open", "Giant", EDGE), None),
    "Giants on an open column": (("open", "Giant", 117000), None),
    "Golems on the middle column": (("open", "Golem", 166500), None),
    "Giant v Golem, equal split": (("bridge", "Giant", "Golem"), "equal_split"),
    "IceGolemite v ElixirGolem, speed weighted": (("bridge", "IceGolemite", "ElixirGolem"), "speed_weighted"),
    "Giant mirror, three separation passes":
        (("bridge", "Giant", "Giant", "left", 0, False, {"collision.SEPARATION_ITERATIONS": "3"}), None),
    "Minions carried off by a Balloon": (("carried", "Minions", "Balloon"), None),
    "Bats carried off by a LavaHound": (("carried", "Bats", "LavaHound"), None),
    "MinionHorde carried off by a SkeletonBalloon at the right bridge":
        (("carried", "MinionHorde", "SkeletonBalloon", head_on.BRIDGES["right"]), None),
}


@pytest.mark.parametrize("arm", PLANNED)
@pytest.mark.parametrize("name", list(SHAPES))
def test_units_meeting_head_on_get_past_each_other(name, arm):
    shape, push = SHAPES[name]
    scene = scene_of(shape)
    stood, missing = head_on.faults(cards(), arm, scene, push, shipped(scene))
    assert (stood, missing) == ([], [])


def quiet_scenes():
    """The scenes of the enumeration: every quiet pair at the left bridge at once and 10 ticks
    apart and at the right bridge 3 ticks apart, and each ground card that hits only buildings
    against itself on a few open columns."""
    c = cards()
    pairs = c.quiet_pairs()
    scenes = [head_on.bridge_scene(a, b, bridge, delay) for a, b in pairs
              for bridge, delay in (("left", 0), ("left", 10), ("right", 3))]
    walkers = sorted({a for a, _ in pairs if not c.flies(a) and c.row(a).get("target_only_buildings")})
    scenes += [head_on.open_scene(c, a, x) for a in walkers for x in COLUMNS]
    return scenes


def enumerated(arm, push, scenes):
    out = []
    for scene in scenes:
        stood, missing = head_on.faults(cards(), arm, scene, push, shipped(scene))
        if stood or missing:
            out.append((scene.plays or scene.spawns, stood, missing))
    return out


def test_the_enumeration_covers_the_cards_that_do_not_fight_each_other():
    c = cards()
    pairs = {(c.names[a], c.names[b]) for a, b in c.quiet_pairs()}
    assert {("Giant", "Giant"), ("Giant", "Golem"), ("Balloon", "LavaHound"), ("Ghost", "Ghost")} <= pairs
    assert not pairs & {("Giant", "Balloon"), ("Knight", "Giant"), ("Minions", "Balloon"), ("Ghost", "Knight")}


@pytest.mark.parametrize("arm", PLANNED)
def test_every_quiet_pair_meeting_head_on_gets_past(arm):
    assert enumerated(arm, None, quiet_scenes()) == []


@pytest.mark.parametrize("push", [p for p in head_on.PUSH_MODELS if p != "mass_weighted"])
@pytest.mark.parametrize("arm", PLANNED)
def test_every_quiet_pair_meeting_at_a_bridge_gets_past_under_each_push_model(arm, push):
    scenes = [head_on.bridge_scene(a, b) for a, b in cards().quiet_pairs()]
    assert enumerated(arm, push, scenes) == []


@pytest.mark.parametrize("arm", list(troop_judge.ARMS))
def test_a_unit_landed_in_the_river_wades_out(arm):
    # A Graveyard cast on the river lands some of its skeletons on water cells. A unit in the
    # water is not held at its point there (its every move would be wet): it walks out.
    c = cards()
    F = c.fields
    graveyard = c.ids["Graveyard"]
    b = c.kobrant.Battle(None, troop_judge.SLOTS, **troop_judge.ARMS[arm])
    b.reset(1, [[graveyard], [graveyard]], 0, head_on.START, [10000, 10000], None, [])
    b.step([(0, 0, 120000, 288000)], 1)
    wet_since, waded = {}, {}
    for tick in range(400):
        b.step([], 1)
        for r in json.loads(b.state_json())["entities"]:
            uid = r[F["uid"]]
            if r[F["kind"]] != troop_judge.TROOP or r[F["deploy_ticks"]] > 0 or uid in waded:
                continue
            if wet(r[F["x"]], r[F["y"]]):
                wet_since.setdefault(uid, tick)
            elif uid in wet_since:
                waded[uid] = tick - wet_since[uid]
    assert len(wet_since) >= 3  # the scene puts units in the water
    assert sorted(wet_since) == sorted(waded)
    assert max(waded.values()) <= 100


RELOADED = [(arm, "Giants two a side", ("bridge", "Giant", "Giant", "left", 0, True)) for arm in PLANNED] + [
    ("trace_fitted_astar", "Minions carried off by a Balloon", ("carried", "Minions", "Balloon")),
    ("lane_flow_with_local_avoidance", "Balloons at the right bridge", ("bridge", "Balloon", "Balloon", "right")),
]


def test_head_on_battles_saved_at_random_ticks_run_on_alike_in_another_process():
    rnd = random.Random(60)
    runs, expected = [], []
    for arm, _, shape in RELOADED:
        scene = scene_of(shape)
        b = head_on.battle(cards(), arm, scene)
        end = head_on.START + 400
        takes = {head_on.START + t for t in rnd.sample(range(2, 300), 3)}
        snapshots, hashes = {}, {}
        commands = {}
        for t, team, slot, x, y in scene.plays:
            commands.setdefault(head_on.START + t, []).append((team, slot, x, y))
        for tick in range(head_on.START, end):
            if tick in takes:
                snapshots[str(tick)] = b.save().decode("latin-1")
            b.step(commands.get(tick, []), 1)
            hashes[tick] = b.state_hash()
        runs.append({"names": None, "options": head_on.options(arm, scene), "snapshots": snapshots,
                     "commands": commands_to_json(commands), "end": end})
        expected.append({t: [hashes[k] for k in range(int(t), end)] for t in snapshots})
    there = in_another_process("elsewhere", "loaded_runs", runs)
    assert there == expected
