"""Every card of the table, whole: each newer card loads and either plays or is refused with the
attack mechanic it waits for; and random battles that together deal every playable card run to
their end alike in two processes, and alike again when saved and loaded at random ticks."""

import json
import random

import pytest

import kobrant
from elsewhere import commands_from_json, commands_to_json, in_another_process

SLOTS = [[0, 1, 2], [0, 1, 2]]

# The cards that came with the attack mechanics: each plays, with every unit it puts down.
NEW_CARDS = (
    "SkeletonWarriors", "IceSpirits", "Bowler", "InfernoDragon", "IceGolemite", "BlowdartGoblin", "GoblinGang",
    "AngryBarbarians", "Hunter", "AxeMan", "Ghost", "MiniSparkys", "Rascals", "DartBarrell", "Wallbreakers",
    "RoyalHogs", "Fisherman", "EliteArcher", "ElectroDragon", "Firecracker", "BattleHealer", "WitchMother",
    "ElectroSpirit", "ElectroGiant", "Phoenix", "GiantBuffer", "Prince", "DarkPrince", "BattleRam", "GoblinGiant",
    "RamRider", "GoblinMachine", "Assassin",
)


def refusal_of(name):
    """None when the card plays alone in both decks, else the reason reset gives."""
    b = kobrant.Battle([name], SLOTS)
    try:
        b.reset(1, [[0], [0]], 0, 0, None, None, [])
        return None
    except ValueError as e:
        return str(e)


@pytest.mark.parametrize("name", sorted(NEW_CARDS))
def test_a_newer_card_plays(name):
    assert refusal_of(name) is None


def test_the_newer_cards_are_in_the_default_catalogue():
    names = [row[0] for row in json.loads(kobrant.Battle(None, SLOTS).catalogue_json())]
    assert set(NEW_CARDS) <= set(names)


# --- whole battles over every playable card ----------------------------------------------------

# Short battles with elixir to spare, so that every card of a deck comes round and is played.
OVERRIDES = {
    "match.REGULAR_TIME_S": "60", "match.OVERTIME_S": "30", "match.MANA_REGEN_MS_1X": "1000",
    "match.MANA_REGEN_MS_2X": "1000", "match.MANA_REGEN_MS_OVERTIME": "1000",
}
OK = kobrant.DEPLOY_REASONS.index("OK")
LAST_TICK = 4000  # past the end of regular time and overtime, at 20 ticks a second


def battle():
    return kobrant.Battle(None, SLOTS, calibration_overrides=OVERRIDES)


def playable():
    """The catalogue ids a reset accepts alone in both decks."""
    b = battle()
    out = []
    for i in range(len(json.loads(b.catalogue_json()))):
        try:
            b.reset(1, [[i], [i]], 0, 0, None, None, [])
            out.append(i)
        except ValueError:
            pass
    return out


CHAMPIONS = {i for i, row in enumerate(json.loads(battle().catalogue_json()))
             if row[kobrant.CATALOGUE_FIELDS.index("champion")]}


def own_half(team):
    """The y range a side plays in: its own half, short of the river."""
    king_y = kobrant.Battle.tower_positions()[team][0][1]
    return (30000, 250000) if king_y < 288000 else (326000, 546000)


def plans(seed=29):
    """Battles whose decks, dealt from every playable card, cover them all, a champion at most in
    each (a side has three buttons); each with its seed, its plays and the ticks it is saved at."""
    rnd = random.Random(seed)
    cards = playable()
    champions = [c for c in cards if c in CHAMPIONS]
    rest = [c for c in cards if c not in champions]
    rnd.shuffle(rest)
    rnd.shuffle(champions)
    decks = []
    i = 0
    while i < len(rest) or champions:
        take = 7 if champions else 8
        decks.append(rest[i:i + take] + ([champions.pop()] if champions else []))
        i += take
    decks[-1] += rnd.sample([c for c in rest if c not in decks[-1]], 8 - len(decks[-1]))
    if len(decks) % 2:
        decks.append(rnd.sample(rest, 8))
    out = []
    for k in range(0, len(decks), 2):
        commands = {}
        for t in range(10, LAST_TICK, 5):
            team = t // 5 % 2
            lo, hi = own_half(team)
            commands[t] = [(team, rnd.randrange(4), rnd.randrange(20000, 304000), rnd.randrange(lo, hi))]
        saves = sorted(rnd.sample(range(100, 1200), 2))
        out.append({"seed": rnd.randrange(2**63), "decks": [decks[k], decks[k + 1]], "commands": commands,
                    "saves": saves})
    return out


