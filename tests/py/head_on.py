"""Units that meet head-on. Two units walking into each other on one line, neither a target of the
other, must get past each other: under the shipped arm they slide by, and under every other path
arm and push model they must too, not stand face to face for good nor carry one another off.

A scene is played for TICKS ticks and looked at every LOOK ticks. Its verdict names

- each unit that stands: a troop, not a rider, inside one BOX x BOX box for HOLD ticks while
  neither held (stunned, deploying, knocked) nor swinging at anything;
- each unit that loops without standing: such a troop inside one LOOP_BOX x LOOP_BOX box for HOLD
  ticks while nothing it aims at is hurt (no target it held in that time lost hp + shield or went),
  as the troop judge counts an idle troop, nor the troop itself (one being struck is in a fight),
  nor a unit beside it (within a tile: a walker whose way a fight holds waits until it ends): a
  walker circling before a building never gets anywhere;
- apart, each unit that a fight beside it held in such a box for HOLD ticks, a loop but for that
  fight: it loops if it still keeps to its box for HOLD ticks after the fight ends, so a wait
  counted here is one that ended with its fight, or one whose fight still went on when the scene
  ended (`Wait.ended` False);
- each (team, card) of the scene whose units were seen swinging (attack phase not idle): a unit
  carried off its target, or held short of it, never swings.

Scenes: a pair of cards played on one line through a bridge, one a side (or two a side), at a
delay; two walkers of one card meeting on an open column, each walking at the other side's elixir
collector; a light flyer turning back for a foe at its own tower, met head-on by a heavy flyer of
its own side; a walker pinned on a bridge by a fighter that its own walker backs; two Giants that
only touch at a bridge's mouth; Blue walkers sent over a bridge in front of whose mouth a Blue
building stands.

Used by tests/py/test_head_on.py, bench/head_on.py (every pair of troop cards) and bench/stand_scenes.py
(the shapes in which walkers could hold each other)."""

import functools
import itertools
import json
import math
import random
from collections import namedtuple

import troop_judge

TILE = 18000
WIDTH = 324000  # the arena's width: x -> WIDTH - x mirrors a scene onto the other bridge
START = 100     # the tick the scenes start at
TICKS = 900     # ticks judged
LOOK = 20       # ticks between looks
HOLD = 300      # ticks a unit may stand without swinging
BOX = 4500      # the box it stands in, in subtiles
LOOP_BOX = 27000  # the box a unit that gets nowhere circles in
BRIDGES = {"left": 63000, "right": 261000}  # the x of the line through each bridge
BLUE_Y, RED_Y = 225000, 351000              # where each side plays, before and behind the river
BEHIND = 2 * TILE                           # the second unit of a side, further back
PUSH_MODELS = ("mass_weighted", "speed_weighted", "equal_split")

# One scene: the plays (tick from the start, team, hand slot, x, y), the decks, the units on the
# board at the start (team, card, x, y, hp), calibration overrides ((key, JSON text) pairs) and the
# crown towers' hitpoints ((king, left, right) per side, None for their own). Tuples throughout, so
# that a scene can key a cache.
Scene = namedtuple("Scene", "plays decks spawns overrides tower_hp", defaults=((), (), None))
# A unit found standing, and one found looping with the box it kept to (x0, y0, x1, y1). Both are
# tuples, so a caller that only asks whether any unit got stuck sees them alike.
Stand = namedtuple("Stand", "tick uid card x y")
Loop = namedtuple("Loop", "tick uid card x y box")
# A unit that waited beside a fight from one tick to another, and whether the fight ended by then.
Wait = namedtuple("Wait", "start end uid card ended")
Verdict = namedtuple("Verdict", "stood swung looped waited", defaults=((), ()))


