"""One fuzz target per public entry of the module, and the rule every call is held to.

The rule: whatever a caller passes, a call returns or raises one of the ordinary exceptions
(ValueError, TypeError, OverflowError, RuntimeError); it never raises the engine-broken
`kobrant.InternalError` or anything else, a refused call leaves the battle as it was, the battle
still answers afterwards, and every reason code is one of `DEPLOY_REASONS`.

Each target takes a `Source` of choices (bytes from the fuzzer) and makes one call.
"""

import json
import random
import re
import sys

import kobrant
import records

ORDINARY = (ValueError, TypeError, OverflowError, RuntimeError)  # and Theirs, below
REASONS = len(kobrant.DEPLOY_REASONS)
NAMES = ["Knight", "Archer", "Goblins", "Giant", "Pekka", "Minions", "Barbarians", "Skeletons"]
SLOTS = [[0, 1, 2], [0, 1, 2]]
DECK = list(range(8))
LEDGER = json.loads(kobrant.EMBEDDED_CALIBRATION_JSON)
KEYS = sorted(f"{s}.{k}" for s, keys in LEDGER.items() if isinstance(keys, dict)
              for k, v in keys.items() if isinstance(v, dict) and "value" in v)
ARENA_W, ARENA_H = 18 * 18000, 32 * 18000

INTS = [0, 1, -1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 15, 16, 100, 255, 256, 600, 1000, 9000,
        18000, 162000, 288000, 324000, 576000, 2**15, 2**16, 2**31 - 1, -2**31, 2**31,
        -2**31 - 1, 2**32 - 1, 2**32, 2**63 - 1, -2**63, 2**64 - 1, 2**64, -2**64, 10**30]


class Violation(AssertionError):
    """A call broke the rule."""


class Source:
    """Choices drawn from the fuzzer's bytes; past their end every choice is the first."""

    def __init__(self, data):
        self.data = data
        self.at = 0

    def byte(self):
        if self.at >= len(self.data):
            return 0
        b = self.data[self.at]
        self.at += 1
        return b

    def below(self, n):
        if n <= 256:
            return self.byte() % n
        return (self.byte() << 8 | self.byte()) % n

    def pick(self, items):
        return items[self.below(len(items))]

    def int(self):
        k = self.below(8)
        if k < 4:
            return self.pick(INTS)
        if k == 4:
            return self.below(65536) - 32768
        if k == 5:
            return self.pick(INTS) + self.below(5) - 2
        if k == 6:
            return self.below(ARENA_W + 36000) - 18000
        return self.below(ARENA_H + 36000) - 18000

    def text(self):
        k = self.below(6)
        if k < 3:
            return self.pick(NAMES + ["KingTower", "PrincessTower", "Fireball", "Mirror", "Rage",
                                      "Clone", "GoblinBarrel", "Miner", "Cannon", "Tesla"])
        if k == 3:
            return "".join(chr(32 + self.below(95)) for _ in range(self.below(12)))
        if k == 4:
            return self.pick(["", "\0", "\ud800", "é" * 40, "x" * 5000, "client16402", "none"])
        return self.pick(KEYS)

    def hostile(self, depth=0):
        """Any Python value, well typed or not."""
        k = self.below(14)
        if k < 5:
            return self.int()
        if k == 5:
            return self.text()
        if k == 6:
            return self.pick([None, True, False, 1.5, float("nan"), b"x", bytearray(b"ab"), object()])
        if k == 7 and depth < 3:
            return [self.hostile(depth + 1) for _ in range(self.below(6))]
        if k == 8 and depth < 3:
            return tuple(self.hostile(depth + 1) for _ in range(self.below(6)))
        if k == 9:
            return self.pick([range(3), range(-5, 5), range(2**40, 2**40 + 5), Lying(), Raising()])
        if k == 10:
            return Index(self.int())
        if k == 11:
            return {self.text(): self.text() for _ in range(self.below(3))}
        if k == 12:
            return iter([1, 2, 3])
        return self.int()

    def maybe(self, good):
        """Mostly a well-typed value from `good`, sometimes anything at all."""
        return good() if self.below(4) else self.hostile()

    def int_list(self, n_max=10):
        return [self.int() for _ in range(self.below(n_max))]


class Index:
    """An object that is an int only through its index protocol."""

    def __init__(self, v):
        self.v = v

    def __index__(self):
        return self.v


