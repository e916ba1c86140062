"""The end of a stall throws no walker. A stalled walker passes through its own units and buildings,
and foes that neither it nor they fight; when it stops inside its own building or tower (stunned,
frozen, rooted, knocked back, or fighting) it stays stalled and walks out once it may walk again,
and when it is let go still inside units, or a foe it passed turns on it, the separation parts them
at walking pace. Looked at every tick, no walker moves more than a cell in one, none goes back into
its pocket and each crosses the river; battles saved while walkers leave what they passed through
run on alike in another process."""

import functools
import json
import math

import pytest

import head_on
import kobrant
import troop_judge

PLANNED = [arm for arm in troop_judge.ARMS if arm != "shipped"]
CELL = 9000


@functools.cache
def cards():
    return head_on.Cards(kobrant)


def ids(*names):
    return tuple(cards().ids[n] for n in names)


# The Cannon pocket before Blue's King tower as Blue plays it, its walker stalling about 145 ticks
# in and walking out through the right Cannon; and a Giant walking out through its own left princess
# tower from a pocket of Cannons behind it. (pocket scene, walker, the pocket's centre and radius)
def played_pocket(walker, red_card):
    plays = ((0, 0, 0, 135000, 135000), (5, 0, 1, 163597, 125000), (6, 0, 0, 189000, 135000))
    return head_on.Scene(plays, (ids("Cannon", walker), ids(red_card)), (), head_on.QUICK_ELIXIR,
                         head_on.STURDY_TOWERS)


BEHIND_TOWER = ((18000, 18000), (18000, 54000), (18000, 90000), (54000, 18000), (90000, 18000), (108000, 54000),
                (30000, 100000), (96000, 100000))


def tower_pocket(red_card):
    s = head_on.pocket_scene(cards(), ("Cannon",) * len(BEHIND_TOWER), "Giant", 0, BEHIND_TOWER, (61212, 70199))
    return s._replace(decks=(s.decks[0], ids(red_card)))


# Red's card played on the walker's point (and dx to its right) at a tick counted from the start:
# while it is stalled inside a Cannon, or in the middle of its tower. A Snowball also knocks it back,
# under the trace-fitted arm in one step.
STOPS = {
    "a Zap in the centre pocket": (lambda: played_pocket("Giant", "Zap"), "Giant", 200, 0, (162000, 118000), 20000),
    "a Snowball in the centre pocket": (lambda: played_pocket("Giant", "Snowball"), "Giant", 170, 0, (162000, 118000),
                                        20000),
    "a Freeze in the centre pocket": (lambda: played_pocket("Giant", "Freeze"), "Giant", 200, 0, (162000, 118000),
                                      20000),
    "Vines in the centre pocket": (lambda: played_pocket("Giant", "Vines"), "Giant", 200, 0, (162000, 118000), 20000),
    "a Miner fought in the centre pocket": (lambda: played_pocket("Pekka", "Miner"), "Pekka", 180, 15000,
                                            (162000, 118000), 20000),
    "a Zap in the left princess tower": (lambda: tower_pocket("Zap"), "Giant", 150, 0, (63000, 63000), 27000),
    "a later Zap in the left princess tower": (lambda: tower_pocket("Zap"), "Giant", 180, 0, (63000, 63000), 27000),
}


def point_of(b, card):
    F = cards().fields
    return next(((r[F["x"]], r[F["y"]]) for r in json.loads(b.state_json())["entities"]
                 if r[F["card_id"]] == card and r[F["kind"]] == troop_judge.TROOP), None)


@functools.cache
def aimed(name, arm, push):
    """The stop's scene with Red's play made fixed: on the walker's point at its tick."""
    make, walker, at, dx, _, _ = STOPS[name]
    scene = make()
    b, commands = head_on.battle(cards(), arm, scene, push), head_on.plays_by_tick(scene)
    for tick in range(head_on.START, head_on.START + at):
        b.step(commands.get(tick, []), 1)
    x, y = point_of(b, cards().ids[walker])
    return scene._replace(plays=scene.plays + ((at, 1, 0, x + dx, y),))


def looked_at(arm, scene, push, ticks=head_on.TICKS, stop=None):
    """Plays the scene tick by tick: yields (tick, {uid: (x, y, card, knocked, hp)}) after each,
    until `stop(rows)`."""
    F = cards().fields
    b, commands = head_on.battle(cards(), arm, scene, push), head_on.plays_by_tick(scene)
    for tick in range(head_on.START, head_on.START + ticks):
        b.step(commands.get(tick, []), 1)
        rows = {r[F["uid"]]: (r[F["x"]], r[F["y"]], r[F["card_id"]], r[F["knockback_ticks"]] > 0, r[F["hp"]])
                for r in json.loads(b.state_json())["entities"] if r[F["kind"]] == troop_judge.TROOP}
        yield tick + 1, rows
        if stop is not None and stop(rows):
            return


