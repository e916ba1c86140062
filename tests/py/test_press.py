"""Ability buttons from Python: each champion plays, is pressed from slot 4 once ready, pays for the
press, shows it in the state view's abilities and shows its effect; the refusals a press can meet
read as their reason codes."""

import json
import random

import pytest

import kobrant
from elsewhere import commands_to_json, in_another_process
from test_snapshot import continue_from

SLOTS = [[0, 1, 2], [0, 1, 2]]
REASON = {name: i for i, name in enumerate(kobrant.DEPLOY_REASONS)}
OK = REASON["OK"]
FIELD = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
BIT = {name: 1 << i for i, name in enumerate(kobrant.STATUS_BITS)}
FILLERS = ["Knight", "Archer", "Goblins", "Giant", "Musketeer", "Valkyrie", "Pekka"]
# Where Blue puts its champion down: its own half, in the left lane.
AT = (90000, 200000)
# A tick past the deploy lockout.
LOCKOUT = 90

# Each champion with its button's cost.
CHAMPIONS = {
    "SkeletonKing": 2, "ArcherQueen": 1, "GoldenKnight": 1, "MightyMiner": 1, "Monk": 1, "LittlePrince": 3,
    "Goblinstein": 2, "BossBandit": 1,
}


def entities(b):
    return [dict(zip(kobrant.ENTITY_FIELDS, row)) for row in json.loads(b.state_json())["entities"]]


def player(b, team=0):
    return json.loads(b.state_json())["players"][team]


def troops(b, team=0):
    return [u for u in entities(b) if u["team"] == team and u["tower_slot"] == -1]


def battle(champion, spawns=(), delay=0, elixir=10000):
    """A battle whose Blue deck holds the champion in its first hand slot, past the lockout with
    elixir to spare."""
    names = [champion] + FILLERS
    b = kobrant.Battle(names, SLOTS)
    if delay:
        b.set_command_delay_ticks(delay, 0)
    deck = list(range(8))
    b.reset(5, [deck, deck], 0, 0, [elixir, 10000], None, list(spawns))
    b.step([], LOCKOUT)
    return b


def played(champion, **kw):
    """The battle with the champion down and deployed; the champion's entity."""
    b = battle(champion, **kw)
    (card, reason, *_), = b.step([(0, 0, *AT)], 1)
    assert reason == OK
    b.step([], 30)
    units = [u for u in troops(b) if u["card_id"] == 0]
    assert units, "the champion stands on the board"
    return b, units[0]


def press(b, team=0, slot=4):
    (_, reason, *_), = b.step([(team, slot, 0, 0)], 1)
    return reason


def unit(b, uid):
    return next((u for u in entities(b) if u["uid"] == uid), None)


@pytest.mark.parametrize("champion", sorted(CHAMPIONS))
def test_a_champion_is_pressed_from_slot_4_and_pays(champion):
    b, hero = played(champion)
    row = player(b)["abilities"]
    assert row == [[1, 0, CHAMPIONS[champion], 0, 0]]  # ready, not used, its cost, the card
    assert b.check_deploy(0, 4, 0, 0) == OK
    before = player(b)["elixir_milli"]
    assert press(b) == OK
    after = player(b)
    # One tick of elixir comes in beside the press.
    assert before - CHAMPIONS[champion] * 1000 <= after["elixir_milli"] < before - CHAMPIONS[champion] * 1000 + 1000
    assert after["abilities"][0][0] == 0
    assert b.check_deploy(0, 4, 0, 0) in (REASON["ABILITY_SPENT"], REASON["ABILITY_NOT_READY"])


def after_press(champion, ticks, pressed=True, **kw):
    """The battle `ticks` after the press (or after not pressing), and the champion's uid."""
    b, hero = played(champion, **kw)
    if pressed:
        assert press(b) == OK
    else:
        b.step([], 1)
    b.step([], ticks)
    return b, hero["uid"]


def test_skeleton_king_lays_souls_that_become_skeletons():
    pressed, _ = after_press("SkeletonKing", 40)
    plain, _ = after_press("SkeletonKing", 40, pressed=False)
    # Six souls at the least, each a new Blue troop.
    assert len(troops(pressed)) >= len(troops(plain)) + 6


