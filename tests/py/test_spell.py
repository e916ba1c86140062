"""Spells in flight as a caller sees them: their rows in the state view and what they do."""

import json
import math

import pytest

import kobrant

SLOTS = [[0, 1, 2], [0, 1, 2]]
NAMES = ["Knight", "Fireball", "Arrows", "Zap", "Poison", "Balloon", "Rocket", "Log", "GiantSkeleton",
         "RageBarbarian", "Rage", "Freeze", "Lightning", "Tornado", "Heal", "WarmSpell"]
F = {name: i for i, name in enumerate(kobrant.SPELL_FIELDS)}
E = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
MOTION = {name: i for i, name in enumerate(kobrant.SPELL_MOTIONS)}
LOCKOUT = 95


def battle(hand, spawns=(), lockout=LOCKOUT):
    """A battle (past the deploy lockout unless told) whose Blue hand starts with the named cards."""
    deck = [NAMES.index(n) for n in hand]
    deck += [i for i in range(len(NAMES)) if i not in deck][: 8 - len(deck)]
    b = kobrant.Battle(NAMES, SLOTS)
    b.reset(3, [deck, deck], 0, 0, [10000, 10000], None, list(spawns))
    if lockout:
        b.step([], lockout)
    return b


def view(b):
    return json.loads(b.state_json())


def towers(state, team):
    return [r for r in state["entities"] if r[E["team"]] == team and r[E["tower_slot"]] >= 0]


def test_a_fireball_flies_from_the_king_block_at_its_speed_and_lands():
    b = battle(["Fireball"])
    aim = (99000, 405000)  # a tile centre: the tap is not moved
    b.step([(0, 0, *aim)], 1)
    rows = []
    while True:
        s = view(b)["spells"]
        if not s:
            break
        assert len(s) == 1
        rows.append(s[0])
        b.step([], 1)
    first = rows[0]
    assert first[F["motion"]] == MOTION["FLIGHT"] and (first[F["aim_x"]], first[F["aim_y"]]) == aim
    king = [r for r in towers(view(b), 0) if r[E["kind"]] == 2][0]
    speed = 600 * 18
    start = (king[E["x"]], king[E["y"]])
    # One step taken on the cast tick: its point lies one speed from the king block's centre.
    assert abs(math.dist(start, (first[F["x"]], first[F["y"]])) - speed) < 40
    for before, after in zip(rows, rows[1:]):
        assert abs(math.dist((before[F["x"]], before[F["y"]]), (after[F["x"]], after[F["y"]])) - speed) < 40
        assert after[F["ticks_flown"]] == before[F["ticks_flown"]] + 1
    # It landed on the step whose remaining distance was at most its speed.
    assert math.dist((rows[-1][F["x"]], rows[-1][F["y"]]), aim) <= speed
    assert all(math.dist((r[F["x"]], r[F["y"]]), aim) > speed for r in rows[:-1])


def test_arrows_show_three_waves_counting_down():
    b = battle(["Arrows"])
    b.step([(0, 0, 90000, 400000)], 1)
    rows = view(b)["spells"]
    assert [r[F["motion"]] for r in rows] == [MOTION["FLIGHT"]] * 3
    assert [r[F["delay_ticks"]] for r in rows] == [0, 3, 7]
    b.step([], 2)
    assert [r[F["delay_ticks"]] for r in view(b)["spells"]] == [0, 1, 5]


def test_a_zap_stuns_the_tower_it_strikes():
    b = battle(["Zap"])
    tower = [r for r in towers(view(b), 1) if r[E["kind"]] == 3][0]
    b.step([(0, 0, tower[E["x"]], tower[E["y"]])], 1)
    struck = [r for r in view(b)["entities"] if r[E["uid"]] == tower[E["uid"]]][0]
    assert struck[E["hp"]] < tower[E["hp"]]
    assert struck[E["stun_ticks"]] > 0 and struck[E["buffs"]]


def test_poison_hits_a_tower_once_per_period_from_its_first_pulse():
    b = battle(["Poison"])
    tower = [r for r in towers(view(b), 1) if r[E["kind"]] == 3][0]
    uid = tower[E["uid"]]
    b.step([(0, 0, tower[E["x"]], tower[E["y"]])], 1)
    hps = []
    for _ in range(120):
        hps.append([r for r in view(b)["entities"] if r[E["uid"]] == uid][0][E["hp"]])
        b.step([], 1)
    drops = [t for t in range(1, len(hps)) if hps[t] < hps[t - 1]]
    assert len(drops) >= 5
    gaps = {b - a for a, b in zip(drops, drops[1:])}
    assert gaps == {20}  # 1000 ms at 50 ms a tick


def fallen(name):
    """A battle where a Blue unit with one hitpoint, in reach of a Red princess tower, falls to its
    first shot; the spell rows as they first appear."""
    b = battle(["Knight"], spawns=[(0, NAMES.index(name), 63000, 430000, 1)], lockout=0)
    for _ in range(400):
        rows = view(b)["spells"]
        if rows:
            return b, rows
        b.step([], 1)
    raise AssertionError(f"{name} left no spell")


def test_a_balloon_leaves_a_bomb_counting_down_its_fuse():
    b, rows = fallen("Balloon")
    assert len(rows) == 1 and rows[0][F["motion"]] == MOTION["FLIGHT"]
    fuse = rows[0][F["delay_ticks"]]
    assert fuse == 3000 // 50 and (rows[0][F["x"]], rows[0][F["y"]]) == (rows[0][F["aim_x"]], rows[0][F["aim_y"]])
    b.step([], 1)
    assert view(b)["spells"][0][F["delay_ticks"]] == fuse - 1


