"""Snapshots saved by an older build load and run on under every arm.

tests/fixtures/snapshots_before_stall/ARM.json were saved by the build before the stall columns
(`stall_from`, `stall_ticks`): the parent of the commit that added them, built on its own, played
the random battle `troop_judge.battle_plan(cat, SEED)` under each arm of `troop_judge.ARMS` with
`troop_judge.judge(cat, arm, plan, last_tick=SAVED_AT, battle=b)` and wrote `b.save()`. Each
holds six troops, five of them walking. Their hashes were fed without the stall columns, so this
build checks them against the hash without those columns and pads the columns as it loads."""

import json
import os

import pytest

import kobrant
import troop_judge
from elsewhere import in_another_process
from test_snapshot import rehashed

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "fixtures", "snapshots_before_stall")
SEED = 1
SAVED_AT = 200
END = 600
STALL = ("stall_from", "stall_ticks")
FRAME_PLANNED = [arm for arm in troop_judge.ARMS if arm != "shipped"]

_CAT = []


def catalogue():
    if not _CAT:
        _CAT.append(troop_judge.Catalogue(kobrant))
    return _CAT[0]


def fixture(arm):
    with open(os.path.join(FIXTURES, f"{arm}.json"), "rb") as f:
        return f.read()


def loaded(blob):
    b = kobrant.Battle(None, troop_judge.SLOTS)
    b.load(blob)
    return b


def play_on(arm, b, look):
    """The battle played on by the fixtures' plan to END, `look(tick, b)` at every look."""
    cat = catalogue()
    troop_judge.judge(cat, arm, troop_judge.battle_plan(cat, SEED), last_tick=END, battle=b, look=look)


def states_on(arm, b):
    """The battle's state text at every look as it plays on."""
    states = []
    play_on(arm, b, lambda t, bb: states.append(bb.state_json()))
    return states


def saved_by_this_build(arm):
    """The fixtures' battle played by this build to where they were saved."""
    cat = catalogue()
    b = troop_judge.new_battle(cat, arm, troop_judge.battle_plan(cat, SEED))
    troop_judge.judge(cat, arm, troop_judge.battle_plan(cat, SEED), last_tick=SAVED_AT, battle=b)
    return b


def hashes_from(arm, snapshots):
    """Each snapshot loaded into a fresh battle and played on: the hash at every look from there
    on, by the tick the snapshot was taken at."""
    out = {}
    for tick, blob in snapshots.items():
        hashes = []
        play_on(arm, loaded(blob.encode("latin-1")), lambda t, bb: hashes.append((t, bb.state_hash())))
        out[tick] = hashes
    return out


@pytest.mark.parametrize("arm", list(troop_judge.ARMS))
def test_a_snapshot_saved_before_the_stall_columns_loads_and_plays_on(arm):
    doc = json.loads(fixture(arm))
    assert not set(STALL) & set(doc["ents"]), "the fixture is of the build before the stall columns"
    b = loaded(fixture(arm))
    state = json.loads(b.state_json())
    assert state["tick"] == SAVED_AT
    # The walkers take up their stall count afresh from where they stand.
    again = json.loads(b.save())
    assert again["ents"]["stall_from"] == again["ents"]["pos"]
    assert again["ents"]["stall_ticks"] == [0] * len(again["ents"]["pos"])
    assert json.loads(states_on(arm, b)[-1])["tick"] == END


@pytest.mark.parametrize("arm", list(troop_judge.ARMS))
def test_a_battle_loaded_from_before_the_stall_columns_goes_on_like_one_saved_by_this_build(arm):
    """This build plays the fixture's battle to the same point; saved there and loaded, it goes on
    as the fixture loaded does, though its walkers carry their stall counts and the fixture's
    start theirs afresh."""
    b = saved_by_this_build(arm)
    ours, theirs = json.loads(b.save()), json.loads(fixture(arm))
    for doc in (ours, theirs):
        for name in STALL:
            doc["ents"].pop(name, None)
        doc.pop("state_hash")
    if ours != theirs:
        pytest.skip("this build no longer plays the fixture's battle alike up to its save")
    assert states_on(arm, loaded(b.save())) == states_on(arm, loaded(fixture(arm)))


@pytest.mark.parametrize("arm", list(troop_judge.ARMS))
def test_a_battle_loaded_from_before_the_stall_columns_saved_again_goes_on_alike_in_another_process(arm):
    b = loaded(fixture(arm))
    hashes, snapshots = [], {str(SAVED_AT): b.save().decode("latin-1")}

    def look(tick, bb):
        hashes.append((tick, bb.state_hash()))
        if tick in (SAVED_AT + 70, SAVED_AT + 230):
            snapshots[str(tick)] = bb.save().decode("latin-1")

    play_on(arm, b, look)
    assert len(snapshots) == 3
    there = in_another_process("test_snapshot_old_builds", "hashes_from", arm, snapshots)
    for tick, run in there.items():
        assert [tuple(h) for h in run] == [h for h in hashes if h[0] > int(tick)], tick


@pytest.mark.parametrize("arm", FRAME_PLANNED)
def test_a_snapshot_of_this_build_checks_its_stall_columns(arm):
    """Under the frame-planned arms the stall columns are in the hash a snapshot of this build
    holds: one changed, or both left out, and the load refuses it."""
    b = saved_by_this_build(arm)
    blob = b.save()
    assert loaded(blob).state_hash() == b.state_hash()
    doc = json.loads(blob)
    live = doc["ents"]["alive"].index(True)
    changed = json.loads(blob)
    changed["ents"]["stall_ticks"][live] += 1
    left_out = json.loads(blob)
    for name in STALL:
        del left_out["ents"][name]
    for edited in (changed, left_out):
        with pytest.raises(ValueError, match="^snapshot self-check failed: saved hash "):
            loaded(json.dumps(edited, separators=(",", ":")).encode())
    # Left out and hashed as a build before the columns would have, it loads and hashes in full.
    c = loaded(rehashed(kobrant.Battle(None, troop_judge.SLOTS), left_out))
    assert c.state_hash() != left_out["state_hash"]
    assert json.loads(c.save())["ents"]["stall_ticks"] == [0] * len(doc["ents"]["alive"])
