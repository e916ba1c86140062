"""The Battle class: construction, reset, step, the command logs and the state view."""

import json
import re
import subprocess
import sys
import threading

import pytest

import kobrant

SLOTS = [[0, 1, 2], [0, 1, 2]]
NAMES = ["Knight", "Archer", "Goblins", "Giant", "Pekka", "Minions", "Barbarians", "Skeletons"]
DECK = list(range(8))
NO_RESET = re.escape("Battle.reset() has not been called")


def fresh(**kw):
    return kobrant.Battle(NAMES, SLOTS, **kw)


def started(seed=7, **kw):
    b = fresh(**kw)
    b.reset(seed, [DECK, DECK], 1, 0, None, None, [])
    return b


@pytest.fixture
def battle():
    return started()


# --- construction ----------------------------------------------------------------------------


CANONICAL = [
    "Knight", "Archer", "Goblins", "Giant", "Pekka", "Minions", "Balloon", "Witch", "Barbarians", "Golem",
    "Skeletons", "Valkyrie", "SkeletonArmy", "Bomber", "Musketeer", "BabyDragon", "Prince", "Wizard", "MiniPekka",
    "SpearGoblins", "GiantSkeleton", "HogRider", "MinionHorde", "IceWizard", "RoyalGiant", "SkeletonWarriors",
    "Princess", "DarkPrince", "ThreeMusketeers", "LavaHound", "IceSpirits", "FireSpirits", "Miner", "ZapMachine",
    "Bowler", "RageBarbarian", "BattleRam", "InfernoDragon", "IceGolemite", "MegaMinion", "BlowdartGoblin",
    "GoblinGang", "ElectroWizard", "AngryBarbarians", "Hunter", "AxeMan", "Assassin", "RoyalRecruits", "DarkWitch",
    "Bats", "Ghost", "RamRider", "MiniSparkys", "Rascals", "MovingCannon", "MegaKnight", "SkeletonBalloon",
    "DartBarrell", "Wallbreakers", "RoyalHogs", "GoblinGiant", "Fisherman", "EliteArcher", "ElectroDragon",
    "Firecracker", "MightyMiner", "ElixirGolem", "BattleHealer", "SkeletonKing", "ArcherQueen", "GoldenKnight",
    "SuperIceGolemite", "Monk", "SuperArcher", "RoyalRecruits_Chess", "SkeletonDragons", "SuperHogRiderTerry",
    "WitchMother", "ElectroSpirit", "ElectroGiant", "PrinceBuff", "Phoenix", "TriWizards", "GoblinDemolisher",
    "GoblinMachine", "SuspiciousBush", "SuperKnight", "SkeletonWarriors_SpookyChess", "GiantBuffer", "Berserker",
    "MergeMaiden_Normal", "MergeMaiden_Mounted", "Ronin", "Cannon", "GoblinHut", "Mortar", "InfernoTower", "BombTower",
    "BarbarianHut", "Tesla", "Elixir Collector", "Xbow", "Tombstone", "FirespiritHut", "BarbarianLauncher",
    "GoblinCage", "GoblinDrill", "GoblinPartyHut", "Fireball", "Arrows", "Rage", "Rocket", "GoblinBarrel", "Freeze",
    "Mirror", "Lightning", "Zap", "Poison", "Graveyard", "Log", "Tornado", "Clone", "Earthquake", "BarbLog", "Heal",
    "Snowball", "RoyalDelivery", "WarmSpell", "DarkMagic", "GoblinCurse", "MergeMaiden", "Vines", "MinionGiant",
    "LittlePrince", "Goblinstein", "BossBandit",
]


def test_default_catalogue_follows_the_canonical_order():
    assert len(CANONICAL) == 136
    b = kobrant.Battle(None, SLOTS)
    names = [row[0] for row in json.loads(b.catalogue_json())]
    named = [n for n in names if n in CANONICAL]
    # The names the list gives come first, in its order; the other cards follow in table order.
    assert names[:len(named)] == [n for n in CANONICAL if n in names]
    table = [c["name"] for c in json.loads(kobrant.EMBEDDED_CARDS_JSON)["cards"]]
    rest = names[len(named):]
    assert rest and rest == [n for n in table if n in rest]
    b.reset(1, [[0, 1, 2], [0, 1, 2]], 0, 0, None, None, [])
    state = json.loads(b.state_json())
    assert state["players"][0]["deck"] == [0, 1, 2]


def test_a_second_name_reaching_the_same_row_is_listed_twice():
    with pytest.raises(ValueError, match=r'^card "Knight" listed twice$'):
        kobrant.Battle(["Knight", "Knight"], SLOTS)


