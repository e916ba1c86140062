"""Fuzzes the module's public entries (targets in entries.py) with atheris.

    python tests/fuzz/run.py                     every target, a short fixed-seed run (8000 calls each, fewer
                                                 for the targets in entries.SUITE_RUNS)
    python tests/fuzz/run.py --runs 1000000      every target, a million calls each
    python tests/fuzz/run.py --target step -- -runs=100000 -seed=3    one target, libFuzzer flags after --

Every target runs in its own process, `--jobs` at a time; a violation of the rule, a crash or a
hang (libFuzzer's -timeout) fails the run and leaves the input as crash-*/timeout-* in
build/fuzz. Without atheris the same targets run on a seeded stream of random inputs.
"""

import argparse
import os
import random
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "build", "fuzz")


def fuzz_one(target, flags):
    """In the child: fuzz one target, then print its count of calls."""
    sys.path.insert(0, HERE)
    count = [0]
    try:
        import atheris
    except ImportError:
        atheris = None
    if atheris is not None:
        with atheris.instrument_imports(include=["entries"]):
            import entries
    else:
        import entries
    fn = entries.TARGETS[target]

    def one(data):
        count[0] += 1
        fn(entries.Source(data))

    if atheris is not None:
        atheris.Setup([sys.argv[0], *flags], one)
        atheris.Fuzz()
    else:
        runs, seed, seconds = 1000, 1, None
        for f in flags:
            if f.startswith("-runs="):
                runs = int(f.split("=", 1)[1])
            elif f.startswith("-seed="):
                seed = int(f.split("=", 1)[1])
            elif f.startswith("-max_total_time="):
                seconds = float(f.split("=", 1)[1])
        rng = random.Random(seed)
        end = time.monotonic() + seconds if seconds else None
        for _ in range(runs if runs > 0 else 2**62):
            if end is not None and time.monotonic() > end:
                break
            one(rng.randbytes(rng.randrange(1, 200)))
        print(f"Done {count[0]} runs", flush=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--target", help="one target; libFuzzer flags follow --")
    # A fixed count, not a time budget: the same calls on every machine, however loaded.
    p.add_argument("--runs", type=int, help="calls per target (default 8000, fewer for the slow targets)")
    p.add_argument("--jobs", type=int, default=2)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    args, flags = p.parse_known_args()
    flags = [f for f in flags if f != "--"]
    if args.child:
        return fuzz_one(args.target, flags)

    sys.path.insert(0, HERE)
    import entries
    targets = [args.target] if args.target else list(entries.TARGETS)
    os.makedirs(OUT, exist_ok=True)
    base = [f"-seed={args.seed}", "-timeout=60", "-rss_limit_mb=4096", "-max_len=512",
            "-print_final_stats=0", f"-artifact_prefix={OUT}/"]
    pending = list(targets)
    running = []
    failed = []
    started = time.monotonic()
    while pending or running:
        while pending and len(running) < args.jobs:
            t = pending.pop(0)
            runs = args.runs if args.runs is not None else entries.SUITE_RUNS.get(t, 8000)
            cmd = [sys.executable, __file__, "--child", "--target", t, "--", *base, f"-runs={runs}", *flags]
            running.append((t, subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)))
        t, proc = running.pop(0)
        out, _ = proc.communicate()
        done = re.findall(r"^Done (\d+) runs", out, re.M)
        print(f"fuzz {t}: {done[-1] if done else 'no count of'} calls", flush=True)
        if proc.returncode != 0:
            failed.append(t)
            print(out[-4000:], flush=True)
    print(f"fuzz: {len(targets)} targets in {time.monotonic() - started:.0f} s")
    print(f"fuzz: {len(targets) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