class Cards:
    """What the scenes need of the card table: catalogue ids by name, the troop cards that play
    alone, and whether one card's units can hit another's."""

    def __init__(self, kobrant):
        self.kobrant = kobrant
        self.fields = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
        self.names = [r[0] for r in json.loads(kobrant.Battle(None, troop_judge.SLOTS).catalogue_json())]
        self.ids = {name: i for i, name in enumerate(self.names)}
        self.troops = [i for i, _ in troop_judge.troop_cards(kobrant)]
        table = json.loads(kobrant.EMBEDDED_CARDS_JSON)
        self.table = {c["name"]: c for c in table["cards"]}
        self.units = table["units"]

    def row(self, card):
        return self.table[self.names[card]]

    def flies(self, card):
        return bool(self.row(card).get("flying_height"))

    def hits(self, card, other):
        """Whether a unit card puts down, its rider included, can take other's unit as a target."""
        them = self.row(other)
        if them.get("idle_invisibility"):
            return False
        row = self.row(card)
        rows = [row]
        rider = row.get("spawner") or {}
        if rider.get("attach"):
            rows.append(self.units[rider["character"]])
        return any(not me.get("target_only_buildings")
                   and (me.get("attacks_air") if self.flies(other) else me.get("attacks_ground")) for me in rows)

    def quiet_pairs(self):
        """Every ordered pair of troop cards of one layer (so their units meet) neither of which
        can hit the other: the walkers and flyers that hit only buildings, and units hidden from
        each other."""
        return [(a, b) for a in self.troops for b in self.troops
                if self.flies(a) == self.flies(b) and not self.hits(a, b) and not self.hits(b, a)]


def bridge_scene(a, b, bridge="left", delay=0, two=False, overrides=None):
    """Blue plays a and Red b on one line through a bridge, Red `delay` ticks later; with `two`,
    each side plays a second one BEHIND further back a tick after its first."""
    x = BRIDGES[bridge]
    plays = ((0, 0, 0, x, BLUE_Y), (delay, 1, 0, x, RED_Y))
    if two:
        plays += ((1, 0, 1, x, BLUE_Y - BEHIND), (delay + 1, 1, 1, x, RED_Y + BEHIND))
    return Scene(plays, ((a, a), (b, b)), (), tuple(sorted((overrides or {}).items())))


def open_scene(cards, card, x, overrides=None):
    """Two walkers of one card on the column x in Blue's half, each walking at the other side's
    elixir collector at the column's far end."""
    collector = cards.ids["Elixir Collector"]
    spawns = ((0, collector, x, 160000, -1), (1, collector, x, 250000, -1),
              (0, card, x, 185000, -1), (1, card, x, 225000, -1))
    return Scene((), ((card, collector), (card, collector)), spawns, tuple(sorted((overrides or {}).items())))


def carried_scene(cards, light, heavy, x=BRIDGES["left"], overrides=None):
    """A Red Giant at Blue's princess tower; a light Blue flyer beyond it turns back for it and
    meets a heavy Blue flyer head-on, on one line."""
    giant = cards.ids["Giant"]
    spawns = ((1, giant, x, 165000, -1), (0, light, x, 260000, -1), (0, heavy, x, 200000, -1))
    return Scene((), ((light, heavy), (giant,)), spawns, tuple(sorted((overrides or {}).items())))


# Elixir back at once, so that a side can play its second card a tick after its first.
QUICK_ELIXIR = (("match.MANA_REGEN_MS_1X", "1"), ("match.MANA_REGEN_MS_2X", "1"), ("match.MANA_REGEN_MS_OVERTIME", "1"))
SANDWICH_ROW, SANDWICH_GAP = 261000, BEHIND  # the fighter's row before the river, and its backer's gap


def sandwich_scene(cards, fighter, backer, walker, bridge="left", delay=0, row=SANDWICH_ROW, gap=SANDWICH_GAP):
    """A walker pinned on a bridge by a fighter that its own walker backs: Blue plays the fighter
    at `row` on the line through the bridge and, a tick later, the backer `gap` behind it; Red plays
    the walker beyond the river on the same line, `delay` ticks after Blue's first play. The fighter
    fights the walker, which walks into it; the backer walks into its own fighter from behind."""
    x = BRIDGES[bridge]
    ids = cards.ids
    plays = ((0, 0, 0, x, row), (1, 0, 1, x, row - gap), (delay, 1, 0, x, RED_Y - 18000))
    return Scene(plays, ((ids[fighter], ids[backer]), (ids[walker],)), (), QUICK_ELIXIR)


MOUTH_RED_GIANT = (84733, 246176)


def mouth_scene(cards, dx=0, dy=0):
    """Two Giants that only touch at the left bridge's mouth, put down at the start: Blue's kills
    Red's Elixir Collector beside the bridge and turns for Red's tower over it as Red's comes off
    it for Blue's collector. Red's Giant starts (dx, dy) from its point."""
    collector, giant = cards.ids["Elixir Collector"], cards.ids["Giant"]
    x, y = MOUTH_RED_GIANT
    spawns = ((1, collector, 31180, 220180, -1), (0, collector, 19533, 263646, -1),
              (0, giant, 78909, 267909, -1), (1, giant, x + dx, y + dy, -1))
    return Scene((), ((giant, collector), (giant, collector)), spawns)


