"""Snapshots whose every number fits its field and that still leave a battle that cannot go on: the
calibration copy's tower rates and counts, the runs of souls and other hero runs, rolls and pulses.
Each is refused by the name of the field with the battle in place unchanged, or loads into a
battle that steps, answers its views and saves what loads again."""

import json
import random
import re

import pytest

import kobrant
from elsewhere import in_another_process
from test_snapshot import SLOTS, rehashed, saved_case

NAMES = ["SkeletonKing", "Log", "Poison", "BarbLog", "Knight", "Archer", "Skeletons", "Tornado"]
DECK = list(range(8))
KING_AT = (90000, 200000)


def edited(blob, edit):
    doc = json.loads(blob)
    edit(doc)
    return doc


def refused_in_place(text, message):
    """The load refuses the text with the message, and the battle it was loaded into is as it was."""
    b = kobrant.Battle(NAMES, SLOTS)
    b.reset(1, [DECK, DECK], 0, 0, None, None, [])
    b.step([], 5)
    before = (b.state_hash(), b.save(), b.state_json())
    with pytest.raises(ValueError, match="^" + re.escape(message) + "$"):
        b.load(text)
    assert (b.state_hash(), b.save(), b.state_json()) == before


def goes_on(text, commands=(), ticks=60, names=NAMES, every=None):
    """The loaded battle steps, answers its views and saves what another object loads to its hash:
    at the end, and every `every` ticks when given."""
    b = kobrant.Battle(names, SLOTS)
    b.load(text)

    def saves_what_loads():
        again = kobrant.Battle(names, SLOTS)
        again.load(b.save())
        assert again.state_hash() == b.state_hash()

    for t in range(ticks):
        b.step(list(commands) if t == 0 else [], 1)
        json.loads(b.state_json())
        if every and (t + 1) % every == 0:
            saves_what_loads()
    saves_what_loads()
    return b


def outcome(blob, edit, refusal):
    text = rehashed(kobrant.Battle(NAMES, SLOTS), edited(blob, edit))
    if refusal:
        refused_in_place(text, refusal)
    else:
        goes_on(text)


def setter(*path, value):
    def edit(doc):
        at = doc
        for k in path[:-1]:
            at = at[k]
        at[path[-1]] = value(at[path[-1]]) if callable(value) else value
    return edit


# --- the tower rates of the calibration copy -----------------------------------------------------


@pytest.fixture(scope="module")
def fallen_blob():
    """A battle at tower level 11 in which Red's left princess tower has fallen."""
    b = kobrant.Battle(NAMES, SLOTS)
    b.reset(2, [DECK, DECK], 0, 0, None, [[4000, 2000, 2000], [4000, 1, 2000]],
            [(0, 4, 63000, 430000, -1), (0, 4, 66000, 430000, -1)])
    for _ in range(400):
        b.step([], 5)
        if any(json.loads(b.save())["towers_down"][1]):
            return b.save()
    raise AssertionError("the princess tower stands")


# The ladder compounds a princess rate over the levels below its cap, a king rate over the
# king's, and the rate after the cap over the two levels past it.
@pytest.mark.parametrize("rate, member, value, refusal", [
    ("tower_hp_pct", "princess", 800, "snapshot: calib.tower_hp_pct at tower_level[0] 11: tower level 11: "
                                      "multiplier overflow"),
    ("tower_dmg_pct", "princess", 1000, "snapshot: calib.tower_dmg_pct at tower_level[0] 11: tower level 11: "
                                        "multiplier overflow"),
    ("tower_hp_pct", "king", 900, "snapshot: calib.tower_hp_pct at tower_level[0] 11: tower level 11: "
                                  "multiplier overflow"),
    ("tower_hp_pct", "princess", 700, None),
    ("tower_dmg_pct", "after_cap", 1000, None),
])
def test_a_tower_rate_is_held_to_the_ladder_at_the_saved_levels(fallen_blob, rate, member, value, refusal):
    outcome(fallen_blob, setter("calib", rate, member, value=value), refusal)


def test_the_load_refuses_the_ladder_the_constructor_refuses_from_an_override(fallen_blob):
    # The king's damage rate is the one tower rate an override sets.
    with pytest.raises(ValueError, match="^tower_level 11: combat.KING_DAMAGE_PERCENT_PER_LEVEL.value = 1000 "
                                         "overflows the KingTower damage ladder$"):
        kobrant.Battle(NAMES, SLOTS, calibration_overrides={"combat.KING_DAMAGE_PERCENT_PER_LEVEL": "1000"})
    outcome(fallen_blob, setter("calib", "tower_dmg_pct", "king", value=1000),
            "snapshot: calib.tower_dmg_pct at tower_level[0] 11: tower level 11: multiplier overflow")