def test_archer_queen_cloaks_and_shoots_faster():
    b, uid = after_press("ArcherQueen", 2)
    queen = unit(b, uid)
    assert queen["status_flags"] & BIT["invisible"]
    assert queen["status_flags"] & BIT["ability_active"]
    assert 0 < queen["ability_ticks"] <= 70
    assert queen["buffs"]
    b.step([], 80)
    assert not unit(b, uid)["status_flags"] & BIT["invisible"]


def test_golden_knight_starts_a_chain_at_the_nearest_enemy():
    # A Red knight within the chain's reach of where the Golden Knight stands.
    b, uid = after_press("GoldenKnight", 1, spawns=[(1, 1, AT[0], AT[1] + 60000, -1)])
    knight = unit(b, uid)
    assert knight["status_flags"] & BIT["ability_active"]
    red = [u["uid"] for u in troops(b, 1)]
    assert knight["target_uid"] in red


def test_mighty_miner_switches_lane_under_ground_and_drops_a_bomb():
    b, uid = after_press("MightyMiner", 0)
    assert len(json.loads(b.state_json())["spells"]) == 1  # the bomb left behind
    x = unit(b, uid)["x"]
    b.step([], 1)
    miner = unit(b, uid)
    arena_width = 2 * kobrant.Battle.tower_positions()[0][0][0]
    assert miner["status_flags"] & BIT["underground"]
    assert miner["dest_x"] == arena_width - x
    # It travels at its switch's pace, and comes up in the other lane.
    assert abs(miner["x"] - x) < 20000
    for _ in range(40):
        b.step([], 1)
        if not unit(b, uid)["status_flags"] & BIT["underground"]:
            break
    assert unit(b, uid)["x"] == arena_width - x


def test_monk_deflects_for_its_active_time():
    b, uid = after_press("Monk", 0)
    monk = unit(b, uid)
    assert monk["status_flags"] & BIT["ability_active"]
    assert 70 <= monk["ability_ticks"] <= 80
    assert len(monk["buffs"]) >= 2  # the protection and the stay
    # He stands while he deflects, where an unpressed monk walks on.
    plain, _ = after_press("Monk", 0, pressed=False)
    at, plain_at = (monk["x"], monk["y"]), (unit(plain, uid)["x"], unit(plain, uid)["y"])
    b.step([], 20)
    plain.step([], 20)
    assert (unit(b, uid)["x"], unit(b, uid)["y"]) == at
    assert (unit(plain, uid)["x"], unit(plain, uid)["y"]) != plain_at
    b.step([], 90)
    assert not unit(b, uid)["status_flags"] & BIT["ability_active"]


def test_little_prince_calls_his_guardian():
    pressed, _ = after_press("LittlePrince", 40)
    plain, _ = after_press("LittlePrince", 40, pressed=False)
    assert len(troops(pressed)) == len(troops(plain)) + 1


def test_goblinstein_links_the_monster_and_its_doctor():
    # Red knights stand between the monster and where its doctor walks.
    spawns = [(1, 1, AT[0] + dx, AT[1] + 30000, -1) for dx in (-20000, 0, 20000)]
    pressed, _ = after_press("Goblinstein", 60, spawns=spawns)
    plain, _ = after_press("Goblinstein", 60, pressed=False, spawns=spawns)
    hp = lambda b: sum(u["hp"] for u in troops(b, 1))
    assert hp(pressed) < hp(plain)


def test_boss_bandit_vanishes_and_warps_back_with_a_second_charge():
    b, uid = after_press("BossBandit", 2)
    bandit = unit(b, uid)
    assert bandit["status_flags"] & BIT["invisible"]
    y = bandit["y"]
    b.step([], 10)
    assert unit(b, uid)["y"] < y - 40000  # warped back toward its own side
    # Two charges: not ready until the cooldown has run, then pressable once more, then spent.
    assert b.check_deploy(0, 4, 0, 0) == REASON["ABILITY_NOT_READY"]
    b.step([], 60)
    assert press(b) == OK
    assert b.check_deploy(0, 4, 0, 0) == REASON["ABILITY_SPENT"]