@pytest.mark.parametrize(
    "kwargs, error, message",
    [
        (dict(card_names=["KingTower"]), ValueError, '"KingTower" is a crown tower, not a card'),
        (dict(card_names=["NoSuchCard"]), ValueError, 'card "NoSuchCard" is not simulable: not in cards.json'),
        (dict(card_names=["Skeleton"]), ValueError, '"Skeleton" is a unit a spell releases, not a card'),
        (dict(card_names="Knight"), TypeError, "argument 'card_names': Can't extract `str` to `Vec`"),
        (dict(card_names=[1]), TypeError, "argument 'card_names': "),
        (dict(slot_of_k=[[0, 1, 2]]), ValueError, "expected a sequence of length 2 (got 1)"),
        (dict(slot_of_k=[[0, 1], [0, 1, 2]]), ValueError, "expected a sequence of length 3 (got 2)"),
        (dict(path_search="none"), ValueError, 'path_search "none" has no engine implementation'),
        (dict(ground_y_clamp="None"), ValueError, 'ground_y_clamp "None" has no engine implementation'),
        (dict(tap_snap="x"), ValueError, 'tap_snap "x" has no engine implementation'),
        (dict(ground_deploy_point="x"), ValueError, 'ground_deploy_point "x" has no engine implementation'),
        (dict(death_spawn_pushback="x"), ValueError, 'death_spawn_pushback "x" has no engine implementation'),
        (dict(calibration_overrides={"time.TICK_MS": '"x"'}), ValueError, "the overridden ledger does not load: "),
        (dict(level=2**31), OverflowError, "argument 'level'"),
        (dict(level=0), ValueError, "level 0: "),
        (dict(tower_level=0), ValueError, "tower_level 0: "),
        (dict(calibration_overrides={"nodot": "1"}), ValueError, '"nodot": an override is named `section.KEY`'),
        (
            dict(calibration_overrides={"time.NO_SUCH_KEY": "1"}),
            ValueError,
            '"time.NO_SUCH_KEY" is not a key in the ledger, and an override cannot add one',
        ),
        (
            dict(calibration_overrides={"time.TICK_MS": "[1"}),
            ValueError,
            '"time.TICK_MS": "[1" is not JSON (',
        ),
        (dict(calibration_overrides={"time.TICK_MS": 50}), TypeError, "argument 'calibration_overrides'"),
    ],
)
def test_construction_refusals(kwargs, error, message):
    args = dict(card_names=NAMES, slot_of_k=SLOTS)
    args.update(kwargs)
    with pytest.raises(error) as info:
        kobrant.Battle(**args)
    assert str(info.value).startswith(message)


def test_the_first_bad_override_in_name_order_is_reported():
    with pytest.raises(ValueError, match="^\"a.b\""):
        fresh(calibration_overrides={"z": "1", "a.b": "1"})


def test_bad_override_is_reported_before_a_bad_option():
    with pytest.raises(ValueError, match="an override is named"):
        fresh(calibration_overrides={"z": "1"}, path_search="none")


def test_accepted_options_and_empty_overrides():
    b = fresh(ground_y_clamp="none", path_search="trace_fitted_astar", calibration_overrides={})
    assert b.calibration_overrides() == {}
    assert b.command_delay_ticks() == (0, 0)
    assert b.step_commands_run() == []


def test_overrides_come_back_canonical_and_in_the_state_view():
    shipped = json.loads(kobrant.EMBEDDED_CALIBRATION_JSON)
    value = shipped["match"]["REGULAR_TIME_S"]["value"]
    b = fresh(calibration_overrides={"match.REGULAR_TIME_S": " %d " % value})
    assert b.calibration_overrides() == {"match.REGULAR_TIME_S": str(value)}
    b.reset(1, [DECK, DECK], 0, 0, None, None, [])
    text = b.state_json()
    assert text.endswith(b',"calibration_overrides":{"match.REGULAR_TIME_S":%d}}' % value)


def test_levels():
    assert fresh().card_level() == 11
    assert fresh().tower_level() == 11
    b = fresh(level=9)
    assert (b.card_level(), b.tower_level()) == (9, 9)
    assert fresh(level=9, tower_level=10).tower_level() == 10


def test_empty_catalogue():
    b = kobrant.Battle([], SLOTS)
    with pytest.raises(ValueError, match="^unknown card id 0$"):
        b.reset(1, [[0], [0]], 0, 0, None, None, [])


# --- reset -----------------------------------------------------------------------------------


RESET_ARGS = dict(seed=1, decks=[DECK, DECK], shuffle=0, start_tick=0, elixir_milli=None, tower_hp=None, spawns=[])


@pytest.mark.parametrize(
    "change, error, message",
    [
        (dict(shuffle=3), ValueError, "unknown shuffle mode 3"),
        (dict(shuffle=256), OverflowError, "argument 'shuffle'"),
        (dict(seed=-1), OverflowError, "argument 'seed'"),
        (dict(decks="ab"), TypeError, "argument 'decks': Can't extract `str` to `Vec`"),
        (dict(decks=[DECK]), ValueError, "decks must be [blue, red]"),
        (dict(decks=[DECK, [99]]), ValueError, "unknown card id 99"),
        (dict(spawns=[[0, 0, 1, 1, -1]]), TypeError, "argument 'spawns'"),
        (dict(spawns=[(0, 0, 1, 1)]), ValueError, "expected tuple of length 5, but got tuple of length 4"),
        (dict(spawns=[(5, 0, 1, 1, -1)]), ValueError, "bad spawn team 5"),
        (dict(elixir_milli=[1]), ValueError, "elixir_milli must have two entries"),
        (dict(tower_hp=[[1, 1, 1]]), ValueError, "tower_hp must be [team][3]"),
        (dict(tower_levels=[11]), ValueError, "tower_levels must be [blue, red]"),
        (dict(tower_levels="x"), TypeError, "argument 'tower_levels'"),
        (dict(start_tick=2**32), OverflowError, "argument 'start_tick'"),
    ],
)
def test_reset_refusals_keep_the_previous_battle(change, error, message):
    b = started()
    b.step([], 5)
    before = b.state_json()
    args = dict(RESET_ARGS)
    args.update(change)
    with pytest.raises(error) as info:
        b.reset(**args)
    assert str(info.value).startswith(message)
    assert b.state_json() == before


