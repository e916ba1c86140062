"""A battle may count 2^26 ticks past the end of overtime, far more ms than a save holds in a clock,
and some clocks count on with its ticks: the swing of a unit at one target and a woken king's wake
clock. Each stays within what a save holds: the swing is folded back by whole swings once it passes
the limit, the wake clock stops there. A battle running on past the limit, at every tick length,
saves what loads, steps without an internal error and runs on alike in another process; a folded
swing plays exactly as it would have unfolded. The clocks that never reach the limit are left as
they were."""

import functools
import json

import pytest

import kobrant
from elsewhere import loaded_elsewhere
from test_snapshot import rehashed

LIMIT = 2**29  # the most ms a saved clock holds
MOST = 2**31 - 1
SLOTS = [[0, 1, 2], [0, 1, 2]]
NAMES = ["Golem", "InfernoTower", "Musketeer", "Rage"]
GOLEM, INFERNO, MUSKETEER, RAGE = range(4)
# Towers no blow or drain brings down in the time a test runs, a left princess tower down on each
# side, so that both kings are awake from the start.
TOWERS = [[MOST, 0, MOST], [MOST, 0, MOST]]
# A Blue Golem at Red's right princess tower: it swings at the tower, and the tower and the Red
# King at it, for as long as the battle runs.
LONE_GOLEM = [(0, GOLEM, 261000, 430000, MOST)]
# A Red InfernoTower ramping on it and a Red Musketeer shooting it, while it swings at the
# InfernoTower: a building, a ramping attack and a shot, each at one target for good.
FIGHT = LONE_GOLEM + [(1, INFERNO, 225000, 430000, MOST), (1, MUSKETEER, 290000, 400000, MOST)]
GOLEM_SLOT = 5  # after the crown towers, and before the Red units
# Where a clock counting a tick's ms from the start passes the limit (at 50 ms, also where it used to
# be refused), and, at a second a tick, where it would have left 32 bits.
LATE = {50: 10_740_000, 1000: 2_140_000}


def options(tick_ms):
    return {"calibration_overrides": {"time.TICK_MS": str(tick_ms)}}


def battle(tick_ms):
    return kobrant.Battle(NAMES, SLOTS, **options(tick_ms))


def played(tick_ms, spawns, ticks):
    """The battle of the spawns, Blue's deck all Rage with elixir to cast it, played `ticks` ticks."""
    b = battle(tick_ms)
    b.reset(1, [[RAGE] * 8, [GOLEM] * 8], 0, 0, [10000, 10000], TOWERS, spawns)
    b.step([], ticks)
    return b


@functools.cache
def hit_speeds():
    """The hit speed of each card row: the card table's cards, then its crown towers."""
    table = json.loads(kobrant.EMBEDDED_CARDS_JSON)
    return [c.get("hit_speed_ms", 0) for c in table["cards"] + table["towers"]]


def swinging(doc):
    """(slot, hit speed) of every live unit mid-way through its swings."""
    ents = doc["ents"]
    return [(s, hit_speeds()[ents["card"][s]]) for s, alive in enumerate(ents["alive"])
            if alive and ents["attack_ms"][s] > 0]


def aged(tick_ms, b, tick, lead_ms=None):
    """The battle's save moved on to `tick`, and with `lead_ms` its clocks moved on as far as they
    would have come by then: each swing whole swings further, to within `lead_ms` and a swing of the
    limit, and the wake clocks to within `lead_ms` and twice that. The text, under the hash it
    rebuilds to."""
    doc = json.loads(b.save())
    doc["tick"] = tick
    if lead_ms is not None:
        for s, hs in swinging(doc):
            ms = doc["ents"]["attack_ms"][s]
            doc["ents"]["attack_ms"][s] = ms + (LIMIT - lead_ms - ms) // hs * hs
        doc["king_wake_ms"] = [LIMIT - lead_ms, LIMIT - 2 * lead_ms]
    return rehashed(battle(tick_ms), doc)


def loaded(tick_ms, text):
    b = battle(tick_ms)
    b.load(text)
    return b


def clocks(doc):
    return [doc["ents"]["attack_ms"][s] for s, _ in swinging(doc)] + doc["king_wake_ms"]


def checked_save(b, tick_ms):
    """The battle's save, which another battle loads to the same hash, its clocks within the limit."""
    text = b.save()
    again = loaded(tick_ms, text)
    assert again.state_hash() == b.state_hash()
    doc = json.loads(text)
    assert max(clocks(doc)) <= LIMIT, clocks(doc)
    return doc


def runs_on_alike(b, tick_ms, takes, length):
    """Steps the battle `length` ticks, saving and loading it after each, and loads the saves of the
    ticks `takes` (counted from the start) in another process: they run on there with the same
    hashes. The save after each tick."""
    start = json.loads(b.save())["tick"]
    snapshots, hashes, docs = {}, [], []
    for k in range(length):
        if k in takes:
            snapshots[str(start + k)] = b.save().decode("latin-1")
        b.step([], 1)
        hashes.append(b.state_hash())
        docs.append(checked_save(b, tick_ms))
    there = loaded_elsewhere(snapshots, start + length, NAMES, options(tick_ms))
    assert there == {t: hashes[int(t) - start:] for t in snapshots}
    return docs


