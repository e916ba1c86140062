"""A loaded battle can go on: its creation counters are no further than a step goes on from, the
step that would carry them past that is refused with the battle as it was, and its crown towers
make no units outside its catalogue."""

import json
import re

import pytest

import kobrant
from test_snapshot import rehashed

SLOTS = [[0, 1, 2], [0, 1, 2]]
NAMES = ["Knight", "Archer", "Goblins", "Barbarians"]
STEP_LIMIT = 2**31
LOAD_LIMIT = 2**31 + 2**30


def counted(team_counter, creation_counter):
    b = kobrant.Battle(NAMES, SLOTS)
    b.reset(3, [[0, 1, 2, 3], [0, 1, 2, 3]], 0, 0, None, None, [])
    b.step([], 100)
    doc = json.loads(b.save())
    doc["ents"]["team_counter"] = team_counter
    doc["ents"]["creation_counter"] = creation_counter
    return b, rehashed(b, doc)


@pytest.mark.parametrize("team_counter, creation_counter, side", [
    ([STEP_LIMIT - 1, 3], STEP_LIMIT - 1, 0),
    ([3, STEP_LIMIT - 1], STEP_LIMIT - 1, 1),
    ([STEP_LIMIT - 4, STEP_LIMIT - 4], STEP_LIMIT, None),
    ([3, 3], STEP_LIMIT, None),
    ([STEP_LIMIT, 3], STEP_LIMIT, None),
])
def test_the_step_that_would_pass_the_creation_limit_is_refused_whole(team_counter, creation_counter, side):
    b, text = counted(team_counter, creation_counter)
    b.load(text)
    before = (b.save(), b.state_json(), b.step_commands_run())
    # A play on each side in one step would take the counters past the step limit.
    refusal = (r"^ents\.(team_counter\[[01]\]|creation_counter) \d+ is beyond 2147483648: a battle creates no "
               r"more units past that count; the battle is as it was before the step$")
    with pytest.raises(RuntimeError, match=refusal):
        b.step([(0, 0, 160000, 200000), (1, 0, 160000, 380000)], 40)
    assert (b.save(), b.state_json(), b.step_commands_run()) == before
    # It steps on while it makes nothing, and up to the limit itself.
    b.step([(side, 0, 160000, 200000 if side == 0 else 380000)] if side is not None else [], 40)
    saved = json.loads(b.save())
    assert saved["ents"]["creation_counter"] == STEP_LIMIT
    again, _ = counted([3, 3], 6)
    again.load(b.save())
    assert again.state_hash() == b.state_hash()
    again.step([], 40)


@pytest.mark.parametrize("team_counter, creation_counter, refusal", [
    ([STEP_LIMIT, 3], STEP_LIMIT, None),
    ([3, STEP_LIMIT], STEP_LIMIT, None),
    ([STEP_LIMIT + 1, 3], STEP_LIMIT + 1, "ents.team_counter %d" % (STEP_LIMIT + 1)),
    ([3, STEP_LIMIT + 1], STEP_LIMIT + 1, "ents.team_counter %d" % (STEP_LIMIT + 1)),
    ([3, 2**32 - 1], 2**32 - 1, "ents.team_counter %d" % (2**32 - 1)),
    ([3, 3], STEP_LIMIT + 1, "ents.creation_counter %d" % (STEP_LIMIT + 1)),
    ([3, 3], LOAD_LIMIT, "ents.creation_counter %d" % LOAD_LIMIT),
])
def test_the_load_takes_no_counter_a_step_cannot_go_on_from(team_counter, creation_counter, refusal):
    b, text = counted(team_counter, creation_counter)
    if refusal:
        before = b.save()
        with pytest.raises(ValueError, match="^snapshot: " + re.escape(refusal) + " is outside 0 to %d$" % STEP_LIMIT):
            b.load(text)
        assert b.save() == before
        return
    b.load(text)
    b.step([], 5)


def test_a_crown_tower_of_another_card_is_refused():
    # A king tower holding a hut's card would make goblins outside the catalogue.
    hut = kobrant.Battle(["Knight", "GoblinPartyHut"], SLOTS)
    hut.reset(1, [[0, 1], [0, 1]], 0, 0, None, None, [(0, 1, 162000, 150000, -1)])
    ents = json.loads(hut.save())["ents"]
    row = ents["card"][ents["kind"].index("Building")]
    b, _ = counted([3, 3], 6)
    doc = json.loads(b.save())
    doc["ents"]["card"][doc["towers"][0][0]["index"]] = row
    with pytest.raises(ValueError, match="^snapshot board entity GoblinPartyHut not in catalogue$"):
        b.load(rehashed(b, doc))
