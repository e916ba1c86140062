"""Our departures from the straight push, judged tick by tick at the tick's end: the crowded
building-heavy battles of bench/stall_throws.py, played on the judge's own build of the module
(target kobrant_separation_judge, in build/wheel/judge/), whose separation runs the plain straight
push of the frame-planned arms with its own push-out of buildings beside ours on every tick, from
the same points (the stall's pass-through kept in both; the slow parting of what a stall let in
and the give-way of walkers meeting head-on ours alone).

For every mobile unit, from where it stood before its walk, the build writes how far it moved by
the end of the tick under ours and under the straight push, each with its own push-out, and what
the push-out added to the straight push, whenever any of the three passes its walk (its planned
walk this tick or its speed, the larger). Reported per arm and push model:

- faults: units that our rules, the push-out after them included, move further than the straight
  push with its own push-out does, by more than their walk;
- the push-out's moves over a walk after the straight push, apart: what the buildings' own rule
  does;
- the largest of each, with what replays it (bench/stall_throws.py's `battle_at`).

"0 findings" when no fault is seen. The build is made first when --build is given (the build
directory must have been configured by scripts/build.sh or scripts/test.sh).

Run: python3 bench/separation_judge.py [--battles N] [--arms a,b] [--pushes p,q] [--ticks T]
     [--seed S] [--plan SEED] [--jobs J] [--show N] [--build] [--module DIR]"""

import argparse
import json
import multiprocessing
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "py"))

import troop_judge  # noqa: E402

JUDGE_DIR = os.path.join(ROOT, "build", "wheel", "judge")


def worker_init(module_dir, prefix):
    # The build reads the prefix once, at its first separation; each process appends to its own file.
    os.environ["KOBRANT_SEPARATION_JUDGE"] = prefix
    sys.path.insert(0, module_dir)