# --- refusals ----------------------------------------------------------------------------------


@pytest.mark.parametrize("case, setup, team, slot, reason", [
    ("no champion in the deck", lambda: battle("Barbarians"), 0, 4, "NO_HERO"),
    ("the champion not yet played", lambda: battle("Monk"), 0, 4, "NO_HERO"),
    ("a button past the side's buttons", lambda: played("Monk")[0], 0, 5, "NO_HERO"),
    ("the last button", lambda: played("Monk")[0], 0, 6, "NO_HERO"),
    ("Red has no champion", lambda: played("Monk")[0], 1, 4, "NO_HERO"),
    ("the hero died", lambda: dead_hero(), 0, 4, "NO_HERO"),
    ("too early", lambda: early(), 0, 4, "TOO_EARLY"),
    ("not enough elixir", lambda: broke(), 0, 4, "NOT_ENOUGH_ELIXIR"),
    ("used once", lambda: pressed_once("Monk"), 0, 4, "ABILITY_SPENT"),
    ("a charge recharging", lambda: pressed_once("BossBandit"), 0, 4, "ABILITY_NOT_READY"),
    ("a press waiting its turn", lambda: waiting(), 0, 4, "CARD_PENDING"),
    ("the battle is over", lambda: over(), 0, 4, "GAME_OVER"),
    ("no such slot", lambda: played("Monk")[0], 0, 7, "BAD_SLOT"),
    ("no such team", lambda: played("Monk")[0], 2, 4, "BAD_TEAM"),
])
def test_press_refusals(case, setup, team, slot, reason):
    b = setup()
    assert b.check_deploy(team, slot, 0, 0) == REASON[reason], case
    assert press(b, team, slot) == REASON[reason], case


def test_a_command_of_no_such_team_names_no_card():
    b = played("Monk")[0]
    for slot in (0, 4):
        (card_id, reason, *_), = b.step([(2, slot, 0, 0)], 1)
        assert (card_id, reason) == (-1, REASON["BAD_TEAM"]), slot


def dead_hero():
    # Red Pekkas on the Little Prince kill him.
    b, hero = played("LittlePrince", spawns=[(1, 7, AT[0] + dx, AT[1] + 20000, -1) for dx in (-10000, 10000)])
    for _ in range(60):
        if unit(b, hero["uid"]) is None:
            return b
        b.step([], 10)
    raise AssertionError("the hero lives on")


def early():
    b = kobrant.Battle(["Monk"] + FILLERS, SLOTS)
    b.reset(5, [list(range(8))] * 2, 0, 0, [10000, 10000], None, [(0, 0, *AT, -1)])
    b.step([], LOCKOUT - 1)
    return b


def broke():
    # Three elixir and what the lockout brings in, less the Little Prince's three: short of his button's three.
    b, _ = played("LittlePrince", elixir=3000)
    return b


def pressed_once(champion):
    b, _ = played(champion)
    assert press(b) == OK
    return b


def over():
    b = kobrant.Battle(["Monk"] + FILLERS, SLOTS,
                       calibration_overrides={"match.REGULAR_TIME_S": "6", "match.OVERTIME_S": "0"})
    b.reset(5, [list(range(8))] * 2, 0, 0, None, None, [(0, 0, *AT, -1)])
    b.step([], 130)
    assert json.loads(b.state_json())["game_over"]
    return b


def test_a_second_press_in_one_step_is_a_duplicate():
    b, _ = played("Monk")
    assert [r[1] for r in b.step([(0, 4, 0, 0), (0, 4, 0, 0)], 1)] == [OK, REASON["DUPLICATE_TEAM"]]


def test_a_press_reports_its_card_and_where_its_champion_stands():
    b, hero = played("Monk")
    at = next(u for u in entities(b) if u["uid"] == hero["uid"])
    tick = json.loads(b.state_json())["tick"]
    assert b.step([(0, 4, 1, 2)], 0) == [(0, OK, tick, at["x"], at["y"])]


