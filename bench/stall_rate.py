"""How often the stall rule fires in random battles: plays the random battles of
tests/py/troop_judge.py (plain, crowded, champion-heavy) under each frame-planned path arm, to tick
3000 or the battle's end, and reads every live slot's stall count from a save after every tick.
A walker is stalled while its count is at least the span; a run is the consecutive ticks one
live slot of one generation is stalled. Every arm plays the same plans, so arms compare on equal
battles. Prints, per arm and mode, the battles with a stall, the runs (how many reached 100 and
200 ticks, the longest), the unit-ticks stalled, how far each run that reached 200 ticks had come
from where it began by then (in cells), and the longest runs.

The module played is the kobrant first on sys.path, so PYTHONPATH picks a build.

Run: python3 bench/stall_rate.py [--plain N] [--crowded N] [--champions N] [--arms a,b]
     [--span S] [--jobs J] [--seed S] [--show N]"""

import argparse
import json
import math
import multiprocessing
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "py"))

import troop_judge  # noqa: E402

MODES = ("plain", "crowded", "champions")
PLANNED = [a for a in troop_judge.ARMS if a != "shipped"]
CELL = 9000   # a half-tile, in subtiles
MARKS = (100, 200)
# Upper ends of the histogram's bins of the distance, in cells, a 200-tick run had come.
BINS = (0.5, 1, 2, 3, 5, 10, math.inf)
def catalogue():
    import kobrant
    return troop_judge.catalogue_of(kobrant)


def point(p):
    return (p["x"], p["y"]) if isinstance(p, dict) else tuple(p)


def card_name(cat, b, ents, slot):
    # The snapshot keeps the unit's row; the state shows the card that put it down, by uid.
    uid = 2 * ents["team_seq"][slot] + (ents["team"][slot] in ("Red", 1))
    f = cat.fields
    for r in json.loads(b.state_json())["entities"]:
        if r[f["uid"]] == uid:
            return cat.names[r[f["card_id"]]] if r[f["card_id"]] >= 0 else ents["kind"][slot]
    return "?"


def play(job):
    """One battle's runs, each [slot, card name, start tick, length, start point, end point, cells
    come by 200 ticks or None]."""
    arm, mode, seed, span, last_tick = job
    cat = catalogue()
    plan = troop_judge.make_plan(cat, mode, seed)
    b = troop_judge.new_battle(cat, arm, plan)
    done, runs = [], {}   # slot -> (generation, [slot, name, start tick, length, start, end, moved])
    tick = 0
    while tick < last_tick:
        # A tick a step plays the same battle, hash for hash, as the judge's steps of 2 or 10.
        b.step(troop_judge.commands(cat, b, plan, tick), 1)
        tick += 1
        snap = json.loads(b.save())
        ents = snap["ents"]
        still = {}
        for s, count in enumerate(ents["stall_ticks"]):
            if count < span or not ents["alive"][s]:
                continue
            here = point(ents["pos"][s])
            gen, run = runs.pop(s, (None, None))
            if gen != ents["generation"][s]:
                if run is not None:
                    done.append(run)
                gen, run = ents["generation"][s], [s, card_name(cat, b, ents, s), tick, 0, here, here, None]
            run[3] += 1
            run[5] = here
            if run[3] == MARKS[-1]:
                run[6] = math.dist(run[4], here) / CELL
            still[s] = gen, run
        done += [run for _, run in runs.values()]
        runs = still
        if snap["outcome"] is not None:
            break
    return done + [run for _, run in runs.values()]


