"""Battles at the last tick reset or the load takes them at, with units on the board: a dash's wait
and a created unit's acquisition delay stamped ahead of the tick, a healer raising its own crown
tower, two fallen kings. Each steps, saves and loads at every tick to its end; a step that heals a
battle past its room is refused whole."""

import functools
import json
import re

import pytest

import kobrant
from elsewhere import in_another_process
from test_snapshot import rehashed

SLOTS = [[0, 1, 2], [0, 1, 2]]
LAST_TICK = 2**32 - 1
MID = 162000
ONE_MS = {"calibration_overrides": {"time.TICK_MS": "1"}}
NONE_DRAW = {"calibration_overrides": {"match.OVERTIME_TIEBREAK": '"none_draw"'}}
KINGS_1_2 = [[1, 0, 0], [2, 0, 0]]
LEFT_PRINCESS = kobrant.Battle.tower_positions()[0][1]


def decks(names):
    deck = [i % len(names) for i in range(8)]
    return [deck, deck]


def battle(names, kw):
    return kobrant.Battle(names, SLOTS, **kw)


def last_start(b, names, tower_hp, spawns):
    """The last start tick reset takes for this very battle, as its refusal names it."""
    with pytest.raises(ValueError) as refused:
        b.reset(1, decks(names), 0, LAST_TICK, None, tower_hp, spawns)
    m = re.match(r"^start_tick %d is beyond (\d+), the last tick from which a battle can count to its end$"
                 % LAST_TICK, str(refused.value))
    assert m, refused.value
    return int(m.group(1))


def load_bound(names, kw, doc):
    """The last tick the load takes the document at, as its refusal at the clock's end names it."""
    doc = dict(doc, tick=LAST_TICK)
    with pytest.raises(ValueError) as refused:
        battle(names, kw).load(rehashed(battle(names, kw), doc))
    m = re.match(r"^snapshot: tick %d is beyond (\d+), the last tick from which a battle can count to its end$"
                 % LAST_TICK, str(refused.value))
    assert m, refused.value
    return int(m.group(1))


def loaded(names, kw, doc):
    b = battle(names, kw)
    b.load(rehashed(battle(names, kw), doc))
    return b


def to_its_end(b, names, kw):
    """Steps the battle a tick at a time to its end, saving before every step and after the last.
    Every save loads here with its hash, and in another process steps on to the next save's hash.
    The saves, read."""
    saves, hashes = [], []
    while True:
        saves.append(b.save())
        hashes.append(b.state_hash())
        if json.loads(b.state_json())["game_over"]:
            break
        assert len(saves) < 2000, "the battle never ends"
        b.step([], 1)
    docs = [json.loads(s) for s in saves]
    refused = {}
    for doc, blob, h in zip(docs, saves, hashes):
        other = battle(names, kw)
        try:
            other.load(blob)
        except ValueError as e:
            refused[doc["tick"]] = str(e)
            continue
        assert other.state_hash() == h, doc["tick"]
    assert not refused, "%d of %d saves refused, first %s" % (len(refused), len(saves), min(refused.items()))
    last = docs[-1]["tick"]
    runs = [{"names": names, "options": kw, "snapshots": {str(d["tick"]): s.decode("latin-1")},
             "end": min(d["tick"] + 1, last)} for d, s in zip(docs, saves)]
    there = in_another_process("elsewhere", "loaded_runs", runs)
    for i, (doc, got) in enumerate(zip(docs, there)):
        assert got == {str(doc["tick"]): hashes[i + 1:i + 2] if doc["tick"] < last else []}, doc["tick"]
    return docs


# --- how each battle is made --------------------------------------------------------------------

def from_reset(tower_hp, spawns, names, kw):
    b = battle(names, kw)
    b.reset(1, decks(names), 0, last_start(b, names, tower_hp, spawns), None, tower_hp, spawns)
    return b


def before_first(b, done):
    """The save of the tick before the first step after which `done(before, after)` holds of the
    saves."""
    before = json.loads(b.save())
    for _ in range(400):
        b.step([], 1)
        after = json.loads(b.save())
        if done(before, after):
            return before
        before = after
    raise AssertionError("it never came")


def delayed_unit(_, doc):
    e = doc["ents"]
    return any(a and t > 0 for a, t in zip(e["alive"], e["acquirable_from"]))