class Theirs(Exception):
    """Raised by the caller's own objects: it passes through the call as it is."""


class Lying:
    """A sequence whose len() claims far more than it holds."""

    def __len__(self):
        return 2**40

    def __getitem__(self, i):
        if i < 3:
            return i
        raise Theirs(i)


class Raising:
    """A sequence whose items raise."""

    def __len__(self):
        return 2

    def __getitem__(self, i):
        raise Theirs(i)


# --- the checks ---------------------------------------------------------------------------------


def call(fn, *args, **kwargs):
    """The call's result, or None when it was refused with an ordinary exception."""
    try:
        return fn(*args, **kwargs)
    except ORDINARY + (Theirs,):
        return None
    except BaseException as e:  # noqa: BLE001 - the rule is about exactly this
        raise Violation(f"{type(e).__module__}.{type(e).__qualname__}: {str(e)[:300]}") from e


def snapshot(b):
    try:
        state = b.state_json()
    except ORDINARY as e:
        state = repr(e)
    except BaseException as e:  # noqa: BLE001
        raise Violation(f"state_json: {type(e).__qualname__}: {str(e)[:300]}") from e
    return (state, b.command_delay_ticks(), b.step_commands_run())


def mutating(b, fn, *args, **kwargs):
    """A call that may change the battle: refused, it must change nothing; either way the
    battle must still answer."""
    before = snapshot(b)
    refused = False
    try:
        result = fn(*args, **kwargs)
    except ORDINARY + (Theirs,):
        refused, result = True, None
    except BaseException as e:  # noqa: BLE001
        raise Violation(f"{type(e).__qualname__}: {str(e)[:300]}") from e
    after = call(snapshot, b)
    if after is None:
        raise Violation("the battle no longer answers state_json")
    if refused and after != before:
        raise Violation(f"a refused {fn.__name__} changed the battle")
    return result


def reasons_ok(codes):
    for r in codes:
        if not (isinstance(r, int) and 0 <= r < REASONS):
            raise Violation(f"reason code {r!r} is not in DEPLOY_REASONS")


# --- the battles the targets start from -------------------------------------------------------

_BASE = {}


def base(names=NAMES):
    key = tuple(names)
    if key not in _BASE:
        _BASE[key] = kobrant.Battle(list(names), SLOTS)
    return _BASE[key]


def started(src):
    """The base object with a fresh battle, some ticks and plays in."""
    b = base()
    b.reset(src.below(1000), [DECK, DECK], src.below(3), src.pick([0, 0, 0, 3000, 3590, 6000]), None, None, [])
    for _ in range(src.below(3)):
        cmds = [(src.below(2), src.below(4), src.below(ARENA_W), src.below(ARENA_H)) for _ in range(src.below(3))]
        result = call(b.step, cmds, src.pick([0, 1, 20, 100]))
        if result is not None:
            reasons_ok(r[1] for r in result)
    return b


# --- the targets ---------------------------------------------------------------------------------


def t_construct(src):
    args = [src.maybe(lambda: [src.pick(NAMES) for _ in range(src.below(4))]),
            src.maybe(lambda: [[src.int() if src.below(4) == 0 else src.below(3) for _ in range(3)] for _ in range(2)])]
    kw = {}
    for name in ("path_search", "ground_y_clamp", "ground_deploy_point", "death_spawn_pushback", "tap_snap"):
        if src.below(6) == 0:
            kw[name] = src.maybe(src.text)
    for name in ("level", "tower_level"):
        if src.below(4) == 0:
            kw[name] = src.maybe(src.int)
    if src.below(3) == 0:
        kw["calibration_overrides"] = src.maybe(lambda: overrides(src))
    b = call(kobrant.Battle, *args, **kw)
    if b is not None:
        # A constructed object must run, or refuse its reset cleanly.
        call(b.catalogue_json)
        if call(b.reset, 1, [[0], [0]], 0, 0, None, None, []) is not None:
            result = mutating(b, b.step, [(0, 0, 162000, 100000)], 40)
            if result is not None:
                reasons_ok(r[1] for r in result)


def ledger_value(src, key):
    section, name = key.split(".", 1)
    return LEDGER[section][name]["value"]


