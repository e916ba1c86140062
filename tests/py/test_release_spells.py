"""Spells that put units on the board, played from a hand and watched through the state view:
a grave that raises skeletons in waves, a clone, a log that leaves a barbarian where it stops
rolling, a delivery that drops a recruit, and a curse whose victims come back as goblins."""

import json
import math
from dataclasses import dataclass

import pytest

import kobrant

SLOTS = [[0, 1, 2], [0, 1, 2]]
E = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
F = {name: i for i, name in enumerate(kobrant.SPELL_FIELDS)}
MOTION = {name: i for i, name in enumerate(kobrant.SPELL_MOTIONS)}
CLONE_BIT = 1 << kobrant.STATUS_BITS.index("clone")
TICK_MS = 50
TILE = 18000
LEVEL_PCT = 256  # the multiplier of the battle's default level, which scales hits and hitpoints
# Plays are let in from the first tick, so that the units laid at reset are still about where
# they were put when the spell comes down.
NO_LOCKOUT = {"match.DEPLOY_LOCKOUT_TICKS": "0"}


@dataclass
class Run:
    battle: kobrant.Battle
    point: tuple  # where the card went down
    frames: list  # the state view after the cast tick (frame 0) and after each later tick
    control: list  # the same frames of the battle where nobody plays
    types: list  # unit names by `unit_type`

    def released(self, before):
        """(frame, unit name, row) of each unit that came after the cast, in order of arrival;
        `before` holds the uids on the board before the cast."""
        out, seen = [], set(before)
        for t, frame in enumerate(self.frames):
            for r in frame["entities"]:
                if r[E["uid"]] not in seen:
                    out.append((t, self.types[r[E["unit_type"]]], r))
            seen |= {r[E["uid"]] for r in frame["entities"]}
        return out

    def unit(self, t, uid, frames=None):
        return next((r for r in (frames or self.frames)[t]["entities"] if r[E["uid"]] == uid), None)

    def harm(self, uid, frames):
        """Per frame, the hitpoints the unit has lost to the spell: its loss beyond the control's."""
        return [self.unit(t, uid, self.control)[E["hp"]] - self.unit(t, uid)[E["hp"]] for t in frames]

    def spells(self, t):
        return self.frames[t]["spells"]


def battle(card, spawns):
    names = [card, "Knight"]
    b = kobrant.Battle(names, SLOTS, calibration_overrides=NO_LOCKOUT)
    laid = [(team, names.index(n), x, y, hp) for team, n, x, y, hp in spawns]
    b.reset(3, [[0, 1], [0, 1]], 0, 0, [10000, 10000], None, laid)
    return b


def watch(b, commands, ticks):
    """The state view after a tick run with `commands`, then after each of `ticks` more."""
    out = b.step(commands, 1)
    frames = [json.loads(b.state_json())]
    for _ in range(ticks):
        b.step([], 1)
        frames.append(json.loads(b.state_json()))
    return out, frames


def cast(card, spawns, aim, ticks):
    """Blue plays `card` at `aim` on the first tick of a battle laid with `spawns`; beside it the
    same battle where nobody plays, to tell what the spell did from what the towers did."""
    b = battle(card, spawns)
    before = {r[E["uid"]] for r in json.loads(b.state_json())["entities"]}
    [(card_id, reason, _, x, y)], frames = watch(b, [(0, 0, *aim)], ticks)
    assert (card_id, kobrant.DEPLOY_REASONS[reason]) == (0, "OK")
    _, control = watch(battle(card, spawns), [], ticks)
    return Run(b, (x, y), frames, control, json.loads(b.unit_types_json())), before


def release_hp(b):
    """The hitpoints the catalogue gives the units the played card releases, by unit name."""
    return {name: hp for _, name, hp in b.unit_hitpoints(0, b.card_level())}


def at(r):
    return (r[E["x"]], r[E["y"]])


def red_knight(run):
    return next(r for r in run.frames[0]["entities"] if r[E["team"]] == 1 and r[E["tower_slot"]] < 0)


# --- what each card does -----------------------------------------------------------------------

GRAVE_OFFSETS = [(0, 5), (-5, -2), (4, -4), (-2, 6), (6, 2), (-6, 3), (2, -6), (-3, -5), (5, 5), (0, -1),
                 (-6, -4), (3, 1), (-1, 7), (7, -2), (-4, 1)]  # half tiles, owner's left and forward


