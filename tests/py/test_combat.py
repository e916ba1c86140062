"""Fights of setup spawns: strikes, shots, kills, a hiding building, and mirrored battles."""

import json

import pytest
from hypothesis import given, settings, strategies as st

import kobrant

SLOTS = [[0, 1, 2], [0, 1, 2]]
W, H = 324000, 576000
UID, TEAM, KIND, X, Y, HP, TARGET, PHASE, FACING = 0, 1, 2, 5, 6, 7, 15, 16, 17


def battle(names, spawns, tower_hp=None):
    b = kobrant.Battle(names, SLOTS)
    deck = list(range(len(names)))
    b.reset(1, [deck, deck], 0, 0, None, tower_hp, spawns)
    return b


def states(b, ticks):
    """The state before each tick, then after the last."""
    out = [json.loads(b.state_json())]
    for _ in range(ticks):
        b.step([], 1)
        out.append(json.loads(b.state_json()))
    return out


def row(state, uid):
    return next((e for e in state["entities"] if e[UID] == uid), None)


def test_two_knights_trade_blows_until_both_fall():
    # Level 11: 1766 hitpoints, 202 a blow; the first blow on tick 23, then every 24 ticks.
    b = battle(["Knight"], [(0, 0, 152000, 264000, -1), (1, 0, 172000, 264000, -1)])
    seen = states(b, 216)
    for uid in (6, 7):
        hp = [row(s, uid)[HP] if row(s, uid) else None for s in seen]
        falls = [t for t in range(216) if hp[t] is not None and hp[t + 1] != hp[t]]
        assert falls == list(range(23, 216, 24))
        assert hp[215] == 1766 - 8 * 202 and hp[216] is None


def test_a_musketeer_and_a_princess_tower_shoot_each_other():
    b = battle(["Musketeer"], [(0, 0, 63000, 359000, -1)])
    seen = states(b, 30)
    shots = [[p[0] for p in s["projectiles"]] for s in seen]
    # A shot first shows in the state after its launch tick and last before its landing tick.
    tower_launch = next(t for t in range(30) if 1 in shots[t + 1])
    musketeer_launch = next(t for t in range(30) if 0 in shots[t + 1])
    assert (tower_launch, musketeer_launch) == (15, 19)
    assert shots[25] == [1, 0] and shots[26] == []
    tower, musketeer = row(seen[26], 5), row(seen[26], 6)
    assert row(seen[25], 5)[HP] - tower[HP] == 217
    assert row(seen[25], 6)[HP] - musketeer[HP] == 109
    # The projectile row: team, position, aim, target uid, splash, firer's catalogue id.
    shot = next(p for p in seen[20]["projectiles"] if p[0] == 0)
    assert shot[5] == 5 and shot[6] == 0 and shot[7] == 0
    tower_shot = next(p for p in seen[20]["projectiles"] if p[0] == 1)
    assert tower_shot[5] == 6 and tower_shot[7] == -1


def test_a_pekka_beside_a_weak_king_wins():
    b = battle(["Pekka"], [(0, 0, 162000, 470000, -1)], tower_hp=[[4824, 3052, 3052], [500, 3052, 3052]])
    seen = states(b, 36)
    assert not seen[35]["game_over"]
    assert seen[36]["game_over"] and seen[36]["winner"] == 0 and seen[36]["tick"] == 36


def test_a_tesla_surfaces_and_strikes():
    b = battle(["Tesla", "Knight"], [(0, 0, 162000, 250000, -1), (1, 1, 162000, 320000, -1)])
    seen = states(b, 23)
    tesla = [row(s, 6) for s in seen]
    assert tesla[0][20] & 4  # hidden at the start
    assert not tesla[1][20] & 4
    knight = [row(s, 7)[HP] for s in seen]
    assert knight[21] == knight[0] and knight[22] < knight[21]


def playable(names):
    ok = []
    for name in names:
        try:
            battle([name], [(0, 0, 150000, 200000, -1)])
        except ValueError:
            continue
        ok.append(name)
    return ok


PLAYABLE = playable([
    "Knight", "Archer", "Goblins", "Giant", "Pekka", "Minions", "Barbarians", "Skeletons", "Valkyrie", "Bomber",
    "Musketeer", "BabyDragon", "Wizard", "MiniPekka", "SpearGoblins", "MinionHorde", "RoyalGiant", "Princess",
    "ThreeMusketeers", "FireSpirits", "RageBarbarian", "Cannon", "Mortar", "BombTower", "Tesla", "MegaMinion", "Bats",
    "SkeletonDragons", "Berserker", "RoyalRecruits", "Xbow", "ZapMachine", "InfernoTower", "HogRider"])


def test_the_fighting_cards_include_hiding_buildings_and_death_blows():
    assert {"Tesla", "BombTower", "Knight", "Musketeer", "Xbow", "InfernoTower", "ZapMachine"} <= set(PLAYABLE)


def mirrored(state, other):
    """Whether `other` is `state` seen from the other side."""
    rows = {e[UID]: e for e in state["entities"]}
    mirror = {e[UID]: e for e in other["entities"]}
    if sorted(rows) != sorted(u ^ 1 for u in mirror):
        return False
    for uid, e in rows.items():
        m = mirror[uid ^ 1]
        if (m[X], m[Y]) != (W - e[X], H - e[Y]) or m[HP] != e[HP] or m[PHASE] != e[PHASE]:
            return False
        if m[TARGET] != (e[TARGET] ^ 1 if e[TARGET] >= 0 else -1):
            return False
        if e[FACING] is not None and m[FACING] != [-e[FACING][0], -e[FACING][1]]:
            return False
    shots = sorted(tuple(p) for p in state["projectiles"])
    flipped = sorted((1 - p[0], W - p[1], H - p[2], W - p[3], H - p[4], p[5] ^ 1 if p[5] >= 0 else -1, p[6], p[7])
                     for p in other["projectiles"])
    return shots == flipped


# Buildings near the river, where the two sides' units and towers meet. Troops are left out: the
# movement law floors positions into half-tile cells and breaks ties by row and column, so a
# walking troop and its mirror image part ways (a troop on a cell edge starts one row apart).
STANDING = [n for n in PLAYABLE if n in {"Cannon", "Mortar", "BombTower", "Tesla", "Xbow", "InfernoTower"}]
units = st.lists(
    st.tuples(st.sampled_from(STANDING), st.integers(60000 // 18, 264000 // 18), st.integers(180000 // 18, 269000 // 18)),
    min_size=1, max_size=4)


@settings(max_examples=15, deadline=None)
@given(units)
def test_a_mirrored_setup_stays_mirrored(blue):
    names = sorted({n for n, _, _ in blue})
    spawns = []
    for name, x, y in blue:
        x, y = 18 * x, 18 * y
        spawns.append((0, names.index(name), x, y, -1))
        spawns.append((1, names.index(name), W - x, H - y, -1))
    b = battle(names, spawns)
    for s in states(b, 150):
        assert mirrored(s, s)


def test_mirrored_check_sees_a_difference():
    b = battle(["Knight"], [(0, 0, 152000, 264000, -1), (1, 0, W - 152000, H - 264000, 100)])
    assert not mirrored(json.loads(b.state_json()), json.loads(b.state_json()))
