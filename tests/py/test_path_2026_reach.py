"""Under the trace-fitted 2026 walk no ground troop is stranded: short-reach troops walk up to the
king through its no-deploy block, units put down in the back-row pocket walk out of it, and
battles with such units reload mid-flight, even every tick, and run on alike, in two processes."""

import json
import subprocess
import sys

import pytest
from hypothesis import given, settings, strategies as st

import kobrant
from test_snapshot import SLOTS, decks_for, held_for, random_commands, runs_on_alike_after_load

ARM = {"path_search": "trace_fitted_astar"}
UID, TEAM, X, Y, HP = (kobrant.ENTITY_FIELDS.index(n) for n in ("uid", "team", "x", "y", "hp"))
RED_KING = (162000, 522000)


def tower_hp(card):
    """Every tower standing, but Red's princess towers down."""
    b = kobrant.Battle([card], SLOTS)
    b.reset(1, [[0], [0]], 0, 0, None, None, [])
    full = [json.loads(b.state_json())["players"][t]["tower_max_hp"] for t in (0, 1)]
    return [full[0], [full[1][0], 0, 0]]


def king_hp(state):
    return next(e[HP] for e in state["entities"] if (e[X], e[Y]) == RED_KING)


def units(state):
    return {e[UID]: (e[X], e[Y]) for e in state["entities"] if e[UID] >= 6 and e[TEAM] == 0}


def stand_off(card, put_down, ticks):
    """Steps a battle tick by tick from the put-down: the states seen."""
    b = kobrant.Battle([card], SLOTS, **ARM)
    if put_down[0] == "spawn":
        b.reset(1, [[0], [0]], 0, 0, None, tower_hp(card), [(0, 0, *put_down[1], -1)])
    else:
        b.reset(1, [[0], [0]], 0, 0, [10000, 10000], tower_hp(card), [])
        b.step([], 100)
        assert b.step([(0, 0, *put_down[1])], 1)[0][1] == 0
    seen = [json.loads(b.state_json())]
    for _ in range(ticks):
        b.step([], 1)
        seen.append(json.loads(b.state_json()))
    return seen


def hurts_the_king(seen):
    hp = [king_hp(s) for s in seen]
    return hp[-1] < hp[0]


def closes_on_the_king(seen):
    # Too frail to outlive the king's shots on any arm, but it walks at him: two tiles at least.
    ys = [y for s in seen for y in (at[1] for at in units(s).values())]
    return max(ys) - ys[0] >= 36000


def every_unit_moves(seen):
    born = {}
    for s in seen:
        for uid, at in units(s).items():
            born.setdefault(uid, at)
    moved = {uid for s in seen for uid, at in units(s).items() if at != born[uid]}
    return len(born) >= 4 and moved == set(born)


@pytest.mark.parametrize("card, put_down, ticks, holds", [
    # Reach short of the king's no-deploy block: every goal cell lies inside it.
    ("MiniPekka", ("spawn", (162000, 340000)), 300, hurts_the_king),
    ("Barbarians", ("spawn", (162000, 340000)), 300, hurts_the_king),
    ("BattleRam", ("spawn", (162000, 340000)), 300, hurts_the_king),
    ("Skeletons", ("spawn", (162000, 340000)), 300, closes_on_the_king),
    # Reach enough to stand outside it: walked before, and walks the same way.
    ("Knight", ("spawn", (162000, 340000)), 300, hurts_the_king),
    # Two of the four land in the back-row corner pocket, all of whose cells are no-deploy.
    ("RoyalHogs", ("play", (9000, 27000)), 150, every_unit_moves),
])
def test_no_ground_troop_is_stranded(card, put_down, ticks, holds):
    assert holds(stand_off(card, put_down, ticks))


# Short-reach troops that must cross the king's block, and Royal Hogs put down in the pocket.
STRANDS = [(0, 0, 162000, 340000, -1), (0, 1, 140000, 330000, -1), (1, 0, 150000, 250000, -1)]
HOGS = (0, 2, 9000, 27000)


def test_a_battle_loaded_afresh_every_tick_runs_as_the_one_never_saved():
    # The loaded battle keeps nothing a plan left in the runtime, so it plans everything anew.
    names = ["MiniPekka", "Barbarians", "RoyalHogs"]
    a = kobrant.Battle(names, SLOTS, **ARM)
    a.reset(3, [[0, 1, 2], [0, 1, 2]], 0, 0, [10000, 10000], tower_hp("MiniPekka"), STRANDS)
    b = kobrant.Battle(names, SLOTS, **ARM)
    for t in range(300):
        b.load(a.save())
        commands = [HOGS] if t == 100 else []
        a.step(commands, 1)
        b.step(commands, 1)
        assert b.state_hash() == a.state_hash(), t


SCRIPT = """
import json, kobrant
from test_path_2026_reach import ARM, HOGS, SLOTS, STRANDS, tower_hp
b = kobrant.Battle(["MiniPekka", "Barbarians", "RoyalHogs"], SLOTS, **ARM)
b.reset(5, [[0, 1, 2], [0, 1, 2]], 0, 0, [10000, 10000], tower_hp("MiniPekka"), STRANDS)
out = []
for t in range(400):
    b.step([HOGS] if t == 100 else [], 1)
    out.append(b.state_hash())
print(out)
"""


def test_stranding_battles_run_alike_in_two_processes():
    here = str(__import__("pathlib").Path(__file__).parent)
    runs = [subprocess.run([sys.executable, "-c", SCRIPT], capture_output=True, text=True, check=True,
                           cwd=here).stdout for _ in range(2)]
    assert runs[0] == runs[1] and len(json.loads(runs[0])) == 400


@settings(max_examples=25, deadline=None)
@given(st.randoms(use_true_random=False))
def test_random_battles_load_mid_flight_and_run_on_alike(rnd):
    a = kobrant.Battle(None, SLOTS, **ARM)
    a.reset(rnd.randrange(2**63), decks_for(rnd, held_for(rnd, rnd.randrange(3))), 1, 0, None, None, [])
    save_at = rnd.randrange(95, 600)
    runs_on_alike_after_load(a, None, random_commands(rnd, range(90, 700, 10), 10), save_at, 700)
