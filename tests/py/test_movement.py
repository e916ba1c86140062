"""The movement law's test entry points, and troops walking their lanes."""

import json
import subprocess
import sys

import pytest
from hypothesis import given, settings, strategies as st

import kobrant

W, H = 324000, 576000
UID, X, Y, HP = 0, 5, 6, 7
CELL = 9000


def body(x, y, radius=300, mass=4, team=0, layer=0, offset=0, facing=(0, 0), extra=()):
    return [x, y, x, y, team, radius, mass, layer, 1, 1, 1, offset, facing[0], facing[1], 1, *extra]


@pytest.mark.parametrize("args, result", [
    (((0, 0), (0, -1), 1800, 40000, None), ((0, 1800), 300)),
    (((0, 0), (0, -1), 50000, 40000, None), ((0, 40000), 1425)),
    (((7, 7), (7, 7), 1000, 40000, None), None),
    (((7, 7), (7, 7), 1000, 40000, (1, 0)), ((1007, 7), 225)),
    (((0, 0), (0, -1), 0, 40000, None), None),
])
def test_start_pushback(args, result):
    assert kobrant.start_pushback16402(*args) == result


def test_start_pushback_defaults_and_keywords():
    assert kobrant.start_pushback16402((7, 7), (7, 7), 1000, 40000) is None
    assert kobrant.start_pushback16402(pos=(0, 0), src=(0, -1), strength=25, max_len=40000) == ((0, 25), 25)


@pytest.mark.parametrize("remaining, y, left, active", [(25, 5000, 0, True), (10, 4985, -15, False),
                                                        (0, 4975, -25, False)])
def test_pushback_last_ticks(remaining, y, left, active):
    # The countdown comes first: 25 steps 0, a negative speed steps back; below 1 no scan runs.
    assert kobrant.pushback_step16402([body(5000, 5000)], 0, (5000, 6000), remaining, 0, False) == (
        5000, y, left, active, 0)


def test_pushback_steps_by_the_smallest_bound():
    near = kobrant.pushback_step16402([body(5000, 5000)], 0, (5000, 5100), 400, 0, False)
    far = kobrant.pushback_step16402([body(5000, 5000)], 0, (5000, 6000), 400, 0, False)
    assert near[:3] == (5000, 5100, 375)
    assert far[:3] == (5000, 5250, 375)


def test_a_ladder_from_300():
    x, y, remaining, active, steps = 5000, 5000, 300, True, []
    while active:
        nx, ny, remaining, active, _ = kobrant.pushback_step16402([body(x, y)], 0, (5000, 6800), remaining, 0, False)
        steps.append(ny - y)
        x, y = nx, ny
    assert steps == [250, 250, 225, 200, 175, 150, 125, 100, 75, 50, 25, 0, -25]


def test_body_rows_are_judged_before_me():
    short = body(0, 0)[:14]
    with pytest.raises(ValueError, match="^each body needs 15 fields, or 16 with avoid_static$"):
        kobrant.pushback_step16402([body(0, 0), short], 0, (0, 0), 25, 0, False)
    with pytest.raises(ValueError, match="^each body needs 15 fields, or 16 with avoid_static$"):
        kobrant.pushback_step16402([body(0, 0, extra=(0, 0))], 0, (0, 0), 25, 0, False)
    with pytest.raises(ValueError, match="^me out of range$"):
        kobrant.contact_step16402([body(0, 0)], 1, (0, 0), 10, True, (0, 256), 0, False, False, None)
    with pytest.raises(ValueError, match="^me out of range$"):
        kobrant.pushback_step16402([], 0, (0, 0), 25, 0, False)


def test_a_sixteenth_field_of_zero_changes_nothing():
    a = kobrant.contact_step16402([body(5000, 5000), body(5000, 5400)], 0, (5000, 9000), 60, True, (0, 256), 0,
                                  False, False)
    b = kobrant.contact_step16402([body(5000, 5000, extra=(0,)), body(5000, 5400, extra=(0,))], 0, (5000, 9000), 60,
                                  True, (0, 256), 0, False, False, None)
    assert a == b


def test_a_sixteenth_field_of_one_makes_the_body_a_fixed_obstacle():
    # A walker just ahead that faces our way is no one to avoid; met as a fixed obstacle it turns
    # the step. A sixteenth field of 0 is the same as none.
    def step(*extra):
        return kobrant.contact_step16402([body(5000, 5000, facing=(0, 256)),
                                          body(5000, 5700, facing=(0, 256), extra=extra)],
                                         0, (5000, 9000), 60, True, (0, 256), 0, False, False, None)
    assert step() == step(0) == (5000, 5060, 0, 256, 0, False, False)
    assert step(1) == (4943, 5019, 0, 256, -190, False, False)


