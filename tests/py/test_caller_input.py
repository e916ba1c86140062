"""A caller's value is judged where it is passed: refused with an ordinary exception naming it,
never left to fail inside the engine a call later."""

import json
import re

import pytest

import kobrant

SLOTS = [[0, 1, 2], [0, 1, 2]]
NAMES = ["Knight", "Archer", "Goblins", "Giant", "Pekka", "Minions", "Barbarians", "Skeletons"]
DECK = list(range(8))


def started(**kw):
    b = kobrant.Battle(NAMES, SLOTS, **kw)
    b.reset(7, [DECK, DECK], 0, 0, None, None, [])
    return b


def unchanged(b, fn, *args, error=ValueError, match=None):
    """Calls fn, which must be refused, and holds the battle as it was."""
    before = (b.state_json(), b.command_delay_ticks(), b.step_commands_run())
    with pytest.raises(error, match=match):
        fn(*args)
    assert (b.state_json(), b.command_delay_ticks(), b.step_commands_run()) == before


# --- construction ----------------------------------------------------------------------------


@pytest.mark.parametrize(
    "slots, message",
    [
        ([[1, 2, 3], [1, 2, 3]], "slot_of_k[0][2] = 3 is not 0, 1 or 2"),
        ([[0, 1, 2], [0, -1, 2]], "slot_of_k[1][1] = -1 is not 0, 1 or 2"),
        ([[0, 1, 2], [2**31 - 1, 1, 2]], "slot_of_k[1][0] = 2147483647 is not 0, 1 or 2"),
    ],
)
def test_slot_of_k_entries_are_tower_slots(slots, message):
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        kobrant.Battle(None, slots)


def test_any_order_of_the_three_slots_runs():
    b = kobrant.Battle(NAMES, [[2, 0, 1], [1, 2, 0]])
    b.reset(1, [DECK, DECK], 0, 0, None, None, [])
    assert json.loads(b.state_json())["tick"] == 0


@pytest.mark.parametrize(
    "kwargs, message",
    [
        (dict(level=-2**31), "level -2147483648 is outside -1000000 to 1000000"),
        (dict(level=2**31 - 1), "level 2147483647 is outside -1000000 to 1000000"),
        (dict(tower_level=-2**31), "tower_level -2147483648 is outside -1000000 to 1000000"),
    ],
)
def test_levels_far_beyond_every_ladder_are_refused_at_construction(kwargs, message):
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        kobrant.Battle(["Giant"], SLOTS, **kwargs)


def test_a_level_near_the_ladders_keeps_the_validators_message():
    with pytest.raises(ValueError, match=r"^level 1000: "):
        kobrant.Battle(["Giant"], SLOTS, level=1000)


# The king's damage rate compounds over the tower levels below the ladder's cap (9): a rate the
# object's own towers cannot count at its tower level is refused where it comes in, naming the key,
# instead of at every reset; the same rate runs at a tower level it holds.
@pytest.mark.parametrize("rate, tower_level, refused", [
    (705, None, False),
    (706, None, True),
    (706, 10, False),
    (1000, 9, True),
    (1000, 5, False),
    (-100, 16, False),
])
def test_a_king_damage_rate_the_towers_cannot_count_is_refused_at_construction(rate, tower_level, refused):
    overrides = {"combat.KING_DAMAGE_PERCENT_PER_LEVEL": str(rate)}
    if refused:
        message = f"tower_level {tower_level or 11}: combat.KING_DAMAGE_PERCENT_PER_LEVEL.value = {rate} overflows " \
                  "the KingTower damage ladder"
        with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
            kobrant.Battle(NAMES, SLOTS, calibration_overrides=overrides, tower_level=tower_level)
        return
    b = started(calibration_overrides=overrides, tower_level=tower_level)
    b.step([], 5)
    assert json.loads(b.state_json())["tick"] == 5


# --- sequences ---------------------------------------------------------------------------------