def test_a_press_under_a_command_delay_waits_then_pays():
    b, _ = played("Monk", delay=5)
    elixir = player(b)["elixir_milli"]
    accepted = json.loads(b.state_json())["tick"]
    assert press(b) == OK
    waiting = player(b)
    assert len(waiting["pending"]) == 1 and waiting["pending_cost"] == CHAMPIONS["Monk"]
    assert [c[:2] for c in b.pending_commands(0)] == [("ability", 4)]
    assert waiting["elixir_milli"] >= elixir  # nothing paid yet
    b.step([], 5)
    ran = player(b)
    assert ran["pending"] == [] and b.pending_commands(0) == [] and ran["abilities"][0][:2] == [0, 1]
    assert ran["elixir_milli"] < waiting["elixir_milli"]
    # Logged by the tick it ran in, as the button's command slot.
    assert b.step_commands_run() == [(accepted + 5, 0, "ability", 4, 0)]
    assert b.commands_run() == [(0, "ability", 0)]
    b.step([], 0)
    assert b.step_commands_run() == []


def waiting():
    b, _ = played("Monk", delay=5)
    assert press(b) == OK
    return b


# --- whole battles that press ------------------------------------------------------------------

NAMES = sorted(CHAMPIONS) + ["Knight", "Archer", "Fireball", "Musketeer", "Giant"]
END = 1200
# Elixir to spare, so that champions come down and their buttons are pressed again and again.
OVERRIDES = {"match.MANA_REGEN_MS_1X": "700", "match.MANA_REGEN_MS_2X": "700"}


def pressing_battle(seed):
    """A battle of three champions a side whose buttons are pressed as soon as they are ready; the
    commands it ran, its snapshots a few ticks after presses, and its hash after every tick."""
    rnd = random.Random(seed)
    champions = rnd.sample(range(len(CHAMPIONS)), 6)
    others = list(range(len(CHAMPIONS), len(NAMES)))
    decks = [champions[:3] + others, champions[3:] + others]
    a = kobrant.Battle(NAMES, SLOTS, calibration_overrides=OVERRIDES)
    a.reset(rnd.randrange(2**63), decks, 1, 0, None, None, [])
    commands, snapshots, hashes, pressed = {}, {}, [], 0
    save_at = set()
    for t in range(END):
        if t in save_at:
            snapshots[t] = a.save()
        if t % 6 == 0:
            team = t // 6 % 2
            y = rnd.randrange(30000, 250000) if team == 0 else rnd.randrange(326000, 546000)
            commands[t] = [(team, rnd.randrange(4), rnd.randrange(20000, 304000), y)]
        elif t % 3 == 0:
            ready = [(team, slot, 0, 0) for team in (0, 1) for slot in rnd.sample((4, 5, 6), 3)
                     if a.check_deploy(team, slot, 0, 0) == OK]
            # One command a side a tick.
            commands[t] = [c for i, c in enumerate(ready) if c[0] not in [d[0] for d in ready[:i]]]
        got = a.step(commands.get(t, []), 1)
        if any(c[1] >= 4 and r[1] == OK for c, r in zip(commands.get(t, []), got)):
            pressed += 1
            # Saved a few ticks after the first press, and after later ones while runs pile up.
            if pressed in (1, 8, 20):
                save_at.add(t + 1 + rnd.randrange(12))
        hashes.append(a.state_hash())
    return commands, snapshots, hashes, pressed


def test_pressing_battles_saved_at_random_ticks_run_on_alike_here_and_in_another_process():
    cases, presses = [], 0
    for seed in range(4):
        commands, snapshots, hashes, pressed = pressing_battle(seed)
        presses += pressed
        assert snapshots
        for t, snap in snapshots.items():
            assert continue_from(snap, commands, t, END, NAMES, OVERRIDES) == hashes[t:], t
            cases.append((snap.decode("latin-1"), commands_to_json(commands), t, END, hashes[t:]))
    assert presses >= 80  # buttons of many champions, pressed again as they recharge or come back
    assert in_another_process("test_snapshot", "continued_cases", [c[:4] for c in cases], NAMES,
                              OVERRIDES) == [c[4] for c in cases]


def test_a_pressing_battle_runs_alike_in_another_process():
    assert in_another_process("test_press", "pressing_hashes", 7) == pressing_hashes(7)


def pressing_hashes(seed):
    return pressing_battle(seed)[2]