# The copy's wake time is held as its override is: a fallen princess tower starts the king's wake
# clock, and one started at a wake time past the bounds left a battle whose saves no longer loaded.
@pytest.mark.parametrize("value, refusal", [
    (600001, "snapshot: calib.king_activate_time_ms = 600001 is outside -600000 to 600000"),
    (2**31 - 1, "snapshot: calib.king_activate_time_ms = 2147483647 is outside -600000 to 600000"),
    (-2**31, "snapshot: calib.king_activate_time_ms = -2147483648 is outside -600000 to 600000"),
    (600000, None),
    (-600000, None),
])
def test_the_kings_wake_time_of_the_copy_is_held_as_its_key_is(fallen_blob, value, refusal):
    outcome(fallen_blob, setter("calib", "king_activate_time_ms", value=value), refusal)


# --- soul runs -----------------------------------------------------------------------------------


def summoning():
    """A battle whose Blue SkeletonKing was pressed two ticks ago: its soul run holds its order."""
    b = kobrant.Battle(NAMES, SLOTS)
    b.reset(5, [DECK, DECK], 0, 0, [10000, 10000], None, [(1, 4, 90000, 260000, -1)])
    b.step([], 90)
    b.step([(0, 0, *KING_AT)], 1)
    b.step([], 30)
    b.step([(0, 4, 0, 0)], 1)
    b.step([], 2)
    return b


@pytest.fixture(scope="module")
def soul_blob():
    blob = summoning().save()
    run, = json.loads(blob)["warps"]["soul_runs"]
    assert run["order"] and run["done"] == 0 and len(run["order"]) == max(run["count"] - 1, 1)
    return blob


def soul_run(**fields):
    def edit(doc):
        run = doc["warps"]["soul_runs"][0]
        for k, v in fields.items():
            run[k] = v(run) if callable(v) else v
    return edit


SOULS = "snapshot: warps.soul_runs[0]."


@pytest.mark.parametrize("edit, refusal", [
    (soul_run(order=lambda r: r["order"][:-1]), SOULS + "order holds {places_1} places, not the {places} of its count"),
    (soul_run(order=lambda r: r["order"][:1]), SOULS + "order holds 1 places, not the {places} of its count"),
    (soul_run(count=lambda r: r["count"] + 1), SOULS + "order holds {places} places, not the {places_p1} of its count"),
    (soul_run(count=258, order=[]), SOULS + "count 258 is past 256, the most souls a run lays"),
    (soul_run(count=10**5), SOULS + "count 100000 is past 256, the most souls a run lays"),
    (soul_run(done=-1), SOULS + "done = -1 is outside 0 to {count}"),
    (soul_run(done=lambda r: r["count"] + 1), SOULS + "done = {count_p1} is outside 0 to {count}"),
    (soul_run(order=[]), None),
    (soul_run(count=256, order=[]), None),
    (soul_run(done=lambda r: r["count"]), None),
    (soul_run(count=-3, order=[]), None),
    (soul_run(order=lambda r: [255] * len(r["order"])), None),
])
def test_a_soul_run_is_held_to_its_count_and_order(soul_blob, edit, refusal):
    run = json.loads(soul_blob)["warps"]["soul_runs"][0]
    places = max(run["count"] - 1, 1)
    if refusal:
        refusal = refusal.format(places=places, places_1=places - 1, places_p1=places + 1, count=run["count"],
                                 count_p1=run["count"] + 1)
    outcome(soul_blob, edit, refusal)


def test_an_unspoiled_soul_run_lays_its_souls_after_the_load(soul_blob):
    b = goes_on(soul_blob, ticks=40)
    assert "soul_runs" not in json.loads(b.save())["warps"]


# --- other run records a pass counts to or indexes by ---------------------------------------------


def some_unit(doc):
    ents = doc["ents"]
    i = next(i for i, (a, k) in enumerate(zip(ents["alive"], ents["kind"])) if a and k == "Troop")
    return {"index": i, "generation": ents["generation"][i]}


def add_run(where, record):
    def edit(doc):
        at = doc
        for k in where[:-1]:
            at = at.setdefault(k, {})
        at.setdefault(where[-1], []).append(record(doc))
    return edit


