"""Units that meet head-on get past each other under every path arm and push model (head_on.py):
the shapes that once stood face to face for good or carried a unit off its target, every pair of
cards that do not fight each other meeting at a bridge or on an open column, a unit already in
the river wading out of it, and such battles reloaded in another process. A walker held for good
otherwise gets out too: pinned on a bridge by a fighter that its own walker backs, or touching
another at a bridge's mouth; battles with such a stalled walker reload alike as well."""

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
MODELS = troop_judge.MODELS  # the planned arms that step round other units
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
    if kind == "sandwich":
        return head_on.sandwich_scene(c, *args)
    if kind == "mouth":
        return head_on.mouth_scene(c, *args)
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


# Walkers held for good other than head-on, each under some planned arm and push model before a
# stalled walker got out through whatever held it: the fighter's foe pinned on the bridge and the
# backer behind it (or the foe carried off its tower), and two Giants at a bridge's mouth.
HELD = {
    "Knight pinning a Giant at the right bridge": ("sandwich", "Knight", "Giant", "Giant", "right"),
    "Knight pinning a Giant at the left bridge": ("sandwich", "Knight", "Giant", "Giant", "left"),
    "Valkyrie backed by a Golem pinning a RoyalGiant": ("sandwich", "Valkyrie", "Golem", "RoyalGiant", "right"),
    "Pekka pinning a Golem, Red 20 ticks later": ("sandwich", "Pekka", "Giant", "Golem", "left", 20),
    "BabyDragon backed by a LavaHound pinning a LavaHound": ("sandwich", "BabyDragon", "LavaHound", "LavaHound"),
    "Giants at the bridge's mouth": ("mouth",),
    "Giants at the bridge's mouth, Red's 1500 right, 1500 back": ("mouth", 1500, -1500),
    "Giants at the bridge's mouth, Red's 3000 right, 3000 on": ("mouth", 3000, 3000),
    "Giants at the bridge's mouth, Red's 1500 left, 4500 back": ("mouth", -1500, -4500),
}


@pytest.mark.parametrize("push", head_on.PUSH_MODELS)
@pytest.mark.parametrize("arm", PLANNED)
@pytest.mark.parametrize("name", list(HELD))
def test_a_held_walker_gets_out(name, arm, push):
    scene = scene_of(HELD[name])
    stood, missing = head_on.faults(cards(), arm, scene, push, shipped(scene))
    assert (stood, missing) == ([], [])


def stood_in(arm, push, scenes):
    """The scenes in which a unit stood: for fights, whose ends may differ between arms."""
    out = []
    for scene in scenes:
        stood, _ = head_on.faults(cards(), arm, scene, push, shipped(scene))
        if stood:
            out.append((scene.plays or scene.spawns, stood))
    return out


def sandwiches():
    """A few fighters, backers and walkers of each layer at both bridges, Red at once and later."""
    ground = [(f, b, w) for f in ("Knight", "Valkyrie", "MiniPekka", "Goblins") for b in ("Giant", "HogRider")
              for w in ("Giant", "Golem", "RoyalGiant")]
    air = [(f, h, h) for f in ("BabyDragon", "Minions") for h in ("LavaHound", "Balloon")]
    return [head_on.sandwich_scene(cards(), *trio, bridge, delay)
            for trio in ground + air for bridge in head_on.BRIDGES for delay in (0, 20)]


@pytest.mark.parametrize("arm", PLANNED)
def test_no_walker_pinned_on_a_bridge_stands(arm):
    assert stood_in(arm, None, sandwiches()) == []


@pytest.mark.parametrize("push", head_on.PUSH_MODELS)
@pytest.mark.parametrize("arm", PLANNED)
def test_no_giant_at_a_bridge_mouth_stands(arm, push):
    offsets = range(-6000, 6001, 3000)
    scenes = [head_on.mouth_scene(cards(), dx, dy) for dx in offsets for dy in offsets]
    assert enumerated(arm, push, scenes) == []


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


RELOADED = [(arm, ("bridge", "Giant", "Giant", "left", 0, True)) for arm in PLANNED] + [
    ("trace_fitted_astar", ("carried", "Minions", "Balloon")),
    ("lane_flow_with_local_avoidance", ("bridge", "Balloon", "Balloon", "right")),
]
# Battles in which a walker stalls, saved while it is stalled.
STALLED = [(arm, HELD["Knight pinning a Giant at the right bridge"]) for arm in MODELS] + [
    ("weighted_grid_astar_community", HELD["Giants at the bridge's mouth"]),
    ("trace_fitted_astar", HELD["BabyDragon backed by a LavaHound pinning a LavaHound"], "speed_weighted"),
]


STALL_TICKS = 40  # ticks within a cell of one point after which a walker counts as stalled


def plays_by_tick(scene):
    commands = {}
    for t, team, slot, x, y in scene.plays:
        commands.setdefault(head_on.START + t, []).append((team, slot, x, y))
    return commands


def stalled_ticks(arm, scene, push=None):
    """The ticks of the scene's first 400 at whose start a walker is stalled."""
    b, commands, out = head_on.battle(cards(), arm, scene, push), plays_by_tick(scene), []
    for tick in range(head_on.START, head_on.START + 400):
        if max(json.loads(b.save())["ents"]["stall_ticks"], default=0) >= STALL_TICKS:
            out.append(tick)
        b.step(commands.get(tick, []), 1)
    return out


def reloaded(cases, ticks, seed):
    """Each case's battle, (arm, shape) or (arm, shape, push model), played for 400 ticks, saved at
    three ticks drawn from `ticks(arm, scene, push)`, loaded in another process and stepped on:
    the hashes there against those here."""
    rnd = random.Random(seed)
    runs, expected = [], []
    for arm, shape, *push in cases:
        scene = scene_of(shape)
        takes = set(rnd.sample(ticks(arm, scene, *push), 3))
        b, commands = head_on.battle(cards(), arm, scene, *push), plays_by_tick(scene)
        end = head_on.START + 400
        snapshots, hashes = {}, {}
        for tick in range(head_on.START, end):
            if tick in takes:
                snapshots[str(tick)] = b.save().decode("latin-1")
            b.step(commands.get(tick, []), 1)
            hashes[tick] = b.state_hash()
        runs.append({"names": None, "options": head_on.options(arm, scene, *push), "snapshots": snapshots,
                     "commands": commands_to_json(commands), "end": end})
        expected.append({t: [hashes[k] for k in range(int(t), end)] for t in snapshots})
    return in_another_process("elsewhere", "loaded_runs", runs), expected


def test_head_on_battles_saved_at_random_ticks_run_on_alike_in_another_process():
    there, here = reloaded(RELOADED, lambda *_: list(range(head_on.START + 2, head_on.START + 300)), 60)
    assert there == here


def test_battles_saved_while_a_walker_is_stalled_run_on_alike_in_another_process():
    there, here = reloaded(STALLED, stalled_ticks, 63)
    assert there == here