def test_the_golem_battle_at_a_second_a_tick_saves_what_loads_across_the_limit():
    # Played from its start: the Golem's swing and both wake clocks pass the limit together, on the
    # ticks every save used to be refused from.
    b = played(1000, LONE_GOLEM, 536_860)
    docs = runs_on_alike(b, 1000, {3, 9, 20}, 30)
    assert docs[-1]["king_wake_ms"] == [LIMIT, LIMIT]
    # Every swing folded back by whole swings, still far past its first one.
    assert all(LIMIT - hs < docs[-1]["ents"]["attack_ms"][s] <= LIMIT for s, hs in swinging(docs[-1]))
    assert all(docs[0]["ents"]["attack_ms"][s] < LIMIT - hs for s, hs in swinging(docs[0]))


@pytest.mark.parametrize("tick_ms", sorted(LATE))
def test_a_battle_saved_near_the_limit_late_in_its_room_runs_on_past_it(tick_ms):
    b = loaded(tick_ms, aged(tick_ms, played(tick_ms, FIGHT, 300), LATE[tick_ms], lead_ms=3 * tick_ms))
    fighting = [hs for _, hs in swinging(json.loads(b.save()))]
    # Across the limit, looked at every tick, then on far past the tick where a clock kept whole
    # would have left 32 bits.
    runs_on_alike(b, tick_ms, {2, 37, 211}, 300)
    for _ in range(6):
        b.step([], 10_000)
        checked_save(b, tick_ms)
    doc = json.loads(b.save())
    assert doc["outcome"] is None and doc["tick"] == LATE[tick_ms] + 60_300
    # Every unit still swings, far past its first swing.
    assert [hs for _, hs in swinging(doc)] == fighting
    assert all(LIMIT - hs < doc["ents"]["attack_ms"][s] <= LIMIT for s, hs in swinging(doc))


def without_clocks(doc, slots):
    """The save but for its hash, the wake clocks of its awake kings and the swings of the slots."""
    doc = json.loads(json.dumps(doc))
    assert doc["king_active"] == [True, True]
    del doc["state_hash"], doc["king_wake_ms"]
    for s in slots:
        doc["ents"]["attack_ms"][s] = None
    return doc


@pytest.mark.parametrize("raged", (False, True))
@pytest.mark.parametrize("spawns", (LONE_GOLEM, FIGHT), ids=("a Golem at a tower", "a fight at one target"))
@pytest.mark.parametrize("tick_ms", sorted(LATE))
def test_a_folded_swing_plays_as_it_would_have_unfolded(tick_ms, spawns, raged):
    # The same battle twice, once with every swing whole swings further on, near the limit: the
    # fold takes that one back by whole swings while the other counts on below it, and nothing else
    # tells them apart. The InfernoTower's ramp reads its swing whole, the cycle's readers its place
    # in the swing, the Rage gives the Golem a longer credit. Played into regular time's second
    # half first, where Blue may still cast its Rage.
    start = played(tick_ms, spawns, 100_000 // tick_ms)
    kept = loaded(tick_ms, aged(tick_ms, start, LATE[tick_ms]))
    folded = loaded(tick_ms, aged(tick_ms, start, LATE[tick_ms], lead_ms=3 * tick_ms))
    rage = [(0, 0, 261000, 432000)] if raged else []
    fell, raged_while = set(), set()
    before = json.loads(kept.save()), json.loads(folded.save())
    # Long enough for every swing to fold, the slowest (the Golem's) included.
    for t in range(2 * 2500 // tick_ms + 20):
        for b in (kept, folded):
            assert all(reason == 0 for _, reason, *_ in b.step(rage if t == 0 else [], 1))
        low, high = json.loads(kept.save()), json.loads(folded.save())
        slots = [s for s, _ in swinging(low)]
        assert slots == [s for s, _ in swinging(high)]
        for s, hs in swinging(low):
            ms, far = low["ents"]["attack_ms"][s], high["ents"]["attack_ms"][s]
            assert (far - ms) % hs == 0 and far <= LIMIT
            if far - before[1]["ents"]["attack_ms"][s] != ms - before[0]["ents"]["attack_ms"][s]:
                fell.add(s)
                if any(buff["id"] for buff in high["ents"]["buffs"][4 * s:4 * s + 4]):
                    raged_while.add(s)
        assert without_clocks(low, slots) == without_clocks(high, slots)
        before = low, high
    # Every swing was folded, the Golem's while it was raged when it was.
    assert fell == {s for s, _ in swinging(high)}
    assert raged_while == ({GOLEM_SLOT} if raged else set())
