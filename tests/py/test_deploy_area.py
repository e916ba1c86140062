"""A card that deploys through an area: the table's trio, whose companions come down through
areas of their own, is taken whole where the battle is set up."""

import kobrant

SLOTS = [[0, 1, 2], [0, 1, 2]]
NAMES = ["TriWizards", "Knight", "Archer", "Giant"]


def test_a_trio_in_a_deck_is_taken_at_reset():
    b = kobrant.Battle(NAMES, SLOTS)
    b.reset(1, [[0, 1, 2, 3], [1, 2, 3]], 0, 0, [10000, 10000], None, [])
    b.step([], 10)


def test_a_trio_as_a_setup_spawn_is_taken_at_reset():
    b = kobrant.Battle(NAMES, SLOTS)
    b.reset(1, [[1, 2, 3], [1, 2, 3]], 0, 0, None, None, [(0, 0, 120000, 200000, -1)])
    b.step([], 10)
