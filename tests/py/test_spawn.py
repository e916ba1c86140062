"""Spawners on the board: their timers, their emissions and what they leave when they die."""

import json
import math

import pytest

import kobrant

SLOTS = [[0, 1, 2], [0, 1, 2]]
UID = 0
TOMB = 6  # the first Blue unit after the three towers
NEXT_TICK = {"spawner.EMISSION_TIMING": '"spawn_phase_next_tick"'}


def battle(names, spawns, **kw):
    b = kobrant.Battle(names, SLOTS, **kw)
    deck = list(range(len(names)))
    b.reset(1, [deck, deck], 0, 0, None, None, spawns)
    return b


def uids(b):
    return {e[UID] for e in json.loads(b.state_json())["entities"]}


def run(b, ticks):
    """Per tick after stepping: the tombstone's (spawn_ms, wave_left) and the uids on the board."""
    out = []
    for _ in range(ticks):
        b.step([], 1)
        timer = {u: (ms, left) for u, ms, left in b.spawner_states()}.get(TOMB)
        out.append((timer, uids(b)))
    return out


def deployed_from(seen):
    """The first tick whose timer has started (a deploying spawner shows 0)."""
    return next(t for t, (timer, _) in enumerate(seen) if timer and timer[0] > 0)


def test_a_tombstone_counts_down_from_its_start_time_emits_at_zero_and_reloads():
    seen = run(battle(["Tombstone"], [(0, 0, 162000, 200000, -1)]), 120)
    d = deployed_from(seen)
    # The start time is 1000 ms: the pass of the deploy tick already takes one tick off.
    assert [seen[d + k][0] for k in range(19)] == [(1000 - 50 * (k + 1), 0) for k in range(19)]
    assert all(len(seen[t][1]) == len(seen[d][1]) for t in range(d, d + 19))
    # The 20th pass reaches 0: the skeleton comes in that tick and the pause follows.
    assert seen[d + 19][0] == (3500, 0)
    assert seen[d + 19][1] - seen[d + 18][1] == {8}
    assert seen[d + 20][0] == (3450, 0)


def test_spawn_phase_emission_comes_one_tick_later():
    seen = run(battle(["Tombstone"], [(0, 0, 162000, 200000, -1)], calibration_overrides=NEXT_TICK), 120)
    reload = next(t for t, (timer, _) in enumerate(seen) if timer == (3500, 0))
    assert seen[reload][1] == seen[reload - 1][1]
    assert seen[reload + 1][1] - seen[reload][1] == {8}


def born_at_death(b, uid, ticks):
    """Steps until the unit leaves the board; the uids that came in that tick, ascending."""
    before = uids(b)
    for _ in range(ticks):
        b.step([], 1)
        now = uids(b)
        if uid not in now:
            return sorted(now - before)
        before = now
    raise AssertionError(f"unit {uid} still stands after {ticks} ticks")


def test_a_dying_tombstone_releases_its_skeletons_in_its_death_tick():
    born = born_at_death(battle(["Tombstone"], [(0, 0, 162000, 200000, -1)]), TOMB, 800)
    # Four members, created in one run after the last periodic skeleton.
    assert len(born) == 4 and born == list(range(born[0], born[0] + 8, 2))


def test_a_golem_leaves_two_golemites_in_its_death_tick():
    # A Golem on its last hitpoint beside an enemy Knight.
    b = battle(["Golem", "Knight"], [(0, 0, 162000, 250000, 1), (1, 1, 162000, 262000, -1)])
    assert born_at_death(b, 6, 100) == [8, 10]  # Blue's next two


def test_spawner_cards_are_playable():
    for name in ["Witch", "GoblinHut", "BarbarianHut", "Tombstone", "Golem", "LavaHound", "GoblinCage", "ElixirGolem",
                 "FirespiritHut", "DarkWitch", "GoblinPartyHut"]:
        battle([name], [(0, 0, 150000, 200000, -1)])


def named(b, uid_set):
    types = json.loads(b.unit_types_json())
    rows = {e[UID]: e for e in json.loads(b.state_json())["entities"]}
    return sorted(types[rows[u][kobrant.ENTITY_FIELDS.index("unit_type")]] for u in uid_set)


@pytest.mark.parametrize(
    "name, hp, wave, at_death",
    [
        # A troop that sends two bats a wave and leaves one; laid on its last hitpoint before a
        # Knight, it dies before its first wave is due.
        ("DarkWitch", -1, ["Bat", "Bat"], None),
        ("DarkWitch", 1, None, ["Bat"]),
        # A hut that sends two goblins a wave and leaves two when its life runs out.
        ("GoblinPartyHut", -1, ["Goblin_Stab", "Goblin_Stab"], ["Goblin_Stab", "Goblin_Stab"]),
    ],
)
def test_a_spawner_sends_its_waves_and_leaves_its_death_spawn(name, hp, wave, at_death):
    spawns = [(0, 0, 162000, 250000, hp)]
    if hp == 1:
        spawns.append((1, 1, 162000, 262000, -1))
    b = battle([name, "Knight"], spawns)
    start = uids(b)
    if wave is not None:
        for _ in range(100):
            b.step([], 1)
            if uids(b) - start:
                break
        assert named(b, uids(b) - start) == wave
    if at_death is not None:
        assert named(b, set(born_at_death(b, TOMB, 1000))) == at_death


def test_a_goblin_barrel_lets_its_goblins_out_at_the_end_of_its_landing_tick():
    b = kobrant.Battle(["GoblinBarrel", "Knight"], SLOTS)
    b.reset(3, [[0, 1], [0, 1]], 0, 0, [10000, 10000], None, [])
    b.step([], 95)  # past the deploy lockout
    aim = (99000, 405000)
    b.step([(0, 0, *aim)], 1)
    before = uids(b)
    flying = 0
    while json.loads(b.state_json())["spells"]:
        assert uids(b) == before  # nothing comes out while the barrel flies
        b.step([], 1)
        flying += 1
    assert flying > 1
    # The tick the barrel lands, its goblins are already on the board.
    fields = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
    goblins = [e for e in json.loads(b.state_json())["entities"] if e[UID] not in before]
    assert len(goblins) == 3
    assert all(e[fields["team"]] == 0 for e in goblins)
    assert all(math.dist((e[fields["x"]], e[fields["y"]]), aim) < 18000 for e in goblins)  # within a tile