@pytest.mark.parametrize("first", [(0, 0, 90000, 90000, 500), (0, 0, 90000, 90000, -1)])
def test_setup_spawns_equal_but_for_hp_come_in_the_order_of_the_hp_passed(first):
    b = fresh()
    others = {(0, 0, 90000, 90000, 500): (0, 0, 90000, 90000, -1), (0, 0, 90000, 90000, -1): (0, 0, 90000, 90000, 500)}
    b.reset(7, [DECK, DECK], 0, 0, None, None, [first, others[first]])
    made = [e for e in json.loads(b.state_json())["entities"] if e[5:7] == [90000, 90000]]
    # The -1, which asks for the Knight's own hitpoints, sorts below 500 though its hitpoints are more.
    assert [e[7] for e in made] == [made[0][8], 500]
    assert made[0][0] < made[1][0]


def test_a_refused_first_reset_leaves_no_battle():
    b = fresh()
    with pytest.raises(ValueError):
        b.reset(1, [DECK, DECK], 3, 0, None, None, [])
    with pytest.raises(RuntimeError, match=NO_RESET):
        b.step([], 1)


@pytest.mark.parametrize(
    "call",
    [
        lambda b: b.step([], 1),
        lambda b: b.state_json(),
        lambda b: b.commands_run(),
        lambda b: b.pending_commands(0),
        lambda b: b.mirror_target(0),
    ],
)
def test_methods_that_need_a_battle(call):
    with pytest.raises(RuntimeError, match="^" + NO_RESET + "$"):
        call(fresh())


def test_queries_that_need_no_battle():
    b = fresh()
    assert b.step_commands_run() == []
    assert b.command_delay_ticks() == (0, 0)
    assert json.loads(b.unit_types_json())
    assert len(b.unit_types_digest()) == 16


# --- step ------------------------------------------------------------------------------------


def test_step_without_commands(battle):
    assert battle.step([], 0) == []
    assert json.loads(battle.state_json())["tick"] == 0
    assert battle.step([], 3) == []
    assert json.loads(battle.state_json())["tick"] == 3


@pytest.mark.parametrize(
    "commands, error, message",
    [
        ("abc", TypeError, "argument 'commands': Can't extract `str` to `Vec`"),
        ([(0, 0, 1)], ValueError, "expected tuple of length 4, but got tuple of length 3"),
        ([[0, 0, 1, 1]], TypeError, "argument 'commands'"),
        ([(0, 0, 2**31, 0)], OverflowError, "argument 'commands'"),
    ],
)
def test_step_conversion_errors_change_nothing(battle, commands, error, message):
    before = battle.state_json()
    with pytest.raises(error) as info:
        battle.step(commands, 1)
    assert str(info.value).startswith(message)
    assert battle.state_json() == before


def test_step_bad_ticks(battle):
    with pytest.raises(OverflowError, match="argument 'ticks'"):
        battle.step([], -1)


def test_step_results_in_input_order(battle):
    # Bad team, bad slot, and two slots past the hand: one result per command, each its own reason.
    rows = battle.step([(5, 0, 1, 2), (0, -1, 3, 4), (1, 9, 5, 6), (0, 4, 7, 8)], 0)
    assert [(r[0], r[1], r[2], r[3], r[4]) for r in rows][:2] == [(-1, 1, 0, 1, 2), (-1, 2, 0, 3, 4)]
    assert [r[3:] for r in rows] == [(1, 2), (3, 4), (5, 6), (7, 8)]
    assert all(r[2] == 0 for r in rows)


def test_commands_without_a_card_report_card_id_minus_one():
    b = fresh()
    b.reset(7, [DECK, DECK], 1, 90, [10000, 10000], None, [])
    hand = json.loads(b.state_json())["players"][0]["hand"]
    assert b.step([(0, 0, 100000, 150000)], 1)[0][:2] == (hand[0], 0)
    # The queue's front filled slot 0 at once; slot 1, played within the refill time, stays empty.
    hand = json.loads(b.state_json())["players"][0]["hand"]
    assert b.step([(0, 1, 100000, 150000)], 1)[0][:2] == (hand[1], 0)
    assert json.loads(b.state_json())["players"][0]["hand"][1] == -1
    rows = b.step([(0, 1, 100000, 150000), (-1, 0, 5, 6), (1, 5, 7, 8)], 0)
    assert [r[:2] for r in rows] == [(-1, 3), (-1, 1), (-1, 15)]


