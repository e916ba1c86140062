"""What a load or an override takes, the battle's own steps keep: a battle past the last tick a
reset may start at saves what loads, a unit's hitpoints and shield and a shot's damage and bonus
at their bounds add up without breaking the engine, and every shot a calibration's speed scale
gives saves and loads."""

import json
import re

import pytest

import kobrant
from test_snapshot import rehashed

SLOTS = [[0, 1, 2], [0, 1, 2]]
I32 = 2**31 - 1
LAST_TICK = 2**32 - 1
# The last tick a reset may start at with no command delay: the tie-break's room short of the end.
LATEST = LAST_TICK - 2**26


def red_princess():
    return kobrant.Battle.tower_positions()[1][1]


def in_front_of_red(dy=60000):
    x, y = red_princess()
    return x, y - dy


def saves_what_loads(b, names, **kw):
    again = kobrant.Battle(names, SLOTS, **kw)
    again.load(b.save())
    assert again.state_hash() == b.state_hash()


def goes_on(b, names, ticks, every=5, **kw):
    for _ in range(0, ticks, every):
        b.step([], every)
        json.loads(b.state_json())
        saves_what_loads(b, names, **kw)


# --- the tick past the last start ----------------------------------------------------------------

TICK_NAMES = ["Knight", "Archer", "Goblins", "Barbarians"]
UNEVEN = [[4000, 3000, 3000], [4000, 3000, 2000]]


@pytest.mark.parametrize("tower_hp, ticks, decided", [
    (None, 1, True),  # level towers past the exact draw's time: a draw in the first tick
    (UNEVEN, 10, False),  # the drain goes on past the last start tick
    (UNEVEN, 200, True),  # until Red's weakest tower falls
])
def test_a_battle_started_at_the_last_start_tick_saves_what_loads(tower_hp, ticks, decided):
    b = kobrant.Battle(TICK_NAMES, SLOTS)
    b.reset(1, [[0, 1, 2, 3], [0, 1, 2, 3]], 0, LATEST, None, tower_hp, [])
    b.step([], ticks)
    doc = json.loads(b.save())
    assert doc["tick"] > LATEST
    assert (doc.get("outcome") is not None) == decided
    saves_what_loads(b, TICK_NAMES)
    again = kobrant.Battle(TICK_NAMES, SLOTS)
    again.load(b.save())
    goes_on(again, TICK_NAMES, 200, every=50)


@pytest.mark.parametrize("tick, refused", [
    (LATEST + 10, False),
    (LAST_TICK - 20, True),  # the drain of a 2000-hitpoint tower takes more ticks than are left
    (LAST_TICK, True),
])
def test_a_save_past_the_last_start_tick_is_held_to_the_ticks_its_tie_break_needs(tick, refused):
    b = kobrant.Battle(TICK_NAMES, SLOTS)
    b.reset(1, [[0, 1, 2, 3], [0, 1, 2, 3]], 0, LATEST, None, UNEVEN, [])
    b.step([], 10)
    doc = json.loads(b.save())
    doc["tick"] = tick
    text = rehashed(kobrant.Battle(TICK_NAMES, SLOTS), doc)
    other = kobrant.Battle(TICK_NAMES, SLOTS)
    if refused:
        with pytest.raises(ValueError, match=r"^snapshot: tick %d is beyond \d+, the last tick from which a battle "
                                             r"can count to its end$" % tick):
            other.load(text)
        return
    other.load(text)
    goes_on(other, TICK_NAMES, 200, every=50)


# --- a kamikaze's hitpoints and shield -----------------------------------------------------------

SPIRITS = ["FireSpirits", "Knight"]


def spirits_near_a_tower():
    b = kobrant.Battle(SPIRITS, SLOTS)
    x, y = in_front_of_red(90000)
    b.reset(1, [[0, 1], [0, 1]], 0, 0, None, None, [(0, 0, x, y, -1)])
    return b


@pytest.mark.parametrize("shield_of", [
    lambda hp: I32 - hp,  # hitpoints and shield at the most a blow holds
    lambda hp: I32 - hp + 1,  # one past it
    lambda hp: I32,
])
def test_a_kamikaze_whose_hitpoints_and_shield_pass_32_bits_strikes(shield_of):
    b = spirits_near_a_tower()
    doc = json.loads(b.save())
    ents = doc["ents"]
    spirits = [s for s, k in enumerate(ents["kind"]) if k == "Troop" and ents["alive"][s]]
    assert spirits
    for s in spirits:
        ents["shield"][s] = shield_of(ents["hp"][s])
    loaded = kobrant.Battle(SPIRITS, SLOTS)
    loaded.load(rehashed(kobrant.Battle(SPIRITS, SLOTS), doc))
    goes_on(loaded, SPIRITS, 120)
    # Each struck: the blow took its shield, as the whole of it would.
    after = json.loads(loaded.save())["ents"]
    assert all(after["shield"][s] == 0 or not after["alive"][s] for s in spirits)


# --- a shot's damage and bonus -------------------------------------------------------------------

ARCHERS = ["Archer", "Knight"]


@pytest.fixture(scope="module")
def shot_in_flight():
    b = kobrant.Battle(ARCHERS, SLOTS)
    x, y = in_front_of_red(100000)
    b.reset(1, [[0, 1], [0, 1]], 0, 0, None, None, [(0, 0, x, y, -1), (1, 1, x, y + 30000, -1)])
    for _ in range(200):
        b.step([], 1)
        doc = json.loads(b.save())
        if doc["projectiles"]:
            return doc
    raise AssertionError("no shot flew")


