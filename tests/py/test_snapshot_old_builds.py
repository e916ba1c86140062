"""Snapshots saved by an older build load and run on under every arm.

tests/fixtures/snapshots_before_stall/ARM.json were saved by the build before the stall columns
(`stall_from`, `stall_ticks`): the parent of the commit that added them, built on its own, played
the random battle `troop_judge.battle_plan(cat, SEED)` under each arm of `troop_judge.ARMS` with
`troop_judge.judge(cat, arm, plan, last_tick=SAVED_AT, battle=b)` and wrote `b.save()`. Each
holds six troops, five of them walking. Their hashes were fed without the stall columns, so this
build checks them against the hash without those columns and pads the columns as it loads."""

import json
import os
import re

import pytest

import kobrant
import troop_judge
from elsewhere import loaded_elsewhere
from test_snapshot import rehashed

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "fixtures", "snapshots_before_stall")
SEED = 1
SAVED_AT = 200
END = 600
STALL = ("stall_from", "stall_ticks", "stall_leaving", "stall_through")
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


class Written:
    """A battle that the judge plays on one tick at a time, writing down the commands it is given,
    by tick, and the tick and hash after every tick: what `elsewhere.loaded_elsewhere` replays."""

    def __init__(self, battle):
        self.battle = battle
        self.commands = {}
        self.hashes = []

    def step(self, commands, ticks):
        tick = json.loads(self.battle.state_json())["tick"]
        if commands:
            self.commands[tick] = list(commands)
        got = self.battle.step(commands, 1)
        self.hashes.append((tick + 1, self.battle.state_hash()))
        for k in range(1, ticks):
            self.battle.step([], 1)
            self.hashes.append((tick + k + 1, self.battle.state_hash()))
        return got

    def __getattr__(self, name):
        return getattr(self.battle, name)


def what_differs(ours, theirs, path=""):
    """(where, ours, theirs) for each place two saved documents differ."""
    if isinstance(ours, dict) and isinstance(theirs, dict):
        for key in {**ours, **theirs}:
            where = f"{path}.{key}" if path else str(key)
            if key in ours and key in theirs:
                yield from what_differs(ours[key], theirs[key], where)
            else:
                yield where, ours.get(key, "nothing"), theirs.get(key, "nothing")
    elif isinstance(ours, list) and isinstance(theirs, list):
        for i, (a, b) in enumerate(zip(ours, theirs)):
            yield from what_differs(a, b, f"{path}[{i}]")
        n = min(len(ours), len(theirs))
        if len(ours) != len(theirs):
            yield f"{path}[{n}:]", ours[n:], theirs[n:]
    elif ours != theirs:
        yield path, ours, theirs


def short(value, width=120):
    text = json.dumps(value)
    return text if len(text) <= width else text[:width - 3] + "..."


def what_changed(places, ours, theirs, shown=20):
    """How this build's save of the fixture's battle differs from the fixture, given the places
    that differ: the fields they are in and, place by place, the two values, a unit's place named
    by its slot's team, kind, card row and spawn tick (the fixture's, or ours for a slot it lacks)."""
    units = {}
    for doc in (ours, theirs):  # the fixture's slots over ours
        ents = doc.get("ents", {})
        for slot, unit in enumerate(zip(*(ents.get(c, []) for c in ("team", "kind", "card", "spawn_tick")))):
            units[slot] = "{} {}, card row {}, spawned at tick {}".format(*unit)
    lines = []
    for where, a, b in places[:shown]:
        slot = re.match(r"ents\.\w+\[(\d+)\]", where)
        unit = f" ({units[int(slot[1])]})" if slot and int(slot[1]) in units else ""
        lines.append(f"  {where}{unit}: ours {short(a)}, the fixture's {short(b)}")
    more = [f"  and {len(places) - shown} more"] if len(places) > shown else []
    columns = sorted({m[1] for where, _, _ in places if (m := re.match(r"ents\.(\w+)", where))})
    fields = [f"ents ({', '.join(columns) if len(columns) <= 10 else f'{len(columns)} of its columns'})"
              if key == "ents" else key for key in sorted({re.match(r"\w+", where)[0] for where, _, _ in places})]
    counted = "1 place differs" if len(places) == 1 else f"{len(places)} places differ"
    return "\n".join([f"this build no longer plays the fixture's battle alike up to its save at tick {SAVED_AT}: "
                      f"{counted}, in {', '.join(fields)}", *lines, *more])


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
    """This build plays the fixture's battle to the same point, or fails naming what it plays
    otherwise; saved there and loaded, it goes on as the fixture loaded does, though its walkers
    carry their stall counts and the fixture's start theirs afresh."""
    b = saved_by_this_build(arm)
    ours, theirs = json.loads(b.save()), json.loads(fixture(arm))
    for doc in (ours, theirs):
        for name in STALL:
            doc["ents"].pop(name, None)
        doc.pop("state_hash")
    places = list(what_differs(ours, theirs))
    assert not places, what_changed(places, ours, theirs)
    assert states_on(arm, loaded(b.save())) == states_on(arm, loaded(fixture(arm)))


