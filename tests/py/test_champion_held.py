"""A champion pressed while its chain has nothing to dash at goes on as any unit does. Held by a
spell that lands with its killing blow, or pressed as its victim dies with no post-kill wait to
end its swing, it used to stand for good mid-swing; now its swing runs out, it walks to its next
target and its chain starts when that target comes within reach. Under a law that keeps an
attacking unit still, one pressed just before its killing blow dashed at its victim and stood for
good, its dash never moving it. Such battles, saved at random ticks after the press and loaded in
another process, go on with the same hashes."""

import functools
import json
import random

import pytest

import kobrant
import troop_judge
from elsewhere import commands_to_json, in_another_process

SLOTS = [[0, 1, 2], [0, 1, 2]]
NAMES = ["GoldenKnight", "Knight", "Zap", "Freeze", "Archer", "Giant", "Musketeer", "Valkyrie"]
CHAMPION, KNIGHT = 0, 1
ZAP, FREEZE = 0, 1  # Red's hand slots
BLUE_DECK = list(range(8))
RED_DECK = [2, 3, 1, 4, 5, 6, 7, 0]
# Blue's champion strikes a weak Red Knight in front of it, in its own half, far from any tower.
SPAWNS = [(0, CHAMPION, 162000, 225000, -1), (1, KNIGHT, 162000, 262000, 30)]
START = 1000
BETWEEN = (162000, 243500)  # a spell here reaches both
PRESS = (0, 4, 0, 0)
TILE = 18000
OK = kobrant.DEPLOY_REASONS.index("OK")
ARMS = list(troop_judge.ARMS)


def post_kill_wait(arm):
    value = dict(json.loads(kobrant.EMBEDDED_CALIBRATION_JSON)["combat"]["POST_KILL_RETARGET_WAIT"]["value"])
    value["arm"] = arm
    return {"combat.POST_KILL_RETARGET_WAIT": json.dumps(value)}


def battle(arm, overrides=None):
    b = kobrant.Battle(NAMES, SLOTS, **troop_judge.arm_options(None, arm, overrides))
    b.reset(5, [BLUE_DECK, RED_DECK], 0, START, [10000, 10000], None, SPAWNS)
    return b


def units(b):
    return [dict(zip(kobrant.ENTITY_FIELDS, row)) for row in json.loads(b.state_json())["entities"]]


def champion(b):
    return next((u for u in units(b) if u["team"] == 0 and u["card_id"] == CHAMPION), None)


def knight(b):
    return next((u for u in units(b) if u["team"] == 1 and u["card_id"] == KNIGHT), None)


@functools.cache
def blow(arm, wait=None, law=None):
    """The step in which the champion's blow kills the Knight (counted from the reset), with the
    post-kill wait of the arm `wait` or under the law `law` of PRESSED_BEFORE_THE_BLOW, if given."""
    overrides = {**(post_kill_wait(wait) if wait else {}), **(PRESSED_BEFORE_THE_BLOW[law][0] if law else {})}
    b = battle(arm, overrides)
    for t in range(100):
        b.step([], 1)
        if knight(b) is None:
            return t
    raise AssertionError("the champion kills the Knight")


def goes_on(b, commands, start, within):
    """Steps b from `start` for at most `within` ticks; the tick the champion has walked a tile
    from where it stood with its attack at rest, or None when it never does."""
    spot = champion(b)
    for t in range(start, start + within):
        b.step(commands.get(t, []), 1)
        c = champion(b)
        assert c is not None, "the champion lives"
        if max(abs(c["x"] - spot["x"]), abs(c["y"] - spot["y"])) >= TILE and c["attack_phase"] != 2:
            return t
    return None


def held_scene(arm, spell, offset):
    """Scene A: Red's spell lands on the tick of the champion's killing blow, and Blue presses
    `offset` ticks into the hold. The battle after the press, its commands and the next step."""
    k = blow(arm)
    commands = {k: [(1, spell, *BETWEEN)]}
    commands.setdefault(k + offset, []).append(PRESS)
    b = battle(arm)
    for t in range(k + offset + 1):
        got = b.step(commands.get(t, []), 1)
        assert all(r[1] == OK for r in got), (t, got)
        if t == k:
            # The Knight dies and the champion is held in the same tick, mid-swing with no target.
            c = champion(b)
            assert knight(b) is None and c["stun_ticks"] >= offset and c["attack_phase"] == 2
    return b, commands, k + offset + 1


HELD = [("Zap", ZAP, off) for off in (1, 4, 10)] + [("Freeze", FREEZE, off) for off in (1, 20, 38)]


@pytest.mark.parametrize("arm", ARMS)
@pytest.mark.parametrize("what, spell, offset", HELD, ids=[f"{w}+{o}" for w, _, o in HELD])
def test_a_champion_pressed_while_held_after_its_kill_walks_on(arm, what, spell, offset):
    b, commands, start = held_scene(arm, spell, offset)
    stun = champion(b)["stun_ticks"]
    # Free again, it walks off toward its next target soon after the hold ends.
    assert goes_on(b, commands, start, stun + 60) is not None, (arm, what, offset)


