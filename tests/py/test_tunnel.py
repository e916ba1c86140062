"""Troops and buildings that travel under ground: they play, show the underground bit on their way,
come up on their point, and battles full of them save, load and run on alike in two processes."""

import json
import random

import pytest

import kobrant
from elsewhere import commands_to_json, in_another_process

SLOTS = [[0, 1, 2], [0, 1, 2]]
ENTITY = list(kobrant.ENTITY_FIELDS)
UID, TEAM, KIND, CARD = (ENTITY.index(k) for k in ("uid", "team", "kind", "card_id"))
X, Y, FLAGS = (ENTITY.index(k) for k in ("x", "y", "status_flags"))
DEST_X, DEST_Y = ENTITY.index("dest_x"), ENTITY.index("dest_y")
UNDERGROUND = 1 << list(kobrant.STATUS_BITS).index("underground")
OK = kobrant.DEPLOY_REASONS.index("OK")
TUNNELLERS = ("Miner", "GoblinDrill")


def card_id(name):
    rows = json.loads(kobrant.Battle(None, SLOTS).catalogue_json())
    return next(i for i, row in enumerate(rows) if row[0] == name)


def started(names, seed=3, **kw):
    b = kobrant.Battle(None, SLOTS, **kw)
    ids = [card_id(n) for n in names]
    b.reset(seed, [ids, ids], 1, 0, None, None, [])
    return b


def entities(b):
    return json.loads(b.state_json())["entities"]


@pytest.mark.parametrize("name", TUNNELLERS)
def test_a_tunnelling_card_travels_under_ground_and_comes_up_on_its_point(name):
    b = started([name])
    me = card_id(name)
    b.step([], 90)  # past the deploy lockout
    ran = b.step([(0, 0, 60000, 400000)], 1)
    assert ran[0][1] == OK
    point = tuple(ran[0][3:5])  # the tap as placed
    # At its king block, bound for the point, the underground bit set.
    under = [e for e in entities(b) if e[CARD] == me and e[TEAM] == 0]
    assert len(under) == 1
    assert under[0][FLAGS] & UNDERGROUND
    assert (under[0][DEST_X], under[0][DEST_Y]) == point
    uid = under[0][UID]
    ys = [under[0][Y]]
    for _ in range(300):
        b.step([], 1)
        now = next((e for e in entities(b) if e[UID] == uid), None)
        if now is None or not now[FLAGS] & UNDERGROUND:
            break
        ys.append(now[Y])
    assert ys == sorted(ys) and len(set(ys)) > 5  # it travels toward the point
    if name == "Miner":
        assert (now[X], now[Y], now[DEST_X], now[DEST_Y]) == (*point, -1, -1)
    else:
        # The tunneller has gone; its building stands on the point the next tick.
        b.step([], 1)
        up = [e for e in entities(b) if e[TEAM] == 0 and e[KIND] == 1 and (e[X], e[Y]) == point]
        assert len(up) == 1 and not up[0][FLAGS] & UNDERGROUND


@pytest.mark.parametrize("name", TUNNELLERS)
def test_a_setup_spawn_of_a_tunnelling_card_stands_at_once(name):
    b = kobrant.Battle(None, SLOTS)
    me = card_id(name)
    b.reset(1, [[me], [me]], 1, 0, None, None, [(0, me, 100000, 100000, -1)])
    mine = [e for e in entities(b) if e[TEAM] == 0 and e[KIND] in (0, 1)]
    assert len(mine) == 1
    assert (mine[0][X], mine[0][Y]) == (100000, 100000)
    assert not mine[0][FLAGS] & UNDERGROUND


# --- whole battles of tunnellers, saved and loaded ------------------------------------------

DECK_NAMES = ["Miner", "GoblinDrill", "Knight", "Archer", "Giant", "Musketeer", "Goblins", "Cannon"]


def plan(seed):
    rnd = random.Random(seed)
    commands = {t: [(t // 7 % 2, rnd.randrange(4), rnd.randrange(20000, 304000), rnd.randrange(30000, 546000))]
                for t in range(5, 900, 7)}
    return {"seed": rnd.randrange(2**63), "commands": commands, "save": rnd.randrange(20, 700), "end": 900}


def run_from(b, p, start):
    out = []
    for t in range(start, p["end"]):
        b.step(p["commands"].get(t, []), 1)
        out.append(b.state_hash())
    return out


def continued(snapshot, p):
    b = kobrant.Battle(None, SLOTS)
    b.load(snapshot)
    return run_from(b, p, p["save"])


def test_tunnelling_battles_saved_at_random_ticks_run_on_alike_in_another_process():
    cases, under_at_save, tunnelled = [], 0, set()
    ids = {card_id(n) for n in TUNNELLERS}
    for seed in range(8):
        p = plan(seed)
        b = started(DECK_NAMES, seed=p["seed"])
        t = 0
        # From a random tick on, the save waits (a while at most) for a tunneller on its way.
        while t < p["save"] or (t < p["save"] + 200 and not any(e[FLAGS] & UNDERGROUND for e in entities(b))):
            for card, reason, *_ in b.step(p["commands"].get(t, []), 1):
                if reason == OK and card in ids:
                    tunnelled.add(card)
            t += 1
        p["save"] = t
        under_at_save += any(e[FLAGS] & UNDERGROUND for e in entities(b))
        snapshot = b.save()
        here = run_from(b, p, p["save"])
        # A battle loaded here runs on alike in this process too.
        assert continued(snapshot, p) == here
        cases.append((snapshot.decode("latin-1"), commands_to_json(p["commands"]), p["save"], p["end"], here))
    assert tunnelled == ids
    assert under_at_save >= 4  # most battles are saved with a tunneller on its way
    assert in_another_process("test_snapshot", "continued_cases", [c[:4] for c in cases]) == [c[4] for c in cases]
