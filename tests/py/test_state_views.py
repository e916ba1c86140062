"""What the views beside the state text say: the units a card puts on the board with their roles,
the catalogue under card values, and the mechanic lists of a battle."""

import json

import pytest

import kobrant

SLOTS = [[0, 1, 2], [0, 1, 2]]
DEFAULT = kobrant.Battle(None, SLOTS)
NAMES = [row[0] for row in json.loads(DEFAULT.catalogue_json())]


def roles(battle, card):
    rows = battle.unit_hitpoints(NAMES.index(card), battle.card_level())
    assert all(type(hp) is int and hp > 0 for _, _, hp in rows)
    return [(role, name) for role, name, _ in rows]


@pytest.mark.parametrize("card, expected", [
    ("Golem", [("own", "Golem"), ("death_spawn", "Golemite")]),
    # The same unit by two links is listed once per role.
    ("Tombstone", [("own", "Tombstone"), ("spawn", "Skeleton"), ("death_spawn", "Skeleton")]),
    ("GoblinGang", [("own", "Goblin_Stab"), ("second_summon", "SpearGoblin")]),
    ("RamRider", [("own", "RamRider"), ("second_summon", "RamRiderRider")]),
    ("TriWizards", [("own", "TriWizards"), ("second_summon", "ElectroWizard"), ("second_summon", "IceWizard")]),
    ("GoblinDrill", [("own", "GoblinDrillDig"), ("spawn", "GoblinDrill"), ("spawn", "Goblin_Stab"),
                     ("death_spawn", "Goblin_Stab")]),
    ("Phoenix", [("own", "Phoenix"), ("death_spawn", "PhoenixEgg"), ("spawn", "PhoenixReborn")]),
    ("ElixirGolem", [("own", "ElixirGolem1"), ("death_spawn", "ElixirGolem2"), ("death_spawn", "ElixirBlob")]),
    ("Goblinstein", [("own", "Goblinstein"), ("second_summon", "GoblinsteinDoctor"), ("spawn", "GoblinsteinDoctor")]),
    ("WitchMother", [("own", "WitchMother"), ("death_spawn", "CursedHog")]),
    # A spell lists no unit of its own.
    ("GoblinBarrel", [("release", "Goblin_Stab")]),
    ("Graveyard", [("release", "Skeleton")]),
    ("BarbLog", [("release", "Barbarian")]),
    ("RoyalDelivery", [("release", "RoyalRecruit")]),
    ("GoblinCurse", [("death_spawn", "Goblin_Stab")]),
    ("Fireball", []),
])
def test_units_a_card_puts_down_and_their_roles(card, expected):
    assert roles(DEFAULT, card) == expected


CHAMPIONS = {"MightyMiner", "SkeletonKing", "ArcherQueen", "GoldenKnight", "Monk", "LittlePrince", "Goblinstein",
             "BossBandit"}


def test_the_champion_column_marks_the_cards_with_a_champion_ability():
    rows = json.loads(DEFAULT.catalogue_json())
    assert {row[0] for row in rows if row[11] is True} == CHAMPIONS
    assert all(row[11] is False for row in rows if row[0] not in CHAMPIONS)


def test_the_death_spawns_of_a_cards_buffs_leave_the_list_under_victim_level():
    victim = kobrant.Battle(None, SLOTS, calibration_overrides={"status.BUFF_DEATH_SPAWN_LEVEL": '"victim_level"'})
    assert roles(victim, "WitchMother") == [("own", "WitchMother")]
    assert roles(victim, "GoblinCurse") == []
    assert roles(victim, "Golem") == roles(DEFAULT, "Golem")


GIANT_HP = {"cards.CLIENT16402_VALUES":
            '{"arm":"client16402","table":"kobrant-1","values":{"Giant":{"Hitpoints":999}}}'}


def test_card_values_change_the_hitpoints_the_catalogue_gives():
    plain = kobrant.Battle(["Giant", "Knight"], SLOTS)
    valued = kobrant.Battle(["Giant", "Knight"], SLOTS, calibration_overrides=GIANT_HP)
    hp = json.loads(valued.catalogue_json())[0][6]
    assert hp != json.loads(plain.catalogue_json())[0][6]
    assert valued.unit_hitpoints(0, valued.card_level())[0] == ("own", "Giant", hp)
    # What a battle under the same values sets down.
    valued.reset(3, [[0, 1], [0, 1]], 0, 0, None, None, [(0, 0, 90000, 150000, -1)])
    giant, = [e for e in json.loads(valued.state_json())["entities"] if e[3] == 0]
    assert giant[8] == hp
    assert json.loads(valued.catalogue_json())[1] == json.loads(plain.catalogue_json())[1]


LIST_NAMES = ["Clone", "Knight", "Vines", "Minions", "Tesla", "Archer", "Giant", "Musketeer"]
HIDDEN_BIT = 1 << kobrant.STATUS_BITS.index("hidden")


def test_copies_and_held_fliers_in_clone_states():
    b = kobrant.Battle(LIST_NAMES, SLOTS)
    b.reset(5, [list(range(8))] * 2, 0, 90, [10000, 10000], None,
            [(0, 1, 90000, 150000, -1), (0, 1, 110000, 150000, -1), (1, 3, 100000, 380000, -1)])
    assert b.clone_states() == []
    assert b.step([(0, 0, 100000, 150000)], 1)[0][1] == 0
    copies = b.clone_states()
    assert len(copies) == 2 and all(row[1] is True and row[2] == 0 for row in copies)
    # Vines on the Red minions: the one it holds down is listed, not a copy, with its hold left.
    state = json.loads(b.state_json())
    minion = next(e for e in state["entities"] if e[1] == 1 and e[3] == 3)
    hand = state["players"][0]["hand"]
    assert b.step([(0, hand.index(2), minion[5], minion[6])], 1)[0][1] == 0
    for _ in range(60):
        held = [row for row in b.clone_states() if row not in copies]
        if held:
            break
        b.step([], 1)
    (uid, cloned, ms), = held
    assert cloned is False and 0 < ms
    assert uid in [e[0] for e in json.loads(b.state_json())["entities"] if e[1] == 1 and e[3] == 3]


def test_a_hiding_building_under_ground():
    b = kobrant.Battle(LIST_NAMES, SLOTS)
    b.reset(5, [list(range(8))] * 2, 0, 0, None, None, [(0, 4, 162000, 150000, -1)])
    b.step([], 95)
    tesla, = [e for e in json.loads(b.state_json())["entities"] if e[3] == 4]
    assert tesla[20] & HIDDEN_BIT
    assert b.hide_states() == [(tesla[0], 1, 0)]
    assert b.hidden_uids() == [tesla[0]]
