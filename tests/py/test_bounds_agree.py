"""What a load or an override takes, the battle's own steps keep: a battle past the last tick a
reset may start at saves what loads, a unit's hitpoints and shield and a shot's damage and bonus
at their bounds add up without breaking the engine, and every shot a calibration's speed scale
gives saves and loads."""

import json
import re

import pytest

import kobrant
from elsewhere import loaded_elsewhere
from test_snapshot import loads_unless, rehashed

SLOTS = [[0, 1, 2], [0, 1, 2]]
I32 = 2**31 - 1
LAST_TICK = 2**32 - 1
# The last tick a reset may start at past the exact draw's time with no command delay: the
# tie-break's whole room, kept for heals, short of the end.
LATEST = LAST_TICK - 1 - 2**29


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


def drained_past_the_last_start(ticks):
    b = kobrant.Battle(TICK_NAMES, SLOTS)
    b.reset(1, [[0, 1, 2, 3], [0, 1, 2, 3]], 0, LATEST, None, UNEVEN, [])
    b.step([], ticks)
    return json.loads(b.save())


@pytest.mark.parametrize("tick, refused", [
    (LATEST + 10, False),
    (LAST_TICK - 2**26, True),  # the stamps' room is left, the drain's ticks are not
    (LAST_TICK - 20, True),
    (LAST_TICK, True),
])
def test_a_save_past_the_last_start_tick_is_held_to_the_ticks_its_tie_break_needs(tick, refused):
    doc = drained_past_the_last_start(10)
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


@pytest.mark.parametrize("tick", [LAST_TICK - 1, LAST_TICK])
def test_a_decided_battle_loads_at_any_tick(tick):
    doc = drained_past_the_last_start(200)
    assert doc.get("outcome") is not None
    doc["tick"] = tick
    other = kobrant.Battle(TICK_NAMES, SLOTS)
    other.load(rehashed(kobrant.Battle(TICK_NAMES, SLOTS), doc))
    goes_on(other, TICK_NAMES, 10)


def to_its_end(b, names, **kw):
    """Steps the battle a tick at a time to its end; every save on the way loads in another process
    and goes on there with the hashes it has here."""
    saves, hashes, start = {}, [], json.loads(b.state_json())["tick"]
    while not json.loads(b.state_json())["game_over"]:
        tick = json.loads(b.state_json())["tick"]
        saves[str(tick)] = b.save().decode("latin-1")
        b.step([], 1)
        hashes.append(b.state_hash())
        assert len(hashes) < 5000, "the battle never ends"
    end = start + len(hashes)
    there = loaded_elsewhere(saves, end, names, kw)
    for tick, got in there.items():
        assert got == hashes[int(tick) - start:], tick
    return len(hashes)


def bound_of(refused):
    return int(re.match(r"^snapshot: tick \d+ is beyond (\d+),", str(refused.value)).group(1))


@pytest.mark.parametrize("overtime", [True, False])
@pytest.mark.parametrize("tower_hp", [None, UNEVEN])
def test_a_battle_loaded_at_the_last_tick_it_loads_at_steps_and_saves_to_its_end(tower_hp, overtime):
    b = kobrant.Battle(TICK_NAMES, SLOTS)
    b.reset(1, [[0, 1, 2, 3], [0, 1, 2, 3]], 0, LATEST, None, tower_hp, [])
    doc = json.loads(b.save())
    # A save whose first Judge only raises the overtime flag: the drain waits a tick for it.
    doc["overtime"] = overtime
    doc["tick"] = LAST_TICK
    probe = kobrant.Battle(TICK_NAMES, SLOTS)
    with pytest.raises(ValueError) as refused:
        probe.load(rehashed(probe, doc))
    bound = bound_of(refused)
    doc["tick"] = bound + 1
    with pytest.raises(ValueError, match=r"^snapshot: tick %d is beyond %d," % (bound + 1, bound)):
        probe.load(rehashed(probe, doc))
    # One tick below the bound, a command delay of one tick, and no more.
    for tick, delay, refusal in [(bound, 0, None), (bound - 1, 1, None),
                                 (bound - 1, 2, "command_delay_ticks[0] 2 is beyond 1, the longest command delay a battle "
                                                "can count to its end with")]:
        doc["tick"], doc["command_delay_ticks"] = tick, [delay, 0]
        loaded = kobrant.Battle(TICK_NAMES, SLOTS)
        if loads_unless(loaded, rehashed(kobrant.Battle(TICK_NAMES, SLOTS), doc), refusal and "snapshot: " + refusal):
            to_its_end(loaded, TICK_NAMES)


