"""Units laid off a ring or an offset near the arena's edges come down on the board: a spawner's
ring beside a side edge, a champion's guardian above the top edge. Every live entity stays inside
the arena on every tick, and battles that play such cards at the edges load mid-flight and run on
alike in another process."""

import json
import random

import pytest

import kobrant
from elsewhere import commands_to_json, in_another_process

SLOTS = [[0, 1, 2], [0, 1, 2]]
W, H = 324000, 576000
FIELD = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
ALL = kobrant.Battle(None, SLOTS)
NAMES = [row[0] for row in json.loads(ALL.catalogue_json())]
UNIT_TYPES = json.loads(ALL.unit_types_json())
NEXT_SPAWN_PHASE = {"spawner.RELEASE_TIMING": '"next_spawn_phase"'}


def outside(b):
    """The live entities standing off the closed arena box, as (unit, x, y)."""
    return [(UNIT_TYPES[e[FIELD["unit_type"]]], e[FIELD["x"]], e[FIELD["y"]])
            for e in json.loads(b.state_json())["entities"]
            if not (0 <= e[FIELD["x"]] <= W and 0 <= e[FIELD["y"]] <= H)]


def units_of(b, unit):
    return [(e[FIELD["x"]], e[FIELD["y"]]) for e in json.loads(b.state_json())["entities"]
            if UNIT_TYPES[e[FIELD["unit_type"]]] == unit]


# A card played alone at a point, a button pressed or not, and the unit its ring or offset lays
# past an edge. Near a side edge a Witch's ring reaches a tile and more beyond it; the guardian
# stands two tiles above the Little Prince, past the top edge when he is played at Red's back.
CASES = [
    ("witch_left", "Witch", 0, (9000, 45000), None, None, "Skeleton"),
    ("witch_right", "Witch", 0, (315000, 45000), None, None, "Skeleton"),
    ("red_witch_left", "Witch", 1, (9000, 531000), None, None, "Skeleton"),
    ("red_witch_right", "Witch", 1, (315000, 531000), None, None, "Skeleton"),
    ("guardian", "LittlePrince", 1, (297000, 549000), 96, None, "PrinceGuardian"),
    ("guardian_next_spawn_phase", "LittlePrince", 1, (297000, 549000), 96, NEXT_SPAWN_PHASE, "PrinceGuardian"),
]


@pytest.mark.parametrize("card, team, at, press, overrides, unit", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_units_laid_past_an_edge_come_down_inside_and_stay(card, team, at, press, overrides, unit):
    b = kobrant.Battle(None, SLOTS, calibration_overrides=overrides)
    i = NAMES.index(card)
    b.reset(1, [[i], [i]], 1, 0, None, None, [])
    edge = None
    for t in range(400):
        commands = [(team, 0, *at)] if t == 90 else [(team, 4, 0, 0)] if t == press else []
        assert all(r[1] == 0 for r in b.step(commands, 1)), t
        assert outside(b) == [], t
        made = units_of(b, unit)
        if edge is None and made:
            edge = made
    # The unit was made, one of them on the edge its ring or offset reached past.
    assert edge and any(x in (0, W) or y in (0, H) for x, y in edge), edge


# --- whole battles at the edges ----------------------------------------------------------------

# Cards that lay units off rings and offsets: spawners, death spawns of the ground and the air,
# a container, a grave of points, and a champion whose button calls a guardian.
EDGE_CARDS = ["Witch", "Tombstone", "GoblinHut", "BarbarianHut", "FirespiritHut", "Golem", "LavaHound",
              "ElixirGolem", "GoblinCage", "Graveyard", "SkeletonBalloon", "DarkWitch", "LittlePrince"]
EDGE_IDS = [NAMES.index(n) for n in EDGE_CARDS]
EDGE_X = (1000, 9000, 315000, 323000)
EDGE_Y = {0: (1000, 45000, 150000, 260000), 1: (316000, 426000, 531000, 575000)}
END = 1200


def edge_battle(seed):
    """Decks of edge cards, and a play every six ticks on an edge column of the side's own half,
    the buttons pressed between."""
    rnd = random.Random(seed)
    decks = [rnd.sample(EDGE_IDS, 8), rnd.sample(EDGE_IDS, 8)]
    commands = {}
    for t in range(90, END, 6):
        team = t // 6 % 2
        commands[t] = [(team, rnd.randrange(4), rnd.choice(EDGE_X), rnd.choice(EDGE_Y[team]))]
        commands[t + 3] = [(team, 4, 0, 0)]
    return rnd.randrange(2**63), decks, commands, rnd.randrange(100, 700)


def test_battles_at_the_edges_stay_inside_and_run_on_alike_after_a_load_in_another_process():
    cases, hashes, plays, on_edge = [], [], [], 0
    for seed in range(12):
        battle_seed, decks, commands, save_at = edge_battle(seed)
        a = kobrant.Battle(None, SLOTS)
        a.reset(battle_seed, decks, 1, 0, None, None, [])
        run_on, played = [], 0
        for t in range(END):
            if t == save_at:
                cases.append((a.save().decode("latin-1"), commands_to_json(commands), save_at, END))
            results = a.step(commands.get(t, []), 1)
            played += sum(1 for (_, slot, *_), (_, reason, *_) in zip(commands.get(t, []), results)
                         if slot < 4 and reason == 0)
            assert outside(a) == [], (seed, t)
            on_edge += any(x in (0, W) or y in (0, H) for x, y in
                           ((e[FIELD["x"]], e[FIELD["y"]]) for e in json.loads(a.state_json())["entities"]))
            if t >= save_at:
                run_on.append(a.state_hash())
        hashes.append(run_on)
        plays.append(played)
    assert in_another_process("test_snapshot", "continued_cases", cases) == hashes
    # The battles played their cards and held units on the edges, the case this property is about.
    assert min(plays) >= 3 and on_edge > 0, (plays, on_edge)


# A Little Prince held against a side edge calls his guardian there: its charge runs along the
# line of the side and would carry it past the edge.
@pytest.mark.parametrize("team, at", [(0, (W, 40000)), (1, (0, H - 40000))], ids=["blue_right", "red_left"])
def test_a_guardians_charge_from_beside_an_edge_stays_on_the_board(team, at):
    b = kobrant.Battle(None, SLOTS)
    i = NAMES.index("LittlePrince")
    b.reset(1, [[i], [i]], 1, 0, None, None, [(team, i, *at, -1)])
    pressed, charged = None, []
    for t in range(200):
        if pressed is None:
            # Held where he stands until his button is ready.
            (prince,) = [e for e in json.loads(b.state_json())["entities"] if e[FIELD["tower_slot"]] == -1]
            b.debug_nudge(prince[FIELD["uid"]], at[0] - prince[FIELD["x"]], at[1] - prince[FIELD["y"]])
        press = pressed is None and b.check_deploy(team, 4, 0, 0) == 0
        b.step([(team, 4, 0, 0)] if press else [], 1)
        pressed = t if press else pressed
        assert outside(b) == [], t
        charged += units_of(b, "PrinceGuardian")
    assert pressed is not None and charged
    # It charged the length of its run, up the edge.
    assert max(abs(y - at[1]) for _, y in charged) > 50000