class Lying:
    """Claims a length it does not hold."""

    def __len__(self):
        return 2**40

    def __getitem__(self, i):
        if i < 2:
            return "Knight" if i == 0 else 5
        raise IndexError(i)


@pytest.mark.parametrize("names", [range(2**62), range(10**9), Lying()])
def test_a_sequence_is_converted_item_by_item_not_reserved_by_its_length(names):
    with pytest.raises(TypeError, match=r"^argument 'card_names': "):
        kobrant.Battle(names, SLOTS)


# --- reset -------------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "kwargs, message",
    [
        # The tower's own creation judges its level first: the compound ladder, then the card's.
        (dict(tower_levels=[100, 11]), "KingTower (Common) has no level 100 (local 100, valid 1..=16)"),
        (dict(tower_levels=[600, 11]), "tower level 600: multiplier overflow"),
        (dict(tower_levels=[11, 1000]), "tower level 1000: multiplier overflow"),
        (dict(tower_levels=[11, 0]), "tower level 0 is not a level"),
        # Only a level the compound ladder would count a billion times towards is refused before it.
        (dict(tower_levels=[11, 2**31 - 1]), "tower_levels[1] 2147483647 is outside -1000000 to 1000000"),
        (dict(levels=[[11] * 7 + [-2**31], []]),
         "Skeletons (Common) has no level -2147483648 (local -2147483648, valid 1..=16)"),
        (dict(levels=[[11] * 7 + [2**31 - 1], []]),
         "Skeletons (Common) has no level 2147483647 (local 2147483647, valid 1..=16)"),
    ],
)
def test_reset_judges_its_levels(kwargs, message):
    b = started()
    before = b.state_json()
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        b.reset(3, [DECK, DECK], 0, 0, None, None, [], **kwargs)
    assert b.state_json() == before


@pytest.mark.parametrize(
    "args, kwargs, message",
    [
        # The shapes of the arguments and the deck cards are judged before any level or tick.
        ([[[0]], 0, 0], dict(tower_levels=[0, 0]), "decks must be [blue, red]"),
        ([[[0]], 0, 2**32 - 1], {}, "decks must be [blue, red]"),
        ([[DECK, [99]], 0, 0], dict(tower_levels=[2**31 - 1, 0]), "unknown card id 99"),
        ([[DECK, DECK], 3, 0], dict(levels=[[2**31 - 1] * 8, []]), "unknown shuffle mode 3"),
        ([[DECK, DECK], 0, 2**32 - 1], dict(tower_levels=[0, 0]), "tower level 0 is not a level"),
        ([[DECK, DECK], 0, 2**32 - 1], dict(tower_levels=[2**31 - 1, 0]),
         "tower_levels[0] 2147483647 is outside -1000000 to 1000000"),
    ],
)
def test_reset_refuses_in_its_own_order(args, kwargs, message):
    b = started()
    decks, shuffle, start_tick = args
    unchanged(b, lambda: b.reset(3, decks, shuffle, start_tick, None, None, [], **kwargs),
              match=f"^{re.escape(message)}$")


def test_reset_tower_levels_the_ladder_holds_run():
    b = started()
    b.reset(3, [DECK, DECK], 0, 0, None, None, [], tower_levels=[16, 1])
    b.step([], 10)
    assert json.loads(b.state_json())["tick"] == 10


BEYOND = re.compile(r"^start_tick (\d+) is beyond (\d+), the last tick from which a battle can count to its end$")
LONGEST = re.compile(r"^(blue|red) command delay (\d+) is beyond (\d+), the longest a battle from start_tick (\d+) "
                     r"can count to its end with$")


def refusal(fn, *args):
    with pytest.raises(ValueError) as refused:
        fn(*args)
    return str(refused.value)