@pytest.mark.parametrize("back, delay", [(0, 0), (1000, 1000), (1000, 0)])
def test_a_stamp_the_load_takes_at_its_bound_leaves_room_for_what_is_added_to_it(back, delay):
    """The count keeps the stamps' room past the battle's end: the latest stamp the load takes at
    its last tick, and as much again added to it, fit 32 bits."""
    b = kobrant.Battle(TICK_NAMES, SLOTS)
    b.reset(1, [[0, 1, 2, 3], [0, 1, 2, 3]], 0, LATEST, None, UNEVEN, [])
    doc = json.loads(b.save())
    doc["tick"] = LAST_TICK
    with pytest.raises(ValueError) as refused:
        b.load(rehashed(b, doc))
    doc["tick"], doc["command_delay_ticks"] = bound_of(refused) - back, [0, delay]
    doc["ents"]["spawn_tick"][0] = LAST_TICK
    with pytest.raises(ValueError) as refused:
        b.load(rehashed(b, doc))
    latest = int(re.match(r"^snapshot: ents\.spawn_tick \d+ is outside 0 to (\d+)$", str(refused.value)).group(1))
    assert latest >= doc["tick"] + delay
    assert latest + (latest - doc["tick"] - delay) <= LAST_TICK


# --- what reset and the command delay take ---------------------------------------------------------

SHORT = {"match.REGULAR_TIME_S": "3", "match.OVERTIME_S": "2"}
DELAY_REFUSED = re.compile(r"^(blue|red) command delay \d+ is beyond (\d+), the longest")
START_REFUSED = re.compile(r"^start_tick \d+ is beyond (\d+), the last tick")


def refusal_of(fn, *args):
    with pytest.raises(ValueError) as refused:
        fn(*args)
    return str(refused.value)


@pytest.mark.parametrize("overrides", [None, SHORT])
@pytest.mark.parametrize("tower_hp", [None, UNEVEN])
@pytest.mark.parametrize("start", ["zero", "last"])
def test_what_reset_takes_with_its_command_delay_steps_and_saves_to_the_end(overrides, tower_hp, start):
    kw = dict(calibration_overrides=overrides) if overrides else {}
    b = kobrant.Battle(TICK_NAMES, SLOTS, **kw)
    deck = [0, 1, 2, 3]
    if start == "zero":
        start_tick = 0
        # The longest delay the object takes: a battle from tick 0 counts to the end of the one that
        # ends the soonest, so it takes that delay too, and the object no more.
        delay = int(re.search(r"is beyond (\d+),", refusal_of(b.set_command_delay_ticks, 2**32 - 1, 0)).group(1))
        refusal_of(b.set_command_delay_ticks, delay + 1, 0)
    else:
        # The last start tick reset takes with a delay of one tick: one short of the last it takes
        # with none, since past the exact draw's time a start's count is the same at every tick.
        delay = 1
        b.set_command_delay_ticks(delay, 0)
        start_tick = int(START_REFUSED.match(refusal_of(b.reset, 1, [deck, deck], 0, 2**32 - 1, None, tower_hp,
                                                        [])).group(1)) - delay
        assert DELAY_REFUSED.match(refusal_of(b.reset, 1, [deck, deck], 0, start_tick + 1, None, tower_hp, []))
        b.set_command_delay_ticks(delay + 1, 0)
        refusal_of(b.reset, 1, [deck, deck], 0, start_tick, None, tower_hp, [])
    b.set_command_delay_ticks(delay, 0)
    refusal_of(b.set_command_delay_ticks, 2**32 - 1, 0)
    b.reset(1, [deck, deck], 0, start_tick, None, tower_hp, [])
    if start == "zero":
        # A play under the delay, then on to the last ticks before the end: every one of them saves
        # what loads.
        b.step([(0, 0, 100000, 100000)], 1)
        doc = json.loads(b.state_json())
        end = (doc["regular_ticks"] + doc["overtime_ticks"]) - 10
        b.step([], end - doc["tick"])
    to_its_end(b, TICK_NAMES, **kw)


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
CROWN_LOW = ("snapshot: projectiles[0].damage %d at %d percent and its crown bonus %d add below -2147483648, the "
             "least a blow holds")


