"""A snapshot holding a delayed play of the shipped table loads and runs on.

A snapshot is also refused where it names a card that does not play whole (in the hand, the
queue, the board, the spawn queue, a waiting command or a deck): no card of the shipped table is
such a card, and the module builds battles over that table alone, so the C++ snapshot_unbuilt
test walks those refusals over made-up cards."""

import kobrant

SLOTS = [[0, 1, 2], [0, 1, 2]]
NAMES = ["Knight", "Archer", "Goblins", "Giant", "Pekka", "Minions", "Barbarians", "Skeletons"]


def test_a_snapshot_with_a_delayed_play_loads_and_runs_on_alike():
    """A Knight on the board and a Giant's play waiting behind a command delay."""
    a = kobrant.Battle(NAMES, SLOTS)
    a.set_command_delay_ticks(5, 0)
    a.reset(5, [list(range(8))] * 2, 0, 0, [10000, 10000], None, [])
    a.step([], 100)
    a.step([(0, 0, 162000, 150000)], 6)
    a.step([(0, 3, 100000, 150000)], 1)
    b = kobrant.Battle(NAMES, SLOTS)
    b.load(a.save())
    assert b.pending_commands(0) == a.pending_commands(0) != []
    for _ in range(30):
        a.step([], 1)
        b.step([], 1)
        assert b.state_hash() == a.state_hash()