def test_a_start_tick_the_battle_cannot_count_from_is_refused():
    b = started()
    m = BEYOND.match(refusal(b.reset, 1, [DECK, DECK], 0, 2**32 - 1, None, None, []))
    limit = int(m.group(2))
    # Past the exact draw's time a start keeps the tie-break's whole room, for heals.
    assert limit == 2**32 - 1 - (1 + 2**29)
    unchanged(b, b.reset, 1, [DECK, DECK], 0, limit + 1, None, None, [], match=r"^start_tick %d is beyond %d," % (
        limit + 1, limit))
    b.reset(1, [DECK, DECK], 0, limit, None, None, [])
    b.step([], 5000)
    assert json.loads(b.state_json())["game_over"]


def test_a_command_delay_is_judged_by_the_battle_it_is_for():
    b = started()
    # The battle that could end the soonest: any start up to the exact draw's time counts to the
    # tick it is judged in and the tie-break's whole room.
    draw = (180 + 120) * 1000 // 50 + 7350 // 50
    end = draw + 1 + 2**29
    unchanged(b, b.set_command_delay_ticks, 2**32 - 1, 0,
              match=f"^blue 4294967295 is beyond {2**32 - 1 - end}, the longest command delay a battle can")
    b.set_command_delay_ticks(0, 2**32 - 1 - end)
    assert b.command_delay_ticks() == (0, 2**32 - 1 - end)
    # Battles from the start and from the exact draw take it, and no later start does, whatever
    # its towers.
    kings = [[1, 0, 0], [1, 0, 0]]
    for towers in (kings, None):
        m = LONGEST.match(refusal(b.reset, 1, [DECK, DECK], 0, draw + 1, None, towers, []))
        assert m and m.groups() == ("red", str(2**32 - 1 - end), str(2**32 - 2 - end), str(draw + 1))
    b.reset(1, [DECK, DECK], 0, draw, None, kings, [])
    b.step([], 1)
    assert json.loads(b.state_json())["game_over"]
    b.reset(1, [DECK, DECK], 0, 0, None, None, [])
    b.step([], 100)
    (result,) = b.step([(1, 0, 162000, 476000)], 0)
    assert result[1] == 0
    b.step([], 100)
    # One tick more is refused by the object, naming the longest it takes.
    unchanged(b, b.set_command_delay_ticks, 0, 2**32 - end,
              match=f"^red {2**32 - end} is beyond {2**32 - 1 - end}, the longest command delay a battle can")


# --- queries ------------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "card, level, message",
    [
        (-1, 10**7, "unknown card id -1"),
        (8, -2**31, "unknown card id 8"),
        (0, 10**7, "level 10000000: Knight (Common) has no level 10000000 (local 10000000, valid 1..=16)"),
        (3, -2**31, "level -2147483648: Giant (Rare) has no level -2147483648 (local -2147483650, valid 1..=14)"),
        (3, 2**31 - 1, "level 2147483647: Giant (Rare) has no level 2147483647 (local 2147483645, valid 1..=14)"),
    ],
)
def test_unit_hitpoints_judges_its_card_then_its_level(card, level, message):
    b = kobrant.Battle(NAMES, SLOTS)
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        b.unit_hitpoints(card, level)
    assert b.unit_hitpoints(3, 11)


EDGES = [-2**31, -2**31 + 1, -2**30, 2**30, 2**31 - 1]


@pytest.mark.parametrize("team", [0, 1])
@pytest.mark.parametrize("x, y", [(v, 100000) for v in EDGES] + [(162000, v) for v in EDGES] + [(EDGES[0], EDGES[-1])])
def test_taps_anywhere_in_i32_are_answered(team, x, y):
    b = started()
    b.step([], 100)
    assert b.check_deploy(team, 0, x, y) == kobrant.DEPLOY_REASONS.index("OUT_OF_ARENA")
    for query in (b.building_placement, b.formation_preview):
        try:
            query(team, "Knight", x, y)
        except ValueError as e:
            assert re.match(r"^(x|y) -?\d+ is outside ", str(e))
    (result,) = b.step([(team, 0, x, y)], 1)
    assert result[1] == kobrant.DEPLOY_REASONS.index("OUT_OF_ARENA")