def test_contact_step_of_a_lone_body():
    assert kobrant.contact_step16402([body(5000, 5000)], 0, (5000, 9000), 60, True, (0, 256), 0, False, False,
                                     None) == (5000, 5060, 0, 256, 0, False, False)
    # A flier in the way is not met by a ground body; a walker there is.
    lone = kobrant.contact_step16402([body(5000, 5000)], 0, (5000, 9000), 60, True, (0, 256), 0, False, False)
    flier = kobrant.contact_step16402([body(5000, 5000), body(5000, 5400, layer=1)], 0, (5000, 9000), 60, True,
                                      (0, 256), 0, False, False)
    walker = kobrant.contact_step16402([body(5000, 5000), body(5000, 5400)], 0, (5000, 9000), 60, True, (0, 256), 0,
                                       False, False)
    assert flier == lone != walker


def test_signatures_and_argument_kinds():
    assert kobrant.contact_step16402.__text_signature__ == (
        "(bodies, me, aim, speed, set_dir, seg, offset, deploying, attacking, waypoint)")
    assert kobrant.start_pushback16402.__text_signature__ == "(pos, src, strength, max_len, zero_dir)"
    assert kobrant.pushback_step16402.__text_signature__ == "(bodies, me, target, remaining, offset, deploying)"
    with pytest.raises(TypeError, match="deploying"):
        kobrant.pushback_step16402([body(0, 0)], 0, (0, 0), 25, 0, 1)
    with pytest.raises(OverflowError, match="strength"):
        kobrant.start_pushback16402((0, 0), (0, 1), 2**31, 1, None)


def test_an_overflow_caused_by_the_arguments_is_a_value_error():
    with pytest.raises(ValueError, match="^start_pushback16402: "):
        kobrant.start_pushback16402((2**31 - 1, 0), (-(2**31), 0), 100, 100, None)


# Radii near the 32-bit limits: squares that pass 64 bits fail as the law's overflow, and a body
# whose reach squared would pass them is still met (it pushes 150 back from its 300).
def test_radii_near_the_limits_neither_wrap_nor_vanish():
    big = 2**31 - 21
    with pytest.raises(ValueError, match="^contact_step16402: arithmetic overflow"):
        kobrant.contact_step16402([body(0, 0, radius=big), body(2**31 - 1, 0, radius=big)], 0, (0, 0), 0, False,
                                  (0, 256), 0, False, True, None)
    wall = body(6000, 5000, radius=1900000000)
    wall[8] = 0
    assert kobrant.contact_step16402([body(5000, 5000, radius=big), wall], 0, (5000, 5000), 0, False, (0, 256), 0,
                                     False, True, None) == (4850, 5000, 0, 0, 0, True, False)


# Battles: a lone Blue Knight on the left lane, the crown towers standing.
def walk(ticks, spawns=((0, 0, 63000, 150000, -1),), card="Knight"):
    b = kobrant.Battle([card], [[0, 1, 2], [0, 1, 2]])
    b.reset(1, [[0], [0]], 0, 0, None, None, list(spawns))
    seen = [json.loads(b.state_json())]
    for _ in range(ticks):
        b.step([], 1)
        seen.append(json.loads(b.state_json()))
    return b, seen


def row(state, uid):
    return next((e for e in state["entities"] if e[UID] == uid), None)


def test_a_knight_walks_its_lane_over_the_bridge_and_strikes_the_tower():
    walks_its_lane_and_strikes(walk(500)[1])


def walks_its_lane_and_strikes(seen):
    """Knight 6's lone walk from Blue's left lane: over the bridge, into range, and hits."""
    knight = [k for k in (row(s, 6) for s in seen) if k]  # until the towers bring it down
    tower = [row(s, 5) for s in seen]  # Red's princess tower on the left lane
    assert (tower[0][X], tower[0][Y]) == (63000, 459000)
    # It moves every tick until it stands in range, and stays there.
    path = [(k[X], k[Y]) for k in knight]
    assert len(path) > 300
    moved = [t for t in range(len(path) - 1) if path[t + 1] != path[t]]
    assert moved and moved == list(range(moved[0], moved[-1] + 1))
    assert path[-1][1] > 400000
    # Over the river only between the left bridge's columns.
    arena = json.loads(kobrant.EMBEDDED_ARENA_JSON)
    bridge = arena["bridges"][0]["half_cols"]
    rows = arena["water_half_rows"]
    for x, y in path:
        if rows[0] <= y // CELL <= rows[-1]:
            assert bridge[0] <= x // CELL <= bridge[1], (x, y)
    assert tower[-1][HP] < tower[0][HP]


