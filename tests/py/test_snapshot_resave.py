"""A loaded battle saves what loads again for as long as it runs. A snapshot edited to the top of a
bound that the battle's own ticks count on from (a slot's reuses, a stall, an enchanted unit's
attacks, a swing, the king's wake clock, a schedule's done actions, the body walkers lay their
routes around, a live unit's hitpoints) is refused by the field's name with the battle in place
unchanged, or loads into a battle that plays 600 ticks under every path arm and saves what loads
again to its hash. The battles that plays make, under every arm, crowded, stalled and long, load
again at every look."""

import functools
import json

import pytest

import kobrant
import troop_judge
from test_snapshot import SLOTS, rehashed
from test_snapshot_limits import edited, goes_on, refused_in_place, setter
from test_troops_unstick import CASES as STUCK

NAMES = ["Skeletons", "Knight", "Cannon", "Graveyard", "Giant", "Archer", "Minions", "Goblins"]
# The enchanter's scene plays its own eight.
ENCHANTING = ["GiantBuffer", "Knight", "Archer", "Goblins", "Giant", "Musketeer", "Valkyrie", "Minions"]
DECK = list(range(8))
SKELETONS, KNIGHT, CANNON, GIANT = 0, 1, 2, 4
TIMER = 2**29
# The widest body a card of the shipped table gives, and the ticks without way made after which a
# walker stalls.
WIDEST = 36000
STALLED = 120


@functools.cache
def freed(arm):
    """Blue Skeletons and a Red Knight put down at start tick 200: on tick 224 the Skeleton dies and
    frees slot 6, and the Knight (slot 7) is mid-swing."""
    b = kobrant.Battle(NAMES, SLOTS, **troop_judge.arm_options(None, arm))
    b.reset(1, [DECK, DECK], 0, 200, [10000, 10000], None,
            [(0, SKELETONS, 90000, 200000, -1), (1, KNIGHT, 90000, 230000, -1)])
    b.step([], 24)
    ents = json.loads(b.save())["ents"]
    assert ents["free"] == [6] and ents["creation_counter"] == 8 and ents["attack_ms"][7] > 0
    return b.save()


@functools.cache
def cannon(arm):
    """A Blue Cannon (slot 6) before the left bridge, its life draining, and a Red Giant and Knight
    walking at it."""
    b = kobrant.Battle(NAMES, SLOTS, **troop_judge.arm_options(None, arm))
    b.reset(1, [DECK, DECK], 0, 0, None, None,
            [(0, CANNON, 63000, 243000, -1), (1, GIANT, 63000, 400000, -1), (1, KNIGHT, 100000, 420000, -1)])
    b.step([], 5)
    ents = json.loads(b.save())["ents"]
    assert ents["kind"][6] == "Building" and all(ents["alive"])
    return b.save()


@functools.cache
def graveyard(arm):
    """Blue's Graveyard cast beside a Red Knight, its schedule of skeletons under way."""
    b = kobrant.Battle(NAMES, SLOTS, **troop_judge.arm_options(None, arm))
    b.reset(3, [DECK, DECK], 0, 0, [10000, 10000], None, [(1, KNIGHT, 90000, 430000, -1)])
    b.step([], 90)
    b.step([(0, 3, 90000, 400000)], 3)  # the Graveyard, fourth in its hand
    spells = json.loads(b.save())["spells"]
    assert [s["motion"]["Scheduled"]["fired"] for s in spells] == [0]
    return b.save()


@functools.cache
def enchanted(arm):
    """Blue's Knight (slot 6) enchanted by the GiantBuffer played behind it, fighting a Red Giant."""
    b = kobrant.Battle(ENCHANTING, SLOTS, **troop_judge.arm_options(None, arm))
    b.reset(5, [DECK, DECK], 0, 0, [10000, 10000], None, [(0, 1, 90000, 150000, -1), (1, 4, 90000, 250000, -1)])
    b.step([], 90)
    b.step([(0, 0, 90000, 160000)], 20)
    enchant = json.loads(b.save())["ents"]["enchant"]
    assert enchant[6] and enchant[6]["count"] == 0
    return b.save()