def left_princess_hp(doc):
    return doc["ents"]["hp"][doc["towers"][0][1]["index"]]


def left_princess_healed(before, after):
    return left_princess_hp(after) > left_princess_hp(before)


def at_the_load_bound(names, kw, doc):
    """The save moved past the exact draw, its flag raised, to the last tick the load takes it at;
    the stamps the Graveyard's casts are counted from move with it."""
    doc["overtime"] = True
    bound = load_bound(names, kw, doc)
    for spell in doc["spells"]:
        spell["motion"]["Scheduled"]["born"] += bound - doc["tick"]
    doc["tick"] = bound
    return loaded(names, kw, doc)


def graveyard(names, kw):
    b = battle(names, kw)
    b.reset(1, decks(names), 0, 0, None, KINGS_1_2, [])
    b.step([], 95)  # past the deploy lockout
    ((_, reason, _, _, _),) = b.step([(0, 0, MID, 400000)], 1)
    assert kobrant.DEPLOY_REASONS[reason] == "OK"
    return at_the_load_bound(names, kw, before_first(b, delayed_unit))


def tombstone(names, kw):
    # A Red Knight strikes the Tombstone down: its death puts Skeletons down.
    b = battle(names, kw)
    b.reset(1, decks(names), 0, 0, None, KINGS_1_2, [(0, 0, MID, 200000, -1), (1, 1, MID, 225000, -1)])
    return at_the_load_bound(names, kw, before_first(b, delayed_unit))


def fallen_kings(delay, names, kw):
    """Only the kings stand, both fallen and not level, the flag up, past the exact draw: the battle
    still needs the tick whose Resolve takes them. At the load's bound, or a tick below it with the
    longest command delay the load takes there."""
    b = from_reset(KINGS_1_2, [], names, kw)
    doc = json.loads(b.save())
    for team, hp in ((0, 0), (1, -1)):
        doc["ents"]["hp"][doc["towers"][team][0]["index"]] = hp
    assert all(not alive for kind, alive in zip(doc["ents"]["kind"], doc["ents"]["alive"]) if kind == "PrincessTower")
    doc["overtime"] = True
    bound = load_bound(names, kw, doc)
    doc["tick"] = bound - 1 if delay else bound
    if delay:
        doc["command_delay_ticks"] = [LAST_TICK, 0]
        with pytest.raises(ValueError) as refused:
            battle(names, kw).load(rehashed(battle(names, kw), doc))
        m = re.match(r"^snapshot: command_delay_ticks\[0\] %d is beyond (\d+), the longest command delay a battle "
                     r"can count to its end with$" % LAST_TICK, str(refused.value))
        assert m, refused.value
        assert int(m.group(1)) >= 1
        doc["command_delay_ticks"] = [int(m.group(1)), 0]
    return loaded(names, kw, doc)


# --- what each battle must show it did ----------------------------------------------------------

def stamped_ahead(column):
    """A live unit stamped `column` ahead of the battle's tick at some save."""
    def check(docs):
        assert any(alive and stamp > d["tick"]
                   for d in docs for alive, stamp in zip(d["ents"]["alive"], d["ents"][column])), column
    return check


def healed_left_princess(docs):
    """Blue's left princess tower rose at some tick: the heal reached a crown tower."""
    assert any(left_princess_healed(a, b) for a, b in zip(docs, docs[1:])), [left_princess_hp(d) for d in docs]


def nothing_more(docs):
    pass


def healer_beside_its_tower(hp):
    x, y = LEFT_PRINCESS
    return [(0, 0, x, y + 30000, hp), (1, 1, x, y + 40000, hp)]


DASH = [(0, 0, MID, 250000, -1), (1, 1, MID, 340000, -1)]  # a Red Knight five tiles ahead
BANDIT, MEGA_KNIGHT, HEALER = ["Bandit", "Knight"], ["MegaKnight", "Knight"], ["BattleHealer", "Knight"]
TOWER_1 = dict(tower_level=1)


def row(name, names, kw, make, did):
    return pytest.param(names, kw, make, did, id=name)


def reset_with(tower_hp, spawns):
    return functools.partial(from_reset, tower_hp, spawns)


