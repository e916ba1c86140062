"""Units that meet head-on get past each other under every path arm and push model (head_on.py):
the shapes that once stood face to face for good or carried a unit off its target, every pair of
cards that do not fight each other meeting at a bridge or on an open column, a unit already in
the river wading out of it, and such battles reloaded in another process. A walker held for good
otherwise gets out too: pinned on a bridge by a fighter that its own walker backs, or touching
another at a bridge's mouth; battles with such a stalled walker reload alike as well. Walkers sent
over a bridge before whose mouth their own building stands cross while it stands, neither standing
nor circling there, and no stalled walker ever stands in the water."""

import functools
import json
import math

import pytest

import head_on
import kobrant
import troop_judge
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
    if kind == "own":
        return head_on.own_building_scene(c, *args)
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


def test_a_walker_behind_its_own_fighter_waits_until_the_fight_ends():
    # A Giant backing its MegaKnight, which holds a Red ElectroGiant on the bridge: the Giant keeps to
    # a small box while the fight goes on beside it, a loop but for that fight, and walks on once the
    # fight ends.
    scene = head_on.sandwich_scene(cards(), "MegaKnight", "Giant", "ElectroGiant", "left", 20, 261000, 36000)
    verdict = head_on.judge(cards(), "lane_flow_with_local_avoidance", scene, "mass_weighted")
    assert (verdict.stood, verdict.looped) == ([], [])
    assert [(w.card, w.ended) for w in verdict.waited] == [("Giant", True)]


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


DIAGONAL, LANE_FLOW = "post2025_diagonal_with_lookahead", "lane_flow_with_local_avoidance"


def own(building, at, walkers, bridge="left", played=None):
    """The shape of own_building_scene: points at the left bridge, mirrored at the right one."""
    return ("own", building, at, walkers, bridge, played)


# Blue walkers sent over a bridge before whose mouth a Blue building stands. Each circled or stood
# there for the building's life under the arm and some push model (the played BombTower's at the
# left bridge only; the right one is its mirror), or wandered before it and never crossed. The
# RoyalHogs start just clear of Blue's tower (a start inside it would push them out), behind the
# Valkyrie, so that they catch it up by the BombTower played as they come.
OWN_BUILDING = {
    "a Giant past a Cannon": (DIAGONAL, own("Cannon", (63000, 234000), (("Giant", 36000, 200000),))),
    "a Giant past a Cannon at the right bridge":
        (DIAGONAL, own("Cannon", (63000, 234000), (("Giant", 36000, 200000),), "right")),
    "a Prince past a Tesla": (DIAGONAL, own("Tesla", (63000, 243000), (("Prince", 90000, 200000),))),
    "a Prince past a Tesla at the right bridge":
        (DIAGONAL, own("Tesla", (63000, 243000), (("Prince", 90000, 200000),), "right")),
    "a Valkyrie and RoyalHogs past a BombTower played as they come": (DIAGONAL, own(
        "BombTower", (72000, 252000), (("Valkyrie", 72000, 180000), ("RoyalHogs", 90000, 142000)), "left", 60)),
    "a Valkyrie and RoyalHogs past a BombTower played as they come, at the right bridge": (DIAGONAL, own(
        "BombTower", (72000, 252000), (("Valkyrie", 72000, 180000), ("RoyalHogs", 90000, 142000)), "right", 60)),
    "a Giant and a Knight past a GoblinHut at the right bridge": (LANE_FLOW, own(
        "GoblinHut", (54000, 252000), (("Giant", 72000, 180000), ("Knight", 72000, 155250)), "right")),
    # Wanders up and down before the collector, in a box taller than a loop's, never crossing.
    "a Giant and a MiniPekka from the edge's lane past an Elixir Collector": (DIAGONAL, own(
        "Elixir Collector", (54000, 252000), (("Giant", 72000, 180000), ("MiniPekka", 22500, 129441)))),
    # The building meets the water beside the bridge and covers its entry corner for a Giant: aimed at
    # the corner, the Giant crossed only once the building had fallen.
    "a Giant past a Tesla where it meets the water": (DIAGONAL, own("Tesla", (54000, 252000), (("Giant", 45000, 207000),))),
    "a Giant past a Cannon where it meets the water, at the right bridge":
        (DIAGONAL, own("Cannon", (72000, 252000), (("Giant", 99000, 216000),), "right")),
    # A hut before the mouth covers the whole of it: walkers held on the bank beside the bridge, or
    # by the hut, until it fell, or circled there before the stall let them through.
    "a Knight past a GoblinHut over the whole mouth":
        (DIAGONAL, own("GoblinHut", (63000, 252000), (("Knight", 99000, 225000),))),
    "a Giant past a BarbarianHut over the whole mouth":
        (DIAGONAL, own("BarbarianHut", (63000, 252000), (("Giant", 90000, 234000),))),
}


@pytest.mark.parametrize("push", head_on.PUSH_MODELS)
@pytest.mark.parametrize("name", list(OWN_BUILDING))
def test_walkers_cross_past_their_own_building_while_it_stands(name, push):
    arm, shape = OWN_BUILDING[name]
    scene = scene_of(shape)
    verdict = head_on.judge(cards(), arm, scene, push)
    assert (verdict.stood, verdict.looped) == ([], [])
    crossed, fell = head_on.first_crossings(cards(), arm, scene, push)
    assert None not in crossed.values(), crossed
    assert fell is None or max(crossed.values()) < fell, (crossed, fell)