@pytest.mark.parametrize("where, record, refusal", [
    (("evo", "drills"), lambda d: {"id": some_unit(d), "next": 1, "under_at": d["tick"], "wave_at": d["tick"] + 1,
                                   "wave": 2}, "snapshot: evo.drills[0].wave = 2 is outside 0 to 1"),
    (("evo", "drills"), lambda d: {"id": some_unit(d), "next": 1, "under_at": d["tick"], "wave_at": d["tick"] + 1,
                                   "wave": 1}, None),
    (("slaps", "runs"), lambda d: {"id": some_unit(d), "phase": 1, "target": None, "mark": d["tick"], "dir": 0,
                                   "tried": []},
     "snapshot: slaps.runs[0].target is none in phase 1, where the slap has picked it"),
    (("slaps", "runs"), lambda d: {"id": some_unit(d), "phase": 1, "target": some_unit(d), "mark": d["tick"],
                                   "dir": 0, "tried": []}, None),
    (("quests",), lambda d: {"id": some_unit(d), "born": d["tick"] + 5, "filled_ms": 0, "stack": 0, "resets": 0,
                             "stopped": False}, "snapshot: quests[0].born {born} is past the tick {tick}"),
    (("quests",), lambda d: {"id": some_unit(d), "born": d["tick"], "filled_ms": 0, "stack": 0, "resets": 0,
                             "stopped": False}, None),
])
def test_a_run_record_is_held_to_what_its_pass_takes(soul_blob, where, record, refusal):
    tick = json.loads(soul_blob)["tick"]
    outcome(soul_blob, add_run(where, record), refusal and refusal.format(born=tick + 5, tick=tick))


# --- collision passes -------------------------------------------------------------------------------


@pytest.mark.parametrize("value, refusal", [
    (65, "snapshot: calib.separation_iterations = 65 is outside -2147483648 to 64"),
    (2**31 - 1, "snapshot: calib.separation_iterations = 2147483647 is outside -2147483648 to 64"),
    (64, None),
    (-5, None),
])
def test_the_separation_passes_of_the_copy_are_capped(soul_blob, value, refusal):
    outcome(soul_blob, setter("calib", "separation_iterations", value=value), refusal)


# --- rolls and pulses ----------------------------------------------------------------------------


def with_spell(kind, card, at):
    """A battle with Blue's card in flight as a spell of the motion `kind`."""
    b = kobrant.Battle([card, "Knight"], SLOTS)
    b.reset(3, [[0, 1], [0, 1]], 0, 0, [10000, 10000], None, [(1, 1, at[0], at[1] + 30000, -1)])
    b.step([], 90)
    b.step([(0, 0, *at)], 1)
    for _ in range(100):
        doc = json.loads(b.save())
        if any(kind in s["motion"] for s in doc["spells"]):
            return b.save()
        b.step([], 1)
    raise AssertionError(f"no {kind} spell in flight")


@pytest.fixture(scope="module")
def rolling_blob():
    return with_spell("Rolling", "Log", (90000, 200000))


def rolling(**fields):
    def edit(doc):
        motion = next(s["motion"]["Rolling"] for s in doc["spells"] if "Rolling" in s["motion"])
        for k, v in fields.items():
            motion[k] = v(motion) if callable(v) else v
    return edit


ROLL = "snapshot: spells[0].motion"


@pytest.mark.parametrize("edit, refusal", [
    (rolling(travelled=-10**6), ROLL + ".Rolling.travelled = -1000000 is outside 0 to {len}"),
    (rolling(travelled=lambda m: m["len"] + 1), ROLL + ".Rolling.travelled = {len_p1} is outside 0 to {len}"),
    # Its point stops at the edge of what a save holds, 54000 past the arena, as its length runs on.
    (rolling(len=10**6, travelled=0, pos=lambda m: {"x": m["pos"]["x"], "y": 600000}), None),
    (rolling(travelled=lambda m: m["len"]), None),
    (rolling(travelled=0), None),
])
def test_a_roll_is_held_to_its_length(rolling_blob, edit, refusal):
    motion = next(s["motion"]["Rolling"] for s in json.loads(rolling_blob)["spells"] if "Rolling" in s["motion"])
    if refusal:
        refusal = refusal.format(len=motion["len"], len_p1=motion["len"] + 1)
    outcome(rolling_blob, edit, refusal)


