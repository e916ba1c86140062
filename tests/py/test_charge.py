"""Chargers played from a hand: each builds its run-up as it walks, shows it as the charge per
mille of the state view and in `charge_states`, turns charged and spends the charge on its first
hit; battles with chargers run alike in two processes and when saved and loaded mid-way."""

import json

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import kobrant
from elsewhere import in_another_process

SLOTS = [[0, 1, 2], [0, 1, 2]]
E = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
CHARGED_BIT = 1 << kobrant.STATUS_BITS.index("charged")
CHARGERS = ("Prince", "DarkPrince", "BattleRam")
NEED = 10000  # the run-up the shipped law needs, in per mille of the charge range
NO_LOCKOUT = {"match.DEPLOY_LOCKOUT_TICKS": "0"}


def played(card, ticks):
    """Blue plays `card` on the left lane, in its own half; the state view after each tick, and
    the charge states beside it."""
    b = kobrant.Battle([card], SLOTS, calibration_overrides=NO_LOCKOUT)
    b.reset(1, [[0], [0]], 0, 0, [10000, 10000], None, [])
    [(_, reason, *_)] = b.step([(0, 0, 63000, 150000)], 1)
    assert kobrant.DEPLOY_REASONS[reason] == "OK"
    frames = []
    for _ in range(ticks):
        b.step([], 1)
        frames.append((json.loads(b.state_json()), b.charge_states()))
    return frames


@pytest.mark.parametrize("card", CHARGERS)
def test_a_charger_shows_its_run_up_and_charge_in_the_state_view(card):
    frames = played(card, 200)
    [me] = [e[E["uid"]] for e in frames[0][0]["entities"] if e[E["team"]] == 0 and e[E["kind"]] == 0]
    shown = []
    for state, charges in frames:
        rows = [e for e in state["entities"] if e[E["uid"]] == me]
        if not rows:
            break  # the ram is spent on its first hit
        [unit] = rows
        [(uid, charged, progress)] = charges
        assert uid == me
        per_mille = unit[E["charge"]]
        assert bool(unit[E["status_flags"]] & CHARGED_BIT) == bool(charged)
        assert per_mille == (1000 if charged else min(progress * 1000 // NEED, 1000))
        shown.append(per_mille)
    # Deploying it stands at 0, then it climbs tick by tick to charged.
    assert shown[0] == 0
    assert 1000 in shown
    climb = shown[:shown.index(1000)]
    assert climb == sorted(climb) and len(set(climb)) > 30


def test_a_battle_ram_spends_itself_on_its_charged_hit_and_leaves_two_barbarians():
    frames = played("BattleRam", 300)
    blue = [[e for e in state["entities"] if e[E["team"]] == 0 and e[E["kind"]] == 0] for state, _ in frames]
    [ram] = blue[0]
    gone = next(t for t, rows in enumerate(blue) if all(e[E["uid"]] != ram[E["uid"]] for e in rows))
    assert frames[gone - 1][0]["entities"] and blue[gone - 1][0][E["charge"]] == 1000
    assert len(blue[gone]) == 2 and all(e[E["uid"]] > ram[E["uid"]] for e in blue[gone])


def test_a_charged_prince_walks_faster_than_it_builds_up():
    frames = played("Prince", 150)
    ys, charged = [], []
    for state, _ in frames:
        [unit] = [e for e in state["entities"] if e[E["team"]] == 0 and e[E["kind"]] == 0]
        ys.append(unit[E["y"]])
        charged.append(unit[E["charge"]] == 1000)
    first = charged.index(True)
    before = ys[first] - ys[first - 1]
    after = ys[first + 2] - ys[first + 1]
    assert before > 0 and after > before


# --- whole battles with chargers -----------------------------------------------------------

DECK = ["Prince", "DarkPrince", "BattleRam", "Knight"]


def plan_of(rnd):
    commands = {}
    for t in range(5, 600, 7):
        team = t % 2
        lo, hi = (30000, 250000) if team == 0 else (326000, 546000)
        commands[t] = [(team, rnd.randrange(4), rnd.randrange(20000, 304000), rnd.randrange(lo, hi))]
    return {"seed": rnd.randrange(2**63), "commands": commands, "save": rnd.randrange(20, 500)}


def charger_battle():
    return kobrant.Battle(DECK, SLOTS, calibration_overrides={"match.MANA_REGEN_MS_1X": "500"})


def hashes_of(plan, ticks=600):
    """The hash after each tick, and the snapshot taken at the plan's save tick."""
    b = charger_battle()
    b.reset(plan["seed"], [[0, 1, 2, 3], [0, 1, 2, 3]], 0, 0, None, None, [])
    out, snap = [], None
    for t in range(ticks):
        if t == plan["save"]:
            snap = b.save()
        b.step(plan["commands"].get(t, []), 1)
        out.append(b.state_hash())
    return out, snap


@settings(max_examples=8, deadline=None)
@given(st.randoms(use_true_random=False))
def test_a_charger_battle_loaded_at_any_tick_runs_on_alike(rnd):
    plan = plan_of(rnd)
    whole, snap = hashes_of(plan)
    b = charger_battle()
    b.load(snap)
    for t in range(plan["save"], len(whole)):
        b.step(plan["commands"].get(t, []), 1)
        assert b.state_hash() == whole[t], t


def hashes_of_seed(seed):
    import random

    return hashes_of(plan_of(random.Random(seed)))[0]


def test_a_charger_battle_runs_alike_in_another_process():
    for seed in (3, 4):
        assert in_another_process("test_charge", "hashes_of_seed", seed) == hashes_of_seed(seed)