@pytest.mark.parametrize("arm", list(troop_judge.ARMS))
def test_a_battle_loaded_from_before_the_stall_columns_saved_again_goes_on_alike_in_another_process(arm):
    b = Written(loaded(fixture(arm)))
    snapshots = {str(SAVED_AT): b.save().decode("latin-1")}

    def look(tick, bb):
        if tick in (SAVED_AT + 70, SAVED_AT + 230):
            snapshots[str(tick)] = bb.save().decode("latin-1")

    play_on(arm, b, look)
    assert len(snapshots) == 3
    # Loaded there, each snapshot is stepped on with the commands the judge gave here.
    there = loaded_elsewhere(snapshots, b.hashes[-1][0], commands=b.commands)
    for tick, run in there.items():
        assert run == [h for t, h in b.hashes if t > int(tick)], tick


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


# tests/fixtures/snapshots_before_leaving/ARM.json were saved by the build before the column
# `stall_leaving`: the crowded battle `troop_judge.make_plan(cat, "crowded", SEED)`, stepped a tick
# at a time with `troop_judge.commands`, saved at the end of the first tick a walker's stall count
# reached 120. (seed, tick) by arm.
BEFORE_LEAVING = {"lane_flow_with_local_avoidance": (1961884384097083992, 724),
                  "weighted_grid_astar_community": (1961884384097083992, 832),
                  "post2025_diagonal_with_lookahead": (5380819695051593656, 1478),
                  "trace_fitted_astar": (5380819695051593656, 987)}


@pytest.mark.parametrize("arm", FRAME_PLANNED)
def test_a_snapshot_saved_before_the_leaving_column_loads_as_this_build_plays_it(arm):
    """The load pads `stall_leaving` and checks the hash without it, as that build fed it, so the
    battle loads to the state that build saved (this build's separation gives way less to pairs laid
    deep into each other, so it no longer plays these crowded battles to the same state). Saved again
    after it has played on while walkers stall and leave, it goes on alike elsewhere."""
    with open(os.path.join(HERE, "..", "fixtures", "snapshots_before_leaving", f"{arm}.json"), "rb") as f:
        blob = f.read()
    assert "stall_leaving" not in json.loads(blob)["ents"]
    cat = catalogue()
    seed, tick = BEFORE_LEAVING[arm]
    plan = troop_judge.make_plan(cat, "crowded", seed)
    fixture_loaded = loaded(blob)
    assert fixture_loaded.state_hash() == json.loads(blob)["state_hash"]
    assert json.loads(fixture_loaded.save())["tick"] == tick
    again = json.loads(fixture_loaded.save())
    assert again["ents"]["stall_leaving"] == [False] * len(again["ents"]["alive"])
    commands, hashes, snapshots = {}, [], {}
    for t in range(tick, tick + 600):
        if t in (tick + 150, tick + 450):
            snapshots[str(t)] = fixture_loaded.save().decode("latin-1")
        commands[t] = troop_judge.commands(cat, fixture_loaded, plan, t)
        fixture_loaded.step(commands[t], 1)
        hashes.append((t, fixture_loaded.state_hash()))
    there = loaded_elsewhere(snapshots, tick + 600, commands=commands)
    for t, run in there.items():
        assert run == [h for at, h in hashes if at >= int(t)], t
