"""Every unit goes on acting: random battles over the whole card table under every path arm,
plain and crowded, with button presses, judged strictly (troop_judge.py): no troop, ground or
flying, idle; no building or tower swinging at nothing; no projectile standing, no spell living on;
no live entity off the arena, no hp or elixir out of its range. Some of them, saved at random
ticks and loaded in another process, go on with the same hashes. The judge itself is held to its
rules on states made by hand."""

import json
import random

import pytest

import kobrant
import troop_judge
from elsewhere import in_another_process

PLAIN = 60
CROWDED = 30

_CAT = []


def catalogue():
    if not _CAT:
        _CAT.append(troop_judge.Catalogue(kobrant))
    return _CAT[0]


@pytest.mark.parametrize("crowded", [False, True], ids=["plain", "crowded"])
@pytest.mark.parametrize("arm", list(troop_judge.ARMS))
def test_random_battles_leave_no_troop_idle_for_good(arm, crowded):
    cat = catalogue()
    found = {}
    for k, plan in enumerate(troop_judge.plans(cat, f"test:{arm}", CROWDED if crowded else PLAIN, crowded)):
        findings = troop_judge.judge(cat, arm, plan)
        if findings:
            found[k] = findings[:5]
    assert not found


def plan_to_json(plan):
    return {**plan, "tries": {str(t): c for t, c in plan["tries"].items()}}


def plan_from_json(plan):
    return {**plan, "tries": {int(t): [tuple(c) for c in cs] for t, cs in plan["tries"].items()}}


def hashes_from(arm, plan, snapshots):
    """Each snapshot loaded into a fresh battle and played on by the plan: the hash at every
    look from there on, by the tick the snapshot was taken at."""
    cat = catalogue()
    plan = plan_from_json(plan)
    out = {}
    for tick, blob in snapshots.items():
        b = kobrant.Battle(None, troop_judge.SLOTS)
        b.load(blob.encode("latin-1"))
        hashes = []
        troop_judge.judge(cat, arm, plan, battle=b, look=lambda t, bb: hashes.append((t, bb.state_hash())))
        out[tick] = hashes
    return out


def assert_reloads_alike(arm, plan, hashes, takes, why=None):
    """The plan's battle saved at each tick of `takes` and loaded in another process goes on with
    `hashes`, the (tick, hash) of every look of the battle played whole."""
    snapshots = {}

    def look(tick, b):
        if tick in takes:
            snapshots[str(tick)] = b.save().decode("latin-1")

    troop_judge.judge(catalogue(), arm, plan, look=look)
    assert len(snapshots) == len(takes)
    there = in_another_process("test_troops_act", "hashes_from", arm, plan_to_json(plan), snapshots)
    for tick, run in there.items():
        assert [tuple(h) for h in run] == [h for h in hashes if h[0] > int(tick)], (why, tick)


@pytest.mark.parametrize("arm", list(troop_judge.ARMS))
def test_random_battles_saved_and_loaded_in_another_process_go_on_alike(arm):
    cat = catalogue()
    rnd = random.Random(arm)
    for crowded in (False, True):
        plan = troop_judge.plans(cat, f"reload:{arm}", 1, crowded)[0]
        hashes = []
        troop_judge.judge(cat, arm, plan, look=lambda t, b: hashes.append((t, b.state_hash())))
        assert_reloads_alike(arm, plan, hashes, {t for t, _ in rnd.sample(hashes[:-1], 3)}, crowded)


def test_a_unit_a_death_blow_kills_stands_at_no_hp_until_the_next_tick():
    """Under the death tick, a death blow lands in its Reap and its victim stands until the next
    tick's Resolve: the judge lets it stand that long, because the next tick takes it."""
    cat = catalogue()
    overrides = {"combat.DEATH_DAMAGE_TICK": json.dumps("client15535_death_tick")}
    plan = troop_judge.plans(cat, "judge2:combat.DEATH_DAMAGE_TICK=client15535_death_tick", 3)[2]
    standing = []

    def look(tick, b):
        f = cat.fields
        standing.extend(r[f["uid"]] for r in json.loads(b.state_json())["entities"] if r[f["hp"]] <= 0)

    assert troop_judge.judge(cat, "shipped", plan, overrides, look=look) == []
    assert standing, "a victim standing at no hp at a look"
    b = troop_judge.new_battle(cat, "shipped", plan, overrides)
    troop_judge.judge(cat, "shipped", plan, overrides, last_tick=590, battle=b)
    assert standing[0] in troop_judge.reaped_next_tick(cat, b)


