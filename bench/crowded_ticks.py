"""The cost of a tick by the number of entities alive: random fighting battles, where both sides
play a random hand card at a random legal point of their own side whenever they can, to the end.
Each step(..., 1) is timed alone and counted under the entities alive before it; the report gives
the median per band of ten and the ratio of the 40-49 band to the 10-19 band. Elixir comes at the
shipped pace, or k times faster (k > 1 crowds the board enough to fill the 40-49 band).
Run after building the module: python3 bench/crowded_ticks.py [battles] [k]"""

import json
import random
import statistics
import sys
import time

import kobrant

CARDS = ["Knight", "Archer", "Goblins", "Giant", "MiniPekka", "Musketeer", "Valkyrie", "Bomber",
         "Barbarians", "Minions", "Skeletons", "Wizard", "BabyDragon", "Prince", "HogRider", "Fireball"]
SLOTS = [[0, 1, 2], [0, 1, 2]]
# Each side's own half, inside the arena's outer columns.
SIDES = {0: (20000, 270000), 1: (310000, 560000)}


def play(battle, rng, team):
    lo, hi = SIDES[team]
    for _ in range(4):
        x, y = rng.randrange(20000, 304000), rng.randrange(lo, hi)
        slot = rng.randrange(4)
        if battle.check_deploy(team, slot, x, y) == 0:
            return (team, slot, x, y)
    return None


# The shipped elixir pace: milliseconds for ten elixir at single, double and overtime speed.
REGEN = {"match.MANA_REGEN_MS_1X": 28000, "match.MANA_REGEN_MS_2X": 14000, "match.MANA_REGEN_MS_OVERTIME": 9300}


def one_battle(seed, bands, pace=1):
    rng = random.Random(seed)
    overrides = {key: str(ms // pace) for key, ms in REGEN.items()} if pace > 1 else None
    battle = kobrant.Battle(CARDS, SLOTS, calibration_overrides=overrides)
    deck = rng.sample(range(len(CARDS)), 8)
    battle.reset(seed, [deck, list(reversed(deck))], 1, 0, None, None, [])
    while True:
        state = json.loads(battle.state_json())
        if state["game_over"]:
            return
        alive = len(state["entities"])
        commands = [c for c in (play(battle, rng, t) for t in (0, 1)) if c is not None]
        start = time.perf_counter_ns()
        battle.step(commands, 1)
        bands.setdefault(alive // 10, []).append(time.perf_counter_ns() - start)


def main():
    battles = int(sys.argv[1]) if len(sys.argv) > 1 else 6
    pace = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    bands = {}
    for seed in range(battles):
        one_battle(seed, bands, pace)
    medians = {}
    for band in sorted(bands):
        costs = bands[band]
        medians[band] = statistics.median(costs) / 1000
        print(f"{band * 10:3d} to {band * 10 + 9:3d} entities: {medians[band]:8.1f} us per tick "
              f"(median of {len(costs)} ticks)")
    if 1 in medians and 4 in medians:
        print(f"40-49 against 10-19: {medians[4] / medians[1]:.2f} times")


if __name__ == "__main__":
    main()
