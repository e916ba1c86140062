"""Runs a function of a test module in a second Python process: a battle must give there exactly
what it gives here."""

import json
import subprocess
import sys

HERE = __file__.rsplit("/", 1)[0]


def in_another_process(module, function, *args):
    """`module.function(*args)` in a fresh interpreter; the arguments and the result travel as JSON."""
    script = (
        "import json, sys\n"
        f"sys.path.insert(0, {HERE!r})\n"
        f"import {module} as m\n"
        f"print(json.dumps(m.{function}(*json.load(sys.stdin))))\n"
    )
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True,
                          input=json.dumps(args))
    return json.loads(done.stdout)


def commands_to_json(commands):
    return {str(t): c for t, c in commands.items()}


def commands_from_json(commands):
    return {int(t): [tuple(c) for c in cs] for t, cs in commands.items()}


def loaded_runs(runs):
    """Each run's snapshots loaded into a fresh battle and stepped on with its commands to its end:
    the hash after every tick, by snapshot tick. A run is {"names", "options", "snapshots" (tick ->
    latin-1 text), "commands" (tick -> list of commands), "end"}; JSON turns the ticks into text.
    A snapshot carries its own calibration, the arm included."""
    import kobrant
    out = []
    for run in runs:
        commands = commands_from_json(run.get("commands", {}))
        loaded = {}
        for t, blob in run["snapshots"].items():
            b = kobrant.Battle(run["names"], [[0, 1, 2], [0, 1, 2]], **run.get("options", {}))
            b.load(blob.encode("latin-1"))
            hashes = []
            for tick in range(int(t), run["end"]):
                b.step(commands.get(tick, []), 1)
                hashes.append(b.state_hash())
            loaded[t] = hashes
        out.append(loaded)
    return out


def loaded_elsewhere(snapshots, end, names=None, options=None, commands=None):
    """One run of `loaded_runs` in another process: the snapshots (tick -> latin-1 text) loaded
    there into battles of `names` and `options` and stepped on with `commands` (tick -> list of
    commands) to `end`. The hash after every tick, by snapshot tick."""
    run = {"names": names, "options": options or {}, "snapshots": snapshots,
           "commands": commands_to_json(commands or {}), "end": end}
    (there,) = in_another_process("elsewhere", "loaded_runs", [run])
    return there
