"""Every troop card put down alone, the other side empty, reaches a tower under every path arm:
wherever it hurts an enemy tower within 1,200 ticks under the shipped arm, it must under the
others too. A walker that stops short of where its attack can begin never does."""

import json

import pytest

import kobrant
import troop_judge
from elsewhere import loaded_elsewhere

SLOTS = troop_judge.SLOTS
TICKS = 1200
CHUNK = 60  # ticks stepped between looks at the towers
START = 100  # the first tick a card may be played

# Blue's points, in subtiles; Red's are these through the arena's centre. Both lanes by the
# bridge, both lanes midway, and the back corners behind the princess towers.
POINTS = [(63000, 243000), (261000, 243000), (100000, 150000), (230000, 150000), (27000, 36000), (297000, 36000)]
# The ones this test plays: one lane by the bridge, the other midway, and a back corner.
PLAYED = [POINTS[0], POINTS[3], POINTS[5]]
OTHER_ARMS = [arm for arm in troop_judge.ARMS if arm != "shipped"]

_CASES = {}


def troop_cards():
    """The catalogue ids and names of the default catalogue's troop cards that play alone."""
    return troop_judge.troop_cards(kobrant)


def played(arm, card, team, point):
    """A battle with the card played alone by `team` at `point` (Blue's frame), stepped one tick;
    None when the play is refused."""
    b = kobrant.Battle(None, SLOTS, **troop_judge.ARMS[arm])
    b.reset(1, [[card], [card]], 0, START, [10000, 10000], None, [])
    width, height = (n * kobrant.SUBTILE for n in json.loads(kobrant.EMBEDDED_ARENA_JSON)["tiles"])
    x, y = point if team == 0 else (width - point[0], height - point[1])
    if b.check_deploy(team, 0, x, y) != 0:
        return None
    b.step([(team, 0, x, y)], 1)
    return b


def hurts_a_tower(arm, card, team, point):
    """Whether the card, played alone by `team` at `point` (Blue's frame), lowers an enemy
    tower's hp within TICKS; None when the play is refused."""
    b = played(arm, card, team, point)
    if b is None:
        return None
    start = json.loads(b.state_json())["players"][1 - team]["tower_hp"]
    for look in range(TICKS // CHUNK):
        b.step([], CHUNK - 1 if look == 0 else CHUNK)
        state = json.loads(b.state_json())
        if any(hp < was for hp, was in zip(state["players"][1 - team]["tower_hp"], start)):
            return True
        if state["game_over"]:
            return False
    return False


def cases(points=PLAYED):
    """(card id, name, team, point) for every play that hurts a tower under the shipped arm."""
    key = tuple(points)
    if key not in _CASES:
        _CASES[key] = [(card, name, team, p) for card, name in troop_cards() for team in (0, 1) for p in points
                       if hurts_a_tower("shipped", card, team, p)]
    return _CASES[key]


@pytest.mark.parametrize("arm", OTHER_ARMS)
def test_a_lone_card_that_hurts_a_tower_under_the_shipped_arm_does_under_every_arm(arm):
    found = cases()
    assert len(found) > 50  # most troops reach a tower from most points
    short = [(name, team, p) for card, name, team, p in found if not hurts_a_tower(arm, card, team, p)]
    assert not short


@pytest.mark.parametrize("arm", troop_judge.MODELS)
def test_an_inferno_dragon_closing_in_saved_and_loaded_in_another_process_goes_on_alike(arm):
    # Saved on its way in, where it stops to attack, and while it burns the tower.
    card = next(i for i, name in troop_cards() if name == "InfernoDragon")
    b = played(arm, card, 0, (100000, 150000))
    start = json.loads(b.state_json())["players"][1]["tower_hp"]
    end, takes = START + 700, {START + 80, START + 180, START + 400}
    snapshots, hashes = {}, []
    for tick in range(START + 1, end):
        if tick in takes:
            snapshots[str(tick)] = b.save().decode("latin-1")
        b.step([], 1)
        hashes.append(b.state_hash())
    assert sum(json.loads(b.state_json())["players"][1]["tower_hp"]) < sum(start)
    there = loaded_elsewhere(snapshots, end, options=troop_judge.ARMS[arm])
    for tick, run in there.items():
        assert run == hashes[int(tick) - START - 1:], tick
