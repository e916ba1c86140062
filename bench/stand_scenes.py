"""Walkers that could block each other for good, enumerated by shape (tests/py/head_on.py):

- sandwich: a walker pinned on a bridge by a fighter that its own walker backs, for ground fighters
  between ground walkers and light flyers between heavy ones, at both bridges, two rows, two gaps and
  Red 0 to 40 ticks later;
- mouth: two Giants that only touch at the left bridge's mouth, Red's moved up to half a tile;
- turning: a Blue fighter across the river turning back onto a bridge for a Red Giant before Blue's
  tower, then held on the bridge by a Red walker pressing from behind it as a Blue walker comes up it;
- angles: two walkers that hit only buildings, one a side, whose straight walks cross at fourteen
  places at angles from 30 to 175 degrees, each starting as far from the crossing as it walks in the
  other's time. Each walks at the nearest foe building from its start, on its line past the crossing:
  an Elixir Collector put down there for the other side, or a foe tower. Where no heading keeps both
  walks on open ground, that place and angle have no scene;
- buildings: a Blue building (ten kinds) at four points in front of a Blue bridge's mouth, at both
  bridges, and Blue walkers sent over that bridge with Red's side empty: each of eight walkers alone
  at three columns, or every two of different speeds, the faster behind catching up by the building;
- centre: a pair of a side's buildings (ten kinds) either side of the centre line before its King
  tower, at three spacings and two rows, for each side, with a big walker (eight) between them and
  the tower on the line or a step either side of it: a pocket the tower and the buildings close.

Each scene is played under every planned path arm and push model and judged for 900 ticks as
bench/head_on.py does: the units that stand for good, the units that loop (keep to one 27,000-wide
box while nothing they aim at is hurt, nor they themselves, nor a unit beside them), and the cards
whose units swing under the shipped arm but not under the arm; apart, the units that waited beside a
fight for 300 ticks or more, until it ended or to the scene's end (a walker whose way a fight holds
waits for it; one that keeps to its box after its fight ends loops). The module played is the kobrant first on sys.path (PYTHONPATH
picks a build); the report names its file.

Run: python3 bench/stand_scenes.py [--families sandwich,mouth,turning,angles,buildings,centre] [--arms a,b]
     [--push-models m,n] [--jobs J] [--show N]"""

import argparse
import math
import multiprocessing
import os
import sys
import time
from collections import namedtuple

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "py"))

import head_on  # noqa: E402
import troop_judge  # noqa: E402

FAMILIES = ("sandwich", "mouth", "turning", "angles", "buildings", "centre")

# (fighters, backers, walkers) of the sandwiches: on the ground, and in the air.
SANDWICHES = ((("Knight", "Valkyrie", "MegaKnight", "MiniPekka", "Prince", "Barbarians", "Goblins", "Skeletons",
                "Pekka", "Bandit"), ("Giant", "Golem", "RoyalGiant", "HogRider"),
               ("Giant", "Golem", "RoyalGiant", "ElectroGiant", "GoblinGiant")),
              (("BabyDragon", "Minions", "MegaMinion", "Bats", "InfernoDragon"), ("LavaHound", "Balloon"),
               ("LavaHound", "Balloon")))
ROWS, GAPS, DELAYS = (261000, 252000), (36000, 27000), (0, 10, 20, 30, 40)

# (Blue fighters turning back, Blue walkers coming up the bridge, Red walkers pressing from behind).
TURNING = (("Knight", "Valkyrie", "Barbarians"), ("Giant", "Golem", "ElectroGiant"), ("Giant", "Golem", "RoyalGiant"))
TURN_FOE_Y, FIGHTER_Y, WALKER_Y, PRESS_Y = 198000, 315000, 225000, 333000
WALKER_TICKS, PRESS_TICKS = (20, 40, 60), (20, 40)

W, H = 324000, 576000
TOWER_BOXES = ((117000, 9000, 207000, 99000), (27000, 81000, 99000, 153000), (225000, 81000, 297000, 153000),
               (117000, 477000, 207000, 567000), (27000, 423000, 99000, 495000), (225000, 423000, 297000, 495000))
# Where no walker goes: the towers, the water beside the bridges and the river's corners.
BLOCKED = TOWER_BOXES + ((0, 270000, 45000, 306000), (81000, 270000, 243000, 306000), (279000, 270000, 324000, 306000),
                         (0, 252000, 18000, 324000), (306000, 252000, 324000, 324000))
TOWERS = (((162000, 54000, 36000), (63000, 117000, 27000), (261000, 117000, 27000)),  # (x, y, radius), Blue's
          ((162000, 522000, 36000), (63000, 459000, 27000), (261000, 459000, 27000)))