SCENES = {"freed": freed, "cannon": cannon, "graveyard": graveyard, "enchanted": enchanted}
# Blue's Knight, second in its hand, played where the Skeleton fell: it takes the freed slot.
INTO_THE_FREED_SLOT = [(0, 1, 90000, 200000)]
A_BODY = "snapshot: ents.radius[{slot}] {value} is outside 0 to %d, the body radii the card table gives " % WIDEST


# (scene, edit, refusal or None for a battle that plays on, commands of its first tick)
CASES = [
    # A slot's generation counts its reuses, and an evolution group is drawn with a unit: neither
    # passes the creations counted.
    ("freed", setter("ents", "generation", 6, value=2**31),
     "snapshot: ents.generation[6] 2147483648 is outside 0 to 7, the reuses ents.creation_counter 8 counts", ()),
    ("freed", setter("ents", "generation", 6, value=7), None, INTO_THE_FREED_SLOT),
    ("freed", setter("evo", "next_group", value=9),
     "snapshot: evo.next_group 9 is outside 0 to 8, the creations ents.creation_counter counts", ()),
    ("freed", setter("evo", "next_group", value=8), None, ()),
    # A crown tower is made by reset in a new slot.
    ("freed", setter("ents", "generation", 0, value=3),
     "snapshot: ents.generation[0] 3 of a crown tower (KingTower) is not 0, the generation reset makes it with", ()),
    ("freed", setter("towers", 1, 2, "generation", value=3),
     "snapshot: towers[1][2].generation 3 is not 0, the generation reset makes a crown tower with", ()),
    # Counts the ticks add to: a stall one a tick, the wake clock a tick's ms (3550 + 224 x 50), a swing
    # at most two of the longest cycles a tick and a load time.
    ("freed", setter("ents", "stall_ticks", 7, value=33560432),
     "snapshot: ents.stall_ticks[7] 33560432 is outside 0 to 224, the ticks the battle has run", ()),
    ("freed", setter("ents", "stall_ticks", 7, value=224), None, ()),
    ("cannon", setter("ents", "stall_ticks", 7, value=6),
     "snapshot: ents.stall_ticks[7] 6 is outside 0 to 5, the ticks the battle has run", ()),
    ("cannon", setter("ents", "stall_ticks", 7, value=5), None, ()),
    ("freed", setter("king_wake_ms", 0, value=TIMER),
     "snapshot: king_wake_ms[0] 536870912 is outside -536870912 to 14750, the most the wake clock counts to by "
     "the tick 224", ()),
    ("freed", setter("king_wake_ms", 1, value=14751),
     "snapshot: king_wake_ms[1] 14751 is outside -536870912 to 14750, the most the wake clock counts to by "
     "the tick 224", ()),
    ("freed", setter("king_wake_ms", 0, value=14750), None, ()),
    ("freed", setter("ents", "attack_ms", 7, value=TIMER),
     "snapshot: ents.attack_ms[7] 536870912 is outside -536870912 to 2263000, the most a swing counts to by the "
     "tick 224", ()),
    ("freed", setter("ents", "attack_ms", 7, value=2263000), None, ()),
    ("freed", setter("ents", "attack_ms", 1, value=2263000), None, ()),
    # Walkers lay their routes around buildings and crown towers by their bodies.
    ("cannon", setter("ents", "radius", 6, value=300000), A_BODY.format(slot=6, value=300000) + "a building (Cannon)",
     ()),
    ("cannon", setter("ents", "radius", 6, value=10**6), A_BODY.format(slot=6, value=10**6) + "a building (Cannon)",
     ()),
    ("cannon", setter("ents", "radius", 6, value=-5), A_BODY.format(slot=6, value=-5) + "a building (Cannon)", ()),
    ("cannon", setter("ents", "radius", 3, value=WIDEST + 1),
     A_BODY.format(slot=3, value=WIDEST + 1) + "a crown tower (KingTower)", ()),
    ("cannon", setter("ents", "radius", 6, value=WIDEST), None, ()),
    ("cannon", setter("ents", "radius", 6, value=0), None, ()),
    ("cannon", setter("ents", "radius", 7, value=10**6), None, ()),
    # A live unit keeps room below zero for the drain and blows of the tick it falls in.
    ("cannon", setter("ents", "hp", 6, value=-2**30),
     "snapshot: ents.hp[6] -1073741824 is outside -536870912 to 2147483647, the room a live unit (Cannon) keeps "
     "for the blows of the tick it falls in", ()),
    ("cannon", setter("ents", "hp", 6, value=-2**29), None, ()),
    ("cannon", setter("ents", "hp", 7, value=-2**29), None, ()),
    ("freed", setter("ents", "hp", 6, value=-2**30), None, INTO_THE_FREED_SLOT),
    ("enchanted", setter("ents", "enchant", 6, "count", value=33560432),
     "snapshot: ents.enchant[6].count 33560432 is outside 0 to 220, two attacks for each tick the battle has run",
     ()),
    ("enchanted", setter("ents", "enchant", 6, "count", value=220), None, ()),
    # A schedule's done actions are bits of a word, not a count.
    ("graveyard", setter("spells", 0, "motion", "Scheduled", "fired", value=33560432), None, ()),
    ("graveyard", setter("spells", 0, "motion", "Scheduled", "fired", value=2**31), None, ()),
]