@pytest.mark.parametrize("offset, refusal", [
    (2**31 - 1, "snapshot: calib.pulsing_area_offsets[0] = 2147483647 is outside 0 to 536870912"),
    (2**29 + 1, "snapshot: calib.pulsing_area_offsets[0] = 536870913 is outside 0 to 536870912"),
    (2**29, None),
    (0, None),
])
def test_a_pulse_offset_is_held_as_a_saved_timer_is(soul_blob, offset, refusal):
    def edit(doc):
        doc["calib"]["pulsing_area_offsets"][0] = ["Poison", offset]
    text = rehashed(kobrant.Battle(NAMES, SLOTS), edited(soul_blob, edit))
    if refusal:
        refused_in_place(text, refusal)
        return
    # A poison cast under the offset keeps its first pulse that far off, and saves what loads.
    b = goes_on(text, commands=[(0, 2, 100000, 300000)], ticks=30)
    pulses = [s["motion"]["Pulsing"] for s in json.loads(b.save())["spells"] if "Pulsing" in s["motion"]]
    assert pulses and all(p["next_ms"] <= 2**29 for p in pulses)


# --- whole battles ---------------------------------------------------------------------------------


def test_battles_that_summon_roll_and_pulse_load_at_random_ticks_and_run_on_alike_in_another_process():
    cases = []
    for seed in range(6):
        rnd = random.Random(seed)
        a = kobrant.Battle(NAMES, SLOTS)
        a.reset(seed, [DECK, DECK], 1, 0, [10000, 10000], None, [])
        # Two ticks after a press, eight after a play: souls, rolls and pulses under way.
        save_at, end = rnd.randrange(98, 500, 12), 600
        commands = {}
        for t in range(90, end, 12):
            commands[t] = [(0, rnd.randrange(4), rnd.randrange(30000, 290000), rnd.randrange(30000, 270000)),
                           (1, rnd.randrange(4), rnd.randrange(30000, 290000), rnd.randrange(310000, 540000))]
            commands[t + 6] = [(0, 4, 0, 0), (1, 4, 0, 0)]
        cases.append(saved_case(a, commands, save_at, end))
    assert in_another_process("test_snapshot", "continued_cases", [c[:4] for c in cases], NAMES) == \
        [c[4] for c in cases]
    saved = "".join(c[0] for c in cases)
    assert all(f'"{kind}"' in saved for kind in ("soul_runs", "Rolling", "Pulsing"))


# --- a live unit off the arena ---------------------------------------------------------------

def goblins_blob():
    """Red's Goblins walking down the middle, Blue's right and Red's left princess towers down."""
    b = kobrant.Battle(["Goblins"], SLOTS)
    b.reset(1, [[0], [0]], 0, 0, None, [[4000, 3000, 0], [4000, 0, 3000]], [(1, 0, 162000, 500000, -1)])
    b.step([], 30)
    return b.save()


# The engine never moves a live unit off the arena, so a snapshot holding one is refused by the
# unit's slot: one loaded there stood for good, out of every walk's reach. The arena's own edges hold.
@pytest.mark.parametrize("at, refusal", [
    ((162000, 630000), "y 630000 is outside 0 to 576000"),
    ((-1, 400000), "x -1 is outside 0 to 324000"),
    ((324001, 0), "x 324001 is outside 0 to 324000"),
    ((324000, 576000), None),
    ((0, 0), None),
])
def test_a_live_unit_off_the_arena_is_refused_by_its_slot(at, refusal):
    doc = json.loads(goblins_blob())
    ents = doc["ents"]
    slot = next(s for s, (alive, kind) in enumerate(zip(ents["alive"], ents["kind"])) if alive and kind == "Troop")
    ents["pos"][slot] = {"x": at[0], "y": at[1]}
    text = rehashed(kobrant.Battle(["Goblins"], SLOTS), doc)
    b = kobrant.Battle(["Goblins"], SLOTS)
    if refusal:
        message = f"snapshot: ents.pos[{slot}].{refusal}, the arena a live unit (Goblins) stands on"
        with pytest.raises(ValueError, match="^" + re.escape(message) + "$"):
            b.load(text)
        return
    b.load(text)
    b.step([], 100)
    fields = kobrant.ENTITY_FIELDS
    x, y = fields.index("x"), fields.index("y")
    assert all(0 <= r[x] <= 324000 and 0 <= r[y] <= 576000 for r in json.loads(b.state_json())["entities"])
    again = kobrant.Battle(["Goblins"], SLOTS)
    again.load(b.save())
    assert again.state_hash() == b.state_hash()