def test_game_over_is_reported_before_a_bad_team():
    b = started()
    b.step([], 100000)
    state = json.loads(b.state_json())
    assert state["game_over"]
    tick = state["tick"]
    assert b.step([(5, 0, 0, 0), (0, 0, 0, 0)], 10)[0][1] == 10
    assert json.loads(b.state_json())["tick"] == tick


def test_a_battle_that_ends_mid_step_stops_there():
    b = started()
    b.step([], 100000)
    end = json.loads(b.state_json())["tick"]
    c = started()
    c.step([], end - 1)
    assert not json.loads(c.state_json())["game_over"]
    c.step([], 50)
    state = json.loads(c.state_json())
    assert state["game_over"] and state["tick"] == end


def test_command_delay_is_taken_at_reset():
    b = fresh()
    b.set_command_delay_ticks(3, 4)
    assert b.command_delay_ticks() == (3, 4)
    with pytest.raises(OverflowError):
        b.set_command_delay_ticks(-1, 0)
    assert b.command_delay_ticks() == (3, 4)
    b.reset(1, [DECK, DECK], 0, 0, None, None, [])
    assert b.pending_commands(0) == []
    with pytest.raises(ValueError, match="^team 2$"):
        b.pending_commands(2)


@pytest.mark.parametrize("team", [-1, 2, 5])
def test_mirror_target_team(battle, team):
    with pytest.raises(ValueError, match="^team %d is not 0 or 1$" % team):
        battle.mirror_target(team)


def test_mirror_target_before_any_play(battle):
    assert battle.mirror_target(0) == -1


# --- the hold --------------------------------------------------------------------------------


class Reentering:
    """An int argument whose conversion calls back into the battle. The method table takes the
    object's hold before it converts the arguments, so the inner call meets the outer call's hold."""

    def __init__(self, value, inner):
        self.value, self.inner, self.seen = value, inner, []

    def __index__(self):
        try:
            self.inner()
            self.seen.append("taken")
        except RuntimeError as e:
            self.seen.append(str(e))
        return self.value


REENTERING_OUTER = {
    # exclusive holders
    "reset": lambda b, arg: b.reset(arg, [DECK, DECK], 0, 0, None, None, []),
    "step": lambda b, arg: b.step([], arg),
    "set_command_delay_ticks": lambda b, arg: b.set_command_delay_ticks(arg, 0),
    "debug_nudge": lambda b, arg: b.debug_nudge(0, arg, 0),
    # shared holders
    "check_deploy": lambda b, arg: b.check_deploy(arg, 0, 9000, 9000),
    "hand_costs": lambda b, arg: b.hand_costs(arg),
    "pending_commands": lambda b, arg: b.pending_commands(arg),
}
REENTERING_INNER = {
    "exclusive": lambda b: b.reset(2, [DECK, DECK], 0, 0, None, None, []),
    "shared": lambda b: b.state_json(),
}


@pytest.mark.parametrize(
    "outer, inner, expected",
    [
        ("reset", "exclusive", "Already borrowed"),
        ("reset", "shared", "Already mutably borrowed"),
        ("step", "exclusive", "Already borrowed"),
        ("step", "shared", "Already mutably borrowed"),
        ("set_command_delay_ticks", "exclusive", "Already borrowed"),
        ("set_command_delay_ticks", "shared", "Already mutably borrowed"),
        ("debug_nudge", "exclusive", "Already borrowed"),
        ("debug_nudge", "shared", "Already mutably borrowed"),
        ("check_deploy", "exclusive", "Already borrowed"),
        ("check_deploy", "shared", "taken"),
        ("hand_costs", "exclusive", "Already borrowed"),
        ("hand_costs", "shared", "taken"),
        ("pending_commands", "exclusive", "Already borrowed"),
        ("pending_commands", "shared", "taken"),
    ],
)
def test_a_call_meeting_the_hold_fails_at_once(battle, outer, inner, expected):
    arg = Reentering(0, lambda: REENTERING_INNER[inner](battle))
    REENTERING_OUTER[outer](battle, arg)  # the outer call itself goes through
    assert arg.seen == [expected]
    battle.reset(3, [DECK, DECK], 0, 0, None, None, [])  # and its hold is released


def test_a_hold_is_seen_from_another_thread():
    # The stepping thread parks inside the conversion of `ticks`, with the hold taken and the
    # interpreter lock free, until this thread has made its calls: no clock decides anything.
    b = started()
    other = started()
    parked, resume = threading.Event(), threading.Event()
    failures = []

    def park():
        parked.set()
        if not resume.wait(60):
            failures.append("never resumed")

    def run():
        try:
            b.step([], Reentering(10, park))
        except BaseException as e:  # surfaced by the asserts below
            failures.append(repr(e))
            parked.set()

    t = threading.Thread(target=run)
    t.start()
    try:
        assert parked.wait(60) and not failures
        with pytest.raises(RuntimeError, match="^Already borrowed$"):
            b.reset(1, [DECK, DECK], 0, 0, None, None, [])
        with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
            b.state_json()
        other.step([], 10)  # other objects stay usable
    finally:
        resume.set()
        t.join()
    assert failures == []
    assert json.loads(b.state_json())["tick"] == 10  # the step went on and released its hold


