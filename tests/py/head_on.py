"""Units that meet head-on. Two units walking into each other on one line, neither a target of the
other, must get past each other: under the shipped arm they slide by, and under every other path
arm and push model they must too, not stand face to face for good nor carry one another off.

A scene is played for TICKS ticks and looked at every LOOK ticks. Its verdict names

- each unit that stands: a troop, not a rider, inside one BOX x BOX box for HOLD ticks while
  neither held (stunned, deploying, knocked) nor swinging at anything;
- each (team, card) of the scene whose units were seen swinging (attack phase not idle): a unit
  carried off its target, or held short of it, never swings.

Scenes: a pair of cards played on one line through a bridge, one a side (or two a side), at a
delay; two walkers of one card meeting on an open column, each walking at the other side's elixir
collector; a light flyer turning back for a foe at its own tower, met head-on by a heavy flyer of
its own side; a walker pinned on a bridge by a fighter that its own walker backs; two Giants that
only touch at a bridge's mouth.

Used by tests/py/test_head_on.py, bench/head_on.py (every pair of troop cards) and bench/stand_scenes.py
(the shapes in which walkers could hold each other)."""

import functools
import json
from collections import namedtuple

import troop_judge

TILE = 18000
START = 100     # the tick the scenes start at
TICKS = 900     # ticks judged
LOOK = 20       # ticks between looks
HOLD = 300      # ticks a unit may stand without swinging
BOX = 4500      # the box it stands in, in subtiles
BRIDGES = {"left": 63000, "right": 261000}  # the x of the line through each bridge
BLUE_Y, RED_Y = 225000, 351000              # where each side plays, before and behind the river
BEHIND = 2 * TILE                           # the second unit of a side, further back
PUSH_MODELS = ("mass_weighted", "speed_weighted", "equal_split")

# One scene: the plays (tick from the start, team, hand slot, x, y), the decks, the units on the
# board at the start (team, card, x, y, hp) and calibration overrides ((key, JSON text) pairs).
# Tuples throughout, so that a scene can key a cache.
Scene = namedtuple("Scene", "plays decks spawns overrides", defaults=((), ()))
Verdict = namedtuple("Verdict", "stood swung")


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


def options(arm, scene, push_model=None):
    overrides = dict(scene.overrides or {})
    if push_model and push_model != "mass_weighted":
        overrides["collision.PUSH_MODEL"] = json.dumps(push_model)
    return troop_judge.arm_options(None, arm, overrides)


def battle(cards, arm, scene, push_model=None):
    """The scene's battle at its start, its plays not yet made."""
    b = cards.kobrant.Battle(None, troop_judge.SLOTS, **options(arm, scene, push_model))
    b.reset(1, [list(d) for d in scene.decks], 0, START, [10000, 10000], None, list(scene.spawns))
    return b


def judge(cards, arm, scene, push_model=None, ticks=TICKS, battle_=None, every=None):
    """Plays the scene (or goes on with `battle_`, a battle of it already under way) and returns its
    Verdict; `every(tick, battle)` is called at each look."""
    F = cards.fields
    b = battle_ if battle_ is not None else battle(cards, arm, scene, push_model)
    ok = cards.kobrant.DEPLOY_REASONS.index("OK")
    start = json.loads(b.state_json())["tick"]
    due = sorted({p[0] for p in scene.plays if START + p[0] >= start})
    tracks, stood, swung = {}, [], set()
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
        for r in state["entities"]:
            if r[F["kind"]] != troop_judge.TROOP or r[F["mount_uid"]] != -1:
                continue
            uid = r[F["uid"]]
            track = tracks.setdefault(uid, [])
            if r[F["attack_phase"]] != troop_judge.IDLE:
                swung.add((r[F["team"]], r[F["card_id"]]))
            if r[F["attack_phase"]] != troop_judge.IDLE or r[F["stun_ticks"]] > 0 or r[F["deploy_ticks"]] > 0 \
                    or r[F["knockback_ticks"]] > 0:
                track.clear()
                continue
            track.append((tick, r[F["x"]], r[F["y"]]))
            while track[0][0] < tick - HOLD:
                del track[0]
            if tick - track[0][0] < HOLD or uid in {s[1] for s in stood}:
                continue
            xs, ys = [p[1] for p in track], [p[2] for p in track]
            if max(xs) - min(xs) <= BOX and max(ys) - min(ys) <= BOX:
                stood.append((tick, uid, cards.names[r[F["card_id"]]], r[F["x"]], r[F["y"]]))
    return Verdict(stood, swung)


def faults(cards, arm, scene, push_model=None, shipped=None):
    """What is wrong with the scene under the arm: the units that stood, and the (team, card) that
    swung under the shipped arm (its Verdict `shipped`, played when not given) but not here."""
    got = judge(cards, arm, scene, push_model)
    if shipped is None:
        shipped = judge(cards, "shipped", scene)
    missing = sorted((team, cards.names[card]) for team, card in shipped.swung - got.swung)
    return got.stood, missing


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
    """The scene's faults under each arm and push model, (arm, push model, stood, missing) where it
    has any; None when the battle refuses the scene (a play, or a spawn it cannot place)."""
    try:
        shipped = judge(cards, "shipped", scene)
    except (AssertionError, ValueError):
        return None
    out = []
    for arm in arms:
        for push in pushes if arm != "shipped" else (None,):
            stood, missing = faults(cards, arm, scene, push, shipped)
            if stood or missing:
                out.append((arm, push, stood, missing))
    return out


def tally(played, arms, pushes):
    """Report lines for the played scenes, (label, faults): per arm and push model, the scenes with a
    unit that stood and, apart, those with a card that swung under the shipped arm only (which may
    have lost a fight that went otherwise)."""
    stands, misses = {}, {}
    for _, found in played:
        for arm, push, stood, missing in found:
            for seen, what in ((stands, stood), (misses, missing)):
                if what:
                    seen[(arm, push)] = seen.get((arm, push), 0) + 1
    return [f"  {arm:34} {push:16} scenes with a unit that stood: {stands.get((arm, push), 0):5}, "
            f"with a card that swung under the shipped arm only: {misses.get((arm, push), 0):5}"
            for arm in arms for push in pushes]


def shown(played, most):
    """Up to `most` faults of the played scenes, (label, faults), one a line, the stands first."""
    lines = [f"{label} | {arm} {push}: stood {stood} | swung under the shipped arm only {missing}"
             for want_stand in (True, False) for label, found in played
             for arm, push, stood, missing in found if bool(stood) == want_stand]
    return lines[:most]
