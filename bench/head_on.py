"""Units meeting head-on, enumerated (tests/py/head_on.py): every pair of troop cards played one a
side on one line through a bridge (or only the pairs that do not fight each other, --quiet), at
each delay; each card two a side; two walkers of each card meeting on every open column; and
every light flyer turning back into every heavy one of its side. Each scene is played under every
path arm (and, with --push, under each push model) and judged for 900 ticks: the units that stand
for good, the units that loop (keep to one small box while nothing they aim at is hurt, nor they
themselves), and the cards whose units swing under the shipped arm but not under the arm.

Run: python3 bench/head_on.py [--shapes bridge,two,open,carried] [--delays 0,3,10] [--quiet]
     [--push] [--arms a,b] [--jobs J]"""

import argparse
import multiprocessing
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "py"))

import head_on  # noqa: E402
import troop_judge  # noqa: E402

SHAPES = ("bridge", "two", "open", "carried")
LIGHT = ("Bats", "Minions", "MinionHorde", "MegaMinion", "Phoenix", "SkeletonDragons", "BabyDragon")
HEAVY = ("Balloon", "LavaHound", "SkeletonBalloon")
def cards():
    import kobrant
    return head_on.cards_of(kobrant)


def scenes(shapes, delays, quiet):
    c = cards()
    pairs = c.quiet_pairs() if quiet else [(a, b) for a in c.troops for b in c.troops]
    out = []
    if "bridge" in shapes:
        out += [(f"{c.names[a]} v {c.names[b]} at the {bridge} bridge, {delay} ticks apart",
                 head_on.bridge_scene(a, b, bridge, delay))
                for a, b in pairs for bridge in head_on.BRIDGES for delay in delays]
    if "two" in shapes:
        out += [(f"{c.names[a]} two a side at the {bridge} bridge", head_on.bridge_scene(a, a, bridge, 0, True))
                for a in c.troops for bridge in head_on.BRIDGES]
    if "open" in shapes:
        out += [(f"{c.names[a]} on the column {x}", head_on.open_scene(c, a, x))
                for a in c.troops if not c.flies(a) for x in range(4500, 324000, 9000)]
    if "carried" in shapes:
        out += [(f"{light} turning into a {heavy} at the {bridge} bridge",
                 head_on.carried_scene(c, c.ids[light], c.ids[heavy], x))
                for light in LIGHT if light in c.ids for heavy in HEAVY for bridge, x in head_on.BRIDGES.items()]
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--shapes", default=",".join(SHAPES))
    ap.add_argument("--delays", default="0,3,10")
    ap.add_argument("--quiet", action="store_true", help="only the pairs that do not fight each other")
    ap.add_argument("--push", action="store_true", help="under each push model too")
    ap.add_argument("--arms", default=",".join(a for a in troop_judge.ARMS if a != "shipped"))
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--show", type=int, default=40, help="faults printed at most")
    args = ap.parse_args()
    arms = args.arms.split(",")
    pushes = head_on.PUSH_MODELS if args.push else ("mass_weighted",)
    todo = scenes(args.shapes.split(","), [int(d) for d in args.delays.split(",")], args.quiet)
    start = time.time()
    with multiprocessing.Pool(args.jobs) as pool:
        done = pool.map(head_on.judged, [(label, scene, arms, pushes) for label, scene in todo], chunksize=8)
    played = [d for d in done if d[1] is not None]
    print(f"{len(played)} scenes played under {len(arms)} arm(s) x {len(pushes)} push model(s), "
          f"{len(done) - len(played)} refused, in {time.time() - start:.0f} s")
    # Of quiet pairs, a card that swings under the shipped arm only is a fault too.
    print("\n".join(head_on.tally(played, arms, pushes) + head_on.shown(played, args.show)))

if __name__ == "__main__":
    main()
