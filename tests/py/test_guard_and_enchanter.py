"""A guard's charge and an enchanter's first look from Python: the charge strikes and pushes a flier
that something holds on the ground, and lets one in the air be; an enchanter looks for friends
its action delay after the tick it is made. Battles of both, saved at random ticks, run on alike
here and in another process."""

import json
import random

import pytest

import kobrant
from elsewhere import commands_to_json, in_another_process
from test_snapshot import continue_from

SLOTS = [[0, 1, 2], [0, 1, 2]]
OK = kobrant.DEPLOY_REASONS.index("OK")
FIELD = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
GROUNDED = 1 << kobrant.STATUS_BITS.index("grounded")

# --- a guard's charge through a grounded flier ----------------------------------------------------

GUARD_NAMES = ["LittlePrince", "Vines", "Knight", "Archer", "Goblins", "Giant", "Musketeer", "LavaHound"]
HOUND = GUARD_NAMES.index("LavaHound")
# The Red hound flies down the left lane and stops at Blue's princess tower, beside the prince;
# Blue's Vines land on it there, and the prince's guardian charges past it a few ticks later.
PRINCE_AT = (90000, 200000)
HOUND_STOPS = (87030, 189108)
VINES_AT, PRESS_AT = 150, 153


def guard_commands(vines=True, press=True):
    commands = {90: [(0, 0, *PRINCE_AT)]}
    if vines:
        commands[VINES_AT] = [(0, 1, *HOUND_STOPS)]
    if press:
        commands[PRESS_AT] = [(0, 4, 0, 0)]
    return commands


def guard_battle():
    b = kobrant.Battle(GUARD_NAMES, SLOTS)
    deck = list(range(8))
    b.reset(5, [deck, deck], 0, 0, [10000, 10000], None, [(1, HOUND, 90000, 300000, -1)])
    return b


def hound_seen(commands, end=215):
    """The hound's (hp, x, grounded) after every tick, the battle stepped through the commands."""
    b = guard_battle()
    seen = []
    for t in range(end):
        got = b.step(commands.get(t, []), 1)
        assert all(r[1] == OK for r in got), (t, got)
        hound, = [e for e in json.loads(b.state_json())["entities"]
                  if e[FIELD["team"]] == 1 and e[FIELD["card_id"]] == HOUND]
        seen.append((hound[FIELD["hp"]], hound[FIELD["x"]], bool(hound[FIELD["status_flags"]] & GROUNDED)))
    return seen


@pytest.mark.parametrize("vines", [True, False], ids=["grounded", "in the air"])
def test_a_guard_charge_strikes_and_pushes_a_flier_only_while_it_is_grounded(vines):
    pressed, idle = hound_seen(guard_commands(vines)), hound_seen(guard_commands(vines, press=False))
    # The two battles part only at the charge, which is past the Vines' catch.
    first = next((t for t, (a, b) in enumerate(zip(pressed, idle)) if a != b), None)
    if not vines:
        assert first is None
        assert not any(grounded for _, _, grounded in pressed)
        return
    assert first is not None and first > VINES_AT
    assert pressed[first][2] and idle[first][2]
    # Struck once, by the guard's own damage, and then pushed off where it hovered.
    struck = idle[first][0] - pressed[first][0]
    assert struck > 0
    assert pressed[first + 3][1] != idle[first + 3][1] == HOUND_STOPS[0]


# --- an enchanter's first look ---------------------------------------------------------------------

ENCHANT_NAMES = ["GiantBuffer", "Knight", "Archer", "Goblins", "Giant", "Musketeer", "Valkyrie", "Minions"]


