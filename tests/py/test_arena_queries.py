import json

import kobrant
from kobrant import Battle


def test_tower_positions_of_the_shipped_arena():
    assert Battle.tower_positions() == [
        [(162000, 54000), (63000, 117000), (261000, 117000)],
        [(162000, 522000), (63000, 459000), (261000, 459000)],
    ]


def test_passable_half_cells_is_zero_exactly_on_water():
    cells = Battle.passable_half_cells()
    assert len(cells) == 64 and all(len(row) == 36 for row in cells)
    grid = json.loads(kobrant.EMBEDDED_ARENA_JSON)["grid"]
    water = {(hx, hy) for hy, row in enumerate(grid) for hx, v in enumerate(row) if v & 32}
    assert len(water) == 112
    blocked = {(hx, hy) for hy, row in enumerate(cells) for hx, v in enumerate(row) if v == 0}
    assert blocked == water
    assert Battle.passable_half_cells() == cells  # a fresh list each call, same content