def run_job(job):
    try:
        return job, play(job[1:]), None
    except BaseException as e:  # noqa: BLE001 - an engine failure is reported, the others go on
        return job, [], repr(e)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--plain", type=int, default=40, help="plain battles per arm")
    ap.add_argument("--crowded", type=int, default=40, help="crowded battles per arm")
    ap.add_argument("--champions", type=int, default=40, help="champion-heavy battles per arm")
    ap.add_argument("--arms", default=",".join(PLANNED), help="of " + ",".join(PLANNED))
    ap.add_argument("--span", type=int, default=120,
                    help="the stall count from which a walker is stalled: 120 in this build, 40 before it")
    ap.add_argument("--jobs", type=int, default=5)
    ap.add_argument("--seed", default="stall")
    ap.add_argument("--show", type=int, default=10, help="the longest runs printed")
    args = ap.parse_args()
    arms = args.arms.split(",")
    for arm in arms:
        if arm not in PLANNED:
            ap.error(f"--arms: {arm!r} is none of {', '.join(PLANNED)}")
    import kobrant
    print(f"module: {kobrant.__file__}, span {args.span}")
    jobs = []
    for mode, count in (("plain", args.plain), ("crowded", args.crowded), ("champions", args.champions)):
        kind = "champions" if mode == "champions" else mode == "crowded"
        for i, seed in enumerate(troop_judge.plan_seeds(args.seed, count, kind)):
            where = (f"champion_plans({args.seed!r}, {i + 1})[{i}]" if mode == "champions" else
                     f"plans({args.seed!r}, {i + 1}, crowded={mode == 'crowded'})[{i}]")
            jobs += [(where, arm, mode, seed, args.span, troop_judge.LAST_TICK) for arm in arms]
    start = time.time()
    rows, longest, failed = {}, [], []
    with multiprocessing.Pool(args.jobs) as pool:
        for job, runs, failure in pool.imap_unordered(run_job, jobs):
            where, arm, mode = job[:3]
            if failure is not None:
                failed.append((arm, where, failure))
                continue
            for key in ((arm, mode), (arm, "all")):
                row = rows.setdefault(key, {"battles": 0, "stalled": 0, "runs": 0, "marks": [0] * len(MARKS),
                                            "longest": 0, "ticks": 0, "moved": [0] * len(BINS)})
                row["battles"] += 1
                row["stalled"] += bool(runs)
                row["runs"] += len(runs)
                for run in runs:
                    length, moved = run[3], run[6]
                    row["marks"] = [n + (length >= m) for n, m in zip(row["marks"], MARKS)]
                    row["longest"] = max(row["longest"], length)
                    row["ticks"] += length
                    if moved is not None:
                        row["moved"][next(i for i, top in enumerate(BINS) if moved < top)] += 1
            longest += [(run[3], arm, where, run) for run in runs]
            # Ties in the order of the jobs, so the list does not hang on which process ends first.
            longest = sorted(longest, key=lambda r: (-r[0], r[1], r[2], r[3][2], r[3][0]))[:args.show]
    print(f"{len(jobs)} battles in {time.time() - start:.0f} s with {args.jobs} processes")
    bins = " ".join(f"<{top:g}" if top != math.inf else f">={BINS[-2]:g}" for top in BINS)
    print(f"{'arm':34s} {'mode':9s} {'stalled':>9s} {'runs':>6s} {'>=100':>6s} {'>=200':>6s} {'longest':>7s} "
          f"{'unit-ticks':>10s} {'/battle':>8s}   cells come by 200 ticks ({bins})")
    modes = [m for m in MODES if any(k[1] == m for k in rows)] + ["all"]
    for arm in arms:
        for mode in modes:
            row = rows.get((arm, mode))
            if row is None:
                continue
            print(f"{arm:34s} {mode:9s} {row['stalled']:4d} of {row['battles']:<3d} {row['runs']:6d} "
                  f"{row['marks'][0]:6d} {row['marks'][1]:6d} {row['longest']:7d} {row['ticks']:10d} "
                  f"{row['ticks'] / row['battles']:8.1f}   {' '.join(str(n) for n in row['moved'])}")
    if longest:
        print(f"the {len(longest)} longest runs:")
    for length, arm, where, (slot, name, begin, _, start_at, end_at, moved) in longest:
        came = f", {moved:.2f} cells by 200 ticks" if moved is not None else ""
        print(f"  [{arm}] {where}: slot {slot} {name}, ticks {begin} to {begin + length - 1} ({length}), "
              f"from {start_at} to {end_at}{came}")
    for arm, where, failure in failed:
        print(f"failed: [{arm}] {where}: {failure[:200]}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
