"""A snapshot is refused where it names what reset refuses: a card that does not play whole,
wherever the battle holds it, or a path arm the battle does not run. Loaded, such a battle would
answer a play as legal and then fail inside the next tick.

The refused cards are whichever the table holds today, one refused for a mechanic of its own and
one for a unit it puts down; with none such left, the C++ snapshot_unbuilt test keeps the same
walk over made-up cards."""

import json
import re

import pytest

import kobrant
from test_snapshot import rehashed

SLOTS = [[0, 1, 2], [0, 1, 2]]
NAMES = ["Knight", "Archer", "Goblins", "Giant", "Pekka", "Minions", "Barbarians", "Skeletons"]


def reset_refusals():
    """Each default-catalogue card that reset refuses alone, with its reason."""
    b = kobrant.Battle(None, SLOTS)
    out = {}
    for i, row in enumerate(json.loads(b.catalogue_json())):
        try:
            b.reset(1, [[i], [i]], 0, 0, None, None, [])
        except ValueError as e:
            if str(e).endswith(" is not simulated"):
                out[row[0]] = str(e)
    return out


def picked(refusals):
    """One card refused for its own mechanic and one for a unit it puts down, those there are."""
    own = [n for n, why in refusals.items() if not why.startswith(n + ": its ")]
    through = [n for n, why in refusals.items() if why.startswith(n + ": its ")]
    return {n: refusals[n] for n in own[:1] + through[:1]}


REFUSED = picked(reset_refusals())
NONE_LEFT = pytest.mark.skipif(not REFUSED, reason="no table card is refused; the C++ snapshot_unbuilt test covers it")


@pytest.fixture(scope="module")
def blob():
    """A battle with a Knight on the board and a Giant's play waiting behind a command delay."""
    b = kobrant.Battle(NAMES, SLOTS)
    b.set_command_delay_ticks(5, 0)
    b.reset(5, [list(range(8))] * 2, 0, 0, [10000, 10000], None, [])
    b.step([], 100)
    b.step([(0, 0, 162000, 150000)], 6)
    b.step([(0, 3, 100000, 150000)], 1)
    return b.save()


def row_of(doc, name):
    """The card row of a name: the one whose hand card a load names so."""
    for row in range(1000):
        doc["players"][0]["hand"][0] = row
        b = kobrant.Battle(NAMES, SLOTS)
        try:
            b.load(rehashed(b, doc))
        except ValueError as e:
            if re.search(r"\b%s\b" % name, str(e)):
                return row
    raise AssertionError(name + " has no row")


@pytest.fixture(scope="module")
def rows(blob):
    doc = json.loads(blob)
    return {name: row_of(doc, name) for name in REFUSED}


def spoil_hand(doc, row):
    doc["players"][0]["hand"][1] = row


def spoil_queue(doc, row):
    doc["players"][1]["queue"][0] = row


def spoil_board(doc, row):
    doc["ents"]["card"][doc["ents"]["kind"].index("Troop")] = row


def spoil_pending(doc, row):
    doc["spawn_queue"].append({"team": "Red", "card": row, "level": 11, "pos": {"x": 160000, "y": 400000},
                               "deploy_ms": None, "owner": None})


def spoil_command(doc, row):
    deploy = doc["commands"][0]["kind"]
    deploy[next(iter(deploy))]["card"] = row


@pytest.mark.parametrize("spoil, field", [
    (spoil_hand, "players.hand"),
    (spoil_queue, "players.queue"),
    (spoil_board, "ents.card"),
    (spoil_pending, "spawn_queue.card"),
    (spoil_command, "commands.kind.card"),
])
@NONE_LEFT
@pytest.mark.parametrize("name", sorted(REFUSED))
def test_a_card_reset_refuses_is_refused_wherever_the_snapshot_holds_it(blob, rows, spoil, field, name):
    why = REFUSED[name]
    doc = json.loads(blob)
    assert doc["commands"], "the delayed play still waits"
    spoil(doc, rows[name])
    b = kobrant.Battle(None, SLOTS)
    b.reset(1, [[0], [0]], 0, 0, None, None, [])
    before = b.state_hash()
    with pytest.raises(ValueError) as e:
        b.load(rehashed(b, doc))
    assert str(e.value) == "snapshot: %s: %s" % (field, why)
    assert b.state_hash() == before


@NONE_LEFT
@pytest.mark.parametrize("name", sorted(REFUSED))
def test_a_deck_card_reset_refuses_is_refused_by_name(blob, name):
    doc = json.loads(blob)
    doc["decks"][1][2] = name
    b = kobrant.Battle(None, SLOTS)
    with pytest.raises(ValueError) as e:
        b.load(rehashed(b, doc))
    assert str(e.value) == "snapshot: decks[1]: " + REFUSED[name]


def test_the_unspoiled_snapshot_loads_and_runs(blob):
    b = kobrant.Battle(NAMES, SLOTS)
    b.load(blob)
    b.step([], 30)