def test_a_conversion_error_releases_the_hold(battle):
    with pytest.raises(TypeError):
        battle.step("x", 1)
    battle.step([], 1)


def test_receiver_must_be_a_battle():
    with pytest.raises(TypeError):
        kobrant.Battle.state_json(object())


# --- the state view --------------------------------------------------------------------------


@pytest.mark.parametrize("tower_levels", [None, [9, 11]])
def test_a_fallen_tower_shows_the_full_hitpoints_it_stood_with(tower_levels):
    def players(tower_hp):
        b = fresh()
        b.reset(7, [DECK, DECK], 1, 0, None, tower_hp, [], tower_levels=tower_levels)
        return json.loads(b.state_json())["players"]

    standing = players(None)
    fallen = players([[1000, 0, 1000], [1000, 1000, 0]])
    for t in (0, 1):
        assert fallen[t]["tower_hp"][1 + t] == 0
        assert fallen[t]["tower_max_hp"] == standing[t]["tower_max_hp"]
        assert standing[t]["tower_max_hp"][1] == standing[t]["tower_max_hp"][2]
    if tower_levels:
        assert standing[0]["tower_max_hp"] != standing[1]["tower_max_hp"]


def test_fresh_state_view(battle):
    state = json.loads(battle.state_json())
    assert list(state) == [
        "tick", "tick_ms", "regular_ticks", "overtime_ticks", "elixir_rate", "overtime", "game_over",
        "winner", "players", "entities", "spells", "projectiles",
    ]
    assert (state["tick"], state["winner"], state["game_over"]) == (0, -1, False)
    towers = state["entities"]
    assert len(towers) == 6
    for row in towers:
        assert len(row) == len(kobrant.ENTITY_FIELDS) and len(row[17]) == 2  # facing is a pair
        assert row[3] == -1 and row[4] in (0, 1, 2)
        assert isinstance(row[14], list) and row[15] == -1
    p = state["players"][0]
    assert list(p) == [
        "team", "elixir_milli", "hand", "hand_costs", "mirror_target", "deck", "forms", "pending_cost",
        "pending", "evo", "abilities", "next_card", "crowns", "tower_hp", "tower_max_hp", "king_active",
    ]
    assert p["deck"] == DECK and p["forms"] == [0] * 8
    assert len(p["hand"]) == 4 and all(0 <= c < 8 for c in p["hand"])
    assert p["tower_hp"] == p["tower_max_hp"]


@pytest.mark.parametrize("tick, overrides, expected", [
    # (regular_ticks, overtime_ticks, elixir_rate, overtime)
    (2399, {}, (3600, 2400, 1, False)),
    (2400, {}, (3600, 2400, 2, False)),  # 60 s left: the speed-up has begun
    (0, {"time.TICK_MS": "70"}, (2572, 1715, 1, False)),  # whole ticks, rounded up
    (3600, {}, (3600, 2400, 2, True)),
    (4800, {}, (3600, 2400, 3, True)),
    (4800, {"match.MANA_REGEN_MS_OVERTIME": "0"}, (3600, 2400, 2, True)),
])
def test_the_clock_and_the_elixir_rate_of_the_state_view(tick, overrides, expected):
    b = fresh(calibration_overrides=overrides)
    b.reset(1, [DECK, DECK], 0, tick, None, None, [])
    state = json.loads(b.state_json())
    assert (state["regular_ticks"], state["overtime_ticks"], state["elixir_rate"], state["overtime"]) == expected


def test_slot_of_k_places_the_tower_values():
    b = kobrant.Battle(NAMES, [[1, 0, 2], [0, 0, 0]])
    b.reset(1, [DECK, DECK], 0, 0, None, [[4000, 3000, 2000], [4000, 3000, 2000]], [])
    players = json.loads(b.state_json())["players"]
    assert players[0]["tower_hp"] == [3000, 4000, 2000]
    assert players[1]["tower_hp"] == [2000, 0, 0]


def test_text_is_compact(battle):
    text = battle.state_json()
    assert isinstance(text, bytes)
    assert b" " not in text and b"\n" not in text