def test_a_nudge_off_the_board_is_refused_and_the_battle_runs_on():
    b = started()
    b.step([], 10)
    uid = json.loads(b.state_json())["entities"][0][0]
    for dx, dy in [(-2**31, 0), (2**31 - 1, 0), (0, -2**31), (0, 2**31 - 1)]:
        unchanged(b, b.debug_nudge, uid, dx, dy, match=r"^debug_nudge: ")
    assert b.debug_nudge(uid, 0, 18000) is True
    b.check_deploy(0, 0, 162000, 100000)
    b.step([(0, 0, 162000, 100000)], 50)
    b.state_json()


# A nudge moves a live unit only as far as the arena's edges, where the load lets one stand: moved
# further, its battle's saves no longer loaded. Blue's king is uid 0 at (162000, 54000), its left
# princess tower uid 2 at (63000, 117000), and a Knight spawned for it uid 6.
@pytest.mark.parametrize("uid, name, to, refusal", [
    (0, "KingTower", (562000, 54000), "x 562000 is outside 0 to 324000"),
    (0, "KingTower", (-38000, 54000), "x -38000 is outside 0 to 324000"),
    (2, "PrincessTower", (-87000, 117000), "x -87000 is outside 0 to 324000"),
    (2, "PrincessTower", (63000, -1), "y -1 is outside 0 to 576000"),
    (6, "Knight", (162000, 576001), "y 576001 is outside 0 to 576000"),
    (0, "KingTower", (162000, 0), None),
    (2, "PrincessTower", (324000, 576000), None),
    (6, "Knight", (0, 576000), None),
])
def test_a_nudge_is_held_to_the_arena_a_saved_unit_stands_on(uid, name, to, refusal):
    b = kobrant.Battle(NAMES, SLOTS)
    b.reset(7, [DECK, DECK], 0, 0, None, None, [(0, 0, 162000, 100000, -1)])
    b.step([], 10)
    x, y = kobrant.ENTITY_FIELDS.index("x"), kobrant.ENTITY_FIELDS.index("y")

    def at():
        row = next(r for r in json.loads(b.state_json())["entities"] if r[0] == uid)
        return row[x], row[y]

    dx, dy = to[0] - at()[0], to[1] - at()[1]
    if refusal:
        message = f"debug_nudge: uid {uid} would move to ({to[0]}, {to[1]}): {refusal}, the arena a live unit " \
                  f"({name}) stands on"
        before = (b.state_hash(), b.save(), b.state_json())
        with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
            b.debug_nudge(uid, dx, dy)
        assert (b.state_hash(), b.save(), b.state_json()) == before
    else:
        assert b.debug_nudge(uid, dx, dy) is True
        assert at() == to
    again = kobrant.Battle(NAMES, SLOTS)
    again.load(b.save())
    assert again.state_hash() == b.state_hash()


# Crown towers never move in play. Once its princess towers fall, a king's no-deploy box (324000
# wide, 288000 high) is all that keeps the other side's plays off the ground behind them, and a
# Log (181800 long) tapped there lands on its tile centre and rolls on past the arena: its point
# stops 54000 beyond it, as far as a save holds a point, while its length runs out. A king may
# stand anywhere on the arena, then: the nudge and the load take every place, and every save of
# the deepest Log the deploy check takes loads. Blue's king is uid 0 (slot 0) at (162000, 54000),
# Red's uid 1 (slot 3) at (162000, 522000). The last column: the Log reaches the box's edge.
KING_PLACES = [
    # One subtile off the box's edge on either side leaves no tap open: a tap lies strictly inside.
    (0, (162001, 54000), False),
    (0, (161999, 54000), False),
    (1, (162001, 522000), False),
    (0, (162000, 144001), False),
    (1, (162000, 431999), False),
    (0, (162000, 0), False),
    (1, (162000, 576000), False),
    # Two subtiles open the strip x 1 and a tile to the side all of x 315001 and on; its back
    # corners are no-deploy up to y 18000. One subtile more forward opens the back row y 1, whose
    # open cells run from x 99001 to 224999.
    (0, (162002, 54000), True),
    (0, (153000, 54000), True),
    (0, (162000, 144002), True),
    (1, (162000, 431998), True),
    (0, (318710, 56995), True),
    (1, (5290, 519005), True),
]


