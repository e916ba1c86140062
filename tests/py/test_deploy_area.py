"""A card that deploys through an area: the table's trio, which lays two companion cards through
their own areas, is judged whole with them where the battle is set up: it plays when they play,
and is refused with the first that does not, never half played later."""

import kobrant

SLOTS = [[0, 1, 2], [0, 1, 2]]
NAMES = ["TriWizards", "Knight", "Archer", "Giant", "ElectroWizard", "IceWizard"]


def refusal(deck=(0, 1, 2, 3), spawns=()):
    b = kobrant.Battle(NAMES, SLOTS)
    try:
        b.reset(1, [list(deck), [1, 2, 3]], 0, 0, [10000, 10000], None, list(spawns))
    except ValueError as e:
        return str(e)
    b.step([], 20)
    return None


def companions_why():
    """What the trio waits for: the first of its companions the battle refuses, as "its ..."."""
    for k, name in ((4, "ElectroWizard"), (5, "IceWizard")):
        why = refusal(deck=(k,))
        if why is not None:
            assert why.startswith(name + ": ")
            return "its " + why
    return None


def test_a_trio_in_a_deck_is_judged_with_its_companions():
    why = companions_why()
    assert refusal() == (None if why is None else "TriWizards: " + why)


def test_a_trio_as_a_setup_spawn_is_judged_with_its_companions():
    why = companions_why()
    got = refusal(deck=(1, 2, 3), spawns=[(0, 0, 120000, 200000, -1)])
    assert got == (None if why is None else f'spawn TriWizards at (120000, 200000): UnsupportedCard("TriWizards", "{why}")')