BLOW = "snapshot: projectiles[0].damage %d and its bonus %d add past 2147483647, the most a blow holds"
CROWN_BLOW = ("snapshot: projectiles[0].damage %d at %d percent and its crown bonus %d add past 2147483647, the "
              "most a blow holds")


@pytest.mark.parametrize("shot, refusal", [
    (dict(damage=2**30, bonus=2**30), BLOW % (2**30, 2**30)),
    (dict(damage=2**30, bonus=2**30 - 1), None),
    (dict(damage=2**20, bonus=2**30), None),  # it lands far below the hitpoints a live unit keeps
    (dict(damage=-2**30, bonus=-2**30), None),
    (dict(damage=2**30, crown_pct=1000), CROWN_BLOW % (2**30, 1000, 0)),
    (dict(damage=2**27, crown_pct=1000, bonus_crown=2**30), CROWN_BLOW % (2**27, 1000, 2**30)),
    (dict(damage=2**26, crown_pct=1000, bonus_crown=2**30), None),
    (dict(damage=2**30, crown_pct=199, bonus_crown=0), None),
])
def test_a_shot_lands_only_what_32_bits_hold(shot_in_flight, shot, refusal):
    doc = json.loads(json.dumps(shot_in_flight))
    doc["projectiles"][0].update(shot)
    text = rehashed(kobrant.Battle(ARCHERS, SLOTS), doc)
    b = kobrant.Battle(ARCHERS, SLOTS)
    if refusal:
        with pytest.raises(ValueError, match="^" + re.escape(refusal) + "$"):
            b.load(text)
        return
    b.load(text)
    goes_on(b, ARCHERS, 60)


# --- the speed scale of shots --------------------------------------------------------------------

KEY = "time.PROJECTILE_SPEED_TO_SUBTILES_PER_TICK"


@pytest.mark.parametrize("card, scale", [
    ("ElectroWizard", 1000),
    ("ElectroWizard", 501),
    ("Xbow", 1000),
    ("Xbow", 715),
    ("Musketeer", 1000),
    ("ElectroWizard", 18),
])
def test_every_shot_a_speed_scale_gives_saves_and_loads(card, scale):
    names = [card, "Knight"]
    kw = dict(calibration_overrides={KEY: str(scale)})
    b = kobrant.Battle(names, SLOTS, **kw)
    x, y = in_front_of_red(110000)
    b.reset(1, [[0, 1], [0, 1]], 0, 0, None, None, [(0, 0, x, y, -1), (1, 1, x, y + 20000, -1)])
    fastest = 0
    for _ in range(150):
        b.step([], 1)
        doc = json.loads(b.save())
        fastest = max([fastest] + [p["speed"] for p in doc["projectiles"]])
        if doc["projectiles"]:
            saves_what_loads(b, names, **kw)
    assert fastest >= 800 * scale


# --- a crown tower's share as card values set it -------------------------------------------------

def crown_offset(card, offset):
    values = {"arm": "client16402", "table": "kobrant-1", "values": {card: {"CrownTowerDamagePercent": offset}}}
    return dict(calibration_overrides={"cards.CLIENT16402_VALUES": json.dumps(values)})


@pytest.mark.parametrize("card, offset", [("Musketeer", 1000), ("Xbow", 999), ("Musketeer", -100)])
def test_every_crown_share_card_values_give_saves_and_loads(card, offset):
    names = [card, "Knight"]
    kw = crown_offset(card, offset)
    b = kobrant.Battle(names, SLOTS, **kw)
    x, y = in_front_of_red(110000)
    b.reset(1, [[0, 1], [0, 1]], 0, 0, None, None, [(0, 0, x, y, -1), (1, 1, x, y + 20000, -1)])
    shares = set()
    for _ in range(150):
        b.step([], 1)
        doc = json.loads(b.save())
        shares |= {p["crown_pct"] for p in doc["projectiles"]}
        if doc["projectiles"]:
            saves_what_loads(b, names, **kw)
    assert offset + 100 in shares


def test_a_unit_whose_blow_on_a_crown_tower_passes_32_bits_is_refused():
    names = ["Musketeer", "Knight"]
    kw = crown_offset("Musketeer", 1000)
    b = kobrant.Battle(names, SLOTS, **kw)
    x, y = in_front_of_red(110000)
    b.reset(1, [[0, 1], [0, 1]], 0, 0, None, None, [(0, 0, x, y, -1)])
    doc = json.loads(b.save())
    slot = max(s for s, k in enumerate(doc["ents"]["kind"]) if k == "Troop")
    loads = []
    for damage in (2**30 // 11, 2**30):
        doc["ents"]["damage"][slot] = damage
        other = kobrant.Battle(names, SLOTS, **kw)
        try:
            other.load(rehashed(kobrant.Battle(names, SLOTS, **kw), doc))
            loads.append(None)
        except ValueError as e:
            loads.append(str(e))
    assert loads == [None, "snapshot: ents.damage[%d] %d at 1100 percent and its crown bonus 0 add past 2147483647, the "
                           "most a blow holds" % (slot, 2**30)]