ROWS = [
    row("bandit", BANDIT, {}, reset_with(KINGS_1_2, DASH), stamped_ahead("dash_mark")),
    row("mega_knight", MEGA_KNIGHT, {}, reset_with([[3, 0, 0], [4, 0, 0]], DASH), stamped_ahead("dash_mark")),
    row("bandit_1ms", BANDIT, ONE_MS, reset_with([[3000, 0, 0], [3001, 0, 0]], DASH), stamped_ahead("dash_mark")),
    row("mega_knight_1ms", MEGA_KNIGHT, ONE_MS, reset_with([[3000, 0, 0], [3001, 0, 0]], DASH),
        stamped_ahead("dash_mark")),
    row("mega_knight_1ms_six_towers", MEGA_KNIGHT, ONE_MS, reset_with([[1000] * 3, [1001] * 3], DASH),
        stamped_ahead("dash_mark")),
    row("bandit_none_draw", BANDIT, NONE_DRAW, reset_with(None, DASH), stamped_ahead("dash_mark")),
    # A LavaHound put down at 0 hitpoints: the first Resolve puts its pups down.
    row("lava_hound_none_draw", ["LavaHound"], NONE_DRAW, reset_with(None, [(0, 0, MID, 250000, 0)]),
        stamped_ahead("acquirable_from")),
    row("lava_hound_kings_of_1", ["LavaHound"], {}, reset_with([[1, 0, 0], [1, 0, 0]], [(0, 0, MID, 250000, 0)]),
        stamped_ahead("acquirable_from")),
    row("graveyard_loaded", ["Graveyard"], {}, graveyard, stamped_ahead("acquirable_from")),
    row("tombstone_loaded", ["Tombstone", "Knight"], {}, tombstone, stamped_ahead("acquirable_from")),
    row("healer", HEALER, TOWER_1, reset_with([[2000, 300, 0], [2000, 2000, 0]], healer_beside_its_tower(-1)),
        healed_left_princess),
    row("healer_20000", HEALER, TOWER_1, reset_with([[4000, 300, 0], [4000, 4000, 0]], healer_beside_its_tower(20000)),
        healed_left_princess),
    row("fallen_kings", ["Knight"], {}, functools.partial(fallen_kings, False), nothing_more),
    row("fallen_kings_delayed", ["Knight"], {}, functools.partial(fallen_kings, True), nothing_more),
]


def test_the_healer_reaches_its_own_crown_towers_as_shipped():
    calib = json.loads(kobrant.EMBEDDED_CALIBRATION_JSON)
    assert calib["spells"]["OWN_SIDE_AREA_SCOPE"]["value"] == "own_side_all_kinds"


@pytest.mark.parametrize("names, kw, make, did", ROWS)
def test_a_battle_at_the_last_tick_it_starts_at_steps_saves_and_loads_to_its_end(names, kw, make, did):
    docs = to_its_end(make(names, kw), names, kw)
    assert docs[-1]["outcome"] is not None
    did(docs)


# --- a heal past the battle's room ---------------------------------------------------------------

STEP_REFUSED = re.compile(r"^tick (\d+) is beyond (\d+), the last tick from which a battle can count to its end: "
                          r"heals of crown towers kept the battle going past its room; the battle is as it was "
                          r"before the step$")


def test_a_step_whose_heal_takes_the_battle_past_its_room_is_refused_whole():
    # The healer's battle from reset's last start tick, saved on the tick before it first heals its
    # own tower, moved to the last tick the load takes it at: the drain no longer covers the heal.
    kw = TOWER_1
    b = from_reset([[2000, 300, 0], [2000, 2000, 0]], healer_beside_its_tower(-1), HEALER, kw)
    doc = before_first(b, left_princess_healed)
    bound = load_bound(HEALER, kw, doc)
    doc["tick"] = bound
    b = loaded(HEALER, kw, doc)
    h, blob = b.state_hash(), b.save()
    for ticks in (1, 5):
        with pytest.raises(RuntimeError) as refused:
            b.step([], ticks)
        m = STEP_REFUSED.match(str(refused.value))
        assert m, refused.value
        assert int(m.group(1)) == bound + 1 and int(m.group(2)) < bound + 1
        assert b.state_hash() == h
        assert b.save() == blob
        assert json.loads(b.state_json())["tick"] == bound