COLLECTOR_R, COLLECTOR_HALF = 18000, 27000  # its radius, and half its footprint's side
PLACES = {"in the middle of Blue's half": (162000, 200000), "in the middle of Red's half": (162000, 376000),
          "on the left bridge": (63000, 288000), "on the right bridge": (261000, 288000),
          "at the left bridge's Blue mouth": (63000, 252000), "at the right bridge's Blue mouth": (261000, 252000),
          "at the left bridge's Red mouth": (63000, 324000), "at the right bridge's Red mouth": (261000, 324000),
          "by Blue's left edge": (40500, 198000), "by Red's right edge": (283500, 378000),
          "before Blue's right tower": (261000, 198000), "before Red's left tower": (63000, 378000),
          "before Blue's king tower": (162000, 135000), "before Red's king tower": (162000, 441000)}
ANGLES = (30, 45, 60, 90, 120, 150, 165, 175)
PAIRS = (("Giant", "Giant"), ("Giant", "Golem"), ("ElectroGiant", "GoblinGiant"), ("GoblinGiant", "HogRider"),
         ("HogRider", "HogRider"), ("Golem", "ElectroGiant"))
START = 27000   # the slower walker's least start before the crossing
PAST = 4500     # how far past the crossing each walks at least
MARGIN = 4500
STEP = 4500     # between the points of a walk looked at
# The widest x gap at which a walker that hits only buildings takes a building as its target.
BUILDING_X_REACH = 121500
Walk = namedtuple("Walk", "team r reach sight x y ux uy d")


def cards():
    import kobrant
    return head_on.cards_of(kobrant)


def clear(x, y, r, boxes=BLOCKED):
    return r <= x <= W - r and r <= y <= H - r and all(
        x <= x0 - r or x >= x1 + r or y <= y0 - r or y >= y1 + r for x0, y0, x1, y1 in boxes)


def walk_clear(w, length, r, boxes=BLOCKED):
    return all(clear(w.x + w.ux * k, w.y + w.uy * k, r, boxes) for k in range(0, int(length) + 1, STEP))


def footprint(x, y):
    return ((x - COLLECTOR_HALF, y - COLLECTOR_HALF, x + COLLECTOR_HALF, y + COLLECTOR_HALF),)


def aim(px, py, w, other):
    """The nearest foe building from w's start: a foe tower, or the collector put down on its line past
    the crossing where it stands on land clear of the towers and of the other's walk to the crossing."""
    foes = list(TOWERS[1 - w.team])
    for k in range(8):
        c = w.reach + COLLECTOR_R + PAST + k * 9000
        x, y = px + c * w.ux, py + c * w.uy
        if clear(x, y, 0) and clear(x, y, COLLECTOR_HALF, TOWER_BOXES) \
                and walk_clear(other, other.d + PAST, other.r + MARGIN, footprint(x, y)):
            foes.append((x, y, COLLECTOR_R))
            break
    return min(foes, key=lambda f: math.dist((w.x, w.y), f[:2]))


def fits(px, py, walks):
    """The aims of the two walks when each walks straight through the crossing at its aim, seen from its
    start, over open ground and clear of the other's collector; None otherwise."""
    if math.dist((walks[0].x, walks[0].y), (walks[1].x, walks[1].y)) < walks[0].r + walks[1].r + MARGIN:
        return None
    aims, ends = [], []
    for w, other in zip(walks, walks[::-1]):
        x, y, r = aim(px, py, w, other)
        along = (x - px) * w.ux + (y - py) * w.uy
        if abs((x - px) * w.uy - (y - py) * w.ux) > 1000 or along < w.reach + r + PAST \
                or math.dist((w.x, w.y), (x, y)) > w.sight + r - MARGIN \
                or (r == COLLECTOR_R and abs(x - w.x) > BUILDING_X_REACH):
            return None
        end = w.d + along - w.reach - r
        if not walk_clear(w, end, w.r):
            return None
        aims.append((x, y, r))
        ends.append(end)
    for (x, y, r), other, end in zip(aims, walks[::-1], ends[::-1]):
        if r == COLLECTOR_R and not walk_clear(other, end, other.r + MARGIN, footprint(x, y)):
            return None
    return aims