def started(plan):
    b = battle()
    b.reset(plan["seed"], plan["decks"], 1, 0, None, None, [])
    return b


def winner(b):
    return json.loads(b.state_json())["winner"]


def run(plan):
    """The battle to its end: the hash after every tick, the snapshots at its save ticks, the
    cards each side got down. The first run presses every button that is ready, between the
    plays, and writes its presses into the plan's commands for the runs after it."""
    b = started(plan)
    hashes, snapshots, played = [], {}, set()
    pressing = not plan.get("pressed")
    for t in range(LAST_TICK):
        if t in plan["saves"]:
            snapshots[t] = b.save()
        if pressing and t % 5 == 2:
            ready = [(team, 4, 0, 0) for team in (0, 1) if b.check_deploy(team, 4, 0, 0) == OK]
            if ready:
                plan["commands"][t] = ready
        for (team, slot, *_), (card, reason, *_) in zip(plan["commands"].get(t, []),
                                                         b.step(plan["commands"].get(t, []), 1)):
            if reason == OK:
                played.add(("pressed", team) if slot >= 4 else card)
        hashes.append(b.state_hash())
        if t % 20 == 19 and winner(b) != -1:
            break
    plan["pressed"] = True
    return hashes, snapshots, played


def continued(snapshot, plan, start, end):
    """The hashes of a loaded battle stepped from its save tick to `end`."""
    b = battle()
    b.load(snapshot)
    out = []
    for t in range(start, end):
        b.step(plan["commands"].get(t, []), 1)
        out.append(b.state_hash())
    return out


def replayed(plans_in, snapshots):
    """In this process: each battle from its start, and from each of its snapshots."""
    out = []
    for plan, snaps in zip(plans_in, snapshots):
        out.append({"whole": run(plan)[0],
                    "loaded": {str(t): continued(s.encode("latin-1"), plan, t, plan["end"]) for t, s in snaps.items()}})
    return out


def replayed_from_json(plans_in, snapshots):
    """`replayed` of plans and snapshots that came as JSON."""
    plans_in = [{**plan, "commands": commands_from_json(plan["commands"])} for plan in plans_in]
    return replayed(plans_in, [{int(t): s for t, s in snaps.items()} for snaps in snapshots])


@pytest.fixture(scope="module")
def battles():
    out = []
    for plan in plans():
        hashes, snapshots, played = run(plan)
        plan["end"] = len(hashes)
        out.append((plan, hashes, snapshots, played))
    return out


def test_the_battles_deal_and_play_every_playable_card_and_end(battles):
    cards = set(playable())
    dealt = {c for plan, *_ in battles for deck in plan["decks"] for c in deck}
    assert dealt == cards
    got = set().union(*(played for *_, played in battles))
    assert {c for c in got if not isinstance(c, tuple)} == cards
    # Every battle with a champion on a side pressed its button.
    for plan, _, _, played in battles:
        for team, deck in enumerate(plan["decks"]):
            if any(c in CHAMPIONS for c in deck):
                assert ("pressed", team) in played, (plan["decks"], team)
    assert all(len(hashes) < LAST_TICK for _, hashes, _, _ in battles)  # each ended


def test_the_battles_run_alike_in_another_process_and_from_their_snapshots(battles):
    plans_out = [{**plan, "commands": commands_to_json(plan["commands"])} for plan, *_ in battles]
    snaps = [{t: s.decode("latin-1") for t, s in snapshots.items()} for _, _, snapshots, _ in battles]
    got = in_another_process("test_every_card", "replayed_from_json", plans_out, snaps)
    for (plan, hashes, snapshots, _), theirs in zip(battles, got):
        assert theirs["whole"] == hashes
        for t in snapshots:
            assert theirs["loaded"][str(t)] == hashes[t:], t
