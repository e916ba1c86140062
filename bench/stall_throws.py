"""Throws at a stall's end: crowded random battles with building-heavy decks, looked at every tick,
for units that move more than a cell in one tick just as a walker's stall ends.

Each side's deck holds four buildings, four walkers and two stopping spells (stun, freeze, root or
knockback), drawn from the lists below. Elixir comes ten times faster and the sides take turns to
play every EVERY ticks, as the troop judge's crowded battles do, but the plays aim: a building goes
where its own walkers pass (by a bridge of its half, before its King tower, before a princess
tower), a walker just behind one of its own buildings or between the buildings before its King
tower, so that its buildings close round it, a spell on a live foe walker (mostly one stalled or
near it, else one among its own buildings), a Miner beside a foe walker. Walkers stall in those
pockets, and the spells and fights stop them there.

Every battle is played under each planned path arm and each push model (calibration
`collision.PUSH_MODEL`), the same plans under all of them, to --ticks or the battle's end, and one
save is read after every tick: positions, stall counts and the states that move a unit far by rule.
A move of a troop of more than CELL between two consecutive ticks is

- excused when the rules give it in one tick: the unit's first tick on the board (a spawn laid out);
  knockback or a pushback running, a jump, a dash, a charge, a tunnel, a hook pull, a rider carried
  by its mount, a death spawn's slide, a spawn (not stalled) leaving the building that spawned it
  (each read from the unit's columns on both ticks); a unit or building put down over it this tick
  or the tick before (a tunneller coming up is put down where it comes up); a hit this tick within
  the reach of a spell, projectile or dash landing that
  pushes back (an arm that gives a pushback whole in a tick names it in no column). Each is counted
  apart by what excused it, and how many of them had a stall as near as a throw's;
- else a throw when, in one of the WINDOW ticks before it, the unit itself had a stall count of at
  least SPAN, or a walker that had one lay within --near of it then (the gap between their bodies)
  and is stalled no more: a stall going on beside a unit moves it no further than a walk, and one
  that ends moves only what it overlaps. Where the save keeps the pairs a stall let in
  (`stall_through`), only a unit in one of them the tick before, or the stalled or leaving walker
  itself, is thrown: a pair a push-out or a unit laid down made is parted whole by rule;
- else another large move, counted apart, so that a reader sees whether large moves are a stall
  matter; of these, those that left a building or crown tower of the mover's own side and those of a
  walker that had been stalled before are counted too.

Two more judges look at the same ticks:

- a foe that walks into a walker it fights: a foe that targets a stalled or leaving walker (one let
  go still deep inside what it passed through), both on one layer, that lay no deeper in it than a
  contact (their pace, the quicker of their walks a tick) and, --deep ticks later, lies more than
  three paces deep and deeper than it did then, neither moved by rule meanwhile, and neither laid
  over this tick by a unit or building put down (which pushes it aside by rule, into the walker
  too; held there the tick after, it is found). The separation
  parts what walking adds whole, so a fighting foe never gets deeper than a contact;
- a move the separation does not give: a large move not excused by rule (a throw or another large
  move) longer than the most that the walks and the separation's straight push could give it from
  the points of the tick before: twice its speed, and for every unit of its layer the pair's
  overlap, grown by twice both their speeds, at the mover's share under the push model (and a
  building's or crown tower's overlap, grown the same, for a ground unit).

Prints, per arm and push model, the battles played, the battles with a throw, the throws and the
largest, the same for the other large moves, and the moves excused by rule; "0 findings" when no
throw is seen; the same for the two judges above; then the largest throws and the largest other moves (--show N each), each with what
replays it: `--plan SEED` plays that one battle, and `battle_at(arm, push, seed, tick)` in this file
gives the battle just before its tick and the commands of its next step, to save or step by hand.
Exits 0 whether or not it finds any.

The module played is the kobrant first on sys.path, so PYTHONPATH picks a build.

Run: python3 bench/stall_throws.py [--battles N] [--arms a,b] [--pushes p,q] [--ticks T] [--seed S]
     [--near D] [--deep T] [--plan SEED] [--jobs J] [--show N]"""

import argparse
import json
import math
import multiprocessing
import os
import random
import sys
import time
from collections import deque

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "py"))

import troop_judge  # noqa: E402

PLANNED = [a for a in troop_judge.ARMS if a != "shipped"]
PUSHES = ("mass_weighted", "speed_weighted", "equal_split")
CELL = 9000     # a half-tile, in subtiles: a walk never comes near it in a tick
SPAN = 120      # the stall count from which a walker is stalled
WINDOW = 3      # the ticks before a move in which a stall counts
EVERY = 2       # ticks between plays, the sides taking turns
WIDTH, HEIGHT, TILE = 324000, 576000, 18000
BUILDINGS = ("Cannon", "Tesla", "BombTower", "InfernoTower", "GoblinHut", "BarbarianHut", "FirespiritHut",
             "Tombstone", "Elixir Collector", "Xbow", "Mortar")