def test_unit_types_digest_is_fnv1a64_of_the_json():
    b = fresh()
    text = b.unit_types_json().encode()
    h = 0xCBF29CE484222325
    for byte in text:
        h = ((h ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    assert b.unit_types_digest() == "%016x" % h
    names = json.loads(text)
    assert names == sorted(names, key=lambda s: s.encode())
    assert kobrant.Battle([], SLOTS).unit_types_json() == b.unit_types_json()


def test_tower_no_deploy_rects(battle):
    assert battle.tower_no_deploy_rects() == [
        [[0, -90000, 324000, 198000], [-36000, -72000, 162000, 306000], [162000, -72000, 360000, 306000]],
        [[0, 378000, 324000, 666000], [-36000, 270000, 162000, 648000], [162000, 270000, 360000, 648000]],
    ]


# --- determinism -----------------------------------------------------------------------------

SCRIPT = r"""
import hashlib, sys, kobrant
names = %r
b = kobrant.Battle(names, [[0, 1, 2], [0, 1, 2]])
b.reset(99, [list(range(8)), list(range(8))], 1, 0, None, None, [])
h = hashlib.sha256()
for tick in range(400):
    b.step([], 1)
    h.update(b.state_json())
print(h.hexdigest())
""" % (NAMES,)


def test_same_inputs_give_the_same_state_text_across_processes():
    out = [
        subprocess.run([sys.executable, "-c", SCRIPT], check=True, capture_output=True, text=True).stdout
        for _ in range(2)
    ]
    assert out[0] == out[1] and len(out[0].strip()) == 64


# --- deploy reasons and commands -------------------------------------------------------------

OWN = (108000, 99000)  # open ground on Blue's side, a tile centre
RED_OWN = (108000, 477000)


def at_tick_100(elixir=None, delay=(0, 0)):
    b = fresh()
    b.set_command_delay_ticks(*delay)
    b.reset(7, [DECK, DECK], 0, 0, elixir, None, [])
    b.step([], 100)
    return b


@pytest.mark.parametrize(
    "team, slot, x, y, reason",
    [
        (0, 0, *OWN, 0),
        (1, 0, *RED_OWN, 0),
        (5, 0, *OWN, 1),
        (-1, 0, *OWN, 1),
        (0, -1, *OWN, 2),
        (0, 7, *OWN, 2),
        (0, 0, -9000, -9000, 5),
        (0, 0, 9000, 270000, 6),
        (0, 0, 9000, 9000, 7),
        (0, 0, 162000, 450000, 8),
        (1, 0, *OWN, 8),
        (0, 4, *OWN, 15),
        (1, 6, *OWN, 15),  # the last button, a press like the first
    ],
)
def test_reason_codes(team, slot, x, y, reason):
    assert at_tick_100().check_deploy(team, slot, x, y) == reason


def test_reason_too_early_before_tick_90():
    b = fresh()
    b.reset(7, [DECK, DECK], 0, 0, None, None, [])
    b.step([], 89)
    assert b.check_deploy(0, 0, *OWN) == 13
    b.step([], 1)
    assert b.check_deploy(0, 0, *OWN) == 0


def test_reason_not_enough_elixir():
    assert at_tick_100(elixir=[0, 0]).check_deploy(0, 0, *OWN) == 4


def test_game_over_comes_before_team_and_slot():
    b = started()
    b.step([], 100000)
    assert [b.check_deploy(t, s, *OWN) for t, s in [(0, 0), (5, 0), (0, -1)]] == [10, 10, 10]


def test_duplicate_team_and_order_of_application():
    b = at_tick_100()
    hand = json.loads(b.state_json())["players"][0]["hand"]
    rows = b.step([(0, 1, *OWN), (1, 0, *RED_OWN), (0, 0, *OWN), (0, -1, *OWN)], 0)
    assert [r[1] for r in rows] == [0, 0, 11, 2]
    assert rows[0][0] == hand[1]
    after = json.loads(b.state_json())
    assert after["players"][0]["hand"][1] != hand[1] or after["players"][0]["mirror_target"] == hand[1]
    assert b.mirror_target(0) == hand[1]
    assert after["players"][0]["elixir_milli"] < 7000


def test_an_accepted_play_puts_units_on_the_board():
    b = at_tick_100()
    before = len(json.loads(b.state_json())["entities"])
    rows = b.step([(0, 0, *OWN)], 30)
    assert rows[0][1] == 0
    state = json.loads(b.state_json())
    assert len(state["entities"]) > before
    assert any(e[3] == rows[0][0] for e in state["entities"])


def test_command_delay_parks_the_play_and_runs_it_later():
    b = at_tick_100(delay=(5, 0))
    card = b.step([(0, 0, *OWN)], 0)[0][0]
    assert b.pending_commands(0) == [("deploy", card, OWN[0], OWN[1], 5, b.hand_costs(0)[0])]
    assert b.pending_commands(1) == []
    assert b.check_deploy(0, 0, *OWN) == 18
    state = json.loads(b.state_json())["players"][0]
    assert state["pending"] == [[0, card, OWN[0], OWN[1], 5, state["pending_cost"]]]
    b.step([], 4)
    assert b.step_commands_run() == []
    assert b.pending_commands(0)[0][4] == 1
    b.step([], 3)
    assert b.step_commands_run() == [(105, 0, "deploy", card, 0)]
    assert b.pending_commands(0) == []
    # A load, and a reset, start their battle with an empty log.
    b.load(b.save())
    assert b.step_commands_run() == []
    b.step([], 0)
    b.step([], 1)
    assert b.commands_run() == [] and b.step_commands_run() == []


def test_a_delayed_play_of_a_card_held_twice_plays_the_lower_slot():
    b = fresh()
    b.set_command_delay_ticks(5, 0)
    b.reset(7, [[0, 0, 1, 2, 3, 4, 5, 6], DECK], 0, 0, None, None, [])
    b.step([], 100)
    hand = json.loads(b.state_json())["players"][0]["hand"]
    assert hand[0] == hand[1]
    b.step([(0, 1, *OWN)], 0)
    b.step([], 6)
    assert [r[4] for r in b.step_commands_run()] == [0]
    after = json.loads(b.state_json())["players"][0]["hand"]
    assert after[1] == hand[1] and after[0] != hand[0]


def test_a_reset_empties_the_step_log():
    b = at_tick_100(delay=(1, 0))
    b.step([(0, 0, *OWN)], 2)
    assert len(b.step_commands_run()) == 1
    b.reset(1, [DECK, DECK], 0, 0, None, None, [])
    assert b.step_commands_run() == []


def test_hand_costs(battle):
    with pytest.raises(ValueError, match="^team 5 is not 0 or 1$"):
        fresh().hand_costs(5)
    costs = battle.hand_costs(0)
    assert len(costs) == 4 and all(c > 0 for c in costs)
    assert json.loads(battle.state_json())["players"][0]["hand_costs"] == costs


def test_scripted_plays_give_the_same_texts_across_processes():
    script = SCRIPT.replace("b.step([], 1)", "b.step([(0, 0, 108000, 99000), (1, 0, 108000, 477000)] if tick %% 60 == 0 else [], 1)" % ())
    out = [
        subprocess.run([sys.executable, "-c", script], check=True, capture_output=True, text=True).stdout
        for _ in range(2)
    ]
    assert out[0] == out[1]


# --- mechanic lists and debug rows -----------------------------------------------------------

LISTS = [
    "hidden_uids", "spawner_states", "enchant_states", "enchant_timers", "charge_states", "hide_states",
    "rider_states", "clone_states", "debug_units", "debug_contact",
]


@pytest.mark.parametrize("name", LISTS)
def test_lists_need_a_battle_and_start_empty(name):
    with pytest.raises(RuntimeError, match="^" + NO_RESET + "$"):
        getattr(fresh(), name)()
    assert getattr(started(), name)() == []


MECHANICS = ["Knight", "Cannon", "Archer"]


def with_units():
    b = kobrant.Battle(MECHANICS, SLOTS)
    b.reset(3, [[0, 1, 2], [0, 1, 2]], 0, 0, None, None,
            [(0, 0, 63000, 180000, -1), (0, 1, 99000, 207000, -1), (1, 2, 261000, 400000, -1)])
    return b


def uids_of(b, card_id):
    return [e[0] for e in json.loads(b.state_json())["entities"] if e[3] == card_id]


def test_debug_rows_list_troops_only():
    b = with_units()
    b.step([], 1)
    knight, cannon, archer = (uids_of(b, i) for i in range(3))
    assert cannon and all(name != "debug_units" and getattr(b, name)() == [] for name in LISTS[:8])
    units = b.debug_units()
    assert sorted(u[0] for u in units) == sorted(knight + archer)
    assert {u[1] for u in units} == {"Knight", "Archer"}
    assert all(isinstance(u[6], list) for u in units)
    assert [c[0] for c in b.debug_contact()] == [u[0] for u in units]


def test_debug_nudge():
    b = with_units()
    uid = uids_of(b, 0)[0]
    before = {e[0]: e for e in json.loads(b.state_json())["entities"]}
    assert b.debug_nudge(uid, 1, 0) is True
    after = {e[0]: e for e in json.loads(b.state_json())["entities"]}
    assert after[uid][5] == before[uid][5] + 1 and after[uid][6] == before[uid][6]
    assert b.debug_nudge(uid, 0, 0) is True
    assert b.debug_nudge(10**9, 1, 1) is False
    assert {e[0]: e[5:7] for e in json.loads(b.state_json())["entities"]} == {k: v[5:7] for k, v in after.items()}
    with pytest.raises(OverflowError, match="argument 'dx'"):
        b.debug_nudge(uid, 2**31, 0)
    with pytest.raises(RuntimeError, match="^" + NO_RESET + "$"):
        fresh().debug_nudge(0, 0, 0)


def test_building_placement():
    b = kobrant.Battle(["Cannon", "Knight", "Archer", "Goblins"], SLOTS)
    with pytest.raises(RuntimeError, match="^" + NO_RESET + "$"):
        b.building_placement(0, "Cannon", *OWN)
    b.reset(5, [[0, 1, 2, 3], [0, 1, 2, 3]], 0, 0, None, None, [])
    b.step([], 100)
    with pytest.raises(ValueError, match="^team must be 0 or 1$"):
        b.building_placement(2, "Cannon", *OWN)
    with pytest.raises(ValueError, match="^unknown card Nope$"):
        b.building_placement(0, "Nope", *OWN)
    assert b.building_placement(0, "Knight", *OWN) is None
    # A tap that no building fits at is relocated; a play of the card there goes down at that point.
    tap = (162000 + 1000, 54000 + 80000)
    placed = b.building_placement(0, "Cannon", *tap)
    assert placed is not None
    cx, cy, box = placed
    assert box[0] < cx < box[2] and box[1] < cy < box[3]
    slot = json.loads(b.state_json())["players"][0]["hand"].index(0)
    rows = b.step([(0, slot, *tap)], 0)
    assert rows[0][1] == 0 and rows[0][3:] == (cx, cy)


# --- catalogue queries -----------------------------------------------------------------------


def test_catalogue_rows():
    assert kobrant.Battle([], SLOTS).catalogue_json() == "[]"
    b = kobrant.Battle(["Knight", "Cannon"], SLOTS)
    text = b.catalogue_json()
    assert " " not in text
    knight, cannon = json.loads(text)
    assert len(knight) == len(kobrant.CATALOGUE_FIELDS)
    assert knight[0] == "Knight" and knight[1] == 0 and knight[7] is None and knight[8] == "TROOP"
    assert knight[6] == b.unit_hitpoints(0, 11)[0][2]
    assert cannon[1] == 1 and cannon[8] == "BUILDING"
    assert cannon[7] == (2 * cannon[4] + 17999) // 18000 + 1
    assert knight[9] is None and knight[10] is None and knight[11] is False and knight[12] == 0


def test_catalogue_hitpoints_follow_the_card_level():
    low = json.loads(kobrant.Battle(["Knight"], SLOTS, level=9).catalogue_json())[0][6]
    high = json.loads(kobrant.Battle(["Knight"], SLOTS).catalogue_json())[0][6]
    assert low < high


def test_unit_hitpoints():
    b = kobrant.Battle(["Knight"], SLOTS)
    rows = b.unit_hitpoints(0, 11)
    assert rows[0][:2] == ("own", "Knight") and rows[0][2] > 0
    assert all(r[0] in kobrant.UNIT_ROLES for r in rows)
    assert b.unit_hitpoints(0, 9)[0][2] < rows[0][2]
    for bad in (-1, 1):
        with pytest.raises(ValueError, match="^unknown card id %d$" % bad):
            b.unit_hitpoints(bad, 11)
    with pytest.raises(ValueError, match="^level 0: "):
        b.unit_hitpoints(0, 0)
    with pytest.raises(OverflowError, match="argument 'level'"):
        b.unit_hitpoints(0, 2**31)


def test_entity_rows_of_a_building_and_a_fresh_troop():
    b = kobrant.Battle(["Cannon", "Knight", "Archer", "Goblins"], SLOTS)
    b.reset(5, [[0, 1, 2, 3], [0, 1, 2, 3]], 0, 0, None, None, [(0, 0, 99000, 171000, 500)])
    b.step([], 100)
    state = json.loads(b.state_json())
    fields = kobrant.ENTITY_FIELDS
    cannon = [dict(zip(fields, e)) for e in state["entities"] if e[3] == 0][0]
    h = ((2 * cannon["radius"] + 17999) // 18000 + 1) * 18000 // 2
    x, y = cannon["x"], cannon["y"]
    assert cannon["footprint"] == [x - h, y - h, x + h, y + h]
    # 100 ticks of its lifetime drain take one tick's worth of hundredths in whole hitpoints.
    drained = cannon["max_hp"] * 100000 // 30000 // 20
    assert cannon["hp"] == 500 - drained and cannon["tower_slot"] == -1 and cannon["kind"] == 1
    assert 0 <= cannon["unit_type"] < len(json.loads(b.unit_types_json()))
    assert json.loads(b.unit_types_json())[cannon["unit_type"]] == "Cannon"
    slot = state["players"][0]["hand"].index(1)
    b.step([(0, slot, *OWN)], 1)
    knights = [dict(zip(fields, e)) for e in json.loads(b.state_json())["entities"] if e[3] == 1]
    assert knights and all(k["footprint"] is None and k["deploy_ticks"] > 0 for k in knights)
    assert all(k["uid"] % 2 == 0 and k["mount_uid"] == -1 and k["dest_x"] == -1 for k in knights)


def test_a_delay_set_after_reset_waits_for_the_next_reset():
    b = at_tick_100()
    b.set_command_delay_ticks(5, 5)
    assert b.step([(0, 0, *OWN)], 0)[0][1] == 0
    assert b.pending_commands(0) == []
    b.reset(7, [DECK, DECK], 0, 0, None, None, [])
    b.step([], 100)
    b.step([(0, 0, *OWN)], 0)
    assert len(b.pending_commands(0)) == 1


def test_formation_preview():
    b = fresh()
    with pytest.raises(RuntimeError, match="^" + NO_RESET + "$"):
        b.formation_preview(0, "Knight", *OWN)
    b.reset(7, [DECK, DECK], 0, 0, None, None, [])
    with pytest.raises(ValueError, match="^team must be 0 or 1$"):
        b.formation_preview(3, "Knight", *OWN)
    with pytest.raises(ValueError, match='UnknownCard\\("Nope"\\)'):
        b.formation_preview(0, "Nope", *OWN)
    before = b.state_json()
    (knight,) = b.formation_preview(0, "Knight", *OWN)
    assert knight[0] == "Knight" and knight[3] > 0
    archers = b.formation_preview(0, "Archer", *OWN)
    assert [a[0] for a in archers] == ["Archer", "Archer"] and archers[0][1:3] != archers[1][1:3]
    assert b.state_json() == before
