"""Every integer of the calibration at the far ends a caller may pass it, under every path arm: a
battle with units on the board refuses the override, or runs its first tick and answers.

A key whose cost grows with its value would hold that tick for minutes. The cases run in child
processes that name each case before starting it; a child that names nothing new for a long while
is stopped and the case it is in is the one reported, so no time is ever compared with another."""

import json
import pathlib
import queue
import subprocess
import sys
import threading

import pytest

import kobrant

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench"))
from bound_sweep import int_leaves  # noqa: E402

LEDGER = json.loads(kobrant.EMBEDDED_CALIBRATION_JSON)
ARMS = {
    "shipped": {},
    **{arm: {"calibration_overrides": {"pathfinding.ALGORITHM": json.dumps(arm)}}
       for arm in ("lane_flow_with_local_avoidance", "weighted_grid_astar_community",
                   "post2025_diagonal_with_lookahead")},
    "trace_fitted_astar": {"path_search": "trace_fitted_astar"},
}
VALUES = [10**6, 2**31 - 1]
# A case's tick takes milliseconds; a child silent for this long is stuck in one.
STALL_S = 120


def with_leaf(v, path, new):
    if not path:
        return new
    out = json.loads(json.dumps(v))
    at = out
    for k in path[:-1]:
        at = at[k]
    at[path[-1]] = new
    return out


def integer_overrides():
    """[(name of the case, the key, its override text)] for every integer leaf at every value."""
    out = []
    for section, keys in LEDGER.items():
        if not isinstance(keys, dict):
            continue
        for name, entry in keys.items():
            if not isinstance(entry, dict) or "value" not in entry:
                continue
            for path in int_leaves(entry["value"]):
                for v in VALUES:
                    where = ".".join([section, name, *map(str, path)])
                    out.append((f"{where}={v}", f"{section}.{name}", json.dumps(with_leaf(entry["value"], path, v))))
    return out


def test_the_sweep_meets_every_integer_key():
    cases = integer_overrides()
    assert {c[1] for c in cases} >= {"collision.SEPARATION_ITERATIONS", "pathfinding.PATHFINDING_COSTS",
                                     "combat.TOWER_HITPOINT_LADDER", "time.TICK_MS"}
    assert len(cases) > 2 * 40


CHILD = r"""
import json, sys
import kobrant

ordinary = (ValueError, TypeError, OverflowError, RuntimeError)
names = ["Knight", "Archer", "Minions", "Giant"]
slots = [[0, 1, 2], [0, 1, 2]]
# Knights of both sides crowd each other by a bridge, a giant walks, minions fly.
spawns = [(0, 0, 63000, 150000, -1), (0, 0, 66000, 151000, -1), (0, 0, 69000, 150000, -1),
          (1, 0, 64000, 156000, -1), (0, 3, 261000, 150000, -1), (1, 2, 261000, 420000, -1)]
arm = json.loads(sys.argv[1])
for label, key, text in json.load(sys.stdin):
    print("start", label, flush=True)
    kw = json.loads(json.dumps(arm))
    kw.setdefault("calibration_overrides", {})[key] = text
    try:
        b = kobrant.Battle(names, slots, **kw)
        b.reset(3, [[0, 1, 2, 3], [0, 1, 2, 3]], 0, 0, None, None, spawns)
        b.step([(0, 1, 100000, 200000)], 1)
        b.state_json()
        outcome = "ran"
    except ordinary as e:
        outcome = "refused: " + str(e)[:200]
    except BaseException as e:
        outcome = "broken: %s: %s" % (type(e).__name__, str(e)[:200])
    print("end", label, json.dumps(outcome), flush=True)
"""


def run_cases(arm, cases):
    """({case: outcome}, the case the child stalled in or None), from a child process."""
    child = subprocess.Popen([sys.executable, "-c", CHILD, json.dumps(ARMS[arm])], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = queue.Queue()
    reader = threading.Thread(target=lambda: [lines.put(line) for line in child.stdout] + [lines.put(None)],
                              daemon=True)
    reader.start()
    child.stdin.write(json.dumps([list(c) for c in cases]))
    child.stdin.close()
    outcomes, current, stalled, finished = {}, None, None, False
    try:
        while True:
            try:
                line = lines.get(timeout=STALL_S)
            except queue.Empty:
                stalled = current
                break
            if line is None:
                finished = True
                break
            word, label, *rest = line.rstrip("\n").split(" ", 2)
            if word == "start":
                current = label
            else:
                outcomes[label] = json.loads(rest[0])
    finally:
        if not finished:
            child.kill()
        child.wait()
    if finished:
        assert child.returncode == 0, child.stderr.read()[-2000:]
    return outcomes, stalled


@pytest.fixture(scope="module")
def outcomes():
    """{arm: {case: outcome}}, the arms' children run side by side."""
    cases = integer_overrides()
    out = {}

    def run(arm):
        try:
            out[arm] = run_cases(arm, cases)
        except BaseException as e:  # noqa: BLE001 - raised again by the arm's test
            out[arm] = e

    threads = [threading.Thread(target=run, args=(arm,)) for arm in ARMS]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return out


@pytest.mark.parametrize("arm", ARMS)
def test_every_integer_key_at_its_far_ends_is_refused_or_runs_a_tick(outcomes, arm):
    if isinstance(outcomes[arm], BaseException):
        raise outcomes[arm]
    done, stalled = outcomes[arm]
    assert stalled is None, f"the first tick under {stalled} did not end"
    assert set(done) == {c[0] for c in integer_overrides()}
    broken = {case: o for case, o in done.items() if o.startswith("broken")}
    assert broken == {}


@pytest.mark.parametrize("key, value, refusal", [
    ("collision.SEPARATION_ITERATIONS", "65", "collision.SEPARATION_ITERATIONS.value = 65 is outside"),
    ("collision.SEPARATION_ITERATIONS", str(2**31 - 1), "collision.SEPARATION_ITERATIONS.value = 2147483647"),
])
def test_a_cost_that_grows_with_its_key_is_capped(key, value, refusal):
    with pytest.raises(ValueError, match=refusal):
        kobrant.Battle(["Knight"], [[0, 1, 2], [0, 1, 2]], calibration_overrides={key: value})
    kobrant.Battle(["Knight"], [[0, 1, 2], [0, 1, 2]], calibration_overrides={key: "64"})
