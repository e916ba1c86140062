"""The cost of a tick under each path arm: the same random battles over the whole card table, played
under the shipped arm, the three frame-planned models and the trace-fitted 2026 search, each to its
end or to the tick cap. Both sides draw random decks of playable cards and, taking turns every ten
ticks, try a random hand card at a random point of the arena, as a new player would (the back-row
corners and the river banks included); the tries are fixed before the battle, so every arm gets
the same commands (a try the battle refuses is refused alike). Crowded battles follow: elixir comes
ten times faster and a try comes every two ticks. Only the step calls are timed. The report gives
ticks per second per arm and its cost against the shipped arm, plain and crowded.

With two builds, each battle is played on both, in alternating order, and the report puts the two
side by side with their quotient (new/old); battles that end with different hashes on the two
builds are counted per arm.
Run: python3 bench/path_arms.py [battles] [tick cap]
     python3 bench/path_arms.py OLD.abi3.so NEW.abi3.so [battles] [tick cap]"""

import importlib
import json
import os
import random
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "py"))

from troop_judge import ARMS, SLOTS, Catalogue, arm_options  # noqa: E402

EVERY = 10  # ticks between tries, the sides taking turns
CROWDED_EVERY = 2


def load(tag, path):
    # Each build sits under its own package name in a scratch directory, so both import at once.
    scratch = tempfile.mkdtemp()
    sys.path.insert(0, scratch)
    package = os.path.join(scratch, tag)
    os.makedirs(package)
    os.symlink(os.path.abspath(path), os.path.join(package, "kobrant.abi3.so"))
    return importlib.import_module(f"{tag}.kobrant")


def playable(kobrant):
    probe = kobrant.Battle(None, SLOTS)
    ids = []
    for i in range(len(json.loads(probe.catalogue_json()))):
        try:
            probe.reset(1, [[i], [i]], 1, 0, None, None, [])
            ids.append(i)
        except ValueError:
            pass
    return ids


def battle_plan(seed, cards, cap, every):
    rng = random.Random(seed)
    decks = [rng.sample(cards, 8), rng.sample(cards, 8)]
    tries = {}
    for t in range(0, cap, every):
        tries[t] = [(t // every % 2, rng.randrange(4), rng.randrange(20000, 300000), rng.randrange(30000, 540000))]
    return seed, decks, tries, every


def play(cat, arm, plan, cap):
    """Plays one battle under one arm: (ticks stepped, nanoseconds in step, final state hash).
    Crowded battles also speed up elixir tenfold."""
    seed, decks, tries, every = plan
    kobrant = cat.kobrant
    b = kobrant.Battle(None, SLOTS, **arm_options(cat, arm, crowded=every == CROWDED_EVERY))
    b.reset(seed, decks, 1, 0, None, None, [])
    spent = 0
    for t in range(0, cap, every):
        start = time.perf_counter_ns()
        b.step(tries[t], every)
        spent += time.perf_counter_ns() - start
        if t % 200 == 0 and json.loads(b.state_json())["game_over"]:
            break
    return json.loads(b.state_json())["tick"], spent, b.state_hash()


def report(builds, battles, cap, every):
    cards = playable(builds[0].kobrant)
    plans = [battle_plan(seed, cards, cap, every) for seed in range(battles)]
    totals = {(k, arm): [0, 0] for k in range(len(builds)) for arm in ARMS}
    differ = dict.fromkeys(ARMS, 0)
    for n, plan in enumerate(plans):
        for arm in ARMS:
            order = range(len(builds)) if n % 2 == 0 else reversed(range(len(builds)))
            hashes = {}
            for k in order:
                ticks, spent, hashes[k] = play(builds[k], arm, plan, cap)
                totals[k, arm][0] += ticks
                totals[k, arm][1] += spent
            differ[arm] += len(set(hashes.values())) > 1
    rate = {key: ticks * 1e9 / spent for key, (ticks, spent) in totals.items()}
    kind = "crowded" if every == CROWDED_EVERY else "plain"
    print(f"{battles} {kind} battles, at most {cap} ticks each ({totals[0, 'shipped'][0]} ticks under the shipped arm)")
    for arm in ARMS:
        cols = []
        for k in range(len(builds)):
            r = rate[k, arm]
            cols.append(f"{r:9.0f} ticks/s ({rate[k, 'shipped'] / r:5.2f} x shipped)")
        line = f"{arm:34s} " + "   ".join(cols)
        if len(builds) == 2:
            line += f"   new/old {rate[1, arm] / rate[0, arm]:.3f}, {differ[arm]} of {battles} end apart"
        print(line)


def main():
    args = sys.argv[1:]
    if len(args) >= 2 and args[0].endswith(".so") and args[1].endswith(".so"):
        builds, args = [Catalogue(load("old", args[0])), Catalogue(load("new", args[1]))], args[2:]
        print("columns: old, new")
    else:
        import kobrant
        builds = [Catalogue(kobrant)]
    battles = int(args[0]) if args else 10
    cap = int(args[1]) if len(args) > 1 else 3000
    report(builds, battles, cap, EVERY)
    report(builds, battles, cap, CROWDED_EVERY)


if __name__ == "__main__":
    main()