# Crown towers that outlast every scene, so that Blue's walkers play on over the bridge.
STURDY_TOWERS = ((60000,) * 3, (60000,) * 3)
OVER_THE_RIVER = 306000  # a Blue unit beyond this row has crossed
BUILDINGS = ("BombTower", "Cannon", "Tesla", "InfernoTower", "GoblinHut", "BarbarianHut", "FirespiritHut",
             "Tombstone", "Elixir Collector", "Mortar")
WALKERS = ("RoyalHogs", "HogRider", "Knight", "Giant", "Valkyrie", "MiniPekka", "Musketeer", "Prince")
LEFT = BRIDGES["left"]
# The points in front of the left bridge's Blue mouth where a building stands, and where a lone walker
# starts (each x on one row).
BUILDING_POINTS = ((LEFT, 243000), (LEFT, 234000), (LEFT - 9000, 252000), (LEFT + 9000, 252000))
LONE_XS, LONE_Y = (LEFT - 27000, LEFT, LEFT + 27000), 200000
# Two walkers: the slower starts here, the faster behind it so that it catches up at CATCH_Y, by the
# building, but at least CLEAR apart from it. Where that would put it inside Blue's left tower, it
# starts in the lane between the tower and the arena's edge, as far from the bridge's mouth.
FRONT, CATCH_Y, CLEAR = (LEFT + 9000, 180000), 236000, 2250
BLUE_LEFT_TOWER, TOWER_RADIUS, EDGE_LANE = (63000, 117000), 27000, 22500
MOUTH = (LEFT, 270000)  # where Blue's walkers step onto the left bridge


def across(x, bridge):
    """A point's x given at the left bridge, at `bridge`: the right one mirrors the left."""
    return x if bridge == "left" else WIDTH - x


def own_building_scene(cards, building, at, walkers, bridge="left", played=None):
    """A Blue building in front of a Blue bridge's mouth and Blue walkers, (card, x, y) each, sent over
    that bridge; Red has nothing on the board. The building stands at `at` from the start or, with
    `played`, Blue plays it from its hand there that many ticks after the start. Points are given at
    the left bridge; the right one mirrors them. The towers outlast the scene, so that nothing ends
    it before the walkers are over."""
    ids = cards.ids
    x, y = across(at[0], bridge), at[1]
    spawns = tuple((0, ids[name], across(wx, bridge), wy, -1) for name, wx, wy in walkers)
    deck = (ids[building],) + tuple(dict.fromkeys(ids[name] for name, _, _ in walkers))
    if played is None:
        return Scene((), (deck, deck), ((0, ids[building], x, y, -1),) + spawns, (), STURDY_TOWERS)
    return Scene(((played, 0, 0, x, y),), (deck, deck), spawns, (), STURDY_TOWERS)