def crossing(c, a, b, place, angle):
    """The scene of a and b, one a side, walking straight into each other at the place at the angle, and
    the names of its Blue and Red walkers; None where no heading fits."""
    px, py = PLACES[place]
    milli = c.kobrant.SUBTILE_PER_MILLITILE
    rows = [c.row(c.ids[name]) for name in (a, b)]
    radii = [row["collision_radius_milli"] * milli for row in rows]
    # The slower starts far enough back that the two do not touch at the start.
    slow = max(START, (sum(radii) + 2 * MARGIN) / (2 * math.sin(math.radians(angle) / 2)))
    slowest = min(row["speed"] for row in rows)
    for heading in range(0, 360, 5):
        for blue in (0, 1):  # which of the two is Blue's
            walks = []
            for i, (row, r) in enumerate(zip(rows, radii)):
                t = math.radians(heading + i * angle)
                ux, uy, d = math.sin(t), math.cos(t), slow * row["speed"] / slowest
                walks.append(Walk(i ^ blue, r, row["range_milli"] * milli + r, row["sight_range_milli"] * milli + r,
                                  px - d * ux, py - d * uy, ux, uy, d))
            aims = fits(px, py, walks)
            if aims:
                names = (a, b) if blue == 0 else (b, a)
                collector = c.ids["Elixir Collector"]
                spawns = [(w.team, c.ids[name], round(w.x), round(w.y), -1) for w, name in zip(walks, (a, b))]
                spawns += [(1 - w.team, collector, round(x), round(y), -1) for w, (x, y, r) in zip(walks, aims)
                           if r == COLLECTOR_R]
                decks = tuple((c.ids[name], collector) for name in names)
                return head_on.Scene((), decks, tuple(spawns)), names
    return None


def turning_scene(c, fighter, walker, presser, x, walker_tick, press_tick):
    """A Blue fighter across the river turns back for a Red Giant before Blue's tower; Blue plays a
    walker that comes up the bridge into it, and Red a walker behind it that presses it from the other
    side, each at its tick, all on the line x."""
    ids = c.ids
    spawns = ((1, ids["Giant"], x, TURN_FOE_Y, -1), (0, ids[fighter], x, FIGHTER_Y, -1))
    plays = tuple(sorted(((walker_tick, 0, 1, x, WALKER_Y), (press_tick, 1, 0, x, PRESS_Y))))
    return head_on.Scene(plays, ((ids[fighter], ids[walker]), (ids[presser], ids[presser])), spawns,
                         head_on.QUICK_ELIXIR)


def scenes(family):
    c = cards()
    if family == "sandwich":
        return [(f"{fighter} backed by a {backer} v a {walker} at the {bridge} bridge, row {row}, gap {gap}, "
                 f"Red {delay} ticks later",
                 head_on.sandwich_scene(c, fighter, backer, walker, bridge, delay, row, gap))
                for fighters, backers, walkers in SANDWICHES for fighter in fighters for backer in backers
                for walker in walkers for bridge in head_on.BRIDGES for row in ROWS for gap in GAPS for delay in DELAYS]
    if family == "mouth":
        return [(f"Giants at the left bridge's mouth, Red's moved ({dx}, {dy})", head_on.mouth_scene(c, dx, dy))
                for dx in range(-9000, 9001, 1500) for dy in range(-9000, 9001, 1500)]
    if family == "turning":
        return [(f"{fighter} turning back at the {bridge} bridge into its {walker} (tick {wt}), pressed by a Red "
                 f"{presser} (tick {pt})", turning_scene(c, fighter, walker, presser, x, wt, pt))
                for fighter in TURNING[0] for walker in TURNING[1] for presser in TURNING[2]
                for bridge, x in head_on.BRIDGES.items() for wt in WALKER_TICKS for pt in PRESS_TICKS]
    if family == "buildings":
        return head_on.own_building_scenes(c)
    if family == "centre":
        return head_on.centre_pocket_scenes(c)
    out = []
    for place in PLACES:
        for angle in ANGLES:
            for a, b in PAIRS:
                got = crossing(c, a, b, place, angle)
                if got:
                    scene, (blue, red) = got
                    out.append((f"Blue {blue} and Red {red} crossing at {angle} degrees {place}", scene))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--families", default=",".join(FAMILIES))
    ap.add_argument("--arms", default=",".join(a for a in troop_judge.ARMS if a != "shipped"))
    ap.add_argument("--push-models", default=",".join(head_on.PUSH_MODELS))
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--show", type=int, default=40, help="faults printed at most")
    args = ap.parse_args()
    arms, pushes = args.arms.split(","), args.push_models.split(",")
    print(f"kobrant: {cards().kobrant.__file__}")
    played = []
    with multiprocessing.Pool(args.jobs) as pool:
        for family in args.families.split(","):
            todo = scenes(family)
            start = time.time()
            done = pool.map(head_on.judged, [(f"{family}: {label}", scene, arms, pushes) for label, scene in todo],
                            chunksize=8)
            ok = [d for d in done if d[1] is not None]
            played += ok
            print(f"{family}: {len(ok)} scenes played under {len(arms)} arm(s) x {len(pushes)} push model(s), "
                  f"{len(done) - len(ok)} refused, in {time.time() - start:.0f} s")
            print("\n".join(head_on.tally(ok, arms, pushes)))
    print("\n".join(head_on.shown(played, args.show)))


if __name__ == "__main__":
    main()