@pytest.mark.parametrize("arm", list(troop_judge.ARMS))
@pytest.mark.parametrize("scene, edit, refusal, commands", CASES)
def test_a_loaded_battle_saves_what_loads_again(scene, edit, refusal, commands, arm):
    names = ENCHANTING if scene == "enchanted" else NAMES
    text = rehashed(kobrant.Battle(names, SLOTS), edited(SCENES[scene](arm), edit))
    if refusal:
        refused_in_place(text, refusal)
    else:
        goes_on(text, commands, ticks=600, names=names, every=50)


# --- battles that plays make ------------------------------------------------------------------


@functools.cache
def catalogue():
    return troop_judge.Catalogue(kobrant)


class Reloads:
    """A look that loads the battle's save into a new object every `every` ticks and finds its
    hash, and keeps the longest stall saved."""

    def __init__(self, every=100):
        self.every = every
        self.looks = 0
        self.stall = 0

    def __call__(self, tick, b):
        if tick % self.every:
            return
        blob = b.save()
        again = kobrant.Battle(None, troop_judge.SLOTS)
        again.load(blob)
        assert again.state_hash() == b.state_hash()
        doc = json.loads(blob)
        self.looks += 1
        self.stall = max(self.stall, *doc["ents"]["stall_ticks"])


@pytest.mark.parametrize("arm", list(troop_judge.ARMS))
def test_random_battles_load_what_they_save_to_their_end(arm):
    cat = catalogue()
    for plan in (troop_judge.battle_plan(cat, 21), troop_judge.battle_plan(cat, 22, crowded=True)):
        look = Reloads()
        troop_judge.judge(cat, arm, plan, last_tick=6500, look=look)
        assert look.looks >= 5


# One crowded battle per planned arm in which walkers stall for hundreds of ticks.
STALLING = [c for c in STUCK if c[1:] in {("judge", 347, 346), ("judge3", 552, 551), ("judge", 391, 390),
                                          ("judge3", 333, 332)}]


@pytest.mark.parametrize("arm, tag, count, index", STALLING)
def test_battles_with_stalled_walkers_load_what_they_save(arm, tag, count, index):
    cat = catalogue()
    look = Reloads(every=10)
    troop_judge.judge(cat, arm, troop_judge.plans(cat, f"{tag}:{arm}", count, True)[index], look=look)
    assert look.stall >= STALLED


@pytest.mark.parametrize("arm", list(troop_judge.ARMS))
def test_a_battle_through_overtime_and_the_tie_break_loads_what_it_saves(arm):
    # Towers too strong to fall: the battle runs its regular time and overtime, and its king's wake
    # clock counts on through the tie-break's drain.
    cat = catalogue()
    plan = troop_judge.battle_plan(cat, 23)
    b = kobrant.Battle(None, troop_judge.SLOTS, **troop_judge.arm_options(cat, arm))
    b.reset(plan["seed"], plan["decks"], 1, 0, None, [[10**6] * 3, [10**6] * 3], [])
    look = Reloads(every=500)
    troop_judge.judge(cat, arm, plan, last_tick=30000, battle=b, look=look)
    state = json.loads(b.state_json())
    assert state["game_over"] and state["tick"] > 6000