def mutate(src, v, depth=0):
    k = src.below(10)
    if k == 0:
        return src.int()
    if k == 1:
        return src.pick([None, True, False, "", "none", "global", 1.5, -0.0, [], {}])
    if k == 2:
        return [v] * src.below(3) if depth < 4 else v
    if k == 3:
        return src.pick(["[" * 130 + "]" * 130, "[" * 126 + "]" * 126, "[" * 125 + "]" * 125])
    if isinstance(v, dict) and v:
        key = src.pick(sorted(v))
        out = dict(v)
        out[key] = mutate(src, v[key], depth + 1)
        return out
    if isinstance(v, list) and v:
        out = list(v)
        i = src.below(len(out))
        out[i] = mutate(src, out[i], depth + 1)
        return out
    if isinstance(v, bool):
        return not v
    if isinstance(v, int):
        return src.pick(INTS) if src.below(2) else v * src.pick([-1, 2, 10, 1000, 10**6])
    return v


def overrides(src):
    out = {}
    for _ in range(1 + src.below(3)):
        key = src.pick(KEYS)
        v = mutate(src, ledger_value(src, key))
        text = v if isinstance(v, str) and v.startswith("[[") else json.dumps(v)
        if src.below(16) == 0:
            text = src.pick(["{", "[1,", "nul", '"\\ud800"', "1e999", "-"])
        out[key if src.below(16) else src.text()] = text
    return out


def t_overrides(src):
    b = call(kobrant.Battle, NAMES, SLOTS, calibration_overrides=overrides(src))
    if b is None:
        return
    for fn in (b.catalogue_json, lambda: b.unit_hitpoints(0, 11), b.calibration_overrides):
        call(fn)
    if call(b.reset, src.below(100), [DECK, DECK], src.below(3), src.pick([0, 3000, 5000]), None, None, []) is None:
        return
    for _ in range(3):
        result = mutating(b, b.step, [(src.below(2), src.below(4), src.int(), src.int())], src.pick([1, 50, 500, 5000]))
        if result is not None:
            reasons_ok(r[1] for r in result)
    call(b.state_json)


def spawn(src):
    return (src.maybe(lambda: src.below(3)), src.maybe(lambda: src.below(10)), src.int(), src.int(),
            src.maybe(lambda: src.pick([-1, 1, 100, 2**31 - 1, 0, -2])))


def t_reset(src):
    b = started(src)
    deck = lambda: [src.below(9) if src.below(4) else src.int() for _ in range(src.below(10))]  # noqa: E731
    args = [src.maybe(src.int), src.maybe(lambda: [deck(), deck()]), src.maybe(lambda: src.below(4)),
            src.maybe(src.int), src.maybe(lambda: src.int_list(3)),
            src.maybe(lambda: [src.int_list(4), src.int_list(4)]),
            src.maybe(lambda: [spawn(src) for _ in range(src.below(3))])]
    kw = {}
    if src.below(2):
        kw["forms"] = src.maybe(lambda: [[src.below(3) for _ in range(src.below(9))] for _ in range(2)])
    if src.below(2):
        kw["levels"] = src.maybe(lambda: [src.int_list(9), src.int_list(9)])
    if src.below(2):
        kw["tower_levels"] = src.maybe(lambda: src.int_list(3))
    mutating(b, b.reset, *args, **kw)
    result = call(b.step, [(0, 0, 162000, 100000)], src.pick([1, 100, 4000]))
    if result is not None:
        reasons_ok(r[1] for r in result)


def command(src):
    return (src.maybe(lambda: src.below(3)), src.maybe(lambda: src.below(8)), src.int(), src.int())


def t_step(src):
    b = started(src)
    if src.below(4) == 0:
        call(b.set_command_delay_ticks, src.int(), src.int())
        call(b.reset, 3, [DECK, DECK], 0, src.pick([0, 100, 3500]), None, None, [])
    cmds = src.maybe(lambda: [command(src) if src.below(8) else src.hostile() for _ in range(src.below(5))])
    result = mutating(b, b.step, cmds, src.maybe(lambda: src.pick([0, 1, 10, 100, 3000])))
    if result is not None:
        reasons_ok(r[1] for r in result)
        reasons_ok(r[4] for r in b.step_commands_run())
        reasons_ok(r[2] for r in b.commands_run())