def test_the_own_building_scenes_put_their_units_where_meant():
    # Every walker starts clear of every other body and of the water, and every building stands
    # where it is put down, or where the battle says a building played there stands.
    c = cards()
    F = c.fields
    scenes = [scene_of(shape) for _, shape in OWN_BUILDING.values()]
    scenes += [scene for _, scene in head_on.own_building_scenes(c)]
    for scene in scenes:
        b = head_on.battle(c, "shipped", scene)
        rows = json.loads(b.state_json())["entities"]
        at = {(r[F["card_id"]], r[F["x"]], r[F["y"]]) for r in rows}
        assert all((card, x, y) in at for _, card, x, y, _ in scene.spawns), scene
        for r in rows:
            if r[F["kind"]] != troop_judge.TROOP:
                continue
            assert not wet(r[F["x"]], r[F["y"]]), scene
            assert all(math.dist((r[F["x"]], r[F["y"]]), (o[F["x"]], o[F["y"]])) >= r[F["radius"]] + o[F["radius"]]
                       for o in rows if o is not r), (scene, r)
        for t, team, slot, x, y in scene.plays:
            placed = b.building_placement(team, c.names[scene.decks[team][slot]], x, y)
            b.step([], head_on.START + t - json.loads(b.state_json())["tick"])
            assert b.step([(team, slot, x, y)], 1)[0][1] == c.kobrant.DEPLOY_REASONS.index("OK")
            rows = json.loads(b.state_json())["entities"]
            assert [(r[F["x"]], r[F["y"]]) for r in rows if r[F["kind"]] == head_on.BUILDING] == [placed[:2]]


# A slice of the bench's buildings family: three buildings at the four points before the left bridge
# and one before the right, with four of its walker groups.
SLICE_BUILDINGS = ("Cannon", "BarbarianHut", "GoblinHut")
SLICE_GROUPS = (("Giant", head_on.LEFT - 27000), ("Prince", head_on.LEFT + 27000), ("Valkyrie", "MiniPekka"),
                ("Giant", "Knight"))


def building_slice():
    c = cards()
    groups = [g for g in head_on.walker_groups(c)
              if (tuple(name for name, _, _ in g) if len(g) > 1 else g[0][:2]) in SLICE_GROUPS]
    assert len(groups) == len(SLICE_GROUPS)
    return [scene for _, scene in head_on.own_building_scenes(c, SLICE_BUILDINGS, groups=groups, bridges=("left",))
            + head_on.own_building_scenes(c, SLICE_BUILDINGS, (head_on.BUILDING_POINTS[2],), groups, ("right",))]


@pytest.mark.parametrize("push", head_on.PUSH_MODELS)
@pytest.mark.parametrize("arm", PLANNED)
def test_no_walker_stands_or_circles_before_its_own_building(arm, push):
    found = []
    for scene in building_slice():
        verdict = head_on.judge(cards(), arm, scene, push)
        if verdict.stood or verdict.looped:
            found.append((scene.spawns, verdict.stood, verdict.looped))
    assert found == []


RELOADED = [(arm, ("bridge", "Giant", "Giant", "left", 0, True)) for arm in PLANNED] + [
    ("trace_fitted_astar", ("carried", "Minions", "Balloon")),
    ("lane_flow_with_local_avoidance", ("bridge", "Balloon", "Balloon", "right")),
    (DIAGONAL, OWN_BUILDING["a Valkyrie and RoyalHogs past a BombTower played as they come"][1]),
    (DIAGONAL, OWN_BUILDING["a Giant past a Cannon at the right bridge"][1], "equal_split"),
    (LANE_FLOW, OWN_BUILDING["a Giant and a Knight past a GoblinHut at the right bridge"][1], "speed_weighted"),
]
# Battles in which a walker stalls, saved while it is stalled.
STALLED = [(arm, HELD["Knight pinning a Giant at the right bridge"]) for arm in MODELS] + [
    ("weighted_grid_astar_community", HELD["Giants at the bridge's mouth"]),
    ("trace_fitted_astar", HELD["BabyDragon backed by a LavaHound pinning a LavaHound"], "speed_weighted"),
]


def reloaded(cases, ticks, seed):
    """head_on.reloaded over cases (arm, shape) or (arm, shape, push model)."""
    return head_on.reloaded(cards(), [(arm, scene_of(shape), *push) for arm, shape, *push in cases], ticks, seed)


def stalled_ticks(arm, scene, push=None):
    return head_on.stalled_ticks(cards(), arm, scene, push)


def test_head_on_battles_saved_at_random_ticks_run_on_alike_in_another_process():
    there, here = reloaded(RELOADED, lambda *_: list(range(head_on.START + 2, head_on.START + 300)), 60)
    assert there == here


def test_battles_saved_while_a_walker_is_stalled_run_on_alike_in_another_process():
    there, here = reloaded(STALLED, stalled_ticks, 63)
    assert there == here


@pytest.mark.parametrize("arm", PLANNED)
def test_no_stalled_walker_stands_in_the_water(arm):
    # A stalled walker walks through whatever holds it, but the water still turns it aside: looked at
    # every tick, no ground troop's centre is ever on a water cell.
    c = cards()
    F = c.fields
    scenes = [scene_of(shape) for shape in HELD.values()] + [scene_of(shape) for _, shape in OWN_BUILDING.values()]
    wading = []
    for scene in scenes:
        for push in head_on.PUSH_MODELS:
            b, commands = head_on.battle(c, arm, scene, push), head_on.plays_by_tick(scene)
            for tick in range(head_on.START, head_on.START + head_on.TICKS):
                b.step(commands.get(tick, []), 1)
                wading += [(scene.spawns or scene.plays, push, tick + 1, c.names[r[F["card_id"]]], r[F["x"]], r[F["y"]])
                           for r in json.loads(b.state_json())["entities"]
                           if r[F["kind"]] == troop_judge.TROOP and not r[F["flying"]] and wet(r[F["x"]], r[F["y"]])]
    assert wading == []
