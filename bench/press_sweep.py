"""The press-state judge at scale: every champion pressed at every tick of a wider span around each
event of a fight and each kill (tests/py/press_judge.py), under each path arm, with the shipped
calibration and under each value of every ability option alone (of every option, with
--every-option). Each press is judged as the tests judge it (press_judge.Scene.judge): for the whole
JUDGED ticks after it, a champion that has struck since the press too. Prints the presses judged
and the findings per option value, then every failing case (champion, event, offset, arm, option
value) grouped by what the champion was doing when found, with a reproducer for the first of each
group.

An ability option is an option key of the calibration whose name governs abilities, champions,
dashes, chains or presses: ABILITY_OPTION below matches the name (section and key), and
POST_KILL_RETARGET_WAIT is taken too, the wait a chain's end holds its champion by. The chains of
evolved forms (EVO_CHAIN_*) are not abilities and are left out.

Run: python3 bench/press_sweep.py [--jobs J] [--arms a,b] [--champions a,b] [--events a,b]
     [--options REGEX] [--every-option] [--from N] [--to N] [--no-shipped]"""

import argparse
import multiprocessing
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "py"))

import press_judge  # noqa: E402
import troop_judge  # noqa: E402

ABILITY_OPTION = re.compile(r"\.(\w*(DASH|(?<!EVO_)CHAIN|PRESS|(?<![A-Z])ABILITY|HERO|SPIN|WARP|SIEGE|GUARD|SOUL"
                            r"|DEFLECT|DISMOUNT|TOMB|CAST_HOLD)\w*|POST_KILL_RETARGET_WAIT)\.")

_CAT = None


def catalogue():
    global _CAT
    if _CAT is None:
        import kobrant
        _CAT = press_judge.catalogue(kobrant)
    return _CAT


def ability_options():
    return {k: v for k, v in troop_judge.option_values().items() if ABILITY_OPTION.search("." + k + ".")}


def run_one(job):
    path, value, arm, champion, events, offsets = job
    cat = catalogue()
    overrides = troop_judge.option_override(cat.kobrant, path, value) if path else {}
    label = f"{path}={value}" if path else ""
    out = []
    for event in events:
        try:
            scene = press_judge.Scene(cat, champion, event, arm, overrides, offsets=offsets, label=label)
        except ValueError as e:  # a value the engine refuses at construction or reset
            return job, None, f"refused: {e}"
        except BaseException as e:  # noqa: BLE001 - a scene that cannot be built is reported
            out.append((event, None, None, None, [(-1, "scene", -1, -1, 0, 0, repr(e))], ""))
            continue
        for tick in scene.presses:
            try:
                reason, found = scene.judge(tick)
            except BaseException as e:  # noqa: BLE001 - an engine failure is a finding too
                reason, found = "?", [(-1, "failure", -1, -1, 0, 0, repr(e))]
            out.append((event, tick - scene.event_tick, reason, scene.event_tick, found,
                        scene.reproducer(tick) if found else ""))
    return job, out, None