def t_set_command_delay_ticks(src):
    b = started(src)
    mutating(b, b.set_command_delay_ticks, src.maybe(src.int), src.maybe(src.int))
    call(b.command_delay_ticks)
    if call(b.reset, 3, [DECK, DECK], 0, src.int() % 2**32, None, None, []) is not None:
        result = mutating(b, b.step, [(src.below(2), src.below(4), 162000, 100000)], src.pick([1, 200, 4000]))
        if result is not None:
            reasons_ok(r[1] for r in result)


def t_check_deploy(src):
    b = started(src)
    r = mutating(b, b.check_deploy, src.maybe(src.int), src.maybe(src.int), src.maybe(src.int), src.maybe(src.int))
    if r is not None:
        reasons_ok([r])


def t_building_placement(src):
    b = started(src)
    mutating(b, b.building_placement, src.maybe(lambda: src.below(3)), src.maybe(src.text), src.maybe(src.int),
             src.maybe(src.int))


def t_formation_preview(src):
    b = started(src)
    mutating(b, b.formation_preview, src.maybe(lambda: src.below(3)), src.maybe(src.text), src.maybe(src.int),
             src.maybe(src.int))


def t_debug_nudge(src):
    b = started(src)
    for _ in range(1 + src.below(3)):
        mutating(b, b.debug_nudge, src.maybe(lambda: src.below(12)), src.maybe(src.int), src.maybe(src.int))
    r = call(b.check_deploy, src.below(2), src.below(4), src.int(), src.int())
    if r is not None:
        reasons_ok([r])
    for name in ("building_placement", "formation_preview"):
        call(getattr(b, name), src.below(2), src.pick(NAMES), src.int(), src.int())
    result = mutating(b, b.step, [command(src)], src.pick([1, 30]))
    if result is not None:
        reasons_ok(r[1] for r in result)


def one_arg_team(name):
    def target(src):
        b = started(src) if src.below(8) else base()
        mutating(b, getattr(b, name), src.maybe(lambda: src.below(3)))
    target.__name__ = "t_" + name
    return target


def no_args(name):
    def target(src):
        b = started(src) if src.below(8) else kobrant.Battle(NAMES, SLOTS) if src.below(64) == 0 else base()
        mutating(b, getattr(b, name))
    target.__name__ = "t_" + name
    return target


def t_unit_hitpoints(src):
    b = base()
    call(b.unit_hitpoints, src.maybe(lambda: src.below(10)), src.maybe(src.int))


def t_rng_stream(src):
    # Lengths up to the limit are built whole, so only short ones are asked for; past it, any.
    n = src.maybe(lambda: src.pick([0, 1, 5, 100, 2**24 + 1, 2**31, 2**63, 2**64 - 1, 2**64, -1]))
    if hasattr(n, "__index__") and 10**6 < n.__index__() <= 2**24:
        n = 7
    call(kobrant.Battle.rng_stream, src.maybe(src.int), n)


def static(name):
    def target(src):
        args = [src.hostile() for _ in range(src.below(3))]
        call(getattr(kobrant.Battle, name), *args)
    target.__name__ = "t_" + name
    return target


def t_card_table_source(src):
    call(kobrant.card_table_source, *[src.hostile() for _ in range(src.below(2))])


def t_arguments(src):
    """Any method with any number of arguments of any kind, by position and keyword."""
    b = started(src) if src.below(2) else base()
    name = src.pick(METHODS)
    args = [src.hostile() for _ in range(src.below(6))]
    kw = {src.pick(["team", "slot", "x", "y", "ticks", "commands", "seed", "blue", "zzz"]): src.hostile()
          for _ in range(src.below(2))}
    mutating(b, getattr(b, name), *args, **kw)


METHODS = ["reset", "step", "step_commands_run", "commands_run", "pending_commands", "set_command_delay_ticks",
           "command_delay_ticks", "check_deploy", "hand_costs", "mirror_target", "building_placement",
           "formation_preview", "state_json", "unit_types_json", "unit_types_digest", "hidden_uids",
           "spawner_states", "enchant_states", "enchant_timers", "charge_states", "hide_states", "rider_states",
           "clone_states", "catalogue_json", "unit_hitpoints", "card_level", "tower_level",
           "tower_no_deploy_rects", "calibration_overrides", "debug_units", "debug_contact", "debug_nudge",
           "save", "load", "state_hash"]

