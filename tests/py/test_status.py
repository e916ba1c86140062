"""Lifetimes seen from Python: a building set up at the start runs down and leaves the board."""

import json

import pytest

import kobrant

NAMES = ["Knight", "Cannon", "Archer", "Goblins", "Giant", "Musketeer", "Valkyrie", "Minions"]
SLOTS = [[0, 1, 2], [0, 1, 2]]
DECK = list(range(8))
CANNON = 1
HP = kobrant.ENTITY_FIELDS.index("hp")
CARD = kobrant.ENTITY_FIELDS.index("card_id")


def with_cannon(**kw):
    b = kobrant.Battle(NAMES, SLOTS, **kw)
    b.reset(3, [DECK, DECK], 0, 0, None, None, [(0, CANNON, 90000, 180000, -1)])
    return b


def cannon_hp(b):
    rows = [e for e in json.loads(b.state_json())["entities"] if e[CARD] == CANNON]
    assert len(rows) <= 1
    return rows[0][HP] if rows else None


def test_a_building_drains_each_tick_and_leaves_when_it_reaches_zero():
    b = with_cannon()
    hp = cannon_hp(b)
    # Hundredths of a hitpoint a tick over its 30 s lifetime; the remainder carries over.
    drain = hp * 100000 // 30000 // 20
    carried = 0
    for tick in range(1, 1000):
        b.step([], 1)
        total = drain + carried
        carried = total % 100
        hp -= total // 100
        if hp <= 0:
            assert cannon_hp(b) is None, tick
            break
        assert cannon_hp(b) == hp, tick
    else:
        pytest.fail("the building outlived its lifetime")
    assert 600 <= tick <= 610


def test_under_the_expiry_law_a_building_keeps_its_hitpoints_until_its_lifetime_is_out():
    b = with_cannon(calibration_overrides={"lifetime.HP_DECAY": '"expiry_hit"'})
    full = cannon_hp(b)
    # 30 000 ms at 50 ms a tick: the last of it runs out in the 600th tick.
    for tick in range(1, 600):
        b.step([], 1)
        assert cannon_hp(b) == full, tick
    b.step([], 1)
    assert cannon_hp(b) is None
