"""Python-side costs of the Battle class: ticks per second of an idle battle and of one where both
sides play a card every 3 seconds, the cost of one step(..., 1) call beyond its tick (and of the
call alone, on a decided battle), and the cost of state_json.
Run after building the module: python3 bench/battle_step.py"""

import json
import time

import kobrant

CARDS = ["Knight", "Archer", "Goblins", "Giant", "MiniPekka", "Musketeer", "Valkyrie", "Bomber"]
TAPS = {0: (63000, 234000), 1: (63000, 342000)}
SLOTS = [[0, 1, 2], [0, 1, 2]]


def new_battle():
    b = kobrant.Battle(CARDS, SLOTS)
    deck = list(range(len(CARDS)))
    b.reset(2024, [deck, deck], 1, 0, None, None, [])
    return b


def commands_for(b, tick):
    if tick % 60:
        return []
    out = []
    for team, (x, y) in TAPS.items():
        for slot in range(4):
            if b.check_deploy(team, slot, x, y) == 0:
                out.append((team, slot, x, y))
                break
    return out


def run_to_end(playing):
    b = new_battle()
    ticks = 0
    start = time.perf_counter()
    while True:
        tick = ticks
        commands = commands_for(b, tick) if playing else []
        b.step(commands, 1)
        ticks += 1
        if ticks % 60 == 0 and json.loads(b.state_json())["game_over"]:
            break
        if ticks > 20000:
            break
    return ticks, time.perf_counter() - start


def best(f, n, repeat=5):
    return min(f(n) for _ in range(repeat)) / n


def step_overhead():
    """Seconds per step(..., 1) call beyond its tick: single-tick calls against the per-tick cost of
    1000-tick calls, over the same stretch of an idle battle."""

    def per_tick(chunk):
        b = new_battle()
        start = time.perf_counter()
        for _ in range(3000 // chunk):
            b.step([], chunk)
        return (time.perf_counter() - start) / 3000

    single = min(per_tick(1) for _ in range(5))
    bulk = min(per_tick(1000) for _ in range(5))
    return single - bulk, single, bulk


def call_cost():
    """Seconds per step(..., 1) call on a decided battle, where no tick runs, beyond a call of a
    Python function that does nothing: the call's own cost, free of the tick's cache effects."""
    b = new_battle()
    b.step([], 20000)
    none = []

    def calls(n):
        start = time.perf_counter()
        for _ in range(n):
            b.step(none, 1)
        return time.perf_counter() - start

    def noop(_commands, _ticks):
        return None

    def noops(n):
        start = time.perf_counter()
        for _ in range(n):
            noop(none, 1)
        return time.perf_counter() - start

    return best(calls, 200000) - best(noops, 200000)


def state_json_cost(entities):
    b = new_battle()
    # Play until the board holds about the wanted number of entities.
    tick = 0
    while len(json.loads(b.state_json())["entities"]) < entities and tick < 3000:
        b.step(commands_for(b, tick), 1)
        tick += 1
    n_ent = len(json.loads(b.state_json())["entities"])

    def calls(n):
        start = time.perf_counter()
        for _ in range(n):
            b.state_json()
        return time.perf_counter() - start

    return n_ent, best(calls, 20000)


def main():
    for name, playing in [("idle", False), ("playing every 3 s", True)]:
        ticks, seconds = run_to_end(playing)
        print(f"{name}: {ticks} ticks, {ticks / seconds:,.0f} ticks/s through step(..., 1)")
    overhead, single, bulk = step_overhead()
    print(f"step(..., 1): {single * 1e6:.2f} us per call, a tick alone {bulk * 1e6:.2f} us: "
          f"overhead {overhead * 1e6:.2f} us per call")
    print(f"step(..., 1) on a decided battle: {call_cost() * 1e6:.2f} us beyond a no-op call")
    for want in (6, 20):
        n, cost = state_json_cost(want)
        print(f"state_json with {n} entities: {cost * 1e6:.2f} us per call")


if __name__ == "__main__":
    main()