TARGETS = {
    "construct": t_construct,
    "overrides": t_overrides,
    "reset": t_reset,
    "step": t_step,
    "set_command_delay_ticks": t_set_command_delay_ticks,
    "check_deploy": t_check_deploy,
    "building_placement": t_building_placement,
    "formation_preview": t_formation_preview,
    "debug_nudge": t_debug_nudge,
    "unit_hitpoints": t_unit_hitpoints,
    "rng_stream": t_rng_stream,
    "card_table_source": t_card_table_source,
    "arguments": t_arguments,
}
for _name in ("pending_commands", "hand_costs", "mirror_target"):
    TARGETS[_name] = one_arg_team(_name)
for _name in ("step_commands_run", "commands_run", "command_delay_ticks", "state_json", "unit_types_json",
              "unit_types_digest", "hidden_uids", "spawner_states", "enchant_states", "enchant_timers",
              "charge_states", "hide_states", "rider_states", "clone_states", "catalogue_json", "card_level",
              "tower_level", "tower_no_deploy_rects", "calibration_overrides", "debug_units", "debug_contact",
              "save", "state_hash"):
    TARGETS[_name] = no_args(_name)
for _name in ("provenance", "territory_model", "tower_positions", "passable_half_cells"):
    TARGETS[_name] = static(_name)


def t_load(src):
    """A saved snapshot spoiled a little (bytes changed, a span cut or repeated), or any bytes."""
    b = started(src)
    blob = bytearray(b.save())
    k = src.below(4)
    if k == 0:
        blob = bytearray(src.byte() for _ in range(src.below(300)))
    for _ in range(src.below(4) if k == 1 else 0):
        blob[src.below(len(blob))] = src.pick(b'0123456789{}[],:"-.e ntrufalse' + bytes([0, 0xFF]))
    if k == 2:
        at = src.below(len(blob))
        del blob[at:at + src.below(64)]
    if k == 3:
        at = src.below(len(blob))
        blob[at:at] = blob[at:at + src.below(64)]
    blob = bytes(blob)
    try:
        b.load(blob)
    except ValueError as e:
        # Past the self-check too: the snapshot again under the hash its state rebuilds to.
        m = re.fullmatch(r"snapshot self-check failed: saved hash (0x[0-9a-f]+), rebuilt (0x[0-9a-f]+)", str(e))
        if m and src.below(2):
            blob = blob.replace(b'"state_hash":%d}' % int(m.group(1), 16), b'"state_hash":%d}' % int(m.group(2), 16))
    except ORDINARY:
        pass
    mutating(b, b.load, blob)
    if src.below(2):
        mutating(b, b.step, [], src.pick([1, 20]))
    saves_load_again(b, NAMES)


TARGETS["load"] = t_load


# --- snapshots with numbers pushed to the edges -------------------------------------------------

# The widths the snapshot's numbers are read in, their edges, and far past any battle.
EDGES = [0, 1, -1, 2, 255, 256, 32767, -32768, 65535, 65536, 2**31 - 1, -2**31, 2**32 - 1, 2**63 - 1,
         -2**63, 2**64 - 1, 10**6, -10**6, 10**9, -10**9]
# The edges of a saved point: the arena and three tiles beyond each side, in subtiles and in
# millitiles, and a step past each.
FAR = [-54000, -54001, 378000, 378001, 630000, 630001, -3000, -3001, 21000, 21001, 35000, 35001]
# The snapshot's own identity: changed, it is refused before anything reads the numbers.
UNTOUCHED = {"format", "cards_fingerprint", "arena_fingerprint", "state_hash"}
TOKEN = re.compile(rb'"((?:[^"\\]|\\.)*)"(:?)|-?\d+')
_SAVED = {}
# Cards whose battles hold spawner timers, spells in flight, containers, schedules and copies.
SPAWNING_NAMES = ["Tombstone", "Fireball", "SkeletonBalloon", "Graveyard", "Clone", "Witch", "GoblinCurse", "BarbLog"]