@pytest.mark.parametrize("shot, refusal", [
    (dict(damage=2**30, bonus=2**30), BLOW % (2**30, 2**30)),
    (dict(damage=2**30, bonus=2**30 - 1), None),
    (dict(damage=2**20, bonus=2**30), None),  # it lands far below the hitpoints a live unit keeps
    (dict(damage=-2**30, bonus=-2**30), None),
    (dict(damage=2**30, crown_pct=1000), CROWN_BLOW % (2**30, 1000, 0)),
    (dict(damage=2**27, crown_pct=1000, bonus_crown=2**30), CROWN_BLOW % (2**27, 1000, 2**30)),
    (dict(damage=2**26, crown_pct=1000, bonus_crown=2**30), None),
    (dict(damage=2**30, crown_pct=199, bonus_crown=0), None),
    # Either end, the signs mixed.
    (dict(damage=-2**30, crown_pct=101, bonus_crown=-2**30), CROWN_LOW % (-2**30, 101, -2**30)),
    (dict(damage=-2**30, crown_pct=110, bonus_crown=-2**30), CROWN_LOW % (-2**30, 110, -2**30)),
    (dict(damage=-2**30, crown_pct=100, bonus_crown=-2**30), None),
    (dict(damage=-2**30, crown_pct=1000, bonus_crown=2**30), CROWN_LOW % (-2**30, 1000, 2**30)),
    (dict(damage=2**30, crown_pct=1000, bonus_crown=-2**30), CROWN_BLOW % (2**30, 1000, -2**30)),
    (dict(damage=2**30, crown_pct=101, bonus_crown=-2**30), None),
    # Landing on the tower: the share alone must fit 32 bits, and the share and crown bonus as one
    # blow, at the last unit either way.
    (dict(at_tower=True, damage=2**30, crown_pct=200, bonus_crown=-2**30), CROWN_BLOW % (2**30, 200, -2**30)),
    (dict(at_tower=True, damage=2**30 - 1, crown_pct=200, bonus_crown=-2**30), None),
    (dict(at_tower=True, damage=-1063110719, crown_pct=101, bonus_crown=-2**30),
     CROWN_LOW % (-1063110719, 101, -2**30)),
    (dict(at_tower=True, damage=-1063110719, crown_pct=101, bonus_crown=-2**30 + 1), None),
    (dict(damage=-2**30, crown_pct=-100, bonus_crown=2**30), CROWN_BLOW % (-2**30, -100, 2**30)),
    (dict(damage=-2**30, crown_pct=-100, bonus_crown=2**30 - 1), None),
])
def test_a_shot_lands_only_what_32_bits_hold(shot_in_flight, shot, refusal):
    doc = json.loads(json.dumps(shot_in_flight))
    shot = dict(shot)
    if shot.pop("at_tower", False):
        x, y = red_princess()
        doc["projectiles"][0].update(target=doc["towers"][1][1], aim=dict(x=x, y=y))
    doc["projectiles"][0].update(shot)
    text = rehashed(kobrant.Battle(ARCHERS, SLOTS), doc)
    b = kobrant.Battle(ARCHERS, SLOTS)
    if loads_unless(b, text, refusal):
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


# --- a roll past the back edge -------------------------------------------------------------------

# With the three-crown win off a battle goes on once a side's crown towers fall, and no king's
# no-deploy box keeps the other side's plays off the ground behind them: a Log or a BarbLog tapped
# at the back edge rolls its whole length on, past the 54000 beyond the arena a save holds a point.
# Its point stops there while its length counts down, so it ends, and lets its Barbarian go, on the
# tick it would have: a roll lives as long wherever it is played.
ROLL_NAMES = ["Log", "BarbLog", "Knight", "Goblins"]
LAUNCHES = ["airborne_from_behind_lands_on_tap", "airborne_from_tap_forward", "instant_roll_at_tap"]
POINT_BOX = (-54000, 630000)


def roll_options(launch):
    return dict(calibration_overrides={"match.THREE_CROWN_INSTANT_WIN": "false",
                                       "spells.SPELL_AS_DEPLOY_LAUNCH_MODEL": json.dumps(launch)})


