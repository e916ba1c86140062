"""Two builds of the module on the same random fighting battles, in one process, tick by tick:
each tick is stepped on both, in alternating order, and timed alone. The report gives per band of
entities alive the median tick of each build and their quotient, which a busy host moves far less
than it moves two runs of crowded_ticks.py apart. The battles must end alike on both builds: a
difference in the final hashes is reported.
Run: python3 bench/crowded_pair.py OLD.abi3.so NEW.abi3.so [battles] [k]"""

import importlib
import json
import os
import random
import statistics
import sys
import tempfile
import time

SCRATCH = tempfile.mkdtemp()
sys.path.insert(0, SCRATCH)


def load(tag, path):
    # Each build sits under its own package name in a scratch directory, so both import at once.
    package = os.path.join(SCRATCH, tag)
    os.makedirs(package)
    os.symlink(os.path.abspath(path), os.path.join(package, os.path.basename(path)))
    return importlib.import_module(f"{tag}.kobrant")


def main():
    old, new = load("old", sys.argv[1]), load("new", sys.argv[2])
    # The battles' plays come from crowded_ticks.py, which imports the module by its own name.
    sys.modules["kobrant"] = old
    import crowded_ticks as ct

    battles = int(sys.argv[3]) if len(sys.argv) > 3 else 6
    pace = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    bands = {}
    for seed in range(battles):
        rng = random.Random(seed)
        overrides = {key: str(ms // pace) for key, ms in ct.REGEN.items()} if pace > 1 else None
        deck = rng.sample(range(len(ct.CARDS)), 8)
        a = old.Battle(ct.CARDS, ct.SLOTS, calibration_overrides=overrides)
        b = new.Battle(ct.CARDS, ct.SLOTS, calibration_overrides=overrides)
        for battle in (a, b):
            battle.reset(seed, [deck, list(reversed(deck))], 1, 0, None, None, [])
        while not json.loads(a.state_json())["game_over"]:
            alive = len(json.loads(a.state_json())["entities"])
            commands = [c for c in (ct.play(a, rng, t) for t in (0, 1)) if c is not None]
            band = bands.setdefault(alive // 10, [])
            times = {}
            for battle in ((a, b) if len(band) % 2 == 0 else (b, a)):
                start = time.perf_counter_ns()
                battle.step(commands, 1)
                times[id(battle)] = time.perf_counter_ns() - start
            band.append((times[id(a)], times[id(b)]))
        if a.state_hash() != b.state_hash():
            print(f"battle {seed}: the builds end with different hashes")
    for k in sorted(bands):
        t_old = statistics.median(x for x, _ in bands[k])
        t_new = statistics.median(y for _, y in bands[k])
        print(f"{k * 10:3d} to {k * 10 + 9:3d} entities: {t_old / 1000:7.1f} us old, {t_new / 1000:7.1f} us new,"
              f" new/old {t_new / t_old:.3f} ({len(bands[k])} ticks)")


if __name__ == "__main__":
    main()