def saved_battles(names=NAMES):
    """A few battles saved mid-flight, each with the spans of its numbers and the key above each:
    units, projectiles, spells and timers on the board."""
    key = tuple(names)
    if key not in _SAVED:
        saved = _SAVED[key] = []
        # The spawning cards need longer to reach the towers, die and let their units out.
        every = 20 if key == tuple(NAMES) else 40
        for seed, deck in ((1, DECK), (2, [4, 5, 6, 7, 0, 1, 2, 3])):
            b = kobrant.Battle(list(names), SLOTS)
            b.reset(seed, [deck, deck], 1, 0, None, None, [])
            b.step([], 95)
            for at in range(12):
                b.step([(0, at % 4, 160000, 200000 + 9000 * at), (1, (at + 1) % 4, 150000, 380000)], every)
                if at % 4 == 3:
                    blob = b.save()
                    numbers, key_above = [], None
                    for m in TOKEN.finditer(blob):
                        if m.group(2):
                            key_above = m.group(1).decode()
                        elif m.group(1) is None and key_above not in UNTOUCHED:
                            numbers.append((m.start(), m.end(), key_above))
                    saved.append((blob, numbers))
    return _SAVED[key]


def edged_snapshot(src, names=NAMES):
    """A saved snapshot with one to three numbers set to an edge of a width or moved by a little.
    Returns the text and the keys changed."""
    blob, numbers = src.pick(saved_battles(names))
    picked = sorted({src.below(len(numbers)) for _ in range(1 + src.below(3))}, reverse=True)
    changed = []
    for i in picked:
        start, end, key = numbers[i]
        old = int(blob[start:end])
        if key in ("x", "y") and src.below(2):
            new = src.pick(FAR)
        else:
            new = src.pick(EDGES) if src.below(4) else old + src.pick([-1, 1, -1000, 1000])
        blob = blob[:start] + b"%d" % new + blob[end:]
        changed.append((key, new))
    return blob, changed


SELF_CHECK = re.compile(r"snapshot self-check failed: saved hash (0x[0-9a-f]+), rebuilt (0x[0-9a-f]+)")


def loads_as(b, blob):
    """The blob, or the blob under the hash its state rebuilds to, when `b` loads it; else None."""
    for _ in range(2):
        try:
            b.load(blob)
            return blob
        except ORDINARY as e:
            m = SELF_CHECK.fullmatch(str(e))
            if not m:
                return None
            blob = blob.replace(b'"state_hash":%d}' % int(m.group(1), 16), b'"state_hash":%d}' % int(m.group(2), 16))
        except BaseException as e:  # noqa: BLE001
            raise Violation(f"load: {type(e).__qualname__}: {str(e)[:300]}") from e
    return None


def rehashed(b, blob):
    """The blob under the hash its state rebuilds to, when that is all the load refuses."""
    return loads_as(b, blob) or blob


def every_query(b):
    for name in METHODS:
        if name in ("reset", "step", "load", "set_command_delay_ticks", "debug_nudge"):
            continue
        fn = getattr(b, name)
        if name in ("pending_commands", "hand_costs", "mirror_target"):
            call(fn, 0)
            call(fn, 1)
        elif name == "check_deploy":
            call(fn, 0, 0, 162000, 100000)
        elif name in ("building_placement", "formation_preview"):
            call(fn, 0, "Knight", 162000, 100000)
        elif name == "unit_hitpoints":
            call(fn, 0, 11)
        else:
            call(fn)


def loaded_runs_on(b, names, blob, plays=(0, 1)):
    """Loads the blob into b: refused, b is as it was; loaded, the battle saves what loads again,
    runs on and answers every query."""
    refused = []

    def load(blob):
        try:
            b.load(blob)
        except BaseException:
            refused.append(True)
            raise

    mutating(b, load, blob)
    if refused:
        return
    saves_load_again(b, names)
    for ticks in (1, 8, 40):
        mutating(b, b.step, [(0, plays[0], 162000, 100000), (1, plays[1], 162000, 450000)], ticks)
        if ticks != 8:
            every_query(b)
    saves_load_again(b, names)


def t_load_edges(src):
    """A snapshot whose numbers were pushed to the edges of their widths loads as a battle that
    keeps answering, or is refused: never an internal failure on a later tick or query."""
    names = src.pick([NAMES, SPAWNING_NAMES])
    b = base(names)
    blob, changed = edged_snapshot(src, names)
    try:
        loaded_runs_on(b, names, rehashed(b, blob))
    except Violation as e:
        raise Violation(f"{e} (changed {changed})") from e


TARGETS["load_edges"] = t_load_edges


# --- a corpus with every board filled, and edits of its shape -----------------------------------