WAITLESS = ["none", "client16402_measured_list"]


@pytest.mark.parametrize("arm", ARMS)
@pytest.mark.parametrize("wait", WAITLESS)
def test_a_champion_pressed_as_its_victim_dies_with_no_post_kill_wait_walks_on(arm, wait):
    # Scene B: no hold; the press comes on the tick after the blow, with the swing in its cooldown.
    k = blow(arm, wait)
    b = battle(arm, post_kill_wait(wait))
    b.step([], k + 1)
    assert knight(b) is None and champion(b)["attack_phase"] == 2
    assert b.step([PRESS], 1)[0][1] == OK
    assert goes_on(b, {}, k + 2, 60) is not None, (arm, wait)


def test_a_champion_pressed_while_held_dashes_once_its_next_target_is_within_reach():
    # It walks on to Red's tower in its lane, its chain dashes at it and its blows land.
    b, commands, start = held_scene("shipped", ZAP, 4)
    towers = {u["uid"]: u["hp"] for u in units(b) if u["team"] == 1 and u["tower_slot"] >= 0}
    phases = []
    for t in range(start, start + 400):
        b.step(commands.get(t, []), 1)
        phases += [r["phase"] for r in json.loads(b.save())["chains"]]
        if "Dash" in phases and any(u["hp"] < towers[u["uid"]] for u in units(b) if u["uid"] in towers):
            return
    raise AssertionError(f"the chain dashed and struck a tower: {sorted(set(phases))}")


def saved_run(b, commands, start, end, options, rnd):
    """The battle played from `start` to `end`, saved at three random ticks on the way: the run
    for `elsewhere.loaded_runs` and the hashes it must give, by snapshot tick."""
    takes = sorted(rnd.sample(range(start, end - 1), 3))
    snapshots, hashes = {}, {}
    for t in range(start, end):
        if t in takes:
            snapshots[str(t)] = b.save().decode("latin-1")
            hashes[str(t)] = []
        b.step(commands.get(t, []), 1)
        for k in hashes:
            hashes[k].append(b.state_hash())
    run = {"names": NAMES, "options": options, "snapshots": snapshots, "commands": commands_to_json(commands),
           "end": end}
    return run, hashes


def reload_run(arm, rnd):
    b, commands, start = held_scene(arm, ZAP, 5)
    return saved_run(b, commands, start, start + 500, troop_judge.arm_options(None, arm), rnd)


def test_held_champion_battles_saved_after_the_press_and_loaded_in_another_process_go_on_alike():
    rnd = random.Random("held champion")
    runs, here = zip(*(reload_run(arm, rnd) for arm in ARMS))
    assert in_another_process("elsewhere", "loaded_runs", list(runs)) == list(here)


# Laws under which a press just before the champion's killing blow left it standing for good, and
# the arms it did so under: (calibration overrides, arms).
PRESSED_BEFORE_THE_BLOW = {
    "frozen attackers": ({"movement.ATTACKING_UNIT_MOVEMENT": '"frozen"'}, ["shipped"]),
}
BEFORE = [(law, arm, off) for law, (_, arms) in PRESSED_BEFORE_THE_BLOW.items() for arm in arms for off in range(4)]


def pressed_before_scene(arm, law, offset):
    """Blue presses `offset` ticks before the step of the champion's killing blow."""
    k = blow(arm, law=law)
    b = battle(arm, PRESSED_BEFORE_THE_BLOW[law][0])
    b.step([], k - offset)
    assert b.step([PRESS], 1)[0][1] == OK
    return b, k - offset + 1


@pytest.mark.parametrize("law, arm, offset", BEFORE, ids=[f"{l}-{a}-{o}" for l, a, o in BEFORE])
def test_a_champion_pressed_just_before_its_killing_blow_goes_on(law, arm, offset):
    b, start = pressed_before_scene(arm, law, offset)
    # Its chain dashes at the Knight, lands its blow and lets it walk on to its next target.
    assert goes_on(b, {}, start, 120) is not None, (law, arm, offset)


def test_champions_pressed_just_before_their_killing_blow_saved_and_loaded_in_another_process_go_on_alike():
    rnd = random.Random("pressed before the blow")
    runs, here = [], []
    for law, (overrides, arms) in PRESSED_BEFORE_THE_BLOW.items():
        for arm in arms:
            b, start = pressed_before_scene(arm, law, 1)
            run, hashes = saved_run(b, {}, start, start + 300, troop_judge.arm_options(None, arm, overrides), rnd)
            runs.append(run)
            here.append(hashes)
    assert in_another_process("elsewhere", "loaded_runs", runs) == here