def log_battle(names=("Log", "Knight"), red_deck=(0,) * 8):
    b = kobrant.Battle(list(names), SLOTS)
    b.reset(1, [[0] * 8, list(red_deck)], 0, 0, [10000, 10000], None, [])
    b.step([], 100)
    return b


def places(b):
    return {e[0]: (e[5], e[6]) for e in json.loads(b.state_json())["entities"]}


def clear_the_princesses(b, team):
    """Moves a side's princess towers to the far half, out of the other side's way."""
    at = places(b)
    for princess in (2 + team, 4 + team):
        far = (at[princess][0], 576000 - at[princess][1] // 2 if team == 0 else at[princess][1] // 2)
        assert b.debug_nudge(princess, far[0] - at[princess][0], far[1] - at[princess][1]) is True


def deepest_log_rolls_and_saves(b, team):
    """The other side's Log tapped as deep toward this side's back edge as the deploy check takes
    (tried at every cell edge and either side of it, and at the king box's edges), then every save
    until it has rolled out loads. Whether its point reached the edge of what a save holds."""
    king = places(b)[team]
    edges = lambda size, box: sorted({v + e for v in list(range(0, size + 1, 9000)) + box for e in (-1, 0, 1)
                                      if 0 < v + e < size})
    xs = edges(324000, [king[0] - 162000, king[0] + 162000])
    ys = edges(576000, [king[1] - 144000, king[1] + 144000])
    tap = next(((x, y) for y in (ys if team == 0 else ys[::-1]) for x in xs if b.check_deploy(1 - team, 0, x, y) == 0))
    ((_, reason, _, _, _),) = b.step([(1 - team, 0, *tap)], 1)
    assert reason == 0
    reached = set()
    while spells := json.loads(b.save())["spells"]:
        reached |= {s["motion"]["Rolling"]["pos"]["y"] for s in spells if "Rolling" in s["motion"]}
        b.step([], 1)
        kobrant.Battle(["Log", "Knight"], SLOTS).load(b.save())
    return (-54000 if team == 0 else 630000) in reached


@pytest.mark.parametrize("uid, to, reaches_the_edge", KING_PLACES)
def test_a_king_is_nudged_anywhere_on_the_arena_and_the_other_sides_deepest_roll_saves(uid, to, reaches_the_edge):
    b = log_battle()
    at = places(b)[uid]
    assert b.debug_nudge(uid, to[0] - at[0], to[1] - at[1]) is True
    clear_the_princesses(b, uid)
    assert deepest_log_rolls_and_saves(b, uid) == reaches_the_edge


@pytest.mark.parametrize("uid, to, reaches_the_edge", KING_PLACES)
def test_a_save_holding_a_king_anywhere_on_the_arena_loads_and_the_other_sides_deepest_roll_saves(
        uid, to, reaches_the_edge):
    from test_snapshot import rehashed
    b = log_battle()
    clear_the_princesses(b, uid)
    doc = json.loads(b.save())
    slot = {0: 0, 1: 3}[uid]  # Red's king is made after Blue's three towers
    doc["ents"]["pos"][slot] = {"x": to[0], "y": to[1]}
    again = log_battle()
    again.load(rehashed(kobrant.Battle(["Log", "Knight"], SLOTS), doc))
    assert deepest_log_rolls_and_saves(again, uid) == reaches_the_edge


@pytest.mark.parametrize("names, red_deck", [(["Knight", "Archer"], [0] * 8), (["Log", "Knight"], [1] * 8)])
def test_a_king_moves_freely_when_the_other_side_plays_no_roll(names, red_deck):
    b = log_battle(names, red_deck)
    for dx, dy in [(1, 0), (-1, 0), (2, 0), (-9000, 0), (156710, 2995), (0, 90002), (-162000, -54000)]:
        at = places(b)[0]
        assert b.debug_nudge(0, dx, dy) is True
        assert b.debug_nudge(0, at[0] - places(b)[0][0], at[1] - places(b)[0][1]) is True
    clear_the_princesses(b, 0)
    assert b.debug_nudge(0, 2, 90002) is True
    kobrant.Battle(names, SLOTS).load(b.save())


# --- calibration overrides -----------------------------------------------------------------------


@pytest.mark.parametrize(
    "key, value, message",
    [
        ("targeting.MELEE_RANGE_LIMIT", 119304648,
         "targeting.MELEE_RANGE_LIMIT.value = 119304648 millitiles overflows i32 in subtiles"),
        ("pathfinding.CELL_SIZE_NATIVE", 2**31 - 1,
         "pathfinding.CELL_SIZE_NATIVE.value = 2147483647 millitiles overflows i32 in subtiles"),
        ("time.TICK_MS", 0, "time.TICK_MS.value = 0 is outside 1 to 1000"),
        ("match.MAX_MANA", -5, "match.MAX_MANA.value = -5 is outside 1 to 1000"),
        ("pathfinding.MAX_PUSHBACK_LENGTH", 1000001,
         "pathfinding.MAX_PUSHBACK_LENGTH.value = 1000001 is outside 1 to 1000000"),
        ("match.HAND_REFILL_MS_1X", 2**31 - 1, "match.HAND_REFILL_MS_1X.value = 2147483647 is outside 0 to 600000"),
        ("combat.KING_DAMAGE_PERCENT_PER_LEVEL", 99999,
         "combat.KING_DAMAGE_PERCENT_PER_LEVEL.value = 99999 is outside -100 to 1000"),
        ("time.TICK_MS", 2**31 - 1, "time.TICK_MS.value = 2147483647 is outside 1 to 1000"),
        ("time.TICK_MS", 2**64, "calibration.json: time.TICK_MS.value is not an i32"),
        ("match.KING_ACTIVATE_TIME_MS", 600001, "match.KING_ACTIVATE_TIME_MS.value = 600001 is outside -600000 to 600000"),
        ("match.KING_ACTIVATE_TIME_MS", 2**31 - 1,
         "match.KING_ACTIVATE_TIME_MS.value = 2147483647 is outside -600000 to 600000"),
        ("match.KING_ACTIVATE_TIME_MS", -2**31,
         "match.KING_ACTIVATE_TIME_MS.value = -2147483648 is outside -600000 to 600000"),
        ("pathfinding.PATHFINDING_COSTS", {"default": 10**9, "road": 5, "blocked": 50, "water": 7, "building": 50,
                                           "defaultheuristic": 5},
         "pathfinding.PATHFINDING_COSTS.value.default = 1000000000 is outside 1 to 10000"),
    ],
)
def test_an_override_the_engine_cannot_run_is_refused_naming_its_key(key, value, message):
    with pytest.raises(ValueError, match=f"^the overridden ledger does not load: {re.escape(message)}"):
        kobrant.Battle(NAMES, SLOTS, calibration_overrides={key: json.dumps(value)})


def card_values(values):
    return {"cards.CLIENT16402_VALUES": json.dumps({"arm": "client16402", "table": "kobrant-1", "values": values})}


@pytest.mark.parametrize(
    "card, column, value, why",
    [
        ("Knight", "AreaBuffTime", 5, "only an area that hangs a buff has a BuffTime"),
        ("Skeletons", "AreaBuffTime", 0, "0 is not a BuffTime"),
        ("Knight", "ProjectileDamage", 100, "the card fires no projectile"),
        ("SpearGoblins", "AreaHitSpeed", 0, "only a striking area's HitSpeed is replaced"),
        ("Fireball", "Hitpoints", 100, "a spell has no hitpoints"),
        ("NoSuchCard", "Hitpoints", 100, "no card of that name is loaded"),
    ],
)
def test_a_card_value_the_card_cannot_carry_is_refused_when_the_battle_is_made(card, column, value, why):
    # Made, it would refuse every reset whatever the decks.
    with pytest.raises(ValueError, match=f"^cards.CLIENT16402_VALUES {card}.{column}: {re.escape(why)}"):
        kobrant.Battle(NAMES, SLOTS, calibration_overrides=card_values({card: {column: value}}))


def test_a_card_value_the_card_carries_makes_a_battle_that_starts():
    b = started(calibration_overrides=card_values({"Knight": {"Hitpoints": 999}, "Lightning": {"AreaHitSpeed": 500}}))
    b.step([], 10)


COSTS = {"default": 8, "road": 5, "blocked": 50, "water": 7, "building": 50, "defaultheuristic": 5}
RATIO = {"num": 1414, "den": 1000}


def with_member(shipped, member, value):
    return {**shipped, member: value}


# The values the engine divides by or steps with: below the floor the ledger checks first, each is
# refused naming its key and range, as an override past a limit is, and in a snapshot's copy by
# the copy's field; at the floor a battle runs and saves what loads. Rows: the key, the override
# (a value, or for a member a function of it), its path, the copy's field, the range, a refused
# value and the floor.
FLOORS = [
    ("time.TICK_MS", None, "tick_ms", (1, 1000), 0),
    ("time.PROJECTILE_SPEED_TO_SUBTILES_PER_TICK", None, "projectile_speed_to_subtiles_per_tick", (1, 1000), 0),
    ("match.MANA_REGEN_MS_1X", None, "mana_regen_ms_1x", (1, 600000), 0),
    ("match.MANA_REGEN_MS_2X", None, "mana_regen_ms_2x", (1, 600000), 0),
    ("knockback.DURATION_MS", None, "knock_duration_ms", (0, 600000), -1),
    ("pathfinding.MAX_PUSHBACK_LENGTH", None, "max_pushback_length", (1, 1000000), 0),
    ("pathfinding.REPATH_INTERVAL_TICKS", None, "repath_interval_ticks", (1, 2**31 - 1), 0),
    ("pathfinding.REPATH_INTERVAL_TICKS", None, "repath_interval_ticks", (1, 2**31 - 1), -2**31),
    ("pathfinding.DIAGONAL_COST_RATIO", ("num", RATIO), "diag_num", (1, 10000), 0),
    ("pathfinding.DIAGONAL_COST_RATIO", ("den", RATIO), "diag_den", (1, 10000), 0),
    ("pathfinding.PATHFINDING_COSTS", ("default", COSTS), "path_cost_default", (1, 10000), 0),
    ("pathfinding.PATHFINDING_COSTS", ("road", COSTS), "path_cost_road", (1, 10000), 0),
    ("pathfinding.PATHFINDING_COSTS", ("water", COSTS), "path_cost_water", (1, 10000), 0),
]


def floor_override(key, member, value):
    path = key + ".value" + (f".{member[0]}" if member else "")
    return path, {key: json.dumps(with_member(member[1], member[0], value) if member else value)}


@pytest.mark.parametrize("key, member, field, bounds, bad", FLOORS)
def test_a_value_below_its_floor_is_refused_naming_its_key_or_its_copys_field(key, member, field, bounds, bad):
    lo, hi = bounds
    path, overrides = floor_override(key, member, bad)
    with pytest.raises(ValueError, match=f"^the overridden ledger does not load: {re.escape(path)} = {bad} "
                                         f"is outside {lo} to {hi}$"):
        kobrant.Battle(NAMES, SLOTS, calibration_overrides=overrides)
    # At the floor the battle runs and its save loads; the same save with the value below it is
    # refused, the battle it was offered to unchanged.
    _, at_floor = floor_override(key, member, lo)
    b = started(calibration_overrides=at_floor)
    b.step([(0, 0, 162000, 100000)], 30)
    doc = json.loads(b.save())
    again = kobrant.Battle(NAMES, SLOTS, calibration_overrides=at_floor)
    again.load(b.save())
    assert again.state_hash() == b.state_hash()
    doc["calib"][field] = bad
    text = json.dumps(doc, separators=(",", ":")).encode()
    unchanged(again, again.load, text, match=f"^snapshot: calib\\.{field} = {bad} is outside {lo} to {hi}$")


@pytest.mark.parametrize("lockout, first_tick", [(-5, 0), (0, 0), (3, 3)])
def test_a_negative_deploy_lockout_plays_as_none(lockout, first_tick):
    b = started(calibration_overrides={"match.DEPLOY_LOCKOUT_TICKS": str(lockout)})
    too_early = kobrant.DEPLOY_REASONS.index("TOO_EARLY")
    for tick in range(first_tick):
        assert b.check_deploy(0, 0, 162000, 100000) == too_early, tick
        b.step([], 1)
    assert b.check_deploy(0, 0, 162000, 100000) == 0
    (result,) = b.step([(0, 0, 162000, 100000)], 1)
    assert result[1] == 0


# A princess tower down at reset starts the king's wake clock at the wake time, and the clock is
# saved: at its bounds the battle steps and saves what loads.
@pytest.mark.parametrize("wake", [-600000, 600000])
def test_a_king_woken_at_reset_at_the_bounds_of_its_wake_time_saves_what_loads(wake):
    overrides = {"match.KING_ACTIVATE_TIME_MS": str(wake)}
    b = kobrant.Battle(NAMES, SLOTS, calibration_overrides=overrides)
    b.reset(1, [DECK[:4], DECK[:4]], 0, 0, None, [[4000, 0, 3000], [4000, 3000, 3000]], [])
    b.step([], 20)
    again = kobrant.Battle(NAMES, SLOTS, calibration_overrides=overrides)
    again.load(b.save())
    b.step([], 20)
    again.step([], 20)
    assert again.state_hash() == b.state_hash()


def test_an_override_at_its_bounds_runs_a_whole_battle():
    b = started(calibration_overrides={"match.MAX_MANA": "1000", "match.START_MANA": "1000",
                                       "targeting.MELEE_RANGE_LIMIT": "1000000", "time.TICK_MS": "1000"})
    b.step([(0, 0, 162000, 100000), (1, 1, 162000, 476000)], 2**20)
    assert json.loads(b.state_json())["game_over"]


def test_a_long_override_is_quoted_by_a_short_prefix():
    text = "[" + "1," * 200_000
    with pytest.raises(ValueError) as e:
        kobrant.Battle(NAMES, SLOTS, calibration_overrides={"match.MAX_MANA": text})
    message = str(e.value)
    assert len(message) < 400
    assert message.startswith('"match.MAX_MANA": "[1,1,')
    assert f'... ({len(text)} bytes) is not JSON (' in message


def test_an_override_too_deep_for_the_ledger_names_its_own_position():
    text = "[" * 126 + "]" * 126
    with pytest.raises(ValueError) as e:
        kobrant.Battle(NAMES, SLOTS, calibration_overrides={"match.MAX_MANA": text})
    assert str(e.value).endswith("nests deeper than the 124 levels an override may (at line 1 column 125)")
    # One level less still reaches the key's own reader.
    with pytest.raises(ValueError, match=r"^the overridden ledger does not load: "):
        kobrant.Battle(NAMES, SLOTS, calibration_overrides={"match.MAX_MANA": "[" * 124 + "]" * 124})


def test_a_huge_override_is_refused_before_work_that_grows_with_it():
    text = "[" + "0," * (50 * 2**20) + "0]"
    with pytest.raises(ValueError) as e:
        kobrant.Battle(NAMES, SLOTS, calibration_overrides={"match.MAX_MANA": text})
    assert str(e.value) == f'"match.MAX_MANA": "{text[:80]}"... ({len(text)} bytes) is longer than the 1048576 bytes an override may be'