# Battles of these cards roll and pulse spells, buff and freeze, spawn from buildings and at death,
# queue spawns, and (with weak towers) fell towers.
CORPUS_GROUPS = [
    ["Log", "BarbLog", "Poison", "Earthquake", "Tornado", "Rage", "Freeze", "Graveyard"],
    ["Tombstone", "GoblinHut", "FirespiritHut", "Golem", "LavaHound", "Witch", "GoblinCage", "ElixirGolem"],
    ["Giant", "Pekka", "HogRider", "RoyalGiant", "Balloon", "Clone", "Mirror", "SkeletonBalloon"],
    ["Vines", "DarkMagic", "Snowball", "WarmSpell", "Heal", "GoblinCurse", "RoyalDelivery", "GoblinBarrel"],
    ["MegaKnight", "Bandit", "InfernoTower", "Berserker", "SkeletonDragons", "DarkWitch", "GoblinPartyHut",
     "Lightning"],
    ["Rocket", "Xbow", "Mortar", "ZapMachine", "BarbarianHut", "RoyalRecruits", "GiantSkeleton", "Bats"],
    # A champion summoning souls, logs rolling and poison pulsing; both sides press the buttons.
    ["SkeletonKing", "Log", "Poison", "BarbLog", "Tornado", "Skeletons", "Knight", "Archer"],
    ["MightyMiner", "Monk", "BossBandit", "Knight", "Archer", "Giant", "Fireball", "Skeletons"],
]
_CORPUS = []
CHAMPIONS = {"SkeletonKing", "MightyMiner", "Monk", "BossBandit"}


def text_of(doc):
    return json.dumps(doc, separators=(",", ":")).encode()


def played(names, seed):
    """Saves of a battle of `names` played by both sides at random, full of elixir, on weak towers."""
    rnd = random.Random(seed)
    b = kobrant.Battle(list(names), SLOTS)
    deck = list(range(len(names)))
    b.reset(seed, [deck, deck], 1, 0, [10000, 10000], [[2400, 1200, 1200], [2400, 1200, 1200]], [])
    b.step([], 60)
    saves = []
    pressing = CHAMPIONS & set(names)
    for turn in range(40):
        cmds = [(0, rnd.randrange(4), rnd.randrange(20000, 304000), rnd.randrange(20000, 560000)),
                (1, rnd.randrange(4), rnd.randrange(20000, 304000), rnd.randrange(20000, 560000))]
        if pressing:
            cmds += [(t, 4 + k, 0, 0) for t in (0, 1) for k in range(len(pressing))]
        b.step(cmds, rnd.choice([3, 8, 15]))
        if turn % 8 == 7:
            saves.append(b.save())
        elif pressing:
            # A champion's runs last a second or two: saved while one is under way.
            blob = b.save()
            if any(v for v in json.loads(blob).get("warps", {}).values() if isinstance(v, list)):
                saves.append(blob)
    return b, saves


def list_at(doc, path):
    """The list at a saved path; a list the save leaves out when empty is added."""
    at = doc
    for k in path[:-1]:
        at = at[k]
    return at.setdefault(path[-1], []) if isinstance(at, dict) else at[path[-1]]


def corpus():
    """[(names, blob)]: saves of real battles, and the same with each list no card fills yet
    given a plausible record, or a spell's motion swapped for another kind (those the load takes)."""
    if _CORPUS:
        return _CORPUS
    paths = records.list_types()
    motions = records.variants_of("SpellMotion")
    for seed, names in enumerate(CORPUS_GROUPS):
        b, saves = played(names, seed + 1)
        _CORPUS.extend((names, blob) for blob in saves)
        rnd = random.Random(seed)

        def add(doc):
            blob = loads_as(b, text_of(doc))
            if blob is not None:
                _CORPUS.append((names, blob))
            return blob is not None

        filled = json.loads(saves[-1])
        for path, typ in paths.items():
            for _ in range(3):
                doc = json.loads(saves[-1])
                lst = list_at(doc, path)
                if lst:
                    break
                lst.append(records.Maker(doc, rnd).value(typ, path[-1] if isinstance(path[-1], str) else None))
                if add(doc):
                    list_at(filled, path).extend(lst)
                    break
        for blob in [blob for blob in saves if json.loads(blob)["spells"]][-1:]:
            for motion in motions:
                doc = json.loads(blob)
                doc["spells"][0]["motion"] = records.Maker(doc, rnd).value(motion)
                add(doc)
        # Every filled list at once, when the load takes them together.
        add(filled)
    return _CORPUS


