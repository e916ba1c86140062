"""Walkers in a pocket their own buildings close get out while the buildings stand. On the centre
line before a King tower, where lane flow walks to the bridge of the walker's half, a walker rocking
across the line stalls like any other. A stalled walker walks through its own buildings and towers
and is let go only once it is out of them: let go inside one, the push-out would throw it out in one
tick, maybe back into the pocket. Battles saved while such a walker is stalled run on alike in
another process."""

import functools
import json
import math

import pytest

import head_on
import kobrant
import troop_judge

PLANNED = [arm for arm in troop_judge.ARMS if arm != "shipped"]
LANE_FLOW = "lane_flow_with_local_avoidance"
CELL = 9000


@functools.cache
def cards():
    return head_on.Cards(kobrant)


# Each stood for the buildings' whole life under lane flow, Blue's and Red's alike, when a step
# across the centre line counted as way made.
CENTRE_POCKETS = {
    "Cannons played round a deploying walker": lambda walker, team: head_on.played_pocket_scene(cards(), walker, team),
    "a Tesla and a Tombstone": lambda walker, team: head_on.pocket_scene(cards(), ("Tesla", "Tombstone"), walker, team),
    "Elixir Collectors": lambda walker, team: head_on.pocket_scene(cards(), ("Elixir Collector",) * 2, walker, team),
}


@pytest.mark.parametrize("push", head_on.PUSH_MODELS)
@pytest.mark.parametrize("team", (0, 1))
@pytest.mark.parametrize("walker", ("Giant", "Golem"))
@pytest.mark.parametrize("name", list(CENTRE_POCKETS))
def test_a_walker_in_a_pocket_on_the_centre_line_crosses_while_its_buildings_stand(name, walker, team, push):
    crossed, fell = head_on.first_crossings(cards(), LANE_FLOW, CENTRE_POCKETS[name](walker, team), push)
    assert list(crossed) and None not in crossed.values(), crossed
    assert fell is None or max(crossed.values()) < fell, (crossed, fell)


def ring(centre, radius, angles):
    return tuple((centre[0] + round(radius * math.cos(math.radians(a))), centre[1] + round(radius * math.sin(math.radians(a))))
                 for a in angles)


# Pockets of Blue Cannons a Blue Giant walks out through its own tower or a Cannon: (Cannons, the
# Giant's start, the pocket's centre and the radius it keeps inside). Each was let go inside its
# tower or a Cannon and thrown out 11,000 to 24,000 in one tick under some arm.
BEHIND_TOWER = ((18000, 18000), (18000, 54000), (18000, 90000), (54000, 18000), (90000, 18000), (108000, 54000),
                (30000, 100000), (96000, 100000))
RING_CENTRE = (162000, 115000)
LET_GO = {
    "behind its left princess tower": (BEHIND_TOWER, (61212, 70199), (63000, 63000), 27000),
    "before its King tower in a ring of Cannons": (ring(RING_CENTRE, 70000, range(-30, 211, 30)), RING_CENTRE,
                                                   RING_CENTRE, 52000),
}


def let_go_scene(name):
    cannons, at, _, _ = LET_GO[name]
    return head_on.pocket_scene(cards(), ("Cannon",) * len(cannons), "Giant", 0, cannons, at)


@pytest.mark.parametrize("push", head_on.PUSH_MODELS)
@pytest.mark.parametrize("arm", PLANNED)
@pytest.mark.parametrize("name", list(LET_GO))
def test_a_stalled_walker_is_let_go_only_out_of_its_own_buildings(name, arm, push):
    # Looked at every tick: the Giant never moves more than a cell in one, once well out of the
    # pocket it never comes back into it, it stalls on its way out and it crosses the river.
    c = cards()
    F = c.fields
    _, _, centre, radius = LET_GO[name]
    b = head_on.battle(c, arm, let_go_scene(name), push)
    giant, last, out, stalled = c.ids["Giant"], None, False, False
    for tick in range(head_on.START, head_on.START + head_on.TICKS):
        b.step([], 1)
        if tick % 10 == 0:
            ents = json.loads(b.save())["ents"]
            stalled = stalled or max(n for n, kind in zip(ents["stall_ticks"], ents["kind"]) if kind == "Troop") \
                >= head_on.STALL_TICKS
        p = next((r[F["x"]], r[F["y"]]) for r in json.loads(b.state_json())["entities"] if r[F["card_id"]] == giant)
        if last is not None:
            assert math.dist(p, last) <= CELL, (tick + 1, last, p)
        last = p
        away = math.dist(p, centre)
        assert not (out and away < radius), (tick + 1, p)
        out = out or away > radius + 4 * CELL
        if p[1] > head_on.OVER_THE_RIVER:
            break
    assert stalled and p[1] > head_on.OVER_THE_RIVER, p


# Saved while the walker is stalled in its pocket, or on its way out through its own buildings.
STALLED = [(LANE_FLOW, CENTRE_POCKETS["Cannons played round a deploying walker"]("Giant", 1), "speed_weighted"),
           ("weighted_grid_astar_community", let_go_scene("behind its left princess tower")),
           ("post2025_diagonal_with_lookahead", let_go_scene("before its King tower in a ring of Cannons"), "equal_split")]


def test_battles_saved_while_a_walker_is_stalled_in_its_pocket_run_on_alike_in_another_process():
    def ticks(arm, scene, push=None):
        return head_on.stalled_ticks(cards(), arm, scene, push, 600)

    there, here = head_on.reloaded(cards(), STALLED, ticks, 69, 600)
    assert there == here