def graveyard(run, released):
    # One skeleton each 500 ms from 2200 ms on, at its own offset from the grave's centre.
    assert [t for t, _, _ in released] == [(2200 + 500 * k) // TICK_MS for k in range(15)]
    assert {name for _, name, _ in released} == {"Skeleton"}
    x, y = run.point
    assert [at(r) for _, _, r in released] == [(x - 9000 * dx, y + 9000 * dy) for dx, dy in GRAVE_OFFSETS]
    # The grave stays for its whole life of 9500 ms, then goes.
    assert [len(run.spells(t)) for t in (0, 9500 // TICK_MS - 2, 9500 // TICK_MS - 1)] == [1, 1, 0]
    assert run.spells(0)[0][F["motion"]] == MOTION["SCHEDULED"]


def clone(run, released):
    # Both Blue knights are copied on the cast tick, beside nothing else: not the Red knight in
    # reach, not the princess tower whose edge the area covers.
    originals = sorted(r[E["uid"]] for r in run.frames[0]["entities"]
                       if r[E["team"]] == 0 and r[E["tower_slot"]] < 0 and not r[E["status_flags"]] & CLONE_BIT)
    assert len(originals) == 2
    assert [(t, name) for t, name, _ in released] == [(0, "Knight"), (0, "Knight")]
    for (_, _, copy), uid in zip(released, originals):
        original = run.unit(0, uid)
        assert copy[E["status_flags"]] & CLONE_BIT
        assert (copy[E["hp"]], copy[E["max_hp"]]) == (1, 1) and original[E["hp"]] == original[E["max_hp"]] > 1
        assert at(copy) == at(original)
        # Both hold for the clone's 100 ms, then part along the owner's axis: the copy homeward.
        assert ["CloneHold", 100] in copy[E["buffs"]] and ["CloneHold", 100] in original[E["buffs"]]
        later = (run.unit(3, copy[E["uid"]]), run.unit(3, uid))
        assert later[0][E["y"]] < copy[E["y"]] < later[1][E["y"]]


def barb_log(run, released):
    x, y = run.point
    rows = [s[0] for s in (run.spells(t) for t in range(len(run.frames))) if s]
    assert {r[F["motion"]] for r in rows} == {MOTION["ROLLING"]}
    length = 6500 * 18
    assert {r[F["length"]] for r in rows} == {length}
    # It rolls forward at 150 speed units (2700 subtiles) a tick after the landing tick.
    assert [r[F["travelled"]] for r in rows[:4]] == [0, 2700, 5400, 8100]
    # The knight in its path is struck once, in the tick the log reaches it, and pushed forward.
    uid = red_knight(run)[E["uid"]]
    harm = run.harm(uid, range(len(rows)))
    struck = next(t for t, h in enumerate(harm) if h)
    assert set(harm[struck:struck + 10]) == {96 * LEVEL_PCT // 100}
    assert abs(rows[struck][F["y"]] - run.unit(struck - 1, uid)[E["y"]]) < 2 * TILE
    assert {r[F["hits"]] for r in rows[struck:]} == {1}
    assert run.unit(struck + 4, uid)[E["y"]] > run.unit(struck + 4, uid, run.control)[E["y"]] + TILE // 2
    # The barbarian stands at the end of the roll in the tick the log is gone.
    [(t, name, barb)] = released
    assert (t, name) == (len(rows), "Barbarian") and barb[E["team"]] == 0
    assert at(barb) == (x, y + length)


def royal_delivery(run, released):
    # Nothing lands for 2000 ms; then the hit and the recruit come in the same tick.
    due = 2000 // TICK_MS
    assert run.harm(red_knight(run)[E["uid"]], range(due + 1)) == [0] * due + [171 * LEVEL_PCT // 100]
    [(t, name, recruit)] = released
    assert (t, name) == (due, "RoyalRecruit") and recruit[E["team"]] == 0
    assert at(recruit) == run.point and recruit[E["shield"]] == 94 * LEVEL_PCT // 100


def goblin_curse(run, released):
    # The cursed knight loses 20 a second (times the level) until it falls, and a goblin of the
    # caster's side comes where it fell, in that same tick.
    knight = red_knight(run)
    uid = knight[E["uid"]]
    assert "GoblinCurse" in [b[0] for b in run.unit(0, uid)[E["buffs"]]]
    second = 1000 // TICK_MS
    assert run.harm(uid, range(second + 1)) == [0] * second + [20 * LEVEL_PCT // 100]
    fell = next(t for t in range(len(run.frames)) if run.unit(t, uid) is None)
    assert fell == 2 * second  # its 60 hitpoints last two pulses
    [(t, name, goblin)] = released
    assert (t, name) == (fell, "Goblin_Stab") and goblin[E["team"]] == 0
    assert math.dist(at(goblin), at(run.unit(fell - 1, uid))) < 1.5 * TILE


# card: (units laid at reset as (team, card, x, y, hp), where Blue taps, ticks watched, check)
CASES = {
    "Graveyard": ([], (99000, 369000), 200, graveyard),
    "Clone": ([(0, "Knight", 90000, 150000, -1), (0, "Knight", 110000, 150000, -1), (1, "Knight", 100000, 168000, -1)],
              (100000, 150000), 10, clone),
    "BarbLog": ([(1, "Knight", 99000, 240000, -1)], (99000, 207000), 60, barb_log),
    "RoyalDelivery": ([(1, "Knight", 99000, 230000, -1)], (99000, 225000), 45, royal_delivery),
    "GoblinCurse": ([(1, "Knight", 99000, 400000, 60)], (99000, 400000), 60, goblin_curse),
}


@pytest.mark.parametrize("card", CASES)
def test_a_release_spell_plays_and_lets_its_units_out(card):
    spawns, aim, ticks, check = CASES[card]
    run, before = cast(card, spawns, aim, ticks)
    released = run.released(before)
    assert released, card
    hp = release_hp(run.battle)
    for _, name, r in released:
        assert r[E["team"]] == 0
        if not r[E["status_flags"]] & CLONE_BIT:
            assert r[E["max_hp"]] == hp[name], name
    check(run, released)