def members(v, path=()):
    """Every (path, value) below v: the members of objects and the elements of lists."""
    out = []
    if isinstance(v, dict):
        for k, x in v.items():
            out.append((path + (k,), x))
            out.extend(members(x, path + (k,)))
    elif isinstance(v, list):
        for i, x in enumerate(v):
            out.append((path + (i,), x))
            out.extend(members(x, path + (i,)))
    return out


def shape_edit(src, doc):
    """One edit of the document's shape or numbers: a member deleted or emptied, a list cut or
    an element repeated, or a number moved to an edge. Returns what was done."""
    spots = [(p, v) for p, v in members(doc) if p[0] not in UNTOUCHED]
    path, value = src.pick(spots)
    parent = doc
    for k in path[:-1]:
        parent = parent[k]
    key = path[-1]
    k = src.below(6)
    if k == 0:
        del parent[key]
        return ("delete", path)
    if k == 1:
        parent[key] = [] if isinstance(value, list) else {} if isinstance(value, dict) else src.pick([None, "", 0, []])
        return ("empty", path)
    lists = [(p, v) for p, v in spots if isinstance(v, list) and v]
    if [p for p, _ in lists if focus(p)] and src.below(2):
        lists = [(p, v) for p, v in lists if focus(p)]
    if k == 2 and lists:
        path, value = src.pick(lists)
        del value[src.below(len(value)):]
        return ("cut", path)
    if k == 3 and lists:
        path, value = src.pick(lists)
        i = src.below(len(value))
        value[i:i] = [json.loads(json.dumps(value[i]))] * (1 + src.below(3))
        return ("repeat", path)
    numbers = [(p, v) for p, v in spots if isinstance(v, int) and not isinstance(v, bool)]
    focused = [(p, v) for p, v in numbers if focus(p)]
    if focused and src.below(2):
        path, value = src.pick(focused)
    else:
        path, value = src.pick(numbers)
    parent = doc
    for k in path[:-1]:
        parent = parent[k]
    k = src.below(4)
    new = src.pick(EDGES) if k < 2 else src.pick(NEAR) if k == 2 else value + src.pick([-1, 1, -1000, 1000])
    parent[path[-1]] = new
    return ("number", path, new)


# The numbers whose meaning a pass counts to, indexes by or compounds: the calibration copy's
# rates and counts, the runs of souls, the rolls and the pulses.
FOCUS_KEYS = {"tower_hp_pct", "tower_dmg_pct", "separation_iterations", "pulsing_area_offsets", "hand_refill_ms",
              "soul_runs", "souls", "Rolling", "Airborne", "CaptureRoll", "Pulsing", "drills", "slaps", "quests"}
# Beside the widths' edges, the figures the bounds of those numbers lie at.
NEAR = [64, 65, 256, 257, 258, 799, 800, 1000, 1001, 2**29, 2**29 + 1, -2**29, 10**5, -100, -101]


def focus(path):
    return path[0] == "calib" or any(k in FOCUS_KEYS for k in path if isinstance(k, str))


_OTHER = {}


def saves_load_again(b, names):
    """What a battle saves, another object loads, to the same hash."""
    blob = call(b.save)
    if blob is None:
        return
    key = tuple(names)
    if key not in _OTHER:
        _OTHER[key] = kobrant.Battle(list(names), SLOTS)
    other = _OTHER[key]
    try:
        other.load(blob)
    except BaseException as e:  # noqa: BLE001
        raise Violation(f"a save does not load again: {type(e).__qualname__}: {str(e)[:300]}") from e
    if other.state_hash() != b.state_hash():
        raise Violation("a save loads again to another hash")


def t_load_shapes(src):
    """A snapshot of the filled corpus with one to three edits of its shape or numbers loads as a
    battle that keeps answering, runs on and saves what loads again, or is refused."""
    names, blob = src.pick(corpus())
    doc = json.loads(blob)
    done = [shape_edit(src, doc) for _ in range(1 + src.below(3))]
    b = base(names)
    try:
        text = text_of(doc)
        if src.below(4):
            text = loads_as(b, text) or text
        loaded_runs_on(b, names, text, (src.below(4), src.below(4)))
    except Violation as e:
        raise Violation(f"{e} (edits {done})") from e


TARGETS["load_shapes"] = t_load_shapes
# The in-suite run's calls for the targets that play a battle on every call.
SUITE_RUNS = {"load_edges": 1500, "load_shapes": 1500}
