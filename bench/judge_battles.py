"""The unit judge at scale: random battles over the whole card table under each path arm, in
the modes chosen: plain, crowded, champion-heavy (two champions and two stunning cards a side,
half the tries a press), and battles under each calibration option value alone (under the shipped
arm and under trace_fitted_astar), each judged as tests/py/troop_judge.py says. Prints the
battles played and the findings per arm, mode and option value, and every finding with its battle.

Run: python3 bench/judge_battles.py [--modes plain,crowded,champions,options] [--plain N]
     [--crowded N] [--champions N] [--options N] [--jobs J] [--arms a,b] [--seed S]"""

import argparse
import multiprocessing
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "py"))

import troop_judge  # noqa: E402

MODES = ("plain", "crowded", "champions", "options")


def catalogue():
    import kobrant
    return troop_judge.catalogue_of(kobrant)


def run_one(job):
    # Plans are drawn here from their seeds: the whole run's plans at once would fill memory.
    group, arm, overrides, mode, seed, where = job
    cat = catalogue()
    plan = troop_judge.make_plan(cat, mode, seed)
    try:
        b = cat.kobrant.Battle(None, troop_judge.SLOTS, **troop_judge.arm_options(cat, arm, overrides, plan["crowded"]))
    except ValueError as e:  # an option value the engine refuses at construction
        return group, arm, where, None, str(e)
    # A value the engine runs with some cards only (reset refuses a deck that holds another):
    # the next plans of the same stream are drawn until one deals.
    first, tries = where, 0
    while True:
        try:
            b.reset(plan["seed"], plan["decks"], 1, 0, None, None, [])
            break
        except ValueError as e:
            tries += 1
            if tries == 50:
                return group, arm, where, None, f"no deck dealt in 50 plans: {e}"
            plan = troop_judge.make_plan(cat, mode, f"{first}:again:{tries}")
            where = f"make_plan({mode!r}, {first}:again:{tries})"
    try:
        found = troop_judge.judge(cat, arm, plan, overrides, battle=b)
    except BaseException as e:  # noqa: BLE001 - an engine failure is a finding too
        return group, arm, where, [(-1, "failure", -1, -1, 0, 0, repr(e))], None
    return group, arm, where, found, None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--modes", default=",".join(MODES),
                    help="the modes to play, of " + ",".join(MODES) + " (options plays only with --options N)")
    ap.add_argument("--plain", type=int, default=100, help="plain battles per arm")
    ap.add_argument("--crowded", type=int, default=30, help="crowded battles per arm")
    ap.add_argument("--champions", type=int, default=30, help="champion-heavy battles per arm")
    ap.add_argument("--options", type=int, default=0, help="battles per option value")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--arms", default=",".join(troop_judge.ARMS))
    ap.add_argument("--seed", default="judge")
    ap.add_argument("--show", type=int, default=40, help="findings printed at most")
    args = ap.parse_args()
    modes = args.modes.split(",")
    for mode in modes:
        if mode not in MODES:
            ap.error(f"--modes: {mode!r} is none of {', '.join(MODES)}")
    arms = args.arms.split(",")
    jobs = []
    for arm in arms:
        for mode, count in (("plain", args.plain), ("crowded", args.crowded), ("champions", args.champions)):
            if mode not in modes:
                continue
            kind = "champions" if mode == "champions" else mode == "crowded"
            for i, seed in enumerate(troop_judge.plan_seeds(f"{args.seed}:{arm}", count, kind)):
                where = (f"champion_plans({args.seed}:{arm!r}, {i + 1})[{i}]" if mode == "champions" else
                         f"plans({args.seed}:{arm!r}, {i + 1}, crowded={mode == 'crowded'})[{i}]")
                jobs.append((f"{arm} {mode}", arm, None, mode, seed, where))
    if "options" in modes and args.options:
        for key, (values, _) in troop_judge.option_values().items():
            for value in values:
                for arm in ("shipped", "trace_fitted_astar"):
                    for i, seed in enumerate(troop_judge.plan_seeds(f"{args.seed}:{key}={value}", args.options, False)):
                        where = f"plans({args.seed}:{key}={value}, {i + 1})[{i}]"
                        jobs.append((f"option {key}={value}", arm, troop_judge.option_override(catalogue().kobrant, key, value), "plain",
                                     seed, where))
    start = time.time()
    played, findings, refused = {}, [], {}
    with multiprocessing.Pool(args.jobs) as pool:
        for group, arm, seed, found, refusal in pool.imap_unordered(run_one, jobs, chunksize=2):
            key = group if group.startswith("option") else group
            if refusal is not None:
                refused[(group, arm)] = refusal
                continue
            n, bad = played.get((key, arm), (0, 0))
            played[(key, arm)] = (n + 1, bad + bool(found))
            for f in found:
                findings.append((group, arm, seed, f))
    took = time.time() - start
    print(f"{len(jobs)} battles in {took:.0f} s")
    arm_rows = [(k, a) for k, a in played if not k.startswith("option")]
    for key, arm in sorted(arm_rows):
        n, bad = played[key, arm]
        print(f"{key:48s} {n:5d} battles, {bad:4d} with findings")
    option_rows = [(k, a) for k, a in played if k.startswith("option")]
    if option_rows:
        n = sum(played[k][0] for k in option_rows)
        bad = [(k, played[k]) for k in sorted(option_rows) if played[k][1]]
        least = min(played[k][0] for k in option_rows)
        print(f"option values: {len({k for k, _ in option_rows})} values, {len(option_rows)} value-arm pairs, {n} battles "
              f"(at least {least} each), {len(bad)} with findings")
        for (k, a), (m, b) in bad:
            print(f"  {k} under {a}: {b} of {m}")
    for (group, arm), why in sorted(refused.items()):
        print(f"refused: {group} under {arm}: {why[:120]}")
    by_what = {}
    for f in findings:
        by_what[f[3][1]] = by_what.get(f[3][1], 0) + 1
    print("findings by kind:", by_what or "none")
    for group, arm, seed, f in findings[:args.show]:
        print(f"  [{arm}] {seed}: {f}")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