def test_rows_of_each_motion():
    b = battle(["Log", "Rage", "Lightning", "Freeze"])
    b.step([(0, 0, 90000, 250000)], 1)
    log = view(b)["spells"][0]
    assert log[F["motion"]] in (MOTION["AIRBORNE"], MOTION["ROLLING"]) and log[F["delay_ticks"]] == 0
    for _ in range(40):
        log = view(b)["spells"][0]
        if log[F["motion"]] == MOTION["ROLLING"]:
            break
        b.step([], 1)
    assert log[F["motion"]] == MOTION["ROLLING"]
    assert log[F["aim_y"]] == log[F["y"]] + (log[F["length"]] - log[F["travelled"]])
    assert log[F["ticks_flown"]] == 0
    b.step([], 60)
    b.step([(0, 1, 90000, 250000)], 1)
    rage = [r for r in view(b)["spells"] if r[F["motion"]] == MOTION["PULSING"]]
    assert len(rage) == 1 and rage[0][F["delay_ticks"]] == 6000 // 50 - 1
    b.step([], 40)
    b.step([(0, 2, 99000, 405000)], 1)
    strikes = [r for r in view(b)["spells"] if r[F["motion"]] == MOTION["STRIKES"]]
    assert len(strikes) == 1 and (strikes[0][F["x"]], strikes[0][F["y"]]) == (99000, 405000)



def test_a_rage_barbarian_leaves_its_rage_where_it_falls():
    _, rows = fallen("RageBarbarian")
    assert len(rows) == 1 and rows[0][F["motion"]] == MOTION["PULSING"] and rows[0][F["team"]] == 0
    assert rows[0][F["delay_ticks"]] == 5500 // 50


def test_the_debug_rows_show_a_raged_knights_own_speed():
    b = battle(["Rage"], spawns=[(0, NAMES.index("Knight"), 90000, 200000, -1)])
    knight = unit_of(b, 0)
    b.step([(0, 0, knight[E["x"]], knight[E["y"]])], 2)
    before = unit_of(b, 0)
    b.step([], 1)
    after = unit_of(b, 0)
    assert [name for name, _ in after[E["buffs"]]] == ["Rage"]
    # It walks at the raged pace, yet its row reports the speed column, not the pace.
    assert math.dist((before[E["x"]], before[E["y"]]), (after[E["x"]], after[E["y"]])) > 1080 * 13 // 10
    assert [u[5] for u in b.debug_units()] == [1080]


def unit_of(b, team):
    return [r for r in view(b)["entities"] if r[E["team"]] == team and r[E["tower_slot"]] < 0][0]


def knight_after(cast, ticks=20):
    """A Red knight and a Tornado Blue casts (or not) three tiles beside it: the Tornado's point
    and the knight's place some ticks later."""
    b = battle(["Tornado"], spawns=[(1, NAMES.index("Knight"), 150000, 330000, -1)])
    knight = unit_of(b, 1)
    point = (knight[E["x"]] - 54000 if knight[E["x"]] > 120000 else knight[E["x"]] + 54000, knight[E["y"]])
    b.step([(0, 0, *point)] if cast else [], 1)
    rows = view(b)["spells"]
    centre = (rows[0][F["x"]], rows[0][F["y"]]) if rows else point
    b.step([], ticks)
    knight = unit_of(b, 1)
    return centre, (knight[E["x"]], knight[E["y"]])


def test_a_tornado_drags_a_troop_toward_its_centre():
    centre, dragged = knight_after(True)
    _, walked = knight_after(False)
    assert math.dist(dragged, centre) * 2 < math.dist(walked, centre)


def test_heal_and_warm_spell_play_as_areas_on_their_own_side():
    for name in ("Heal", "WarmSpell"):
        b = battle([name], spawns=[(0, NAMES.index("Knight"), 90000, 250000, -1)])
        knight = unit_of(b, 0)
        b.step([(0, 0, knight[E["x"]], knight[E["y"]])], 1)
        rows = view(b)["spells"]
        assert [(r[F["motion"]], r[F["team"]]) for r in rows] == [(MOTION["PULSING"], 0)], name
        b.step([], 2)
        assert unit_of(b, 0)[E["buffs"]], name


def spoiled_tornado(change):
    """A battle with a Tornado in flight, and its snapshot with the spell's record changed (the
    change may read the document)."""
    b = battle(["Tornado"])
    b.step([(0, 0, 90000, 330000)], 3)
    doc = json.loads(b.save())
    assert len(doc["spells"]) == 1
    change(doc, doc["spells"][0])
    return b, json.dumps(doc, separators=(",", ":")).encode()


def test_a_snapshot_whose_spell_runs_no_block_of_its_card_is_refused():
    b, same = spoiled_tornado(lambda doc, s: None)
    b.load(same)
    # Past the end of a chain of one link, and a crown tower's card, which has no effect block.
    for change in (lambda doc, s: s.update(depth=1), lambda doc, s: s.update(card=doc["ents"]["card"][0])):
        b, text = spoiled_tornado(change)
        with pytest.raises(ValueError, match="^snapshot entity tables are inconsistent$"):
            b.load(text)
