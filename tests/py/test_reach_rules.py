"""A walker stops where its attack can begin under either reach rule. With the reach counting the
target's radius alone, a melee walker of the shipped arm used to aim its walk at its range plus its
own radius, stop there, out of its attack's reach, and stand for good facing its foe; under the
shipped rule the target's radius is slack enough. With no radii in the reach at all it counts
from the centre, and a card whose range falls short of the bodies' contact never reaches a foe of
that size, by that rule: the BossBandit and the MiniPekka, against a Knight. Each case pits a Blue
melee card against a Red Knight in Blue's half, far from the towers, under every arm. Such a
battle, saved as they close in and as they fight, goes on alike when loaded in another process."""

import functools
import json

import pytest

import kobrant
import troop_judge
from elsewhere import loaded_elsewhere

SLOTS = troop_judge.SLOTS
START = 1000
WITHIN = 150  # ticks the attacker has to hurt its foe; they meet in about 30
TARGET_RADIUS = {"targeting.ATTACK_RANGE_RULE": '"range_plus_target_radius"'}
RANGE_ALONE = {"targeting.ADD_CHARACTER_RANGE_TO_RADIUS": "false"}
RULES = {"both_radii": None, "target_radius": TARGET_RADIUS, "range_alone": RANGE_ALONE}
ATTACKERS = ["Monk", "BossBandit", "Knight", "Valkyrie", "MiniPekka"]
SHORT_OF_CONTACT = {"BossBandit", "MiniPekka"}  # range under their radius plus a Knight's
FIELD = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}


@functools.cache
def card_ids():
    rows = json.loads(kobrant.Battle(None, SLOTS).catalogue_json())
    return {row[0]: i for i, row in enumerate(rows)}


def battle(arm, attacker, overrides):
    """A Blue `attacker` and a Red Knight spawned 37,000 subtiles apart on Blue's side."""
    ids = card_ids()
    a, k = ids[attacker], ids["Knight"]
    b = kobrant.Battle(None, SLOTS, **troop_judge.arm_options(None, arm, overrides))
    blue = [a] + [i for i in range(9) if i != a][:7]
    red = [k] + [i for i in range(9) if i != k][:7]
    b.reset(5, [blue, red], 0, START, [10000, 10000], None,
            [(1, k, 162000, 262000, -1), (0, a, 162000, 225000, -1)])
    return b


def knight_hp(b):
    k = card_ids()["Knight"]
    rows = json.loads(b.state_json())["entities"]
    return next((r[FIELD["hp"]] for r in rows if r[FIELD["team"]] == 1 and r[FIELD["card_id"]] == k), 0)


def hurt_within(b, ticks):
    """The tick the Red Knight first loses hp, or None."""
    full = knight_hp(b)
    for t in range(ticks):
        b.step([], 1)
        if knight_hp(b) < full:
            return t
    return None


@pytest.mark.parametrize("arm", list(troop_judge.ARMS))
@pytest.mark.parametrize("attacker,rule", [(a, r) for a in ATTACKERS for r in RULES
                                           if not (r == "range_alone" and a in SHORT_OF_CONTACT)])
def test_a_melee_walker_hurts_its_foe_under_every_reach_rule(attacker, arm, rule):
    assert hurt_within(battle(arm, attacker, RULES[rule]), WITHIN) is not None


@pytest.mark.parametrize("arm", ["shipped", "trace_fitted_astar"])
def test_a_melee_fight_under_the_target_radius_rule_saved_and_loaded_in_another_process_goes_on_alike(arm):
    b = battle(arm, "Monk", TARGET_RADIUS)
    # Saved as they close in, about when they meet, and mid-fight.
    end, takes = START + 160, {START + 5, START + 17, START + 60}
    snapshots, hashes = {}, []
    full = knight_hp(b)
    for tick in range(START, end):
        if tick in takes:
            snapshots[str(tick)] = b.save().decode("latin-1")
        b.step([], 1)
        hashes.append(b.state_hash())
    assert knight_hp(b) < full
    there = loaded_elsewhere(snapshots, end, options=troop_judge.arm_options(None, arm, TARGET_RADIUS))
    assert sorted(there) == sorted(snapshots)
    for tick, run in there.items():
        assert run == hashes[int(tick) - START:], tick
