"""The troop judge at scale: random battles over the whole card table, plain and crowded, under
each path arm, and battles under each calibration option value alone (under the shipped arm and
under trace_fitted_astar), each judged as tests/py/troop_judge.py says. Prints the battles played
and the findings per arm and per option value, and every finding with its battle.

Run: python3 bench/judge_battles.py [--plain N] [--crowded N] [--options N] [--jobs J]
     [--arms a,b] [--seed S]"""

import argparse
import json
import multiprocessing
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "py"))

import troop_judge  # noqa: E402

_CAT = None


def catalogue():
    global _CAT
    if _CAT is None:
        import kobrant
        _CAT = troop_judge.Catalogue(kobrant)
    return _CAT


def option_values():
    """Every option key a caller can override, with its values, read from the calibration's one
    declaration."""
    text = open(os.path.join(HERE, "..", "src", "calib", "calib_fields.def")).read()
    out = {}
    for path, rest in re.findall(r'CALIB_OPTION(?:_SHARED)?\(\s*\w+,\s*\w+,\s*"([\w.]+)",\s*\w+,(.*?)\)\s*\n(?=\S|\n)',
                                 text, re.S):
        if path.count(".") == 2 and path.endswith(".value"):
            out[path[:-len(".value")]] = re.findall(r'V\(\w+,\s*"([^"]*)"\)', rest)
    return out


def run_one(job):
    group, arm, overrides, plan = job
    cat = catalogue()
    try:
        b = cat.kobrant.Battle(None, troop_judge.SLOTS, **troop_judge.arm_options(cat, arm, overrides, plan["crowded"]))
    except ValueError as e:  # an option value the engine refuses at construction
        return group, arm, plan["where"], None, str(e)
    # A value the engine runs with some cards only (reset refuses a deck that holds another):
    # the next plans of the same stream are drawn until one deals.
    where, tries = plan["where"], 0
    while True:
        try:
            b.reset(plan["seed"], plan["decks"], 1, 0, None, None, [])
            break
        except ValueError as e:
            tries += 1
            if tries == 50:
                return group, arm, where, None, f"no deck dealt in 50 plans: {e}"
            plan = troop_judge.battle_plan(cat, f"{where}:again:{tries}", plan["crowded"])
            plan["where"] = f"battle_plan({where}:again:{tries})"
    try:
        found = troop_judge.judge(cat, arm, plan, overrides, battle=b)
    except BaseException as e:  # noqa: BLE001 - an engine failure is a finding too
        return group, arm, plan["where"], [(-1, "failure", -1, -1, 0, 0, repr(e))], None
    return group, arm, plan["where"], found, None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--plain", type=int, default=100)
    ap.add_argument("--crowded", type=int, default=30)
    ap.add_argument("--options", type=int, default=0, help="battles per option value")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--arms", default=",".join(troop_judge.ARMS))
    ap.add_argument("--seed", default="judge")
    ap.add_argument("--show", type=int, default=40, help="findings printed at most")
    args = ap.parse_args()
    cat = catalogue()
    arms = args.arms.split(",")
    jobs = []
    for arm in arms:
        for crowded, count in ((False, args.plain), (True, args.crowded)):
            for i, plan in enumerate(troop_judge.plans(cat, f"{args.seed}:{arm}", count, crowded)):
                plan["where"] = f"plans({args.seed}:{arm!r}, {i + 1}, crowded={crowded})[{i}]"
                jobs.append((f"{arm} {'crowded' if crowded else 'plain'}", arm, None, plan))
    if args.options:
        for key, values in option_values().items():
            for value in values:
                for arm in ("shipped", "trace_fitted_astar"):
                    for i, plan in enumerate(troop_judge.plans(cat, f"{args.seed}:{key}={value}", args.options)):
                        plan["where"] = f"plans({args.seed}:{key}={value}, {i + 1})[{i}]"
                        jobs.append((f"option {key}={value}", arm, {key: json.dumps(value)}, plan))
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
