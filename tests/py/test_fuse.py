"""A balloon that drops a container when it dies: the container's fuse, its burst and the units it lets out."""

import json
import math

import pytest

import kobrant

SLOTS = [[0, 1, 2], [0, 1, 2]]
E = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
S = {name: i for i, name in enumerate(kobrant.SPELL_FIELDS)}
BALLOON = 6  # Blue's first unit after the towers
RED_LEFT_TOWER = 5


def shot_down(**kw):
    """A Blue SkeletonBalloon on its last hitpoint in reach of Red's left princess tower."""
    b = kobrant.Battle(["SkeletonBalloon", "Knight"], SLOTS, **kw)
    b.reset(1, [[0, 1], [0, 1]], 0, 0, None, None, [(0, 0, 63000, 440000, 1)])
    return b


def board(b):
    s = json.loads(b.state_json())
    return {e[E["uid"]]: e for e in s["entities"]}, s["spells"]


def test_the_container_falls_where_the_balloon_died_and_bursts_into_skeletons_when_its_fuse_ends():
    b = shot_down()
    units, spells = board(b)
    while BALLOON in units:
        assert not spells
        b.step([], 1)
        units, spells = board(b)
    # The tick the balloon dies its container is on the board, on its last point.
    assert len(spells) == 1
    fall = (spells[0][S["x"]], spells[0][S["y"]])
    assert fall == (63000, 439992)
    tower_hp = units[RED_LEFT_TOWER][E["hp"]]
    before = set(units)
    fuse = 0
    while spells:
        assert set(units) == before  # nothing comes out while the fuse burns
        b.step([], 1)
        units, spells = board(b)
        fuse += 1
    assert fuse == 20  # 1000 ms
    # The tick it bursts, its hit lands and seven Blue skeletons stand a slide step out of the fall point.
    assert units[RED_LEFT_TOWER][E["hp"]] < tower_hp
    members = [units[u] for u in sorted(set(units) - before)]
    assert len(members) == 7
    assert {(m[E["team"]], m[E["kind"]], m[E["flying"]]) for m in members} == {(0, 0, 0)}
    assert len({m[E["unit_type"]] for m in members}) == 1
    born = [(m[E["x"]], m[E["y"]]) for m in members]
    assert len(set(born)) == 7
    assert all(abs(math.dist(p, fall) - 250 * 18) < 3 * 18 for p in born)
    # They slide outward over the next ticks.
    b.step([], 4)
    units, _ = board(b)
    assert all(math.dist((units[m[E["uid"]]][E["x"]], units[m[E["uid"]]][E["y"]]), fall) > 750 * 18
               for m in members)


def test_units_at_fuse_end_let_the_skeletons_out_a_tick_before_the_hit():
    b = shot_down(calibration_overrides={"spawner.DEATH_BOMB_SPAWN_TIMING": '"units_at_fuse_end"'})
    units, spells = board(b)
    while not spells:
        b.step([], 1)
        units, spells = board(b)
    before, tower_hp = set(units), units[RED_LEFT_TOWER][E["hp"]]
    while set(units) == before:
        b.step([], 1)
        units, spells = board(b)
    assert len(set(units) - before) == 7
    assert spells and units[RED_LEFT_TOWER][E["hp"]] == tower_hp
    b.step([], 1)
    units, spells = board(b)
    assert not spells and units[RED_LEFT_TOWER][E["hp"]] < tower_hp


@pytest.mark.parametrize("timing", ["at_fuse_end", "units_at_fuse_end", "with_the_hit"])
def test_a_battle_saved_during_the_fuse_the_burst_and_the_slides_goes_on_alike(timing):
    kw = {"calibration_overrides": {"spawner.DEATH_BOMB_SPAWN_TIMING": f'"{timing}"',
                                    "spawner.CONTAINER_BURST_PUSH": '"client15535_contact_push"'}}
    # Mid-fuse, the tick the units come out ahead of the hit, and mid-slide.
    for ticks in (25, 38, 39, 40):
        b = shot_down(**kw)
        b.step([], ticks)
        copy = kobrant.Battle(["SkeletonBalloon", "Knight"], SLOTS, **kw)
        copy.load(b.save())
        for _ in range(40):
            b.step([], 1)
            copy.step([], 1)
            assert copy.state_hash() == b.state_hash()
