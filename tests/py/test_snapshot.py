"""The battle's state hash, and saving and loading a battle through snapshots."""

import json
import re
import subprocess
import sys

import pytest
from hypothesis import given, settings, strategies as st

import kobrant
from elsewhere import commands_from_json, commands_to_json, in_another_process

SLOTS = [[0, 1, 2], [0, 1, 2]]
NAMES = ["Knight", "Archer", "Goblins", "Giant", "Pekka", "Minions", "Barbarians", "Skeletons"]
DECK = list(range(8))
NO_RESET = re.escape("Battle.reset() has not been called")
COMMANDS = {
    3: [(0, 0, 160000, 450000)],
    20: [(1, 1, 150000, 120000), (0, 2, 100000, 400000)],
    60: [(0, 3, 200000, 350000)],
    90: [(1, 0, 170000, 150000)],
}


def started(seed=7, **kw):
    b = kobrant.Battle(NAMES, SLOTS, **kw)
    b.reset(seed, [DECK, DECK], 1, 0, None, None, [])
    return b


def hashes_over(b, ticks=150):
    out = []
    for t in range(ticks):
        b.step(COMMANDS.get(t, []), 1)
        out.append(b.state_hash())
    return out


# --- the state hash ----------------------------------------------------------------------------


def test_state_hash_needs_a_battle():
    with pytest.raises(RuntimeError, match=NO_RESET):
        kobrant.Battle(NAMES, SLOTS).state_hash()


def test_state_hash_is_an_unsigned_64_bit_int_and_repeats():
    b = started()
    h = b.state_hash()
    assert isinstance(h, int) and 0 <= h < 2**64
    assert b.state_hash() == h


def test_equal_battles_hash_equal_after_every_tick_in_two_processes():
    here = hashes_over(started())
    script = (
        "import sys, json, kobrant\n"
        f"sys.path.insert(0, {repr(__file__.rsplit('/', 1)[0])})\n"
        "import test_snapshot as t\n"
        "print(json.dumps(t.hashes_over(t.started())))\n"
    )
    other = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True)
    assert json.loads(other.stdout) == here
    assert len(set(here)) > 100  # the battle moves


def test_what_no_row_reads_leaves_a_fresh_battle_hash_alone():
    plain = started().state_hash()
    delayed = kobrant.Battle(NAMES, SLOTS)
    delayed.set_command_delay_ticks(5, 7)
    delayed.reset(7, [DECK, DECK], 1, 0, None, None, [])
    assert delayed.state_hash() == plain
    overridden = started(calibration_overrides={"combat.HOOK_RELEASE": '"free_next_tick"'})
    assert overridden.state_hash() == plain
    assert started(seed=8).state_hash() != plain


# --- save and load -----------------------------------------------------------------------------

ALL = kobrant.Battle(None, SLOTS)


def accepted(card_id):
    try:
        ALL.reset(1, [[card_id], [card_id]], 1, 0, None, None, [])
        return True
    except ValueError:
        return False


CATALOGUE = json.loads(ALL.catalogue_json())
PLAYABLE = [i for i in range(len(CATALOGUE)) if accepted(i)]
# Cards whose mechanics keep state across ticks in the move pass: dashes (one that splashes and
# pushes) and a timed jump with a river leap.
MOVERS = [next(i for i, c in enumerate(CATALOGUE) if c[0] == n) for n in ("Bandit", "Assassin", "MegaKnight")]
# Spells in flight are saved mid-way too: every deck below carries three.
SPELLS = [i for i in PLAYABLE if CATALOGUE[i][kobrant.CATALOGUE_FIELDS.index("card_kind")] == "SPELL"]
# Cards that put units down as the battle runs: spawners, units that leave others at death,
# spells that release units (a schedule of them, copies, a roll's or a drop's unit, a curse's), and
# a card whose area lets its units down, and a container that bursts into units.
SPAWNING = [i for i in PLAYABLE if CATALOGUE[i][0] in {"Witch", "GoblinHut", "BarbarianHut", "Tombstone", "Golem",
                                                         "LavaHound", "GoblinCage", "ElixirGolem", "FirespiritHut",
                                                         "Graveyard", "Clone", "BarbLog", "RoyalDelivery",
                                                         "GoblinCurse", "TriWizards", "SkeletonBalloon", "DarkWitch",
                                                         "GoblinPartyHut"}]


# A pulling area keeps its pull across a save: Blue always carries one.
TORNADO = next(i for i, c in enumerate(CATALOGUE) if c[0] == "Tornado")