def behind(cards, slow, fast):
    """Where the faster of two walkers starts, at the left bridge, for the slower starting at FRONT."""
    speed = {name: cards.table[name]["speed"] for name in (slow, fast)}
    radius = {name: cards.table[name]["collision_radius_milli"] * cards.kobrant.SUBTILE_PER_MILLITILE
              for name in (slow, fast)}
    x, y = FRONT
    y -= max((CATCH_Y - y) * (speed[fast] - speed[slow]) // speed[slow], radius[slow] + radius[fast] + CLEAR)
    if math.dist((x, y), BLUE_LEFT_TOWER) < TOWER_RADIUS + radius[fast]:
        far = math.dist((x, y), MOUTH)
        x, y = EDGE_LANE, MOUTH[1] - round(math.sqrt(far * far - (MOUTH[0] - EDGE_LANE) ** 2))
    return x, y


def walker_groups(cards, walkers=WALKERS):
    """The walkers sent over the bridge, at the left bridge: each alone at every LONE_XS, and every two
    of different speeds one behind the other."""
    groups = [((name, x, LONE_Y),) for name in walkers for x in LONE_XS]
    for pair in itertools.combinations(walkers, 2):
        slow, fast = sorted(pair, key=lambda name: cards.table[name]["speed"])
        if cards.table[slow]["speed"] != cards.table[fast]["speed"]:
            groups.append(((slow, *FRONT), (fast, *behind(cards, slow, fast))))
    return groups


def own_building_scenes(cards, buildings=BUILDINGS, points=BUILDING_POINTS, groups=None, bridges=tuple(BRIDGES)):
    """(label, scene) of each building at each point in front of each bridge with each walker group
    (walker_groups' by default) sent over it."""
    out, groups = [], walker_groups(cards) if groups is None else groups
    for building, bridge, at in itertools.product(buildings, bridges, points):
        for group in groups:
            walkers = " and ".join(f"{name} at ({across(x, bridge)}, {y})" for name, x, y in group)
            out.append((f"Blue {building} at ({across(at[0], bridge)}, {at[1]}) before the {bridge} bridge, "
                        f"Blue {walkers}", own_building_scene(cards, building, at, group, bridge)))
    return out


HEIGHT = 576000  # the arena's height: a point's mirror through the arena's centre is Red's own
CENTRE = WIDTH // 2  # the centre line: lane flow walks to the bridge of the walker's half
# A pocket a side's own buildings close round its walker on the centre line in front of its King
# tower: two buildings either side of the line, closer together than a big walker is wide, and the
# walker between them and the tower. Points are Blue's.
POCKET_BUILDINGS = ((CENTRE - 27000, 135000), (CENTRE + 27000, 135000))
POCKET_WALKER = (161728, 119588)
BIG_WALKERS = ("Giant", "Golem", "Pekka", "RoyalGiant", "ElectroGiant", "MegaKnight", "GiantSkeleton", "Bowler")


def own_point(team, x, y):
    """A point given in Blue's frame, in `team`'s: Red's is its mirror through the arena's centre."""
    return (x, y) if team == 0 else (WIDTH - x, HEIGHT - y)


def pocket_scene(cards, buildings, walker, team=0, points=POCKET_BUILDINGS, at=POCKET_WALKER):
    """`team`'s buildings (a name per point) at `points` and its walker at `at`, on the board from the
    start, points in Blue's frame; the other side has nothing on the board. The towers outlast the
    scene."""
    ids = cards.ids
    spawns = tuple((team, ids[name], *own_point(team, x, y), -1) for name, (x, y) in zip(buildings, points))
    deck = tuple(dict.fromkeys(ids[name] for name in (*buildings, walker)))
    return Scene((), (deck, deck), spawns + ((team, ids[walker], *own_point(team, *at), -1),), (), STURDY_TOWERS)


def played_pocket_scene(cards, walker, team=0):
    """The Cannon pocket as a side plays it: a Cannon left of the centre line, five ticks later the
    walker just right of the line (it lands between the Cannon and the tower), and a tick later a
    Cannon right of the line."""
    ids = cards.ids
    (lx, ly), (rx, ry) = POCKET_BUILDINGS
    plays = ((0, team, 0, *own_point(team, lx, ly)), (5, team, 1, *own_point(team, 163597, 125000)),
             (6, team, 0, *own_point(team, rx, ry)))
    deck = (ids["Cannon"], ids[walker])
    return Scene(plays, (deck, deck), (), QUICK_ELIXIR, STURDY_TOWERS)


def centre_pocket_scenes(cards, buildings=BUILDINGS, walkers=BIG_WALKERS):
    """(label, scene) of each building's pair either side of the centre line, at three spacings and
    two rows, before each side's King tower, with each big walker between them and the tower on the
    line or a step either side of it."""
    out = []
    for building, team, walker in itertools.product(buildings, (0, 1), walkers):
        for dx, y, wx in itertools.product((22500, 27000, 31500), (135000, 144000), (-4500, 0, 4500)):
            points = ((CENTRE - dx, y), (CENTRE + dx, y))
            at = (POCKET_WALKER[0] + wx, POCKET_WALKER[1])
            side = ("Blue", "Red")[team]
            out.append((f"{side} {building}s at ({CENTRE} -+ {dx}, {y}) with a {side} {walker} at {at} in Blue's frame",
                        pocket_scene(cards, (building, building), walker, team, points, at)))
    return out


def options(arm, scene, push_model=None):
    overrides = dict(scene.overrides or {})
    if push_model and push_model != "mass_weighted":
        overrides["collision.PUSH_MODEL"] = json.dumps(push_model)
    return troop_judge.arm_options(None, arm, overrides)


def battle(cards, arm, scene, push_model=None):
    """The scene's battle at its start, its plays not yet made."""
    b = cards.kobrant.Battle(None, troop_judge.SLOTS, **options(arm, scene, push_model))
    towers = [list(hp) for hp in scene.tower_hp] if scene.tower_hp is not None else None
    b.reset(1, [list(d) for d in scene.decks], 0, START, [10000, 10000], towers, list(scene.spawns))
    return b


def judge(cards, arm, scene, push_model=None, ticks=TICKS, battle_=None, every=None):
    """Plays the scene (or goes on with `battle_`, a battle of it already under way) and returns its
    Verdict; `every(tick, battle)` is called at each look. A unit is named once: a unit found looping
    that stands later is named as standing."""
    F = cards.fields
    b = battle_ if battle_ is not None else battle(cards, arm, scene, push_model)
    ok = cards.kobrant.DEPLOY_REASONS.index("OK")
    start = json.loads(b.state_json())["tick"]
    due = sorted({p[0] for p in scene.plays if START + p[0] >= start})
    tracks, circles, stood, looped, swung = {}, {}, {}, {}, set()
    marks, aims = {}, {}  # hp + shield of every entity, and each troop's target, at the last look
    # Each unit's looks as the loop test saw them before a fight beside it counted; the units such a
    # fight holds in a loop's box, with the tick it began and their card; and the waits ended or cut.
    shadows, waiting, waited = {}, {}, []
    tick = start
    while tick < START + ticks:
        now = [p for p in scene.plays if START + p[0] == tick]
        nxt = min([START + t for t in due if START + t > tick] + [tick + LOOK - (tick - START) % LOOK])
        got = b.step([(team, slot, x, y) for _, team, slot, x, y in now], nxt - tick)
        assert all(r[1] == ok for r in got), ("a play of the scene is refused", got)
        tick = nxt
        if (tick - START) % LOOK:
            continue
        if every is not None:
            every(tick, b)
        state = json.loads(b.state_json())
        if state["game_over"]:
            break
        before, marks = marks, {r[F["uid"]]: r[F["hp"]] + r[F["shield"]] for r in state["entities"]}

        def hurt(uid):
            # Less hp + shield than at the last look, or gone (dead, or changed into another).
            return uid in before and (uid not in marks or marks[uid] < before[uid])

        fights = [(r[F["uid"]], r[F["x"]], r[F["y"]], r[F["radius"]]) for r in state["entities"]
                  if r[F["attack_phase"]] != troop_judge.IDLE or hurt(r[F["uid"]])]

        def beside_a_fight(r):
            return any(uid != r[F["uid"]] and math.dist((x, y), (r[F["x"]], r[F["y"]])) - radius - r[F["radius"]] <= TILE
                       for uid, x, y, radius in fights)

        for r in state["entities"]:
            if r[F["kind"]] != troop_judge.TROOP or r[F["mount_uid"]] != -1:
                continue
            uid, target = r[F["uid"]], r[F["target_uid"]]
            was, aims[uid] = aims.get(uid, -1), target
            track, circle = tracks.setdefault(uid, []), circles.setdefault(uid, [])
            shadow = shadows.setdefault(uid, [])
            if r[F["attack_phase"]] != troop_judge.IDLE:
                swung.add((r[F["team"]], r[F["card_id"]]))
            if r[F["attack_phase"]] != troop_judge.IDLE or r[F["stun_ticks"]] > 0 or r[F["deploy_ticks"]] > 0 \
                    or r[F["knockback_ticks"]] > 0:
                track.clear()
                circle.clear()
                shadow.clear()
                continue
            if hurt(uid) or any(hurt(t) for t in (target, was) if t != -1):
                # It is getting somewhere, what it aims at being hurt, or it is in a fight, being
                # struck itself: pushed to and fro by a foe it cannot strike back, it dies or wins.
                circle.clear()
                shadow.clear()
            name = cards.names[r[F["card_id"]]]
            held = beside_a_fight(r)
            if held:
                # A fight beside it may hold its way: it waits until the fight ends, and loops only
                # if it still keeps to its box after.
                circle.clear()
            elif uid in waiting:
                waited.append(Wait(waiting.pop(uid)[0], tick, uid, name, True))
            for samples in (track, circle, shadow):
                samples.append((tick, r[F["x"]], r[F["y"]]))
                while samples[0][0] < tick - HOLD:
                    del samples[0]
            if held and uid not in waiting and tick - shadow[0][0] >= HOLD:
                xs, ys = [p[1] for p in shadow], [p[2] for p in shadow]
                if max(xs) - min(xs) <= LOOP_BOX and max(ys) - min(ys) <= LOOP_BOX:
                    waiting[uid] = (shadow[0][0], name)
            if uid in stood:
                continue
            for samples, side, found in ((track, BOX, stood), (circle, LOOP_BOX, looped)):
                if tick - samples[0][0] < HOLD or uid in found:
                    continue
                xs, ys = [p[1] for p in samples], [p[2] for p in samples]
                if max(xs) - min(xs) <= side and max(ys) - min(ys) <= side:
                    found[uid] = Stand(tick, uid, name, r[F["x"]], r[F["y"]]) if found is stood else \
                        Loop(tick, uid, name, r[F["x"]], r[F["y"]], (min(xs), min(ys), max(xs), max(ys)))
                    if found is stood:
                        looped.pop(uid, None)
                        break
    # A unit that died waiting is in neither list: its wait ended with its own fight.
    waited += [Wait(begun, tick, uid, name, False) for uid, (begun, name) in waiting.items() if uid in marks]
    return Verdict(list(stood.values()), swung, list(looped.values()), waited)


def plays_by_tick(scene):
    """The scene's plays as commands by the tick they are made at."""
    commands = {}
    for t, team, slot, x, y in scene.plays:
        commands.setdefault(START + t, []).append((team, slot, x, y))
    return commands


BUILDING = 1  # an entity kind


def first_crossings(cards, arm, scene, push_model=None, ticks=TICKS):
    """Plays the scene tick by tick: the tick each walker (a troop on the board at the start, or one of
    a card the scene plays) first stood over the river in its own side's frame (None if it never
    did), and the tick the first of the buildings on the board fell (None if all stand to the end)."""
    F = cards.fields
    b, commands = battle(cards, arm, scene, push_model), plays_by_tick(scene)
    played = {scene.decks[team][slot] for _, team, slot, _, _ in scene.plays}
    rows = json.loads(b.state_json())["entities"]
    walkers = {(r[F["uid"]], cards.names[r[F["card_id"]]]): None for r in rows if r[F["kind"]] == troop_judge.TROOP}
    buildings, fell = set(), None
    for tick in range(START, START + ticks):
        b.step(commands.get(tick, []), 1)
        rows = {r[F["uid"]]: r for r in json.loads(b.state_json())["entities"]}
        for uid, r in rows.items():
            if r[F["kind"]] == troop_judge.TROOP and r[F["card_id"]] in played:
                walkers.setdefault((uid, cards.names[r[F["card_id"]]]), None)
            if r[F["kind"]] == BUILDING:
                buildings.add(uid)
        for (uid, name), crossed in walkers.items():
            if crossed is None and uid in rows and own_point(rows[uid][F["team"]], 0, rows[uid][F["y"]])[1] > OVER_THE_RIVER:
                walkers[uid, name] = tick + 1
        if fell is None and any(uid not in rows or rows[uid][F["hp"]] <= 0 for uid in buildings):
            fell = tick + 1
        if walkers and None not in walkers.values():
            break
    return walkers, fell


def stalled_ticks(cards, arm, scene, push_model=None, ticks=400):
    """The ticks of the scene's first `ticks` at whose start a walker is stalled. A dead slot keeps
    the count its last holder had, so only live ones are read."""
    b, commands, out = battle(cards, arm, scene, push_model), plays_by_tick(scene), []
    for tick in range(START, START + ticks):
        ents = json.loads(b.save())["ents"]
        if max((n for n, alive in zip(ents["stall_ticks"], ents["alive"]) if alive), default=0) >= STALL_TICKS:
            out.append(tick)
        b.step(commands.get(tick, []), 1)
    return out


STALL_TICKS = 120  # ticks without making its way after which a walker counts as stalled


def reloaded(cards, cases, ticks, seed, length=400):
    """Each case's battle, (arm, scene) or (arm, scene, push model), played for `length` ticks, saved at
    three ticks drawn from `ticks(arm, scene, push)`, loaded in another process and stepped on: the
    hashes there against those here."""
    from elsewhere import commands_to_json, in_another_process
    rnd = random.Random(seed)
    runs, expected = [], []
    for arm, scene, *push in cases:
        takes = set(rnd.sample(ticks(arm, scene, *push), 3))
        b, commands = battle(cards, arm, scene, *push), plays_by_tick(scene)
        end = START + length
        snapshots, hashes = {}, {}
        for tick in range(START, end):
            if tick in takes:
                snapshots[str(tick)] = b.save().decode("latin-1")
            b.step(commands.get(tick, []), 1)
            hashes[tick] = b.state_hash()
        runs.append({"names": None, "options": options(arm, scene, *push), "snapshots": snapshots,
                     "commands": commands_to_json(commands), "end": end})
        expected.append({t: [hashes[k] for k in range(int(t), end)] for t in snapshots})
    return in_another_process("elsewhere", "loaded_runs", runs), expected


def faults(cards, arm, scene, push_model=None, shipped=None, waits=None):
    """What is wrong with the scene under the arm: the units that stood or looped (each a Stand or a
    Loop), and the (team, card) that swung under the shipped arm (its Verdict `shipped`, played when
    not given) but not here. The waits beside a fight go to the list `waits`, when one is given."""
    got = judge(cards, arm, scene, push_model)
    if shipped is None:
        shipped = judge(cards, "shipped", scene)
    missing = sorted((team, cards.names[card]) for team, card in shipped.swung - got.swung)
    if waits is not None:
        waits += got.waited
    return got.stood + got.looped, missing


@functools.cache
def cards_of(kobrant):
    return Cards(kobrant)


def judged(job):
    """A worker pool's job, (label, scene, arms, push models), played on the first kobrant on the
    path: (label, the scene's faults as every_fault gives them)."""
    import kobrant
    label, scene, arms, pushes = job
    return label, every_fault(cards_of(kobrant), scene, arms, pushes)


def every_fault(cards, scene, arms, pushes):
    """The scene's faults under each arm and push model, (arm, push model, stood or looped, missing,
    waits beside a fight) where it has any; None when the battle refuses the scene (a play, or a spawn
    it cannot place)."""
    try:
        shipped = judge(cards, "shipped", scene)
    except (AssertionError, ValueError):
        return None
    out = []
    for arm in arms:
        for push in pushes if arm != "shipped" else (None,):
            waits = []
            stuck, missing = faults(cards, arm, scene, push, shipped, waits)
            if stuck or missing or waits:
                out.append((arm, push, stuck, missing, waits))
    return out


def tally(played, arms, pushes):
    """Report lines for the played scenes, (label, faults): per arm and push model, the scenes with a
    unit that stood, apart those with a unit that looped, and apart those with a card that swung under
    the shipped arm only (which may have lost a fight that went otherwise)."""
    stands, loops, misses, ended, going = {}, {}, {}, {}, {}
    for _, found in played:
        for arm, push, stuck, missing, waits in found:
            for seen, what in ((stands, [s for s in stuck if not isinstance(s, Loop)]),
                               (loops, [s for s in stuck if isinstance(s, Loop)]), (misses, missing),
                               (ended, [w for w in waits if w.ended]), (going, [w for w in waits if not w.ended])):
                if what:
                    seen[(arm, push)] = seen.get((arm, push), 0) + 1
    return [f"  {arm:34} {push:16} scenes with a unit that stood: {stands.get((arm, push), 0):5}, "
            f"that looped: {loops.get((arm, push), 0):5}, "
            f"with a card that swung under the shipped arm only: {misses.get((arm, push), 0):5}; "
            f"apart, that waited beside a fight until it ended: {ended.get((arm, push), 0):5}, "
            f"while it went on to the end: {going.get((arm, push), 0):5}"
            for arm in arms for push in pushes]


def shown(played, most):
    """Up to `most` faults of the played scenes, (label, faults), one a line: the stands first, then
    the loops, the cards that swung under the shipped arm only, and the waits beside a fight."""
    def rank(stuck, missing):
        return 0 if any(not isinstance(s, Loop) for s in stuck) else 1 if stuck else 2 if missing else 3

    lines = [f"{label} | {arm} {push}: stood {[s for s in stuck if not isinstance(s, Loop)]} | "
             f"looped {[s for s in stuck if isinstance(s, Loop)]} | swung under the shipped arm only {missing} | "
             f"waited beside a fight {waits}"
             for want in (0, 1, 2, 3) for label, found in played
             for arm, push, stuck, missing, waits in found if rank(stuck, missing) == want]
    return lines[:most]