def run_job(job):
    """One battle: [(tick, uid, card, by ours, by the straight push, walk, pushed out)] of every line
    the build wrote while it played, or the failure."""
    arm, push, seed, last_tick = job
    import stall_throws
    path = f"{os.environ['KOBRANT_SEPARATION_JUDGE']}.{os.getpid()}"
    tab = stall_throws.table()
    try:
        b, rnd = stall_throws.new_battle(tab, arm, push, seed)
        offset = os.path.getsize(path) if os.path.exists(path) else 0
        snap = json.loads(b.save())
        out, tick = [], snap["tick"]
        while tick < last_tick and snap["outcome"] is None:
            cmds = []
            if tick % stall_throws.EVERY == 0:
                cmd = stall_throws.play_of(tab, b, rnd, snap, (tick // stall_throws.EVERY) % 2)
                if cmd is not None:
                    cmds.append(cmd)
            b.step(cmds, 1)
            snap = json.loads(b.save())
            tick = snap["tick"]
            if not os.path.exists(path) or os.path.getsize(path) == offset:
                continue
            with open(path) as f:
                f.seek(offset)
                lines = f.read().splitlines()
                offset = f.tell()
            e = snap["ents"]
            names = {2 * e["team_seq"][s] + (e["team"][s] == "Red"): tab.unit_name(e["card"][s], e["source"][s])
                     for s, alive in enumerate(e["alive"]) if alive}
            for line in lines:
                t, uid, ours, straight, walk, out_by = map(int, line.split())
                out.append((t, uid, names.get(uid, "?"), ours, straight, walk, out_by))
        return job, out, None
    except BaseException as e:  # noqa: BLE001 - an engine failure is reported, the others go on
        return job, [], repr(e)


def main():
    import stall_throws
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--battles", type=int, default=10, help="battles per arm and push model")
    ap.add_argument("--arms", default=",".join(stall_throws.PLANNED))
    ap.add_argument("--pushes", default=",".join(stall_throws.PUSHES))
    ap.add_argument("--ticks", type=int, default=troop_judge.LAST_TICK)
    ap.add_argument("--seed", default="throws", help="the tag the plan seeds are drawn from (stall_throws' own)")
    ap.add_argument("--plan", type=int, default=None, help="play only this plan seed")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--show", type=int, default=10, help="the largest faults shown, and as many push-outs")
    ap.add_argument("--build", action="store_true", help="build the judge's module first")
    ap.add_argument("--module", default=JUDGE_DIR, help="the folder of the judge's build of the module")
    args = ap.parse_args()
    if args.build:
        subprocess.run(["cmake", "--build", os.path.join(ROOT, "build", "wheel"), "--target",
                        "kobrant_separation_judge"], check=True)
    if not os.path.exists(os.path.join(args.module, "kobrant.abi3.so")):
        ap.error(f"no judge build in {args.module}: run with --build")
    arms, pushes = args.arms.split(","), args.pushes.split(",")
    seeds = [args.plan] if args.plan is not None else troop_judge.plan_seeds(args.seed, args.battles, "throws")
    jobs = [(arm, push, seed, args.ticks) for seed in seeds for arm in arms for push in pushes]
    print(f"module: {os.path.join(args.module, 'kobrant.abi3.so')}")
    start = time.time()
    rows, faults, outs, failed = {}, [], [], []
    with tempfile.TemporaryDirectory() as tmp, \
            multiprocessing.Pool(args.jobs, worker_init, (args.module, os.path.join(tmp, "judge"))) as pool:
        for job, lines, failure in pool.imap_unordered(run_job, jobs):
            arm, push, seed, _ = job
            if failure is not None:
                failed.append((arm, push, seed, failure))
                continue
            row = rows.setdefault((arm, push), [0, 0, 0, 0, 0, 0])
            row[0] += 1
            mine = [(line, arm, push, seed) for line in lines if line[3] - line[4] > line[5]]
            pushed = [(line, arm, push, seed) for line in lines if line[6] > line[5]]
            row[1] += bool(mine)
            row[2] += len(mine)
            row[3] = max([row[3]] + [m[0][3] - m[0][4] for m in mine])
            row[4] += len(pushed)
            row[5] = max([row[5]] + [m[0][6] for m in pushed])
            faults += mine
            outs += pushed
    print(f"{len(jobs)} battles ({len(seeds)} plans x {len(arms)} arms x {len(pushes)} push models) to tick "
          f"{args.ticks} or the end, in {time.time() - start:.0f} s with {args.jobs} processes")
    print("A fault: a unit our separation and its push-out move further in a tick than the straight push with "
          "its own push-out does, by more than its walk.")
    print(f"{'arm':34s} {'push':15s} {'battles':>7s} {'with a fault':>12s} {'faults':>6s} {'most':>6s} "
          f"{'pushed out':>10s} {'most':>6s}")
    total = [0] * 6
    for arm in arms:
        for push in pushes:
            row = rows.get((arm, push), [0] * 6)
            print(f"{arm:34s} {push:15s} {row[0]:7d} {row[1]:12d} {row[2]:6d} {row[3]:6d} {row[4]:10d} {row[5]:6d}")
            total = [a + b if k not in (3, 5) else max(a, b) for k, (a, b) in enumerate(zip(total, row))]
    print(f"{'all':50s} {total[0]:7d} {total[1]:12d} {total[2]:6d} {total[3]:6d} {total[4]:10d} {total[5]:6d}")
    print("0 findings: our rules move no unit further in a tick than the straight push by more than its walk"
          if not faults else f"{len(faults)} findings")

    def show(what, items, key):
        if not items:
            return
        print(f"the {min(args.show, len(items))} largest {what}:")
        for (t, uid, card, ours, straight, walk, out_by), arm, push, seed in sorted(items, key=key)[:args.show]:
            print(f"  [{arm} {push}] plan {seed}, tick {t}: {card} uid {uid} moved {ours} by ours, {straight} by the "
                  f"straight push (walk {walk}), each with its push-out; the straight push's push-out added {out_by}")
            print(f"    replay: battle_at({arm!r}, {push!r}, {seed}, {t + 1}) in bench/stall_throws.py")

    show("faults", faults, lambda m: (-(m[0][3] - m[0][4]), m[1], m[2], m[3], m[0][0]))
    show("push-outs", outs, lambda m: (-m[0][6], m[1], m[2], m[3], m[0][0]))
    for arm, push, seed, failure in failed:
        print(f"FAILED [{arm} {push}] plan {seed}: {failure}")


if __name__ == "__main__":
    main()
