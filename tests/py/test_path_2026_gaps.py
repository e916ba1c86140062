"""Under the trace-fitted 2026 walk a large troop beside a gap narrower than itself (between two of
its own buildings, a building and the board's edge, a building and the river) walks on, a troop
that fits takes the gap, and a champion's dash chain moves it and lands: the champion walks on to
its target and strikes it. Battles with each, saved at random ticks and loaded in another process,
run on alike."""

import json
import random

import pytest

import kobrant
from elsewhere import in_another_process
from test_snapshot import saved_case

ARM = {"path_search": "trace_fitted_astar"}
FIELD = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
UID, KIND, X, Y, HP, FLAGS = (FIELD[n] for n in ("uid", "kind", "x", "y", "hp", "status_flags"))
ACTIVE = 1 << kobrant.STATUS_BITS.index("ability_active")
RED_LEFT_TOWER = (63000, 459000)
CHAMPION_DECK = ["GoldenKnight", "Knight", "Archer", "Goblins", "Giant", "Musketeer", "Valkyrie", "Pekka"]

# Each battle: card names, spawns (team, card, x, y, hp), commands by tick, and the walker the case
# is about (the first troop).
BATTLES = {
    # Blue's Giant between two Blue Bomb Towers 18,000 apart edge to edge: 27,000 wide, it cannot pass.
    "bomb_towers": (["Giant", "BombTower"], [(0, 1, 63000, 243000, -1), (0, 1, 117000, 243000, -1),
                                              (0, 0, 90000, 225000, -1)], {}),
    # Red's Giant on the board's left edge beside a Red Goblin Party Hut 9,000 from it.
    "hut_by_the_edge": (["Giant", "GoblinPartyHut"], [(1, 1, 27000, 369000, -1), (1, 0, 0, 382000, -1)], {}),
    # Red's Giant behind a Red Tesla that stands at the bridge head, too near the water beside it.
    "tesla_by_the_river": (["Giant", "Tesla"], [(1, 1, 243000, 333000, -1), (1, 0, 215000, 320000, -1)], {}),
    # A Knight fits the Bomb Towers' gap exactly.
    "knight_in_the_gap": (["Knight", "BombTower"], [(0, 1, 63000, 243000, -1), (0, 1, 117000, 243000, -1),
                                                     (0, 0, 90000, 225000, -1)], {}),
    # A Golden Knight played, then pressed with no enemy troop on the board.
    "pressed_alone": (CHAMPION_DECK, [], {600: [(0, 0, 63000, 200000)], 640: [(0, 4, 0, 0)]}),
    # Pressed while it swings at a Red Knight in dash range.
    "pressed_mid_swing": (CHAMPION_DECK, [(1, 1, 90000, 260000, -1)], {90: [(0, 0, 90000, 200000)],
                                                                      121: [(0, 4, 0, 0)]}),
}


def battle(name):
    names, spawns, _ = BATTLES[name]
    b = kobrant.Battle(names, [[0, 1, 2], [0, 1, 2]], **ARM)
    deck = list(range(len(names)))
    b.reset(5, [deck, deck], 0, 0, [10000, 10000], None, list(spawns))
    return b


def rows(b):
    return json.loads(b.state_json())["entities"]


def walk(name, ticks):
    """The states of the battle, one a tick."""
    b = battle(name)
    commands = BATTLES[name][2]
    seen = []
    for t in range(ticks):
        b.step(commands.get(t, []), 1)
        seen.append(rows(b))
    return seen


def track(seen, uid):
    return [next(((r[X], r[Y]) for r in s if r[UID] == uid), None) for s in seen]


def first_troop(seen):
    return next(r[UID] for s in seen for r in s if r[KIND] == 0)


@pytest.mark.parametrize("name, away", [
    # Blue walks up the board, Red down it: each gets at least five tiles on its way.
    ("bomb_towers", lambda y0, y: y - y0 >= 45000),
    ("hut_by_the_edge", lambda y0, y: y0 - y >= 45000),
    ("tesla_by_the_river", lambda y0, y: y0 - y >= 45000),
])
def test_a_large_troop_beside_a_gap_it_cannot_pass_walks_on(name, away):
    seen = walk(name, 400)
    path = [p for p in track(seen, first_troop(seen)) if p]
    assert away(path[0][1], path[-1][1]), (path[0], path[-1])


def test_a_troop_that_fits_walks_straight_through_the_gap():
    seen = walk("knight_in_the_gap", 150)
    path = [p for p in track(seen, first_troop(seen)) if p]
    # Between the towers' footprints, which leave it x = 90,000 alone at their row.
    crossing = [x for x, y in path if 236000 <= y <= 250000]
    assert crossing and all(85000 < x < 95000 for x in crossing), crossing
    assert path[-1][1] > 300000


def test_a_pressed_champion_with_no_enemy_troop_walks_to_the_tower_and_strikes_it():
    seen = walk("pressed_alone", 1400)
    tower = [next((r[HP] for r in s if (r[X], r[Y]) == RED_LEFT_TOWER), 0) for s in seen[640:900]]
    knight = next(r[UID] for s in seen[601:] for r in s if r[KIND] == 0)
    flags = [next((r[FLAGS] for r in s if r[UID] == knight), 0) for s in seen[700:900]]
    # The chain runs out and the tower loses hitpoints to the champion.
    assert not flags[-1] & ACTIVE
    assert tower[-1] < tower[0]


def test_a_champion_pressed_mid_swing_dashes_and_its_chain_ends():
    seen = walk("pressed_mid_swing", 200)
    knight = next(r[UID] for r in seen[100] if r[KIND] == 0 and r[FIELD["team"]] == 0)
    path = track(seen, knight)
    flags = [next((r[FLAGS] for r in s if r[UID] == knight), 0) for s in seen]
    assert flags[122] & ACTIVE
    assert not flags[180] & ACTIVE
    assert path[180] != path[121]


# --- saved and loaded at random ticks ----------------------------------------------------------


@pytest.mark.parametrize("name, first, end", [
    ("bomb_towers", 1, 300), ("hut_by_the_edge", 1, 300), ("tesla_by_the_river", 1, 300),
    ("pressed_alone", 600, 800), ("pressed_mid_swing", 100, 200),
])
def test_battles_saved_at_random_ticks_run_on_alike_in_another_process(name, first, end):
    rnd = random.Random(name)
    for save_at in sorted(rnd.sample(range(first, end - 20), 3)):
        *case, here = saved_case(battle(name), BATTLES[name][2], save_at, end)
        # The snapshot carries its calibration, the 2026 search included.
        (there,) = in_another_process("test_snapshot", "continued_cases", [case], BATTLES[name][0])
        assert there == here, (name, save_at)