def throws(arm, scene, push, judged=None, knocked_by_spell=False, stop=None):
    """Every move of more than a cell in one tick of a troop (of the cards `judged`, or any): not on
    its first tick on the board, nor, with `knocked_by_spell`, the tick the spell strikes it (under
    the trace-fitted arm a knock is one step). A knock slide's steps are half a cell at most."""
    found, last = [], {}
    for tick, rows in looked_at(arm, scene, push, stop=stop):
        for uid, (x, y, card, _, hp) in rows.items():
            if judged is not None and card not in judged:
                continue
            was = last.get(uid)
            if was is not None and math.dist((x, y), was[:2]) > CELL and not (knocked_by_spell and hp < was[2]):
                found.append((tick, cards().names[card], was[:2], (x, y)))
            last[uid] = (x, y, hp)
    return found


@pytest.mark.parametrize("push", head_on.PUSH_MODELS)
@pytest.mark.parametrize("arm", PLANNED)
@pytest.mark.parametrize("name", list(STOPS))
def test_a_walker_stopped_inside_what_it_passes_through_walks_out_of_it(name, arm, push):
    _, walker, _, _, centre, radius = STOPS[name]
    card = cards().ids[walker]
    scene = aimed(name, arm, push)
    out, crossed, back = False, False, []

    def over(rows):
        return any(c == card and y > head_on.OVER_THE_RIVER for _, y, c, _, _ in rows.values())

    for tick, rows in looked_at(arm, scene, push, stop=over):
        for x, y, c, _, _ in rows.values():
            if c != card:
                continue
            away = math.dist((x, y), centre)
            if out and away < radius:
                back.append((tick, (x, y)))
            out = out or away > radius + 4 * CELL
            crossed = crossed or y > head_on.OVER_THE_RIVER
    assert not throws(arm, scene, push, {card}, "Snowball" in name, stop=over)
    assert not back
    assert crossed


# Walkers let go deep inside a friend: a Giant and a Golem played into a pocket of four buildings
# at the left bridge's mouth, and a MegaKnight and a Giant that stall together between two Cannons
# and leave side by side.
FOUR = ("Cannon", "Tesla", "BombTower", "InfernoTower", "Giant", "Golem", "Knight", "Archer")
LET_GO = {
    "a Giant and a Golem played into a pocket at the bridge": head_on.Scene(
        ((0, 0, 0, 45000, 252000), (1, 0, 1, 81000, 252000), (2, 0, 2, 36000, 216000), (3, 0, 3, 90000, 216000),
         (40, 0, 0, 63000, 234000), (41, 0, 1, 63000, 216000)), (ids(*FOUR), ids(*FOUR)), (), head_on.QUICK_ELIXIR,
        head_on.STURDY_TOWERS),
    "two walkers leaving a pocket side by side": head_on.Scene(
        (), (ids("Cannon", "MegaKnight", "Giant"),) * 2,
        tuple((0, cards().ids[n], x, y, -1) for n, x, y in (("Cannon", 135000, 135000), ("Cannon", 189000, 135000),
                                                            ("MegaKnight", 161728, 119588), ("Giant", 166228, 115088))),
        (), head_on.STURDY_TOWERS),
}


@pytest.mark.parametrize("push", head_on.PUSH_MODELS)
@pytest.mark.parametrize("arm", PLANNED)
@pytest.mark.parametrize("name", list(LET_GO))
def test_walkers_let_go_inside_each_other_part_at_walking_pace(name, arm, push):
    assert not throws(arm, LET_GO[name], push)


def test_battles_saved_while_walkers_leave_what_they_passed_through_run_on_alike_in_another_process():
    cases = [("post2025_diagonal_with_lookahead", LET_GO["a Giant and a Golem played into a pocket at the bridge"]),
             ("post2025_diagonal_with_lookahead", LET_GO["two walkers leaving a pocket side by side"], "equal_split"),
             ("lane_flow_with_local_avoidance", aimed("a Zap in the centre pocket", "lane_flow_with_local_avoidance",
                                                      "speed_weighted"), "speed_weighted"),
             ("weighted_grid_astar_community", aimed("a Zap in the left princess tower",
                                                     "weighted_grid_astar_community", None))]

    def leaving(arm, scene, push=None):
        # The ticks at whose start a walker leaves what it passed through (a save then holds the pairs
        # a stall let in), or else those at whose start one is stalled.
        b, commands, left, stalled = head_on.battle(cards(), arm, scene, push), head_on.plays_by_tick(scene), [], []
        for tick in range(head_on.START, head_on.START + 700):
            ents = json.loads(b.save())["ents"]
            live = [s for s, alive in enumerate(ents["alive"]) if alive]
            if any(ents["stall_leaving"][s] and ents["stall_through"][s] for s in live):
                left.append(tick)
            if any(ents["stall_ticks"][s] >= head_on.STALL_TICKS for s in live):
                stalled.append(tick)
            b.step(commands.get(tick, []), 1)
        return left if len(left) >= 3 else stalled

    there, here = head_on.reloaded(cards(), cases, leaving, 72, 700)
    assert there == here
