"""The short form of bench/bound_sweep.py: every bound the load checks in the sweep's scenes, every
calibration limit, every card value a calibration may set and reset's ends, each at its ends and
just inside (and the amounts of a live unit of each card and of each shot at their ends together
and in pairs),
steps with plays, and every save on the way loads again."""

import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench"))
import bound_sweep  # noqa: E402


def sweep():
    return bound_sweep.Sweep(bound_sweep.QUICK_TICKS, bound_sweep.QUICK_SAVE_EVERY, one_per_card=True)


def nothing_found(s):
    assert s.cases > 0
    assert not s.faults, "\n".join("%s -- %s" % f for f in s.faults)


@pytest.mark.parametrize("scene", range(len(bound_sweep.SCENES)))
def test_every_saved_bound_lives(scene):
    s = sweep()
    s.saves(*bound_sweep.SCENES[scene])
    nothing_found(s)
    assert len(s.bounded) > 80


def test_every_calibration_limit_card_value_and_reset_end_lives():
    s = sweep()
    s.calibration(decks=bound_sweep.QUICK_DECKS)
    s.card_values(decks=bound_sweep.QUICK_DECKS)
    s.reset_ends(decks=bound_sweep.QUICK_DECKS)
    nothing_found(s)
    assert len(s.bounded) > 40