def spells_for(rnd):
    """Three spells for each side, a Tornado among Blue's."""
    return [[TORNADO] + rnd.sample([i for i in SPELLS if i != TORNADO], 2), rnd.sample(SPELLS, 3)]


def decks_for(rnd, held):
    """Two random decks of playable cards with three spells each, a Tornado among Blue's; each
    holds the `held` cards in its opening hand."""
    spells = spells_for(rnd)
    rest = [i for i in PLAYABLE if i not in held and i not in SPELLS]
    n = 5 - len(held)
    return [held + spells[0] + rnd.sample(rest, n), spells[1] + rnd.sample(rest, n) + held]


def held_for(rnd, kind):
    """The cards a battle's decks hold in hand: none (0), the movers (1) or two spawning cards (2)."""
    if kind == 1:
        return MOVERS
    return rnd.sample(SPAWNING, 2) if kind == 2 else []


def fought(ticks=200, **kw):
    """A battle past the deploy lockout with units on the board."""
    b = started(**kw)
    b.step([], 95)
    for i in range(ticks // 20):
        b.step([(0, i % 4, 160000, 200000 + 5000 * i), (1, (i + 1) % 4, 150000, 380000)], 20)
    return b


def test_save_writes_the_document_in_order():
    b = started()
    blob = b.save()
    assert isinstance(blob, bytes)
    assert blob.startswith(b'{"format":20,"cards_fingerprint":')
    assert blob.endswith(b'"state_hash":%d}' % b.state_hash())
    assert b'"outcome":null' in blob and b'"dmg":{"hits":[]}' in blob
    assert b" " not in blob and b"\n" not in blob
    assert b.save() == blob
    doc = json.loads(blob)
    assert len(doc) == 54 and "client_rng" not in doc


def test_save_needs_a_battle():
    with pytest.raises(RuntimeError, match=NO_RESET):
        kobrant.Battle(NAMES, SLOTS).save()


def test_load_round_trip_and_a_fresh_object():
    b = fought()
    blob = b.save()
    b.load(blob)
    assert b.save() == blob
    assert b.step_commands_run() == []
    fresh = kobrant.Battle(NAMES, SLOTS)
    fresh.load(blob)
    assert fresh.state_hash() == b.state_hash()
    for _ in range(50):
        b.step([], 1)
        fresh.step([], 1)
        assert fresh.state_hash() == b.state_hash()


def test_a_battle_started_above_its_elixir_cap_saves_what_it_loads():
    # Reset starts each side at START_MANA even above MAX_MANA; the first tick clamps it.
    b = started(calibration_overrides={"match.MAX_MANA": "5"})
    blob = b.save()
    b.load(blob)
    assert b.save() == blob
    b.step([], 1)
    assert b.save() != blob


@pytest.mark.parametrize("cost, refusal", [
    (4, None),
    (0, None),
    (-999, "snapshot: commands.cost -999 is outside 0 to 1000000"),
])
def test_a_queued_commands_cost_is_never_negative(cost, refusal):
    # A negative cost waiting in the queue let a play through on elixir the side did not have,
    # and the battle then saved elixir below zero, which its own load refused.
    b = kobrant.Battle(NAMES, SLOTS)
    b.set_command_delay_ticks(40, 0)
    b.reset(7, [DECK, DECK], 1, 0, None, None, [])
    b.step([], 95)
    b.step([(0, 0, 160000, 200000)], 1)
    doc = json.loads(b.save())
    assert len(doc["commands"]) == 1
    doc["commands"][0]["cost"] = cost
    text = rehashed(kobrant.Battle(NAMES, SLOTS), doc)
    other = kobrant.Battle(NAMES, SLOTS)
    if refusal is None:
        other.load(text)
        other.step([(0, 1, 160000, 200000), (0, 2, 160000, 200000)], 60)
        kobrant.Battle(NAMES, SLOTS).load(other.save())
    else:
        with pytest.raises(ValueError) as e:
            other.load(text)
        assert str(e.value) == refusal


def test_load_refusals():
    b = fought()
    blob = b.save()
    doc = json.loads(blob)
    ticked = blob.replace(b'"tick":%d,' % doc["tick"], b'"tick":%d,' % (doc["tick"] + 1))
    slots = len(doc["ents"]["alive"])

    def longer(column, cell):
        """The blob with one cell more in a column than there are slots."""
        d = json.loads(blob)
        d["ents"][column].append(cell)
        return json.dumps(d, separators=(",", ":")).encode()

    cases = [
        (b"", "snapshot: EOF while parsing a value at line 1 column 0"),
        (b"{}", "snapshot: missing field `format` at line 1 column 2"),
        (b'{"format":19}', "snapshot format 19 != engine format 20"),
        (b"[20]", "snapshot: invalid length 1, expected struct Snapshot with 55 elements at line 1 column 4"),
        (ticked, "snapshot self-check failed: saved hash 0x"),
        # The shipped cards hold rows of format 3, whose card text no longer cuts.
        (blob.replace(b'"format":20', b'"format":3', 1),
         "format-3 snapshot: CardDef Debug layout changed; the v3 fingerprint cannot be rebuilt"),
        # An older save lacks the stall columns and is padded, but none holds them longer.
        (longer("stall_ticks", 0), f"snapshot: ents.stall_ticks has {slots + 1} cells for {slots} slots"),
        (longer("stall_from", {"x": 0, "y": 0}), f"snapshot: ents.stall_from has {slots + 1} cells for {slots} slots"),
    ]
    b.step([], 1)
    log = b.step_commands_run()
    before = (b.state_hash(), b.save())
    for text, message in cases:
        with pytest.raises(ValueError) as err:
            b.load(text)
        assert str(err.value).startswith(message)
        assert (b.state_hash(), b.save()) == before and b.step_commands_run() == log
    assert ", rebuilt 0x" in str(pytest.raises(ValueError, b.load, ticked).value)
    with pytest.raises(TypeError, match="argument 'blob'"):
        b.load(bytearray(blob))
    other = kobrant.Battle(NAMES, SLOTS, calibration_overrides=GIANT_HP)
    other.reset(7, [DECK, DECK], 1, 0, None, None, [])
    with pytest.raises(ValueError, match="^snapshot was saved against different card data$"):
        b.load(other.save().replace(b'"value":999}', b'"value":998}'))


LONG = "é" * 600_000  # 1.2 MB, two bytes a character


@pytest.mark.parametrize("key, quoted", [
    ("footprint_model", "unknown variant `%s`... (1200000 bytes), expected one of"),
    ("tick", 'invalid type: string "%s"... (1200000 bytes), expected u32'),
])
def test_a_long_text_is_quoted_by_a_short_prefix(key, quoted):
    doc = json.loads(started().save())
    doc[key] = LONG
    with pytest.raises(ValueError) as err:
        started().load(json.dumps(doc, ensure_ascii=False, separators=(",", ":")).encode())
    # Eighty bytes, cut back to a character boundary: forty characters.
    assert (quoted % ("é" * 40)) in str(err.value)
    assert len(str(err.value)) < 400


# Eighty bytes of each, cut back to a character boundary.
@pytest.mark.parametrize("make, quoted", [
    (lambda: kobrant.Battle([LONG], SLOTS), 'card "%s"... (1200000 bytes) is not simulable' % ("é" * 40)),
    (lambda: kobrant.Battle(NAMES, SLOTS, calibration_overrides={LONG: "1"}),
     '"%s"... (1200000 bytes): an override is named `section.KEY`' % ("é" * 40)),
    (lambda: kobrant.Battle(NAMES, SLOTS, calibration_overrides={"match." + LONG: "1"}),
     '"match.%s"... (1200006 bytes) is not a key in the ledger' % ("é" * 37)),
])
def test_a_long_name_a_caller_passes_is_quoted_by_a_short_prefix(make, quoted):
    with pytest.raises(ValueError) as err:
        make()
    assert quoted in str(err.value)
    assert len(str(err.value)) < 400


def test_a_long_card_name_in_card_values_is_quoted_by_a_short_prefix():
    # Within the size an override may have.
    values = {"arm": "client16402", "table": "kobrant-1", "values": {LONG[:100_000]: {"Hitpoints": 999}}}
    override = json.dumps(values, ensure_ascii=False)
    with pytest.raises(ValueError) as err:
        kobrant.Battle(NAMES, SLOTS, calibration_overrides={"cards.CLIENT16402_VALUES": override})
    assert "é" * 40 + "... (200000 bytes).Hitpoints: no card of that name is loaded" in str(err.value)
    assert len(str(err.value)) < 400


GIANT_HP = {"cards.CLIENT16402_VALUES":
             '{"arm":"client16402","table":"kobrant-1","values":{"Giant":{"Hitpoints":999}}}'}


def test_a_snapshot_saved_under_card_values_loads_without_them():
    b = fought(calibration_overrides=GIANT_HP)
    assert b.state_hash() != fought().state_hash()  # the override is in play
    plain = kobrant.Battle(NAMES, SLOTS)
    plain.load(b.save())
    assert plain.state_hash() == b.state_hash()
    b.step([], 30)
    plain.step([], 30)
    assert plain.state_hash() == b.state_hash()


def with_unit(blob, **columns):
    """The snapshot with the first troop's columns set, under the hash its state rebuilds to."""
    doc = json.loads(blob)
    ents = doc["ents"]
    unit = ents["kind"].index("Troop")
    for name, value in columns.items():
        ents[name][unit] = value
    return rehashed(kobrant.Battle(NAMES, SLOTS), doc)


def rehashed(b, doc):
    """The document as text under the hash its state rebuilds to, when that is all `b` refuses."""
    text = json.dumps(doc, separators=(",", ":")).encode()
    try:
        b.load(text)
    except ValueError as e:
        m = re.fullmatch(r"snapshot self-check failed: saved hash 0x[0-9a-f]+, rebuilt (0x[0-9a-f]+)", str(e))
        if m:
            doc["state_hash"] = int(m.group(1), 16)
            text = json.dumps(doc, separators=(",", ":")).encode()
    return text


def loads_unless(b, text, refusal):
    """Loads `text` into `b`, or, when `refusal` is given, checks the load refuses it with exactly
    that message and leaves it there. True when it loaded."""
    if refusal:
        with pytest.raises(ValueError, match="^" + re.escape(refusal) + "$"):
            b.load(text)
        return False
    b.load(text)
    return True


@pytest.fixture(scope="module")
def fought_blob():
    return fought().save()


# The arena is 324000 x 576000 subtiles; points may lie three tiles (54000) beyond each edge, but
# a live unit (this one a Pekka in slot 6) stands on the arena itself.
OFF_THE_ARENA = "snapshot: ents.pos[6].%s is outside 0 to %d, the arena a live unit (Pekka) stands on"


@pytest.mark.parametrize("columns, refusal", [
    (dict(pos={"x": 0, "y": 0}), None),
    (dict(pos={"x": 324000, "y": 576000}, radius=1000000), None),
    (dict(pos={"x": -54000, "y": -54000}), OFF_THE_ARENA % ("x -54000", 324000)),
    (dict(pos={"x": 378000, "y": 630000}, radius=1000000), OFF_THE_ARENA % ("x 378000", 324000)),
    (dict(pos={"x": 324000, "y": 576001}), OFF_THE_ARENA % ("y 576001", 576000)),
    (dict(pos={"x": -54001, "y": 100000}), "snapshot: ents.pos.x -54001 is outside -54000 to 378000"),
    (dict(pos={"x": 100000, "y": 630001}), "snapshot: ents.pos.y 630001 is outside -54000 to 630000"),
    (dict(push_target={"x": 61001, "y": 0}), "snapshot: ents.push_target.x 61001 is outside -43000 to 61000"),
    (dict(facing={"x": 0, "y": 257}), "snapshot: ents.facing.y 257 is outside -256 to 256"),
    (dict(radius=1000001), "snapshot: ents.radius 1000001 is outside -1000000 to 1000000"),
])
def test_points_at_the_edges_of_the_bounds(fought_blob, columns, refusal):
    text = with_unit(fought_blob, **columns)
    b = kobrant.Battle(NAMES, SLOTS)
    if loads_unless(b, text, refusal):
        b.step([], 60)
        assert b.state_hash() != 0


GRAVE_NAMES = ["Tombstone", "Graveyard"]


@pytest.fixture(scope="module")
def grave_blob():
    """A standing tombstone, whose life runs down, and a graveyard raising skeletons."""
    b = kobrant.Battle(GRAVE_NAMES, SLOTS)
    b.reset(5, [[0, 1], [0, 1]], 0, 0, None, None, [(0, 0, 162000, 200000, -1)])
    b.step([], 95)
    b.step([(0, 1, 162000, 400000)], 5)
    return b.save()


@pytest.mark.parametrize("where", ["unit", "spell"])
@pytest.mark.parametrize("level", [0, 17])
def test_a_level_outside_its_cards_ladder_is_refused(grave_blob, where, level):
    # A level a play could never have: the units it would make later could not be made.
    names = GRAVE_NAMES
    doc = json.loads(grave_blob)
    if where == "unit":
        doc["ents"]["level"][doc["ents"]["kind"].index("Building")] = level
        pattern = r"snapshot: ents\.level\[\d+\] %d: Tombstone .*" % level
    else:
        assert doc["spells"], "the graveyard is still on the board"
        doc["spells"][0]["level"] = level
        pattern = r"snapshot: spells\.level %d: .*" % level
    other = kobrant.Battle(names, SLOTS)
    with pytest.raises(ValueError, match=pattern):
        other.load(rehashed(other, doc))


@pytest.mark.parametrize("carry, refusal", [(99, None), (-99, None), (100, "snapshot: lifetime_acc 100 is outside -99 to 99")])
def test_the_lifetime_carry_is_a_remainder_of_a_hundred(grave_blob, carry, refusal):
    doc = json.loads(grave_blob)
    tomb = doc["ents"]["kind"].index("Building")
    doc["lifetime_acc"][tomb] = carry
    b = kobrant.Battle(GRAVE_NAMES, SLOTS)
    if loads_unless(b, rehashed(b, doc), refusal):
        b.step([], 40)


def test_the_catalogue_check_goes_hand_then_queue_and_passes_the_towers():
    blob = fought().save()
    catalogue, seen = [], []
    while True:
        # No catalogue below holds a crown tower.
        other = kobrant.Battle(catalogue, SLOTS)
        try:
            other.load(blob)
            break
        except ValueError as err:
            m = re.fullmatch(r"snapshot (hand card|queue card) (\w+) not in catalogue", str(err))
            assert m, str(err)
            seen.append(m.group(1))
            catalogue.append(m.group(2))
    assert "hand card" in seen and "queue card" in seen and seen == sorted(seen)
    assert sorted(catalogue) == sorted(NAMES)


def test_the_catalogue_check_names_a_board_unit_outside_it():
    b = kobrant.Battle(NAMES + ["Musketeer"], SLOTS)
    b.reset(7, [DECK, DECK], 1, 0, None, None, [(0, 8, 60000, 150000, -1)])
    with pytest.raises(ValueError, match="^snapshot board entity Musketeer not in catalogue$"):
        kobrant.Battle(NAMES, SLOTS).load(b.save())


def test_the_catalogue_check_names_a_waiting_unit_outside_it():
    # A Golem set down to die at once, its Golemites waiting for the next Spawn phase; no card in
    # the decks reaches them.
    b = kobrant.Battle(NAMES + ["Golem"], SLOTS,
                       calibration_overrides={"spawner.RELEASE_TIMING": '"next_spawn_phase"'})
    b.reset(7, [DECK, DECK], 0, 0, None, None, [(1, 8, 63000, 150000, 1)])
    for _ in range(200):
        b.step([], 1)
        if json.loads(b.save())["spawn_queue"]:
            break
    with pytest.raises(ValueError, match="^snapshot pending spawn Golemite not in catalogue$"):
        kobrant.Battle(NAMES, SLOTS).load(b.save())


def test_the_catalogue_check_names_a_pending_spawn_before_the_board():
    wider = kobrant.Battle(NAMES + ["Musketeer"], SLOTS)
    wider.reset(7, [DECK, DECK], 1, 0, None, None, [(0, 8, 60000, 150000, -1)])
    doc = json.loads(wider.save())
    row = doc["ents"]["card"][6]  # the unit after the six towers
    doc["spawn_queue"].append({"team": "Red", "card": row, "level": 11, "pos": {"x": 60000, "y": 450000}})
    with pytest.raises(ValueError, match="^snapshot pending spawn Musketeer not in catalogue$"):
        kobrant.Battle(NAMES, SLOTS).load(rehashed(wider, doc))


def runs_on_alike_after_load(a, names, commands, save_at, ticks):
    """Steps a through the commands; from save_at on, a battle loaded from a's snapshot steps
    beside it and must hash alike after every tick."""
    b = None
    for t in range(ticks):
        if t == save_at:
            b = kobrant.Battle(names, SLOTS)
            b.load(a.save())
        a.step(commands.get(t, []), 1)
        if b is not None:
            b.step(commands.get(t, []), 1)
            assert b.state_hash() == a.state_hash(), t


def random_commands(rnd, ticks, every):
    return {t: [(t // every % 2, rnd.randrange(4), rnd.randrange(20000, 300000), rnd.randrange(30000, 540000))]
            for t in ticks}


@settings(max_examples=100, deadline=None)
@given(st.randoms(use_true_random=False))
def test_a_battle_loaded_mid_flight_runs_on_alike(rnd):
    a = kobrant.Battle(None, SLOTS)
    a.reset(rnd.randrange(2**63), decks_for(rnd, held_for(rnd, rnd.randrange(3))), 1, 0, None, None, [])
    save_at = rnd.randrange(95, 400)
    runs_on_alike_after_load(a, None, random_commands(rnd, range(90, 500, 10), 10), save_at, 500)


# Values the calibration gives a meaning however low they are: no lockout, no overtime, no triple
# rate, a king awake at once, regular time over at once, hits cancelled short of reach.
LOW_VALUES = [
    {"match.DEPLOY_LOCKOUT_TICKS": "-5", "match.OVERTIME_S": "-1"},
    {"targeting.LOGIC_CANCEL_HIT_FROM_LONG_DISTANCE_RANGE": "-1500", "knockback.ROLLING_CONTACT_RADIUS": "-475"},
    {"match.REGULAR_TIME_S": "-5", "match.OVERTIME_S": "20"},
    {"match.MANA_REGEN_MS_OVERTIME": "0", "match.OVERTIME_S": "10"},
    {"match.MANA_TRIPLE_AFTER_OVERTIME_S": "-60", "match.KING_ACTIVATE_TIME_MS": "-1", "match.OVERTIME_S": "10"},
]


@settings(max_examples=30, deadline=None)
@given(st.randoms(use_true_random=False))
def test_battles_under_low_calibration_values_load_mid_flight_and_run_on_alike(rnd):
    overrides = {"match.REGULAR_TIME_S": "15", **rnd.choice(LOW_VALUES)}
    a = kobrant.Battle(NAMES, SLOTS, calibration_overrides=overrides)
    a.reset(rnd.randrange(2**63), [DECK, DECK], 1, 0, None, [[4000, 0, 1400], [4000, 1400, 0]], [])
    save_at = rnd.randrange(0, 600)
    runs_on_alike_after_load(a, NAMES, random_commands(rnd, range(0, 600, 5), 5), save_at, 600)


def continue_from(snapshot, commands, start, end, names=None, overrides=None):
    """Loads a snapshot and steps it on, giving the hash after each tick."""
    b = kobrant.Battle(names, SLOTS, calibration_overrides=overrides)
    b.load(snapshot)
    out = []
    for t in range(start, end):
        b.step(commands.get(t, []), 1)
        out.append(b.state_hash())
    return out


def continued_cases(cases, names=None, overrides=None):
    """Each (snapshot as latin-1 text, commands as JSON, start, end): the hashes of its run on."""
    return [continue_from(snap.encode("latin-1"), commands_from_json(cmds), start, end, names, overrides)
            for snap, cmds, start, end in cases]


def saved_case(a, commands, save_at, end):
    """Steps a to save_at, saves it and steps it on to end: (snapshot as latin-1 text, commands as
    JSON, save_at, end, the hash after each tick from the save on), for continued_cases."""
    for t in range(save_at):
        a.step(commands.get(t, []), 1)
    snapshot = a.save()
    here = []
    for t in range(save_at, end):
        a.step(commands.get(t, []), 1)
        here.append(a.state_hash())
    return snapshot.decode("latin-1"), commands_to_json(commands), save_at, end, here


def test_battles_saved_at_random_ticks_run_on_alike_in_another_process():
    # Fixed seeds: each battle walks, fights and spends its elixir before and after its save.
    import random

    cases = []
    for seed in range(12):
        rnd = random.Random(seed)
        a = kobrant.Battle(None, SLOTS)
        kind = 0 if seed < 6 else 1 if seed < 9 else 2
        a.reset(rnd.randrange(2**63), decks_for(rnd, held_for(rnd, kind)), 1, 0, None, None, [])
        save_at, end = rnd.randrange(60, 600), 900
        commands = {t: [(t // 10 % 2, rnd.randrange(4), rnd.randrange(20000, 300000), rnd.randrange(30000, 540000))]
                    for t in range(30, end, 10)}
        cases.append(saved_case(a, commands, save_at, end))
    assert in_another_process("test_snapshot", "continued_cases", [c[:4] for c in cases]) == [c[4] for c in cases]
    # The battles move on after their saves: each to a new state every tick until it is decided,
    # and most undecided for a hundred ticks and more.
    assert all(len(set(c[4][:len(set(c[4]))])) == len(set(c[4])) for c in cases)
    assert sum(len(set(c[4])) > 100 for c in cases) > len(cases) // 2
