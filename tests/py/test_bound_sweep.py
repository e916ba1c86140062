"""The short form of bench/bound_sweep.py: every bound the load checks in the sweep's scenes, each
at its ends and just inside, and every number it holds to its type alone at its type's ends (and
the amounts of a live unit of each card and of each shot at their ends together, one against the
rest and in pairs, and at the edge the load takes of each such set it refuses); a save's tick,
overtime flag and command delays, and reset's start tick and command delay, at their bounds, each
battle played to its end; units on the board past the exact draw (dashers, chargers, spawners, units
whose death spawns, a healer by its own drained tower, spells played), reset at reset's own last
start tick and loaded at the load's, each to its end; every calibration limit and every card value
a calibration may set. Each battle steps with plays (the units past the draw alone after their
first tick), and its saves, at every tick near a start or an end, load again in another process to
the same hash."""

import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench"))
import bound_sweep  # noqa: E402


def sweep():
    return bound_sweep.Sweep(bound_sweep.QUICK_TICKS, bound_sweep.QUICK_SAVE_EVERY, one_per_card=True)


def nothing_found(s):
    assert s.cases > 0
    assert s.elsewhere.loaded > 0
    assert not s.faults, "\n".join("%s -- %s" % f for f in s.faults)


@pytest.mark.parametrize("scene", range(len(bound_sweep.SCENES)))
def test_every_saved_bound_lives(scene):
    s = sweep()
    s.saves(*bound_sweep.SCENES[scene])
    nothing_found(s)
    assert len(s.bounded) > 80
    assert s.typed


def test_the_clock_of_a_load_and_of_reset_lives_to_the_end():
    s = sweep()
    s.clock(*bound_sweep.SCENES[1])
    s.reset_ends(decks=bound_sweep.QUICK_DECKS)
    nothing_found(s)
    assert s.to_end > 40


def test_units_past_the_exact_draw_live_to_the_end():
    s = sweep()
    s.units_past_the_draw(bound_sweep.QUICK_TIEBREAKS, bound_sweep.QUICK_TICK_LENGTHS, bound_sweep.QUICK_BELOW,
                          bound_sweep.QUICK_BELOW)
    nothing_found(s)
    assert s.to_end > 60


def test_every_calibration_limit_and_card_value_lives():
    s = sweep()
    s.calibration(decks=bound_sweep.QUICK_DECKS)
    s.card_values(decks=bound_sweep.QUICK_DECKS)
    nothing_found(s)
    assert len(s.bounded) > 40
