"""The battle's state hash, and saving and loading a battle through snapshots."""

import json
import re
import subprocess
import sys

import pytest

import kobrant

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
