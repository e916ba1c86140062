"""A card that deploys through an area: the table's trio, whose companions' shots carry buffs the
battle does not run, is refused whole at the play, on the spot or behind a command delay."""

import json

import pytest

import kobrant

SLOTS = [[0, 1, 2], [0, 1, 2]]
NAMES = ["TriWizards", "Knight", "Archer", "Giant"]
ENGINE_ERROR = kobrant.DEPLOY_REASONS.index("ENGINE_ERROR")
TAP = (120000, 200000)


def battle(delay=0):
    b = kobrant.Battle(NAMES, SLOTS)
    b.set_command_delay_ticks(delay, 0)
    deck = list(range(len(NAMES)))
    b.reset(1, [deck, deck], 0, 0, [10000, 10000], None, [])
    b.step([], 100)
    return b


@pytest.mark.parametrize("delay", [0, 3])
def test_a_trio_play_is_refused_and_changes_nothing(delay):
    b = battle(delay)
    before = json.loads(b.state_json())
    assert b.check_deploy(0, 0, *TAP) == ENGINE_ERROR
    assert b.step([(0, 0, *TAP)], 1) == [(0, ENGINE_ERROR, 100, *TAP)]
    after = json.loads(b.state_json())
    assert after["players"][0] == before["players"][0]
    assert after["spells"] == []
    assert len(after["entities"]) == len(before["entities"])
    # The rest of the hand still plays.
    assert b.step([(0, 1, *TAP)], 1)[0][1] == 0