WALKERS = ("Giant", "Golem", "Pekka", "RoyalGiant", "ElectroGiant", "MegaKnight", "GiantSkeleton", "Bowler",
           "HogRider", "Knight", "Valkyrie", "RoyalHogs", "Miner")
SPELLS = ("Zap", "Snowball", "Freeze", "Vines", "Lightning", "Log")
BESIDE = 15000  # how far beside a foe walker a Miner goes down
# Where a side's buildings go, in Blue's frame: (x, y) and how far either way each may be drawn.
BUILDING_SPOTS = (((63000, 230000), (27000, 22500)), ((261000, 230000), (27000, 22500)),   # by a bridge
                  ((135000, 139500), (9000, 13500)), ((189000, 139500), (9000, 13500)),   # before the King
                  ((63000, 180000), (18000, 18000)), ((261000, 180000), (18000, 18000)))  # before a princess
POCKET = ((161728, 119588), (9000, 9000))   # between the buildings before the King tower
TRIES = 4       # points a play tries (check_deploy) before it is made at the last


def own_point(team, x, y):
    """A point given in Blue's frame, in `team`'s: Red's is its mirror through the arena's centre."""
    return (x, y) if team == 0 else (WIDTH - x, HEIGHT - y)


class Table:
    """What the plans need of one build: catalogue ids by name, the card name of a snapshot's card
    row, the playable cards of each list. Built once a process."""

    def __init__(self, kobrant):
        self.kobrant = kobrant
        self.cat = troop_judge.catalogue_of(kobrant)
        self.ids = {name: i for i, name in enumerate(self.cat.names)}
        cards = json.loads(kobrant.EMBEDDED_CARDS_JSON)["cards"]
        self.rows = [c["name"] for c in cards]
        # What a card puts down besides itself, to name a unit of a row past the cards by its source.
        self.puts = ["/".join(dict.fromkeys(c[k]["character"] for k in ("spawner", "death_spawn") if c.get(k))) or None
                     for c in cards]
        footprint = kobrant.CATALOGUE_FIELDS.index("footprint_tiles")
        rows = json.loads(kobrant.Battle(None, troop_judge.SLOTS).catalogue_json())
        self.half = {r[0]: (r[footprint] or 0) * TILE // 2 for r in rows}   # half a building's side
        # The reach of what pushes back at once where it lands, by card row: a spell's, or a dash's.
        milli = kobrant.SUBTILE_PER_MILLITILE
        self.spell_push = {i: widest(c, milli) for i, c in enumerate(cards) if c.get("kind") == "spell" and pushes(c)}
        self.dash_push = {i: widest(c["dash"], milli) for i, c in enumerate(cards) if pushes(c.get("dash"))}
        probe = kobrant.Battle(None, troop_judge.SLOTS)
        probe.reset(1, [[0], [0]], 0, 0, None, None, [])
        f = self.cat.fields
        for r in json.loads(probe.state_json())["entities"]:
            if r[f["kind"]] in (2, 3):   # a King or a princess tower
                box = r[f["footprint"]]
                self.half[("KingTower", "PrincessTower")[r[f["kind"]] - 2]] = (box[2] - box[0]) // 2
        self.ok = self.cat.ok
        playable = {self.cat.names[i] for i in self.cat.playable}
        self.lists = {what: [n for n in names if n in playable]
                      for what, names in (("building", BUILDINGS), ("walker", WALKERS), ("spell", SPELLS))}
        self.role = {n: what for what, names in self.lists.items() for n in names}

    def row_name(self, row):
        return self.rows[row] if 0 <= row < len(self.rows) else f"row {row}"

    def unit_name(self, row, source):
        if 0 <= row < len(self.rows) or not 0 <= source < len(self.rows):
            return self.row_name(row)
        return f"{self.puts[source] or 'unit'} of {self.rows[source]}"


def pushes(x):
    """Whether a card-table record, or any record inside it, pushes back what it hits."""
    if isinstance(x, dict):
        return x.get("pushback_milli", 0) > 0 or any(pushes(v) for v in x.values())
    return isinstance(x, list) and any(pushes(v) for v in x)


def widest(x, milli):
    """The widest radius in a card-table record or inside it, in subtiles."""
    if isinstance(x, dict):
        return max([v * milli for k, v in x.items() if k.endswith("radius_milli") and isinstance(v, int)]
                   + [widest(v, milli) for v in x.values()], default=0)
    return max((widest(v, milli) for v in x), default=0) if isinstance(x, list) else 0


_TABLE = None


def table():
    global _TABLE
    if _TABLE is None:
        import kobrant
        _TABLE = Table(kobrant)
    return _TABLE


def decks_of(tab, rnd):
    return [[tab.ids[n] for n in rnd.sample(tab.lists["building"], 4) + rnd.sample(tab.lists["walker"], 4)
             + rnd.sample(tab.lists["spell"], 2)] for _ in range(2)]


def new_battle(tab, arm, push, seed):
    """The battle of a plan seed under an arm and push model, at its start, and the plan's generator
    (it draws every play from here on)."""
    rnd = random.Random(seed)
    decks = decks_of(tab, rnd)
    overrides = {"collision.PUSH_MODEL": json.dumps(push)} if push != "mass_weighted" else None
    b = tab.kobrant.Battle(None, troop_judge.SLOTS, **troop_judge.arm_options(tab.cat, arm, overrides, True))
    b.reset(rnd.randrange(2**63), decks, 1, 0, None, None, [])
    return b, rnd


def drawn(rnd, spot):
    (x, y), (dx, dy) = spot
    return x + rnd.randint(-dx, dx), y + rnd.randint(-dy, dy)


def play_of(tab, b, rnd, snap, team):
    """The play of `team` this turn, (team, hand slot, x, y), or None when it has nothing to aim at.
    Drawn from the plan's generator and the battle as it stands, so a plan seed plays alike every time."""
    e = snap["ents"]
    hand = snap["players"][team]["hand"]
    foe_team = ("Blue", "Red")[1 - team]
    own_team = ("Blue", "Red")[team]
    live = [s for s, alive in enumerate(e["alive"]) if alive]
    walkers = [s for s in live if e["kind"][s] == "Troop" and not e["flying"][s] and e["attached_to"][s] is None
               and e["deploy_ms"][s] == 0]
    foes = [s for s in walkers if e["team"][s] == foe_team]
    buildings = {t: [s for s in live if e["kind"][s] == "Building" and e["team"][s] == t] for t in ("Blue", "Red")}
    roles = [tab.role.get(tab.row_name(r)) for r in hand]
    # Half the turns a side holding a spell casts it at a foe walker, if there is one.
    if foes and "spell" in roles and rnd.random() < 0.5:
        slot = roles.index("spell")
    else:
        slot = rnd.randrange(len(hand))
    role, name = roles[slot], tab.row_name(hand[slot])

    def near_own_building(s):
        pos = e["pos"][s]
        return any(math.dist((pos["x"], pos["y"]), (e["pos"][k]["x"], e["pos"][k]["y"])) < 3 * TILE
                   for k in buildings[e["team"][s]])

    def at_walker(s, dx=0):
        p = e["pos"][s]
        return p["x"] + dx, p["y"]

    points = []
    for _ in range(TRIES):
        if role == "spell":
            if not foes:
                return None
            stalled = [s for s in foes if e["stall_ticks"][s] >= SPAN // 2]
            pocketed = [s for s in foes if near_own_building(s)]
            pick = rnd.choice(stalled if stalled and rnd.random() < 0.7 else pocketed if pocketed else foes)
            x, y = at_walker(pick)
            points.append((x + rnd.randint(-2250, 2250), y + rnd.randint(-2250, 2250)))
        elif name == "Miner" and foes and rnd.random() < 0.6:
            points.append(at_walker(rnd.choice(foes), rnd.choice((-BESIDE, BESIDE))))
        elif role == "building":
            points.append(own_point(team, *drawn(rnd, rnd.choice(BUILDING_SPOTS))))
        else:
            mine = buildings[own_team]
            r = rnd.random()
            if mine and r < 0.5:
                k = rnd.choice(mine)
                bx, by = own_point(team, e["pos"][k]["x"], e["pos"][k]["y"])
                points.append(own_point(team, bx + rnd.randint(-13500, 13500), by - rnd.randint(9000, 36000)))
            elif r < 0.75:
                points.append(own_point(team, *drawn(rnd, POCKET)))
            else:
                points.append((rnd.randrange(WIDTH + 1), rnd.randrange(HEIGHT // 2) + (HEIGHT // 2 if team else 0)))
    for x, y in points:
        if b.check_deploy(team, slot, x, y) == tab.ok:
            return team, slot, x, y
    return (team, slot, *points[-1])


def excuse(e, s, tick):
    """What, in a unit's columns of a save at `tick`, moves it far in a tick by rule, or None."""
    k = e["knock_rem"][s]
    if e["knock_ms"][s] > 0 or e["push_active"][s] or k["x"] or k["y"]:
        return "knockback"
    if e["jumping"][s]:
        return "jump"
    if e["dash_state"][s] == "Dashing":
        return "dash"
    if e["charged"][s]:
        return "charge"
    if e["tunnel_dest"][s] is not None:
        return "tunnel"
    if e["hooked_by"][s] is not None:
        return "hook"
    if e["attached_to"][s] is not None:
        return "rider"
    if e["death_slide_until"][s] >= tick:
        return "death slide"
    return None


def in_spawner(tab, e, s):
    """Whether a unit overlaps the building that spawned it, which pushes it out as it comes."""
    by = e["spawned_by"][s]
    if by is None or e["kind"][by["index"]] != "Building" or e["generation"][by["index"]] != by["generation"]:
        return False
    p, q = e["pos"][s], e["pos"][by["index"]]
    half, r = tab.half.get(tab.row_name(e["card"][by["index"]]), e["radius"][by["index"]]), e["radius"][s]
    return abs(p["x"] - q["x"]) < half + r and abs(p["y"] - q["y"]) < half + r


def units_of(tab, snap):
    """What a save tells of the tick it was taken at:
    - uid -> (slot, team, (card row, source row), x, y, radius, stall count, excuse, hp + shield) of
      every live troop;
    - the walkers stalled, [(uid, x, y, radius, count)];
    - what was put down in the tick before it, alive still or not, [(x, y, half side or None, radius)]:
      a building pushes units out of its footprint, a troop out of its body;
    - what pushes back at once where it stands, [(x, y, reach)]: a spell in flight that pushes, a
      projectile that does, a unit dashing to a landing that does;
    - the live buildings and crown towers, [(team, x, y, half side)]."""
    e, tick = snap["ents"], snap["tick"]
    units, stalled, fresh, pushers, blocks = {}, [], [], [], []
    uid_of = {s: 2 * e["team_seq"][s] + (e["team"][s] == "Red") for s, alive in enumerate(e["alive"]) if alive}
    for s, alive in enumerate(e["alive"]):
        kind, p, half = e["kind"][s], e["pos"][s], None
        if kind != "Troop":
            half = tab.half.get(kind if kind != "Building" else tab.row_name(e["card"][s]))
            if alive:
                blocks.append((e["team"][s], p["x"], p["y"], half or e["radius"][s]))
            if kind != "Building":
                continue
        if e["spawn_tick"][s] + 1 == tick:
            fresh.append((p["x"], p["y"], half if kind == "Building" else None, e["radius"][s]))
        if not alive or kind != "Troop":
            continue
        uid = 2 * e["team_seq"][s] + (e["team"][s] == "Red")
        count = e["stall_ticks"][s]
        why = excuse(e, s, tick) or ("leaving its spawner" if count < SPAN and in_spawner(tab, e, s) else None)
        aim = e["target"][s]
        aim = uid_of.get(aim["index"]) if aim is not None and e["generation"][aim["index"]] == aim["generation"] else None
        # 9 on: speed, mass, flying, stalled or leaving, the uid it targets, whether it lies in a pair
        # a stall let in (None from a build that does not save them), whether it travels under ground.
        through = e.get("stall_through")
        units[uid] = (s, e["team"][s], (e["card"][s], e["source"][s]), p["x"], p["y"], e["radius"][s], count, why,
                      e["hp"][s] + e["shield"][s], e["speed"][s], e["mass"][s], e["flying"][s],
                      count >= SPAN or bool(e["stall_leaving"][s]), aim,
                      None if through is None else bool(through[s]), e["tunnel_dest"][s] is not None)
        if count >= SPAN:
            stalled.append((uid, p["x"], p["y"], e["radius"][s], count))
        if e["dash_state"][s] == "Dashing" and e["card"][s] in tab.dash_push:
            pushers.append((p["x"], p["y"], tab.dash_push[e["card"][s]]))
    for spell in snap["spells"]:
        if spell["card"] in tab.spell_push:
            for motion in spell["motion"].values():
                at = motion.get("aim") or motion.get("pos") if isinstance(motion, dict) else None
                if at:
                    pushers.append((at["x"], at["y"], tab.spell_push[spell["card"]]))
    for shot in snap["projectiles"]:
        line = shot.get("straight") or {}
        if line.get("push", 0) > 0:
            pushers.append((shot["pos"]["x"], shot["pos"]["y"], max(line.get("reach", 0), shot.get("splash", 0))))
    return units, stalled, fresh, pushers, blocks


def in_own_block(was, blocks):
    """Whether a unit's body overlaps the footprint of a building or crown tower of its own side."""
    x, y, r = was[3], was[4], was[5]
    return any(team == was[1] and abs(x - bx) < half + r and abs(y - by) < half + r for team, bx, by, half in blocks)


def put_down_over(was, fresh):
    """Whether a unit or building put down this tick or the one before (`fresh`, as each stood then)
    covers a unit's body as it stood the tick before: a building put down pushes the unit out of its
    footprint at once, and units put down on one point are laid out on their first tick, pushing the
    unit aside."""
    x, y, r = was[3], was[4], was[5]
    return any(abs(x - fx) <= half + r and abs(y - fy) <= half + r if half is not None
               else math.dist((x, y), (fx, fy)) < r + fr for fx, fy, half, fr in fresh)


def knocked(was, now, pushers):
    """Whether a unit was struck this tick (it lost hp + shield) within the reach of something that
    pushes back at once: some arms give a pushback whole in the tick it lands, naming it in no column."""
    x, y, r = was[3], was[4], was[5]
    return now[8] < was[8] and any(math.dist((x, y), (px, py)) <= reach + r + CELL for px, py, reach in pushers)


def stall_near(window, uid, near, still):
    """The latest stall in `window` (per tick of the last ones, the latest last: the stalled walkers
    and every unit's point and radius then) that is the unit's own, or one that has ended by the
    move's tick (its walker is not in `still`, those stalled now) whose walker's body lay within `near`
    of the unit's in that tick (any distance when `near` is negative): (ticks back, walker uid, its
    count, the gap between their bodies), or None. A stall going on beside a unit moves it no more
    than a walk, and one that ends moves only what it overlaps."""
    for back, (seen, units) in enumerate(reversed(window), 1):
        if uid not in units:
            continue
        ux, uy, ur = units[uid]
        best = None
        for wuid, x, y, r, count in seen:
            if wuid != uid and wuid in still:
                continue
            gap = 0 if wuid == uid else math.dist((x, y), (ux, uy)) - r - ur
            if (near < 0 or gap <= near) and (best is None or (gap, -count) < (best[3], -best[2])):
                best = (back, wuid, count, gap)
        if best is not None:
            return best
    return None


def share(push, a, b):
    """a's share of an overlap with b under the push model, as the separation gives it."""
    if push == "mass_weighted":
        return b[10] / (a[10] + b[10]) if a[10] is not None and b[10] is not None and a[10] + b[10] >= 1 else 0.5
    if push == "speed_weighted":
        return b[9] / (a[9] + b[9]) if a[9] + b[9] >= 1 else 0.5
    return 0.5


def most_given(push, uid, units, now, blocks):
    """The most that the walks and the separation's straight push give a unit in a tick, from the points
    of the tick before (`units`, `blocks`); a unit that came up or was laid out this tick (`now`) counts
    where it stands now if that is nearer."""
    a = units[uid]
    x, y, r, walk = a[3], a[4], a[5], 2 * a[9]
    most = walk
    for other in units.keys() | now.keys():
        if other == uid:
            continue
        b = units.get(other) or now[other]
        if b[11] != a[11]:
            continue
        gap = min(math.dist((x, y), (c[3], c[4])) for c in (units.get(other), now.get(other)) if c is not None)
        grown = a[5] + b[5] + walk + 2 * b[9] - gap
        if grown > 0:
            most += grown * share(push, a, b)
    if not a[11]:
        for _, bx, by, half in blocks:
            grown = min(half + r - abs(x - bx), half + r - abs(y - by)) + walk
            if grown > 0 and abs(x - bx) < half + r + walk and abs(y - by) < half + r + walk:
                most += grown
    return most


def walk_ins(pairs, units, moved, tick, deep, laid=()):
    """Follows the foes that target a stalled or leaving walker (`pairs`: (walker, foe) -> the depths of
    the ticks they have been so, the latest last) into this tick's `units`; returns the pairs found
    walking in: (walker uid, foe uid, depth then, depth now, pace) of each that lay no deeper than a
    contact `deep` ticks ago and now lies more than three paces deep, and deeper. `moved` are the
    units moved by rule this tick: their pairs start again; `laid`, those a unit put down laid over
    this tick: no pair of theirs is found this tick."""
    found, now = [], {}
    for fuid, f in units.items():
        w = units.get(f[13])
        if w is None or not w[12] or w[1] == f[1] or w[11] != f[11]:
            continue
        key = (f[13], fuid)
        depths = [] if f[13] in moved or fuid in moved else pairs.get(key, [])
        pace = max(w[9], f[9], 1)
        depth = w[5] + f[5] - math.dist((w[3], w[4]), (f[3], f[4]))
        depths = (depths + [depth])[-(deep + 1):]
        now[key] = depths
        if (len(depths) > deep and depths[0] <= pace and depth > 3 * pace and depth > depths[0]
                and f[13] not in laid and fuid not in laid):
            found.append((f[13], fuid, round(depths[0]), round(depth), pace))
            now[key] = []   # counted once, then followed afresh
    pairs.clear()
    pairs.update(now)
    return found


def bodies(units):
    return {uid: (u[3], u[4], u[5]) for uid, u in units.items()}


def play(arm, push, seed, last_tick, near, stop=None, deep=10):
    """One battle's large moves, each (kind, tick, uid, team, card, distance, (x0, y0), (x1, y1), stall,
    inside, since): kind "throw", "free" (another large move) or what excused it; stall, when a walker
    was stalled near it (for a move not excused, a throw), (ticks back, the stalled walker's uid, its
    card, its count, the gap between the two); inside, whether
    the mover overlapped a building or crown tower of its own side before the move; since, the ticks
    since the mover itself was last stalled, None if it never was; kind "walk in" for a foe found walking
    into a walker it fights (distance: its depth; stall: (walker uid, walker card, depth then, pace)) and
    "unruled" for a large move the separation does not give (stall: the most it gives). With `stop`,
    returns instead the battle just before that tick and the commands its next step plays."""
    tab = table()
    b, rnd = new_battle(tab, arm, push, seed)
    snap = json.loads(b.save())
    units, stalled, fresh, pushers, blocks = units_of(tab, snap)
    before = {}
    window = deque([(stalled, bodies(units))], maxlen=WINDOW)
    last_stalled = {}
    names = {}
    out = []
    pairs = {}
    tick = snap["tick"]
    while tick < last_tick and snap["outcome"] is None:
        cmds = []
        if tick % EVERY == 0:
            cmd = play_of(tab, b, rnd, snap, (tick // EVERY) % 2)
            if cmd is not None:
                cmds.append(cmd)
        if stop is not None and tick + 1 >= stop:
            return b, cmds
        done = b.step(cmds, 1)
        snap = json.loads(b.save())
        tick = snap["tick"]
        born = {uid for uid in units if uid not in before}
        moved = set()   # moved far by rule this tick
        before, before_fresh, before_pushers, before_blocks = units, fresh, pushers, blocks
        units, stalled, fresh, pushers, blocks = units_of(tab, snap)
        # A building put down this tick is fresh even when it fell in the same tick, gone from the save.
        fresh = fresh + [(x, y, tab.half[name], 0) for card, reason, _, x, y in done
                         if reason == tab.ok and (name := tab.cat.names[card]) in tab.lists["building"]]
        # A tunneller that came up this tick is put down where it comes up.
        fresh = fresh + [(u[3], u[4], None, u[5]) for uid, u in units.items()
                         if uid in before and before[uid][15] and not u[15]]
        for uid, now in units.items():
            was = before.get(uid)
            if was is None:
                continue   # not yet on the board a tick ago
            d = math.dist(was[3:5], now[3:5])
            if d <= CELL:
                continue
            card = names.setdefault(now[2], tab.unit_name(*now[2]))
            why = ("spawn" if uid in born else was[7] or now[7]
                   or ("put down over" if put_down_over(was, before_fresh + fresh) else None)
                   or ("pushback landed" if knocked(was, now, before_pushers + pushers) else None))
            found = stall_near(window, uid, near, {w for w, *_ in stalled})
            # Thrown at a stall's end is what the stall let in: a unit a stall let in, or the walker
            # itself. A pair made otherwise (a push-out, a unit laid on another) is parted whole by
            # rule, stall or not.
            if found is not None and was[14] is False and not was[12]:
                found = None
            if found is not None:
                w = before.get(found[1])
                found = (found[0], found[1], names.setdefault(w[2], tab.unit_name(*w[2])) if w else "?", *found[2:])
            if why is not None:
                moved.add(uid)
            since = tick - 1 - last_stalled[uid] if uid in last_stalled else None
            out.append((why or ("throw" if found else "free"), tick, uid, now[1], card, round(d), was[3:5], now[3:5],
                        found, in_own_block(was, before_blocks), since))
            if why is None:
                most = most_given(push, uid, before, units, before_blocks)
                if d > most:
                    out.append(("unruled", tick, uid, now[1], card, round(d), was[3:5], now[3:5], round(most),
                                in_own_block(was, before_blocks), since))
        moved |= {uid for uid, u in units.items() if u[7] is not None}
        # A unit laid over it pushes it aside by rule, however far, into the walker too: not a walk in
        # that tick; held there after it, it is.
        laid = {uid for uid in units if uid in before and put_down_over(before[uid], before_fresh + fresh)}
        moved |= {uid for uid, u in before.items() if u[7] is not None}
        for wuid, fuid, then, depth, pace in walk_ins(pairs, units, moved, tick, deep, laid):
            f, w = units[fuid], units[wuid]
            out.append(("walk in", tick, fuid, f[1], names.setdefault(f[2], tab.unit_name(*f[2])), depth,
                        (f[3], f[4]), (w[3], w[4]), (wuid, names.setdefault(w[2], tab.unit_name(*w[2])), then, pace),
                        False, None))
        window.append((stalled, bodies(units)))
        for uid, *_ in stalled:
            last_stalled[uid] = tick
    return out


def battle_at(arm, push, seed, tick):
    """(battle, commands): the battle of plan `seed` under the arm and push model just before `tick` (at
    tick - 1), and the commands of its next step, `battle.step(commands, 1)`, which plays the move found at
    `tick`."""
    return play(arm, push, seed, tick, -1, stop=tick)


def run_job(job):
    _, arm, push, seed, last_tick, near, deep = job
    try:
        return job, play(arm, push, seed, last_tick, near, deep=deep), None
    except BaseException as e:  # noqa: BLE001 - an engine failure is reported, the others go on
        return job, [], repr(e)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--battles", type=int, default=10,
                    help="battles per arm and push model (the same plans under each)")
    ap.add_argument("--arms", default=",".join(PLANNED), help="of " + ",".join(PLANNED))
    ap.add_argument("--pushes", default=",".join(PUSHES), help="push models, of " + ",".join(PUSHES))
    ap.add_argument("--ticks", type=int, default=troop_judge.LAST_TICK,
                    help="the last tick played (or the battle's end)")
    ap.add_argument("--seed", default="throws", help="the tag the plan seeds are drawn from")
    ap.add_argument("--plan", type=int, default=None, help="play only this plan seed (as --show prints it)")
    ap.add_argument("--near", type=int, default=0,
                    help="the largest gap between a mover's body and a stalled walker's for the stall to count, in "
                         "subtiles; -1 counts a stalled walker anywhere on the board")
    ap.add_argument("--deep", type=int, default=10,
                    help="the ticks over which a foe that fights a stalled or leaving walker is followed in")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--show", type=int, default=10, help="the worst throws printed, and as many other large moves")
    args = ap.parse_args()
    arms, pushes = args.arms.split(","), args.pushes.split(",")
    for arm in arms:
        if arm not in PLANNED:
            ap.error(f"--arms: {arm!r} is none of {', '.join(PLANNED)}")
    for push in pushes:
        if push not in PUSHES:
            ap.error(f"--pushes: {push!r} is none of {', '.join(PUSHES)}")
    import kobrant
    tab = table()
    print(f"module: {kobrant.__file__}")
    print(f"decks: 4 of {', '.join(tab.lists['building'])}; 4 of {', '.join(tab.lists['walker'])}; "
          f"2 of {', '.join(tab.lists['spell'])}")
    seeds = [args.plan] if args.plan is not None else troop_judge.plan_seeds(args.seed, args.battles, "throws")
    jobs = [(i, arm, push, seed, args.ticks, args.near, args.deep) for i, seed in enumerate(seeds)
            for arm in arms for push in pushes]
    start = time.time()
    rows, worst, failed = {}, {"throw": [], "free": [], "walk in": [], "unruled": []}, []
    with multiprocessing.Pool(args.jobs) as pool:
        for job, moves, failure in pool.imap_unordered(run_job, jobs):
            _, arm, push, seed = job[:4]
            if failure is not None:
                failed.append((arm, push, seed, failure))
                continue
            row = rows.setdefault((arm, push), {"battles": 0, "throw": [0, 0, 0], "free": [0, 0, 0, 0, 0],
                                                "walk in": [0, 0, 0], "unruled": [0, 0, 0],
                                                "excused": {}, "excused near": 0})
            row["battles"] += 1
            for kind in ("throw", "free", "walk in", "unruled"):
                mine = [m for m in moves if m[0] == kind]
                row[kind][0] += bool(mine)
                row[kind][1] += len(mine)
                row[kind][2] = max([row[kind][2]] + [m[5] for m in mine])
                # Ties in the order of the jobs, so the list does not hang on which process ends first.
                worst[kind] = sorted(worst[kind] + [(m, arm, push, seed) for m in mine],
                                     key=lambda w: (-w[0][5], w[1], w[2], w[3], w[0][1], w[0][2]))[:args.show]
            row["free"][3] += sum(m[0] == "free" and m[9] for m in moves)
            row["free"][4] += sum(m[0] == "free" and m[10] is not None for m in moves)
            for m in moves:
                if m[0] not in ("throw", "free", "walk in", "unruled"):
                    row["excused"][m[0]] = row["excused"].get(m[0], 0) + 1
                    row["excused near"] += m[8] is not None
    took = time.time() - start
    print(f"{len(jobs)} battles ({len(seeds)} plans x {len(arms)} arms x {len(pushes)} push models) to tick "
          f"{args.ticks} or the end, in {took:.0f} s with {args.jobs} processes")
    print(f"A large move: over {CELL} in a tick. A throw: a large move not excused by rule, with a walker's stall "
          f"count at {SPAN} or more at most {WINDOW} ticks before it, the mover's own or "
          f"{'anywhere' if args.near < 0 else f'within a gap of {args.near}'}.")
    print(f"{'arm':34s} {'push':15s} {'battles':>7s} {'with a throw':>12s} {'throws':>6s} {'largest':>7s}")
    cells = {(arm, push): rows[arm, push] for arm in arms for push in pushes if (arm, push) in rows}
    for (arm, push), row in cells.items():
        t = row["throw"]
        print(f"{arm:34s} {push:15s} {row['battles']:7d} {t[0]:12d} {t[1]:6d} {t[2]:7d}")
    if len(cells) > 1:
        print(f"{'all':50s} {sum(r['battles'] for r in cells.values()):7d} "
              f"{sum(r['throw'][0] for r in cells.values()):12d} {sum(r['throw'][1] for r in cells.values()):6d} "
              f"{max(r['throw'][2] for r in cells.values()):7d}")
    throws = sum(r["throw"][1] for r in cells.values())
    print(f"{throws} finding(s): throws at a stall's end in {sum(r['throw'][0] for r in cells.values())} "
          f"battle(s)" if throws else "0 findings: no throw at a stall's end")
    for kind, what, none in (("walk in", "foes that walked into a stalled or leaving walker they fight",
                              "no foe walked into a stalled or leaving walker it fights"),
                             ("unruled", "large moves the separation does not give",
                              "no large move past what the separation gives")):
        print(f"{'arm':34s} {'push':15s} {'battles':>7s} {'with one':>8s} {'found':>5s} {'largest':>7s}  {kind}")
        for (arm, push), row in cells.items():
            k = row[kind]
            print(f"{arm:34s} {push:15s} {row['battles']:7d} {k[0]:8d} {k[1]:5d} {k[2]:7d}")
        n = sum(r[kind][1] for r in cells.values())
        print(f"{n} finding(s): {what} in {sum(r[kind][0] for r in cells.values())} battle(s)" if n
              else f"0 findings: {none}")
    print("For context, the other large moves (in how many battles, how many, the largest; of them, how many left a "
          "building or crown tower of the mover's own side, and how many were of a walker stalled at some time "
          "before) and the large moves excused by rule (by what, and how many of them had a stall as near as a "
          "throw's):")
    print(f"{'arm':34s} {'push':15s} {'other large':>11s} {'moves':>5s} {'largest':>7s} {'own bldg':>8s} "
          f"{'was stalled':>11s} | excused by rule")
    for (arm, push), row in cells.items():
        f = row["free"]
        excused = ", ".join(f"{k} {n}" for k, n in sorted(row["excused"].items())) or "none"
        print(f"{arm:34s} {push:15s} {f[0]:11d} {f[1]:5d} {f[2]:7d} {f[3]:8d} {f[4]:11d} | {excused}; "
              f"near a stall {row['excused near']}")
    for kind, title in (("throw", "throws at a stall's end"), ("free", "other large moves"),
                        ("walk in", "foes walked in"), ("unruled", "moves the separation does not give")):
        if worst[kind]:
            print(f"the {len(worst[kind])} largest {title}:")
        for (_, tick, uid, team, card, d, a, z, found, inside, since), arm, push, seed in worst[kind]:
            replay = (f"    replay: --arms {arm} --pushes {push} --plan {seed} --ticks {tick}, or "
                      f"battle_at({arm!r}, {push!r}, {seed}, {tick})")
            if kind == "walk in":
                wuid, wcard, then, pace = found
                print(f"  [{arm} {push}] plan {seed}, tick {tick}: {team} {card} uid {uid} at {a} lies {d} deep in "
                      f"{wcard} uid {wuid} at {z}, which it fights; {then} deep {args.deep} ticks before (pace {pace})"
                      f"\n{replay}")
                continue
            if kind == "unruled":
                print(f"  [{arm} {push}] plan {seed}, tick {tick}: {team} {card} uid {uid} moved {d} from {a} to {z}; "
                      f"the walks and the straight push give at most {found}\n{replay}")
                continue
            by = ""
            if found is not None:
                back, wuid, wcard, count, gap = found
                by = (f"; its own stall count was {count} {back} tick(s) before" if wuid == uid else
                      f"; {wcard} uid {wuid}, a gap of {round(gap)} away, had a stall count of {count} {back} tick(s) "
                      f"before")
            if inside:
                by += "; it overlapped a building or tower of its own side"
            if since is not None and found is None:
                by += f"; it was last stalled {since} ticks before"
            print(f"  [{arm} {push}] plan {seed}, tick {tick}: {team} {card} uid {uid} moved {d} from {a} to {z}{by}\n"
                  f"{replay}")
    for arm, push, seed, failure in failed:
        print(f"failed: [{arm} {push}] plan {seed}: {failure[:300]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