def towers_taken(side, launch):
    """`side`'s crown towers taken by the other side's Knights; the other side holds Logs and
    BarbLogs (hand slots 0 and 1), `side` Goblins."""
    b = kobrant.Battle(ROLL_NAMES, SLOTS, **roll_options(launch))
    # In front of each tower, from the other side.
    knights = [(1 - side, 2, x, y + (-18000 if side == 1 else 18000), -1)
               for x, y in kobrant.Battle.tower_positions()[side]]
    hp = [[1, 1, 1], [5000, 3000, 3000]] if side == 0 else [[5000, 3000, 3000], [1, 1, 1]]
    decks = [[0, 1] * 4, [3] * 8] if side == 1 else [[3] * 8, [0, 1] * 4]
    b.reset(1, decks, 0, 0, [10000, 10000], hp, knights)
    b.step([], 300)
    assert json.loads(b.save())["towers_down"][side] == [True, True, True]
    return b


def rolled(b, play, names, **kw):
    """The roll played, stepped until it ends, each save loaded again to its hash: its rows of
    (y, travelled, length), one a tick."""
    b.step([play], 1)
    rows = []
    while True:
        saves_what_loads(b, names, **kw)
        spells = json.loads(b.state_json())["spells"]
        if not spells:
            return rows
        ((_, _, _, _, y, _, aim_y, _, travelled, length, _, _),) = spells
        assert POINT_BOX[0] <= y <= POINT_BOX[1] and POINT_BOX[0] <= aim_y <= POINT_BOX[1]
        rows.append((y, travelled, length))
        b.step([], 1)


@pytest.mark.parametrize("launch", LAUNCHES)
@pytest.mark.parametrize("side", [1, 0])  # whose towers fall: Red's under Blue's roll, then Blue's
@pytest.mark.parametrize("slot, card", [(0, "Log"), (1, "BarbLog")])
def test_a_roll_past_a_fallen_kings_back_edge_stops_where_a_save_holds_it(launch, side, slot, card):
    kw = roll_options(launch)
    b = towers_taken(side, launch)
    player = 1 - side
    deep, mid = ((162000, 575999), (162000, 380000)) if side == 1 else ((162000, 1), (162000, 196000))
    assert b.check_deploy(player, slot, *deep) == 0 and b.check_deploy(player, slot, *mid) == 0
    on_the_arena = kobrant.Battle(ROLL_NAMES, SLOTS, **kw)
    on_the_arena.load(b.save())
    far = rolled(b, (player, slot, *deep), ROLL_NAMES, **kw)
    near = rolled(on_the_arena, (player, slot, *mid), ROLL_NAMES, **kw)
    # Its point waits at the box's edge while its length runs out.
    edge = POINT_BOX[1] if side == 1 else POINT_BOX[0]
    assert [r for r in far if r[0] == edge and r[1] < r[2]]
    assert far[-1][1:] == near[-1][1:] and len(far) == len(near)
    if card == "BarbLog":
        # Its Barbarian, a row of the card that let it go, stands on the arena by the back edge.
        card_id, y_of = kobrant.ENTITY_FIELDS.index("card_id"), kobrant.ENTITY_FIELDS.index("y")
        (y,) = {e[y_of] for e in json.loads(b.state_json())["entities"] if e[card_id] == ROLL_NAMES.index(card)}
        assert (576000 - 9000 <= y <= 576000) if side == 1 else (0 <= y <= 9000)

    # It plays on with rolls and Goblins both ways, and its saves, one while a roll waits at the
    # edge, go on alike in another process.
    tick = json.loads(b.state_json())["tick"]
    commands = {tick + 5: [(player, 0, *deep), (side, 0, 162000, 200000 if side == 0 else 376000)],
                tick + 40: [(player, 1, deep[0] + 90000, deep[1])]}
    end, snapshots, hashes = tick + 120, {}, []
    for t in range(tick, end):
        if t in (tick, tick + 35, tick + 70):
            snapshots[str(t)] = b.save().decode("latin-1")
        b.step(commands.get(t, []), 1)
        hashes.append(b.state_hash())
    waiting = json.loads(snapshots[str(tick + 35)])["spells"]
    assert [s for s in waiting if s["motion"].get("Rolling", {}).get("pos", {}).get("y") == edge]
    there = loaded_elsewhere(snapshots, end, names=ROLL_NAMES, options=kw, commands=commands)
    for t, run in there.items():
        assert run == hashes[int(t) - tick:], t