def cause(finding):
    """A short name for what the champion was doing when found."""
    tick, what, uid, card, x, y, detail = finding
    if what not in press_judge.ACTING:
        return what
    target, phase, _, flags = detail
    names = [n for i, n in enumerate(catalogue().kobrant.STATUS_BITS) if flags >> i & 1]
    return f"{what}, target {'none' if target == -1 else 'held'}, attack phase {phase}, flags {'+'.join(names) or '-'}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--arms", default=",".join(troop_judge.ARMS))
    ap.add_argument("--champions", default=",".join(press_judge.CHAMPIONS))
    ap.add_argument("--events", default=",".join(press_judge.ALL_EVENTS))
    ap.add_argument("--options", default="", help="only the option keys this matches")
    ap.add_argument("--every-option", action="store_true",
                    help="every option of the calibration, not only the ability ones")
    ap.add_argument("--from", dest="first", type=int, default=-6, help="first offset from the event")
    ap.add_argument("--to", dest="last", type=int, default=24, help="last offset from the event")
    ap.add_argument("--no-shipped", action="store_true", help="skip the shipped calibration")
    ap.add_argument("--show", type=int, default=8, help="reproducers printed per group")
    args = ap.parse_args()
    offsets = tuple(range(args.first, args.last + 1))
    events = tuple(args.events.split(","))
    every = troop_judge.option_values() if args.every_option else ability_options()
    options = {k: v for k, v in every.items() if re.search(args.options, k)}
    runs = [] if args.no_shipped else [(None, None)]
    for path, (values, shipped) in sorted(options.items()):
        runs += [(path, v) for v in values if v != shipped]
    jobs = [(path, value, arm, champion, events, offsets)
            for path, value in runs for arm in args.arms.split(",") for champion in args.champions.split(",")]
    print(f"{len(options)} {'' if args.every_option else 'ability '}options, {len(runs)} calibrations (the shipped one and each other value "
          f"alone), {len(jobs)} jobs, offsets {args.first}..{args.last}")
    for path, (values, shipped) in sorted(options.items()):
        print(f"  {path}: {', '.join(v + (' (shipped)' if v == shipped else '') for v in values)}")
    start = time.time()
    presses, failing, refused = {}, [], {}
    with multiprocessing.Pool(args.jobs) as pool:
        for (path, value, arm, champion, *_), out, refusal in pool.imap_unordered(run_one, jobs):
            key = f"{path}={value}" if path else "shipped calibration"
            if refusal is not None:
                refused[(key, arm)] = refusal
                continue
            n, bad = presses.get(key, (0, 0))
            presses[key] = (n + len(out), bad + sum(bool(o[4]) for o in out))
            for event, offset, reason, event_tick, found, repro in out:
                if found:
                    failing.append((key, arm, champion, event, offset, reason, found[0], repro))
    print(f"{sum(n for n, _ in presses.values())} presses judged in {time.time() - start:.0f} s")
    for key, (n, bad) in sorted(presses.items()):
        print(f"{key:80s} {n:6d} presses, {bad:5d} with findings")
    for (key, arm), why in sorted(refused.items()):
        print(f"refused: {key} under {arm}: {why[:160]}")
    groups = {}
    for case in failing:
        groups.setdefault((cause(case[6]), case[2]), []).append(case)
    print(f"{len(failing)} failing presses in {len(groups)} groups (cause, champion)")
    for (why, champion), cases in sorted(groups.items(), key=lambda g: -len(g[1])):
        print(f"\n== {champion}: {why}: {len(cases)} presses")
        summary = {}
        for key, arm, _, event, offset, *_ in cases:
            summary.setdefault((key, event), {}).setdefault(arm, []).append(offset)
        for (key, event), arms in sorted(summary.items()):
            print(f"  {key} | {event} | " + "; ".join(f"{arm}: {spans(offs)}" for arm, offs in sorted(arms.items())))
        # One reproducer per event, the first found.
        shown = {}
        for case in cases:
            shown.setdefault(case[3], case)
        for case in list(shown.values())[:args.show]:
            at = "the scene" if case[4] is None else f"offset {case[4]:+d}"
            print(f"  e.g. {case[0]} {case[1]} {case[3]} {at} ({case[5]}): {case[6]}\n       {case[7]}")
    return 1 if failing else 0


def spans(offsets):
    """Offsets as runs: -3..2, 5; a scene that could not be built has none."""
    if None in offsets:
        return "the scene"
    out, run = [], []
    for o in sorted(offsets):
        if run and o != run[-1] + 1:
            out.append(run)
            run = []
        run.append(o)
    if run:
        out.append(run)
    return ", ".join(f"{r[0]:+d}..{r[-1]:+d}" if len(r) > 1 else f"{r[0]:+d}" for r in out)


if __name__ == "__main__":
    sys.exit(main())