def made_state(tick, rows, projectiles=(), spells=()):
    """A state as state_json gives it, of entity rows given as dicts of the fields that matter."""
    fields = kobrant.ENTITY_FIELDS
    base = dict.fromkeys(fields, 0)
    base.update(tower_slot=-1, max_hp=1000, hp=1000, radius=500, flying=False, footprint=None, target_uid=-1,
                facing=[0, 1], buffs=[], mount_uid=-1, dest_x=-1, dest_y=-1, unit_type=0)
    ents = [[{**base, **r}[k] for k in fields] for r in rows]
    players = [{"team": t, "elixir_milli": 5000} for t in (0, 1)]
    return {"tick": tick, "players": players, "entities": ents, "projectiles": [list(p) for p in projectiles],
            "spells": [list(s) for s in spells], "game_over": False}


def scene(name):
    """Looks of one made scene, by tick: each a list of entity rows (and shots, spells)."""
    cat = catalogue()
    card = cat.names.index
    knight = dict(kind=0, card_id=card("Knight"), x=100000, y=200000)
    # Foes held where they stand, so only the unit in question is judged.
    foe = [dict(uid=11 + 2 * k, team=1, kind=0, card_id=card("Knight"), x=100000, y=203000 + 1000 * k, stun_ticks=5)
           for k in range(2)]
    tower = dict(uid=3, team=1, kind=3, card_id=-1, tower_slot=1, x=63000, y=450000, hp=3000, max_hp=3000)
    mortar = dict(uid=20, kind=1, card_id=card("Mortar"), x=297000, y=189000, radius=21600, attack_phase=1)

    def look(t):
        k = t // 10
        if name == "a troop swapping targets it never hurts":
            return [dict(knight, uid=10, target_uid=foe[k % 2]["uid"], attack_phase=1), *foe]
        if name == "a troop whose target loses hp":
            return [dict(knight, uid=10, target_uid=11), dict(foe[0], hp=1000 - k)]
        if name == "a flying troop with no target":
            return [dict(knight, uid=10, flying=True, x=100000 + 10 * (k % 2))]
        if name == "a rider on a standing mount":
            return [dict(knight, uid=10, mount_uid=12), dict(knight, uid=12, deploy_ticks=5)]
        if name == "a frozen troop":
            return [dict(knight, uid=10, buffs=[["Freeze|ZapFreeze|IceSpiritsFreeze", 100]])]
        if name == "a troop deploying":
            return [dict(knight, uid=10, deploy_ticks=400)]
        if name == "a building swinging at a target never hurt":
            return [dict(mortar, target_uid=11), foe[0]]
        if name == "a tower without a target":
            return [tower]
        if name == "a building whose targets step into its dead zone":
            # A walker comes every seven looks and steps into the dead zone six looks on, unhurt,
            # before the swing ends; the building takes the next one.
            walkers = [dict(uid=101 + 2 * j, team=1, kind=0, card_id=card("Skeletons"), x=297000,
                            y=max(367000 - 16000 * (k - 7 * j), 271000), radius=5400, stun_ticks=5)
                       for j in range((k + 1) // 7 + 1)]
            return [dict(mortar, target_uid=walkers[-1]["uid"]), *walkers]
        raise KeyError(name)

    return look


@pytest.mark.parametrize("name, shots, spells, kinds", [
    ("a troop swapping targets it never hurts", (), (), {"idle"}),
    ("a troop whose target loses hp", (), (), set()),
    ("a flying troop with no target", (), (), {"idle"}),
    ("a rider on a standing mount", (), (), set()),
    ("a frozen troop", (), (), set()),
    ("a troop deploying", (), (), set()),
    ("a building swinging at a target never hurt", (), (), {"hung"}),
    ("a tower without a target", (), (), set()),
    ("a building whose targets step into its dead zone", (), (), set()),
    ("a tower without a target", ((1, 100, 200, 300, 400, -1, 0, -1),), (), {"projectile"}),
    ("a tower without a target", (), ((0, 94, 3, 100, 200, 100, 200, 0, 0, 0, 0, 0),), {"spell"}),
])
def test_the_judge_sees_every_unit_kind_and_lets_stand_what_may(name, shots, spells, kinds):
    """Made states looked at every ten ticks for 1,300 ticks, without a battle to ask."""
    look = scene(name)
    watch = troop_judge.Watch(catalogue())
    found = []
    for t in range(10, 1310, 10):
        found += watch.look(t, made_state(t, look(t), shots, spells))
    assert {f[1] for f in found} == kinds, found
