"""A card that deploys through an area: the table's trio, whose companions' shots carry buffs the
battle does not run, is refused whole where the battle is set up, never half played later."""

import pytest

import kobrant

SLOTS = [[0, 1, 2], [0, 1, 2]]
NAMES = ["TriWizards", "Knight", "Archer", "Giant"]
WHY = "its ElectroWizard: an attack or shot buff is not simulated"


def test_a_trio_in_a_deck_is_refused_at_reset():
    b = kobrant.Battle(NAMES, SLOTS)
    with pytest.raises(ValueError) as e:
        b.reset(1, [[0, 1, 2, 3], [1, 2, 3]], 0, 0, [10000, 10000], None, [])
    assert str(e.value) == "TriWizards: " + WHY


def test_a_trio_as_a_setup_spawn_is_refused_at_reset():
    b = kobrant.Battle(NAMES, SLOTS)
    with pytest.raises(ValueError) as e:
        b.reset(1, [[1, 2, 3], [1, 2, 3]], 0, 0, None, None, [(0, 0, 120000, 200000, -1)])
    assert str(e.value) == f'spawn TriWizards at (120000, 200000): UnsupportedCard("TriWizards", "{WHY}")'
