"""Shots that carry a buff: the struck unit carries it from the landing on, and a slow stretches
its attack cycle; battles of the shooters that carry them save and load alike mid-flight."""

import json

from hypothesis import given, settings, strategies as st

import kobrant
from test_snapshot import CATALOGUE, decks_for, random_commands, runs_on_alike_after_load

SLOTS = [[0, 1, 2], [0, 1, 2]]
UID, HP = 0, 7
KNIGHT = 7  # the Knight's slot: six towers, then the IceWizard


def test_an_ice_wizards_shot_slows_the_knight_it_lands_on():
    b = kobrant.Battle(["IceWizard", "Knight"], SLOTS)
    b.reset(1, [[0, 1], [0, 1]], 0, 0, None, None, [(0, 0, 162000, 240012, -1), (1, 1, 162000, 268002, -1)])
    knight_hits, shot_lands, slowed = [], [], []
    before = {e[UID]: e[HP] for e in json.loads(b.state_json())["entities"]}
    for t in range(100):
        b.step([], 1)
        now = {e[UID]: e[HP] for e in json.loads(b.state_json())["entities"]}
        if now[6] < before[6]:
            knight_hits.append(t)
        if now[7] < before[7]:
            shot_lands.append(t)
        buffs = json.loads(b.save())["ents"]["buffs"][4 * KNIGHT:4 * KNIGHT + 4]
        slowed.append(any(s["id"] for s in buffs))
        before = now
    # The shot lands on tick 36, and its buff with it; the Knight carries it from then on.
    assert shot_lands[0] == 36
    assert slowed.index(True) == 36 and all(slowed[36:])
    # Unslowed the Knight hits every 24 ticks (1200 ms at 50 a tick). The 35 % slow cuts its credit
    # to 32 a tick: the 550 ms its swing still lacked on tick 36 take 18 ticks, not 11, and the
    # next whole swing 37 ticks.
    assert knight_hits[:3] == [23, 54, 91]


NAMES = [c[0] for c in CATALOGUE]
SHOOTERS = [NAMES.index(n) for n in ("IceWizard", "ElectroWizard", "TriWizards")]


@settings(max_examples=30, deadline=None)
@given(st.randoms(use_true_random=False))
def test_battles_of_buffing_shooters_load_mid_flight_and_run_on_alike(rnd):
    a = kobrant.Battle(None, SLOTS)
    a.reset(rnd.randrange(2**63), decks_for(rnd, rnd.sample(SHOOTERS, 2)), 1, 0, None, None, [])
    save_at = rnd.randrange(95, 400)
    runs_on_alike_after_load(a, None, random_commands(rnd, range(90, 500, 10), 10), save_at, 500)