def test_an_enchanter_first_looks_its_action_delay_after_the_tick_it_is_made():
    b = kobrant.Battle(ENCHANT_NAMES, SLOTS)
    deck = list(range(8))
    # A Knight of its own side stands within its reach.
    b.reset(5, [deck, deck], 0, 0, [10000, 10000], None, [(0, 1, 90000, 150000, -1)])
    b.step([], 90)
    assert not b.enchant_timers()
    (_, reason, made, *_), = b.step([(0, 0, 90000, 160000)], 1)
    assert reason == OK and made == 90
    states = {}
    for t in range(91, 112):
        (uid, state, ms, picks), = b.enchant_timers()
        states[t - 1] = (state, ms, picks)  # as tick t - 1 left it
        b.step([], 1)
    # Made on tick 90 with 500 ms to wait at 50 ms a tick: it looks on tick 100 and picks the
    # Knight; the bolt leaves seven ticks later and the cooldown starts.
    assert states[99] == (1, 50, 0)
    assert states[100] == (3, 350, 1)
    assert states[106] == (3, 50, 1)
    assert states[107] == (1, 5000, 0)


# --- whole battles ---------------------------------------------------------------------------------

NAMES = ["GiantBuffer", "LittlePrince", "Vines", "LavaHound", "Minions", "BabyDragon", "Knight", "Barbarians",
         "Archer", "Giant"]
OVERRIDES = {"match.MANA_REGEN_MS_1X": "700", "match.MANA_REGEN_MS_2X": "700"}
END = 900


def fought(seed):
    """A battle of enchanters, a guard-calling champion, Vines and fliers, its button pressed as
    often as it is ready: the commands, snapshots at random ticks, the hash after every tick and
    how many ticks a friend carried an enchant."""
    rnd = random.Random(seed)
    others = rnd.sample(range(2, len(NAMES)), 6)
    decks = [[0, 1] + others, [1, 0] + others[::-1]]
    a = kobrant.Battle(NAMES, SLOTS, calibration_overrides=OVERRIDES)
    a.reset(rnd.randrange(2**63), decks, 1, 0, None, None, [])
    save_at = set(rnd.sample(range(100, END - 100), 3))
    commands, snapshots, hashes, enchanted = {}, {}, [], 0
    for t in range(END):
        if t in save_at:
            snapshots[t] = a.save()
        if t % 5 == 0 and t >= 60:
            team = t // 5 % 2
            x = rnd.choice((rnd.randrange(40000, 120000), rnd.randrange(200000, 280000)))
            y = rnd.randrange(130000, 250000) if team == 0 else rnd.randrange(326000, 440000)
            commands[t] = [(team, rnd.randrange(4), x, y)]
        elif t % 5 == 2:
            commands[t] = [(0, 4, 0, 0), (1, 4, 0, 0)]
        a.step(commands.get(t, []), 1)
        enchanted += bool(a.enchant_states())
        hashes.append(a.state_hash())
    return commands, snapshots, hashes, enchanted


def test_battles_saved_at_random_ticks_run_on_alike_here_and_in_another_process():
    cases = []
    for seed in range(3):
        commands, snapshots, hashes, enchanted = fought(seed)
        assert enchanted > 50, seed
        for t, snap in snapshots.items():
            assert continue_from(snap, commands, t, END, NAMES, OVERRIDES) == hashes[t:], (seed, t)
            cases.append((snap.decode("latin-1"), commands_to_json(commands), t, END, hashes[t:]))
    # The scripted charge through the grounded hound, saved just before and during it.
    commands = guard_commands()
    b, hashes, snapshots = guard_battle(), [], {}
    for t in range(215):
        if t in (PRESS_AT, PRESS_AT + 15, PRESS_AT + 19):
            snapshots[t] = b.save()
        b.step(commands.get(t, []), 1)
        hashes.append(b.state_hash())
    for t, snap in snapshots.items():
        assert continue_from(snap, commands, t, 215, GUARD_NAMES) == hashes[t:], t
    guard = [(snap.decode("latin-1"), commands_to_json(commands), t, 215, hashes[t:]) for t, snap in snapshots.items()]
    assert in_another_process("test_snapshot", "continued_cases", [c[:4] for c in cases], NAMES,
                              OVERRIDES) == [c[4] for c in cases]
    assert in_another_process("test_snapshot", "continued_cases", [c[:4] for c in guard],
                              GUARD_NAMES) == [c[4] for c in guard]