def test_moved_troops_end_ticks_on_whole_millitiles():
    _, seen = walk(120, ((0, 0, 63001, 150005, -1), (0, 0, 70000, 152000, -1), (1, 0, 250007, 420011, -1)))
    for before, after in zip(seen, seen[1:]):
        for e in after["entities"]:
            was = row(before, e[UID])
            if was and (was[X], was[Y]) != (e[X], e[Y]):
                assert e[X] % 18 == 0 and e[Y] % 18 == 0


def test_the_route_lists_its_goal_first():
    b, seen = walk(20)
    unit = next(u for u in b.debug_units() if u[0] == 6)
    cells = unit[6]
    assert len(cells) >= 2
    here = (unit[2] // CELL, unit[3] // CELL)
    last, goal = cells[-1], cells[0]
    assert max(abs(last[0] - here[0]), abs(last[1] - here[1])) <= 2  # waypoints within 1000 ahead are passed
    assert goal[1] > last[1]  # the goal lies ahead, toward Red's tower


def path_of(seen, uid=6):
    return [(k[X], k[Y]) for k in (row(s, uid) for s in seen) if k]


def test_a_jumper_leaps_the_river_beside_the_bridges():
    _, seen = walk(200, ((0, 0, 148500, 240000, -1),), "MegaKnight")
    path = path_of(seen)
    arena = json.loads(kobrant.EMBEDDED_ARENA_JSON)
    rows = arena["water_half_rows"]
    bridges = [b["half_cols"] for b in arena["bridges"]]
    over = [t for t, (x, y) in enumerate(path)
            if rows[0] <= y // CELL <= rows[-1] and not any(c[0] <= x // CELL <= c[1] for c in bridges)]
    assert over and over == list(range(over[0], over[-1] + 1))
    # Out over the water at its jump speed, 250 millitiles a tick, and on to the far bank.
    for t in over[1:]:
        (x0, y0), (x1, y1) = path[t - 1], path[t]
        assert 240 * 18 <= ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5 <= 250 * 18
    assert path[-1][1] // CELL > rows[-1]


@pytest.mark.parametrize("card, speed", [("Bandit", 500), ("Assassin", 600)])
def test_a_dasher_dashes_at_the_tower_faster_than_it_walks(card, speed):
    _, seen = walk(200, card=card)
    path = path_of(seen)
    steps = [((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5 for (x0, y0), (x1, y1) in zip(path[1:], path[2:])]
    dash = [t for t, d in enumerate(steps) if d > 2000]
    # Two half-steps of speed / 2 a tick, the last one cut short where the tower came in range.
    assert len(dash) >= 3 and dash == list(range(dash[0], dash[-1] + 1))
    assert all(abs(steps[t] - speed * 18) < 1 for t in dash[:-1])
    assert all(d < 2000 for d in steps[:dash[0]])
    tower = [row(s, 5) for s in seen]
    assert tower[-1] is None or tower[-1][HP] < tower[0][HP]


def test_an_assassin_played_from_hand_dashes_splashes_and_pushes():
    b = kobrant.Battle(["Assassin", "Knight"], [[0, 1, 2], [0, 1, 2]])
    b.reset(1, [[0], [1]], 0, 0, None, None, [])
    b.step([], 100)
    # A Red Knight waits past the bridge; the Assassin is played into the left lane behind it.
    assert [r[1] for r in b.step([(1, 0, 63000, 330000), (0, 0, 63000, 240000)], 1)] == [0, 0]
    seen = [json.loads(b.state_json())]
    for _ in range(150):
        b.step([], 1)
        seen.append(json.loads(b.state_json()))
    mine = [next((e for e in s["entities"] if e[1] == 0 and e[2] == 0), None) for s in seen]
    path = [(e[X], e[Y]) for e in mine if e]
    steps = [((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5 for (x0, y0), (x1, y1) in zip(path, path[1:])]
    dash = [t for t, d in enumerate(steps) if d > 2000]
    # Half-steps of 300 a tick at the Knight (each a little short where it runs aslant), the last
    # one cut short where it came in range.
    assert len(dash) >= 2 and dash == list(range(dash[0], dash[-1] + 1))
    assert all(abs(steps[t] - 600 * 18) <= 4 * 18 for t in dash[:-1])
    # Its blow splashes the Knight and knocks it back along the dash.
    knight = [next((e for e in s["entities"] if e[1] == 1 and e[2] == 0), None) for s in seen]
    before, struck = knight[dash[0]], knight[dash[-1] + 1]
    assert struck[HP] < before[HP]
    assert struck[kobrant.ENTITY_FIELDS.index("knockback_ticks")] > 0
    assert knight[dash[-1] + 3][Y] > struck[Y]


SCRIPT = """
import hashlib, kobrant
b = kobrant.Battle(["Knight"], [[0, 1, 2], [0, 1, 2]])
b.reset(3, [[0], [0]], 0, 0, None, None, [(0, 0, 63000, 150000, -1), (1, 0, 70000, 420000, -1),
                                           (0, 0, 250000, 160000, -1)])
b.step([], 300)
print(hashlib.sha256(b.state_json()).hexdigest())
"""


def test_two_processes_give_the_same_state():
    runs = [subprocess.run([sys.executable, "-c", SCRIPT], capture_output=True, text=True, check=True).stdout
            for _ in range(2)]
    assert runs[0] == runs[1] and len(runs[0].strip()) == 64


def test_an_elixir_collector_pays_259_ticks_after_its_deploy_then_every_260():
    deploy = kobrant.ENTITY_FIELDS.index("deploy_ticks")
    b = kobrant.Battle(["Elixir Collector", "Knight"], [[0, 1, 2], [0, 1, 2]])
    b.reset(1, [[0, 1], [0, 1]], 0, 200, [6000, 6000], None, [])  # past the opening lockout
    assert b.step([(0, 0, 117000, 171000)], 1)[0][1] == 0
    before = json.loads(b.state_json())["players"][0]["elixir_milli"]
    payouts, deployed = [], None
    while len(payouts) < 2:
        # A Knight played on the way keeps Blue under the cap for the second payout.
        b.step([(0, 1, 117000, 150000)] if before > 7000 else [], 1)
        s = json.loads(b.state_json())
        done = s["tick"] - 1  # the tick just run
        collector = next((e for e in s["entities"] if e[2] == 1 and e[1] == 0), None)
        if deployed is None and collector and collector[deploy] == 0:
            deployed = done
        now = s["players"][0]["elixir_milli"]
        if now - before > 500:  # a payout of one elixir on top of the regeneration
            payouts.append(done)
        before = now
        assert done < 900
    assert payouts == [deployed + 259, deployed + 519]


# A Balloon brought down by Red's left princess tower drops its bomb on the lane where Red's
# Knights walk down and Blue's walks up.
BOMB_ARMS = ("none", "client15535_static_blocker")


def bomb_battle(arm, dx=0):
    b = kobrant.Battle(["Balloon", "Knight"], [[0, 1, 2], [0, 1, 2]],
                       calibration_overrides={"movement.DEATH_BOMB_AVOIDANCE": json.dumps(arm)})
    b.reset(1, [[0, 1], [0, 1]], 0, 0, None, None,
            [(0, 0, 63000, 390000, 1), (1, 1, 63000 + dx, 421000, -1), (1, 1, 66000 - dx, 432000, -1),
             (0, 1, 60000 + dx, 330000, -1)])
    return b


def test_walkers_meet_a_fallen_balloons_bomb_under_the_blocker_arm_only():
    runs = {}
    for arm in BOMB_ARMS:
        b = bomb_battle(arm)
        runs[arm] = []
        for _ in range(120):
            b.step([], 1)
            s = json.loads(b.state_json())
            runs[arm].append((b.state_hash(), bool(s["spells"])))
    lying = [t for t, (_, bomb) in enumerate(runs["none"]) if bomb]
    assert lying and lying == [t for t, (_, bomb) in enumerate(runs[BOMB_ARMS[1]]) if bomb][:len(lying)]
    # The same battle until the bomb lies on the lane; then a walker goes round it.
    apart = [t for t in range(120) if runs["none"][t][0] != runs[BOMB_ARMS[1]][t][0]]
    assert apart and lying[0] <= apart[0] <= lying[-1]


@settings(max_examples=40, deadline=None)
@given(st.randoms(use_true_random=False))
def test_a_battle_with_a_bomb_on_the_lane_loaded_at_any_tick_runs_on_alike(rnd):
    arm = rnd.choice(BOMB_ARMS)
    dx = rnd.randrange(-3000, 3000)
    a = bomb_battle(arm, dx)
    save_at = rnd.randrange(10, 100)
    b = None
    for t in range(140):
        if t == save_at:
            b = kobrant.Battle(None, [[0, 1, 2], [0, 1, 2]])
            b.load(a.save())
        a.step([], 1)
        if b is not None:
            b.step([], 1)
            assert b.state_hash() == a.state_hash(), t
