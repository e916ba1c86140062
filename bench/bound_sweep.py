"""Every bound the load checks and every calibration limit, set at the bound and just inside, each
battle stepped with plays, saved and loaded again in another process.

Saves: a few scenes are played and saved; every integer of each save (one slot or element of
every column and list, the first and the last) is pushed past any value its field holds, and the
load's refusal names the field's range: the bounds come from the load itself, not from a copy.
The number is then set at each end of that range and one inside it; a number the load holds to
its type alone is set at its type's ends. The amounts of each live unit and shot (hitpoints,
shield, damage, bonuses, shares) are set at their ends together, one against the rest at the
other end, and in pairs with mixed signs; where the load refuses such a set, the value it takes
nearest to it is played too, for the sums the step makes of numbers bounded one by one. A save the
load takes must step for `--ticks` ticks with plays on both sides.

Clock: a save's tick, overtime flag and command delays, and reset's start tick and command delay,
alone and together at their bounds (read from the refusals) and one inside, under level and
uneven towers; each battle steps to its end.

Units: battles reset past the exact draw with units on the board (dashers and chargers with a foe
in reach, spawners and units whose death spawns, a healer by its own drained tower, spells played
on the first tick), under every tie-break arm, a few tick lengths and three sets of towers, at
reset's own last start tick (read from its refusal of that very battle) and a few ticks below it,
each stepped to its end; the save after the first tick of one still undecided is loaded at the
load's own last tick and below it, and stepped to its end. A step refused whole because heals kept
the battle going past its room stops the battle; it must be as it was, to the save's bytes.

Every battle is saved at every tick of its `--first` ticks (of its first and last `--window` ticks
when it is played to its end), and every `--save-every` ticks between; each save is loaded in
another process (a batch at a time) and must give the hash it had here.

Calibration: every integer of the calibration (as in the embedded ledger) is pushed past any
value, and the constructor's refusal names the key's limit; a battle under each end of it and one
inside plays every card of the catalogue, a deck at a time, saving and loading as above. A value
the constructor takes must leave a reset that it takes.

Reports every case that raised the engine's own exception, refused a step, saved what did not
load elsewhere, or was taken by the constructor and refused by every reset, and the counts of what
it covered (the battles stopped past their room apart). Exit status 1 when it found anything.

    python3 bench/bound_sweep.py                       # the whole sweep
    python3 bench/bound_sweep.py --quick               # what CI runs
    python3 bench/bound_sweep.py --only clock --window 50
    python3 bench/bound_sweep.py --only units
"""

import argparse
import collections
import json
import os
import re
import subprocess
import sys
import tempfile

import kobrant

# The scenes: the cards each side plays, put down by both sides by the river at reset, the least
# tick the save may be taken at, and what the save must hold then (lists that hold something, or
# CARRIERS): the save is taken at the first tick after it when it does. A fourth number is a
# command delay. Between them they hold shots and spells, spawners, kamikazes, buildings, shields,
# chargers and a shot that carries sparks.
SHOTS, SPELLS = ("projectiles",), ("projectiles", "spells")
CARRIERS = "a shot that carries sparks"
SCENES = [
    (["Knight", "Archer", "FireSpirits", "ElectroWizard", "Fireball", "GoblinHut", "DarkPrince", "Xbow"], 40, SPELLS),
    # Taken early, shots alone: the kamikazes are still on their way.
    (["Musketeer", "BattleRam", "Log", "Tesla", "Wallbreakers", "Witch", "Poison", "FireSpirits"], 8, SHOTS),
    (["Valkyrie", "Bomber", "Arrows", "Tombstone", "Prince", "MegaKnight", "Tornado", "Hunter"], 40, SPELLS),
    (["SkeletonKing", "ArcherQueen", "GoldenKnight", "Fisherman", "Graveyard", "Freeze", "ElectroDragon",
      "Lightning"], 40, SPELLS),
    # Under a command delay: plays wait in the queue.
    (["Goblins", "SkeletonArmy", "Rage", "Clone", "Earthquake", "Rocket", "GoblinBarrel", "Wizard"], 40,
     ("spells", "commands"), 12),
    (["Firecracker", "Princess", "Mortar", "Zap", "IceWizard", "Bats", "RoyalGiant", "Snowball"], 40, (CARRIERS,)),
]
SLOTS = [[0, 1, 2], [0, 1, 2]]
DECK = list(range(8))
PLAY_EVERY = 10
# Where a side plays: on the other side's units by the river, else by its own bridge.
TARGETS = [[(160000, 306000), (60000, 250000)], [(160000, 270000), (264000, 326000)]]
# The short form: fewer ticks, the sums of one unit of each card, and for the calibration one deck of shooters of every kind of shot, a
# kamikaze, a spawner and spells, what the calibration scales.
QUICK_TICKS = 30
QUICK_SAVE_EVERY = 30
QUICK_FIRST = 2
QUICK_WINDOW = 20
QUICK_DECKS = [["ElectroWizard", "Xbow", "FireSpirits", "Princess", "Log", "Fireball", "GoblinHut", "Musketeer"]]
# Regular time and overtime of a second each: a battle from its first tick to its end is a couple
# of hundred ticks.
SHORT = {"calibration_overrides": {"match.REGULAR_TIME_S": "1", "match.OVERTIME_S": "1"}}
# The battles the clock plays to their end: (name, constructor options); the short form plays the
# short one alone.
CLOCKS = [("short time", SHORT), ("shipped time", {})]
# A battle played to its end that has not ended by then is a fault.
MOST_TICKS = 20000
# A step refused whole at the creation limit leaves the battle as it was: the battle goes on
# without plays.
WHOLE = "the battle is as it was before the step"
# A step refused whole because heals kept the battle going past the last tick it can count to its
# end from: no step can follow, and the battle must be as it was, to the save's bytes.
PAST_ITS_ROOM = "heals of crown towers kept the battle going past its room"

# Units on the board past the exact draw, in a battle reset at reset's own last start tick and a
# few ticks below it: what a step writes ahead of its tick (a dash's wait, a created unit's
# acquisition delay, a death slide) and what heals add to the towers must fit the count's room.
# One catalogue; each side's hand is its deck's first four cards, so Blue plays Heal from slot 0
# and Graveyard from slot 1 (a spell is put down by a play alone).
UNIT_NAMES = ["Heal", "Graveyard", "Knight", "Bandit", "MegaKnight", "Prince", "DarkPrince", "BattleRam",
              "Tombstone", "GoblinHut", "LavaHound", "Golem", "BattleHealer"]
UNIT_DECK = list(range(8))
FULL_ELIXIR = [10000, 10000]
BLUE_LEFT, RED_LEFT = (63000, 117000), (63000, 459000)
# Blue's unit by its king, and a foe five tiles ahead (in a dash's reach) or a tile away.
MINE, AHEAD, BESIDE = (162000, 150000), (162000, 240000), (162000, 168000)
# Each case: its units (team, card, x, y, hitpoints; -1 the card's own) and what Blue plays on the
# first tick (card, x, y).
UNIT_CASES = [
    ("a Bandit, a Knight five tiles ahead", [(0, "Bandit", *MINE, -1), (1, "Knight", *AHEAD, -1)], None),
    ("a MegaKnight, a Knight five tiles ahead", [(0, "MegaKnight", *MINE, -1), (1, "Knight", *AHEAD, -1)], None),
    ("a Prince, a Knight five tiles ahead", [(0, "Prince", *MINE, -1), (1, "Knight", *AHEAD, -1)], None),
    ("a DarkPrince, a Knight five tiles ahead", [(0, "DarkPrince", *MINE, -1), (1, "Knight", *AHEAD, -1)], None),
    ("a BattleRam, a Tombstone five tiles ahead", [(0, "BattleRam", *MINE, -1), (1, "Tombstone", *AHEAD, -1)], None),
    ("a Tombstone of 1 hitpoint, a Knight beside", [(0, "Tombstone", *MINE, 1), (1, "Knight", *BESIDE, -1)], None),
    ("a GoblinHut, a Knight beside", [(0, "GoblinHut", *MINE, -1), (1, "Knight", *BESIDE, -1)], None),
    ("a LavaHound of 0 hitpoints", [(0, "LavaHound", *MINE, 0)], None),
    ("a LavaHound of 1 hitpoint before Red's king", [(0, "LavaHound", 162000, 460000, 1)], None),
    ("a Golem of 1 hitpoint, a Knight beside", [(0, "Golem", *MINE, 1), (1, "Knight", *BESIDE, -1)], None),
    ("a Graveyard played on Red's left princess tower", [], ("Graveyard", *RED_LEFT)),
    ("a BattleHealer beside Blue's left princess tower, a Knight beside it",
     [(0, "BattleHealer", 63000, 145000, -1), (1, "Knight", 63000, 163000, -1)], None),
    # Both outlive the drain: the healer heals the tower all the way.
    ("a BattleHealer and a Knight of 20000 hitpoints beside Blue's left princess tower",
     [(0, "BattleHealer", 63000, 145000, 20000), (1, "Knight", 63000, 163000, 20000)], None),
    ("Heal played on Blue's left princess tower, a Knight beside it", [(1, "Knight", 63000, 150000, -1)],
     ("Heal", *BLUE_LEFT)),
]
# The towers: level and full (a tick to the end past the exact draw), kings alone at 1 and 2
# hitpoints (the battle whose drain ends the soonest, so the latest load), and Blue's left princess tower
# drained below the rest (the drain runs a couple of hundred ticks, heals and all). Crown towers
# at level 1, so that 2000 hitpoints is below their most.
UNIT_TOWERS = [("full", None), ("kings of 1 and 2", [[1, 0, 0], [2, 0, 0]]),
               ("Blue's left princess tower drained", [[2000, 300, 0], [2000, 2000, 0]])]
UNIT_TOWER_LEVEL = 1
TIEBREAKS = ["client_hp_drain", "lowest_tower_hp_absolute", "lowest_tower_hp_fraction", "none_draw"]
TICK_LENGTHS = [1, 50, 333, 1000]
# Below reset's last start tick: by one, and by more than a dash's wait at 50 ms.
BELOW = [0, 1, 20]
# The short form: the drain (the arm whose count reads the towers), and the arm that ends at once.
QUICK_TIEBREAKS = ["client_hp_drain", "none_draw"]
QUICK_TICK_LENGTHS = [50]
QUICK_BELOW = [0]
FAR = 2**62
# The card values a calibration may set per card, each bounded by its own limit.
CARD_VALUES = "cards.CLIENT16402_VALUES"
CARD_VALUE_COLUMNS = ["Hitpoints", "ProjectileDamage", "CrownTowerDamagePercent", "AreaHitSpeed", "AreaBuffTime"]
# Names of the numbers the step adds up or scales together, per unit or shot.
AMOUNT = re.compile(r"^(hp|max_hp|shield|damage|.*_damage|bonus.*|.*amount|.*pct|pulse)$")
OUTSIDE = re.compile(r"^(?:snapshot: )?(\S+) (?:= )?(-?\d+) is outside (-?\d+) to (-?\d+)")
# An override's refusal, after what it was refusing.
LIMIT = re.compile(r"(\S+) = (-?\d+) is outside (-?\d+) to (-?\d+)")
# The counts and ticks held from above alone.
BEYOND = re.compile(r"^(?:snapshot: )?(\S+) (-?\d+) is (?:beyond|above) (-?\d+)")
# The load's refusal of a number its field's type cannot hold.
TYPE = re.compile(r"expected ([iu])(8|16|32|64)\b")
# How much saved text one process loading elsewhere takes at a time: while it loads, this one
# goes on.
BATCH_BYTES = 16 << 20


def edited(doc, changes):
    """The document as text with the values changed at their paths; the document is left as it
    was. The text of the last document edited is kept with where each value lies in it, and a
    change is spliced in."""
    global _SPANS
    if _SPANS is None or _SPANS[0] is not doc:
        _SPANS = (doc, *spans_of(doc))
    _, text, spans = _SPANS
    cuts = sorted((spans[tuple(path)], v) for path, v in changes)
    if any(a[0][1] > b[0][0] for a, b in zip(cuts, cuts[1:])):
        return edited_whole(doc, changes)  # one change inside another
    out, at = [], 0
    for (start, end), v in cuts:
        out += [text[at:start], json.dumps(v, separators=(",", ":"))]
        at = end
    out.append(text[at:])
    return "".join(out).encode()


_SPANS = None


def spans_of(doc):
    """The document's text as json writes it, and the (start, end) of each value in it by path."""
    parts, spans, at = [], {}, 0

    def put_text(s):
        nonlocal at
        parts.append(s)
        at += len(s)

    def walk(v, path):
        start = at
        if isinstance(v, dict):
            put_text("{")
            for i, (k, x) in enumerate(v.items()):
                put_text(("," if i else "") + json.dumps(k) + ":")
                walk(x, path + (k,))
            put_text("}")
        elif isinstance(v, list):
            put_text("[")
            for i, x in enumerate(v):
                if i:
                    put_text(",")
                walk(x, path + (i,))
            put_text("]")
        else:
            put_text(json.dumps(v))
        spans[path] = (start, at)

    walk(doc, ())
    return "".join(parts), spans


def edited_whole(doc, changes):
    old = [(path, get(doc, path)) for path, _ in changes]
    for path, v in changes:
        put(doc, path, v)
    try:
        return json.dumps(doc, separators=(",", ":")).encode()
    finally:
        for path, v in reversed(old):
            put(doc, path, v)


def load_rehashed(b, text):
    """Loads the text into b under the hash its state rebuilds to, when that is all b refuses."""
    try:
        b.load(text)
    except ValueError as e:
        m = re.fullmatch(r"snapshot self-check failed: saved hash 0x[0-9a-f]+, rebuilt (0x[0-9a-f]+)", str(e))
        if not m:
            raise
        b.load(re.sub(rb'"state_hash":\d+', b'"state_hash":%d' % int(m.group(1), 16), text, count=1))


class AtTheLimit(Exception):
    """The battle makes units on its own at the creation limit: every step is refused whole."""


class PastItsRoom(Exception):
    """Heals kept the battle going past the last tick it can count to its end from: the step was
    refused whole, after `ticks` ticks the same call stepped."""

    def __init__(self, why, ticks):
        super().__init__(why)
        self.ticks = ticks


def whole(b, cmds, n, done=0):
    """Steps; a step refused whole must leave the battle's hash as it was. Gives back the step's
    results and the creation limit's refusal (None when taken); a refusal past the room raises
    PastItsRoom."""
    before = b.state_hash()
    try:
        return b.step(cmds, n), None
    except RuntimeError as e:
        if not str(e).endswith(WHOLE):
            raise
        if b.state_hash() != before:
            raise AssertionError("a step refused whole changed the battle: %s" % e) from None
        if PAST_ITS_ROOM in str(e):
            raise PastItsRoom(str(e), done) from None
        return [], str(e)


def scene(names, least, need=SPELLS, delay=0, **kw):
    """A battle of the deck's units by the river, played on until the lists needed hold something."""
    b = kobrant.Battle(names, SLOTS, **kw)
    b.set_command_delay_ticks(delay, delay)
    b.reset(5, [DECK, DECK], 0, 0, None, None, by_the_river(names))
    for t in range(400):
        play(b, 1, t)
        if t >= least:
            doc = json.loads(b.save())
            if all(holds(doc, k) for k in need):
                break
    return b


def holds(doc, need):
    if need == CARRIERS:
        return any(p.get("carrier") for p in doc["projectiles"])
    return bool(doc[need])


RIVER = {}


def by_the_river(names):
    """Every card of the deck that reset puts down, for both sides, each by its side of the river."""
    key = tuple(names)
    if key not in RIVER:
        b = kobrant.Battle(names, SLOTS)
        RIVER[key] = []
        for t in (0, 1):
            for i in range(len(names)):
                one = (t, i, 30000 + 36000 * i, 250000 if t == 0 else 326000, -1)
                try:
                    b.reset(5, [DECK, DECK], 0, 0, None, None, [one])
                    RIVER[key].append(one)
                except ValueError:
                    pass  # a spell is put down by a play alone
    return RIVER[key]


def play(b, ticks, start=0):
    """Steps `ticks` ticks with a play of the next side and hand slot every PLAY_EVERY ticks."""
    done = 0
    while done < ticks:
        n = min(PLAY_EVERY - (start + done) % PLAY_EVERY, ticks - done)
        k = (start + done) // PLAY_EVERY
        side, slot = k % 2, (k // 2) % 4
        cmds = []
        if (start + done) % PLAY_EVERY == 0:
            cmds = [(side, slot, x, y) for x, y in TARGETS[side] if b.check_deploy(side, slot, x, y) == 0][:1]
        for tried in (cmds, []) if cmds else ([],):
            _, refusal = whole(b, tried, n, done)
            if refusal is None:
                break
            if not tried:
                raise AtTheLimit(refusal)
        done += n


def int_leaves(v, path=()):
    """The paths of every integer inside a value (the value itself when it is one)."""
    if isinstance(v, bool):
        return []
    if isinstance(v, int):
        return [path]
    if isinstance(v, dict):
        return [p for k, x in v.items() for p in int_leaves(x, path + (k,))]
    if isinstance(v, list):
        return [p for i, x in enumerate(v) for p in int_leaves(x, path + (i,))]
    return []


def pattern(path):
    return ".".join("*" if isinstance(k, int) else k for k in path)


def get(doc, path):
    for k in path:
        doc = doc[k]
    return doc


def put(doc, path, v):
    for k in path[:-1]:
        doc = doc[k]
    doc[path[-1]] = v


def leaves_to_sweep(doc):
    """The first and the last integer of every pattern, leaving out the state hash."""
    firsts, lasts = {}, {}
    for path in int_leaves(doc):
        if path[0] in ("state_hash", "format", "cards_fingerprint", "arena_fingerprint", "calib"):
            continue
        firsts.setdefault(pattern(path), path)
        lasts[pattern(path)] = path
    out = []
    for pat, first in firsts.items():
        out.append(first)
        if lasts[pat] != first:
            out.append(lasts[pat])
    return out


def landing(doc, shot):
    """The changes that put a shot on the foe's left princess tower, there to land."""
    foe = 1 if doc["projectiles"][shot]["team"] == "Blue" else 0
    tower = doc["towers"][foe][1]
    at = doc["ents"]["pos"][tower["index"]]
    return [(("projectiles", shot, "target"), tower), (("projectiles", shot, "pos"), at),
            (("projectiles", shot, "aim"), at)]


def record_of(path):
    """The unit or record a number belongs to: a slot of the entity table, or its enclosing record."""
    if path[0] == "ents" and len(path) >= 3 and isinstance(path[2], int):
        # Four buff cells a slot.
        return ("ents", path[2] // 4 if path[1] == "buffs" else path[2])
    return path[:-1]


# What the other process runs: each save of its input loaded into a fresh battle, the hash it
# loads to or why it was refused, in order. The input is a line of JSON (names, options, length)
# before each save.
LOADER = r"""
import json, sys
sys.path.insert(0, sys.argv[1])
import kobrant
out = []
src = sys.stdin.buffer
while True:
    head = src.readline()
    if not head:
        break
    h = json.loads(head)
    blob = src.read(h["n"])
    try:
        b = kobrant.Battle(h["names"], [[0, 1, 2], [0, 1, 2]], **h["kw"])
        b.load(blob)
        out.append(b.state_hash())
    except BaseException as e:
        if isinstance(e, KeyboardInterrupt):
            raise
        out.append("%s: %s" % (type(e).__name__, e))
print(json.dumps(out))
"""


def module_dir():
    """Where this process found the module, for the other process to find the same one."""
    where = os.path.dirname(os.path.abspath(kobrant.__file__))
    return os.path.dirname(where) if kobrant.__file__.endswith("__init__.py") else where


class Elsewhere:
    """Saves loaded in another process, a batch at a time while this one goes on: each must load
    there to the hash its battle had here when it was saved."""

    def __init__(self, fault):
        self.fault = fault
        self.pending = []
        self.size = 0
        self.loading = None
        self.loaded = 0
        self.processes = 0

    def add(self, label, names, kw, tick, blob, here):
        self.pending.append((label, names, kw, tick, blob, here))
        self.size += len(blob)

    def flush(self, unless_small=False):
        """Starts a process on the saves held, once the last one has ended."""
        if not self.pending or (unless_small and self.size < BATCH_BYTES):
            return
        self.collect()
        text = tempfile.TemporaryFile()
        for _, names, kw, _, blob, _ in self.pending:
            text.write(json.dumps({"names": names, "kw": kw, "n": len(blob)}).encode() + b"\n")
            text.write(blob)
        text.seek(0)
        out, err = tempfile.TemporaryFile(), tempfile.TemporaryFile()
        process = subprocess.Popen([sys.executable, "-c", LOADER, module_dir()], stdin=text, stdout=out, stderr=err)
        self.loading = (process, text, out, err, self.pending)
        self.pending, self.size = [], 0
        self.processes += 1

    def finish(self):
        self.flush()
        self.collect()

    def collect(self):
        """Waits for the process loading, and reports each battle some of whose saves it refused
        or loaded to another hash."""
        if self.loading is None:
            return
        process, text, out, err, pending = self.loading
        self.loading = None
        status = process.wait()
        text.close()
        out.seek(0)
        err.seek(0)
        there, why = out.read(), err.read().decode(errors="replace").strip()
        out.close()
        err.close()
        if status != 0:
            self.fault("%d saves from %s on" % (len(pending), pending[0][0]),
                       "the process loading them ended with status %d: %s" % (status, why[-400:]))
            return
        saves, misses = collections.Counter(), {}
        for (label, _, _, tick, _, here), got in zip(pending, json.loads(there)):
            self.loaded += 1
            saves[label] += 1
            if got != here:
                misses.setdefault(label, []).append(
                    (tick, "loads to another hash" if isinstance(got, int) else "is refused: " + got))
        for label, missed in misses.items():
            (first, why), last = missed[0], missed[-1][0]
            self.fault(label, "%d of its %d saves loaded in another process fail, at ticks +%d to +%d; at +%d it %s"
                       % (len(missed), saves[label], first, last, first, why))


class Sweep:
    def __init__(self, ticks, save_every, one_per_card=False, first=QUICK_FIRST, window=QUICK_WINDOW, full=False):
        self.ticks = ticks
        self.save_every = save_every
        self.one_per_card = one_per_card
        # The ticks saved one by one after a load or a start, and, for a battle played to its end,
        # after its start and before its end.
        self.first = first
        self.window = window
        # The whole sweep: pairs of amounts at both bottom ends too, and the edge the load takes of
        # every set it refuses.
        self.full = full
        self.faults = []
        self.cases = 0
        self.refused = 0
        self.stopped = 0
        self.past_room = []
        self.played = 0
        self.to_end = 0
        self.bounded = set()
        self.unbounded = set()
        self.typed = set()
        self.records_held = set()
        self.records_empty = set()
        self.elsewhere = Elsewhere(self.fault)

    def fault(self, what, why):
        self.faults.append((what, why))
        print("FAULT", what, "--", why, flush=True)

    def bound_of(self, names, doc, path):
        """(lo, hi) from the load's refusal of the number pushed past its field, or None."""
        b = kobrant.Battle(names, SLOTS)
        for far in (FAR, 2**32 - 1, 2**31 - 1, 2**16 - 1, 2**15 - 1, 255):
            for sign in (1, -1):
                try:
                    b.load(edited(doc, [(path, sign * far)]))
                except ValueError as e:
                    m = OUTSIDE.match(str(e))
                    if m and int(m.group(2)) == sign * far:
                        return int(m.group(3)), int(m.group(4))
                    m = BEYOND.match(str(e))
                    if m and int(m.group(2)) == sign * far:
                        return min(0, get(doc, path)), int(m.group(3))
                except (TypeError, OverflowError, RuntimeError):
                    pass
        return None

    @staticmethod
    def type_of(names, doc, path):
        """(lo, hi) of the integer type the load reads the number as, from its refusal of a number
        past every type's ends, or None."""
        b = kobrant.Battle(names, SLOTS)
        for far in (2**64, -2**63 - 1):
            try:
                b.load(edited(doc, [(path, far)]))
            except ValueError as e:
                m = TYPE.search(str(e))
                if m:
                    bits = int(m.group(2))
                    return (-2**(bits - 1), 2**(bits - 1) - 1) if m.group(1) == "i" else (0, 2**bits - 1)
        return None

    @staticmethod
    def takes(names, text, **kw):
        """Whether the load takes the text: its self-check of the hash is the last it makes."""
        try:
            kobrant.Battle(names, SLOTS, **kw).load(text)
            return True
        except ValueError as e:
            return str(e).startswith("snapshot self-check failed")

    def goes_on(self, label, names, text, to_end=False, plays=True, **kw):
        """Loads the text (under the hash its state rebuilds to), plays on (or steps alone), and
        saves on the way. A refused load is no fault: its message is given back."""
        self.cases += 1
        b = kobrant.Battle(names, SLOTS, **kw)
        try:
            load_rehashed(b, text)
        except ValueError as e:
            self.refused += 1
            return str(e)
        self.played += 1
        self.plays_on(label, names, b, kw, to_end=to_end, plays=plays)
        return None

    def plays_on(self, label, names, b, kw=None, to_end=False, plays=True, opening=None):
        """Steps with plays (`ticks` ticks, or to the battle's end), saving at every tick of the
        first ticks or, to the end, of the window after the start and before the end, and every
        `save_every` ticks between; each save goes to be loaded elsewhere. `opening`: commands of
        the first tick, each of which must be taken. A step refused because heals kept the battle
        going past its room ends the play, the battle as it was to the save's bytes."""
        kw = kw or {}
        done = 0
        last = collections.deque(maxlen=self.window)
        # The save just before the step, where it is kept (to the end, every tick).
        before = b.save() if to_end else None

        def keep(blob):
            self.elsewhere.add(label, names, kw, done, blob, b.state_hash())

        def step(n):
            at = done
            if opening and at == 0:
                results, refusal = whole(b, opening, 1)
                if refusal is not None:
                    raise AtTheLimit(refusal)
                for card, reason, *_ in results:
                    if reason:
                        raise AssertionError("the opening play of card %d is refused: %s" %
                                             (card, kobrant.DEPLOY_REASONS[reason]))
                n, at = n - 1, 1
            if n and plays:
                try:
                    play(b, n, at)
                except PastItsRoom as e:
                    e.ticks += at - done
                    raise
            elif n:
                _, refusal = whole(b, [], n, at - done)
                if refusal is not None:
                    raise AtTheLimit(refusal)

        try:
            while True:
                if to_end:
                    step(1)
                    done += 1
                    blob = before = b.save()
                    ended = b'"outcome":null' not in blob
                    if done <= self.window or done % self.save_every == 0 or ended:
                        # The ticks before the end; those before any other save are left.
                        while last and ended:
                            self.elsewhere.add(*last.popleft())
                        last.clear()
                        keep(blob)
                        b.state_json()
                    else:
                        last.append((label, names, kw, done, blob, b.state_hash()))
                    if ended:
                        break
                    if done >= MOST_TICKS:
                        self.fault(label, "no end after %d ticks" % done)
                        break
                else:
                    if done >= self.ticks:
                        break
                    n = 1 if done < self.first else min(self.save_every - done % self.save_every, self.ticks - done)
                    step(n)
                    done += n
                    if done <= self.first or done % self.save_every == 0 or done == self.ticks:
                        before = b.save()
                        keep(before)
                        b.state_json()
        except AtTheLimit:
            self.stopped += 1
            keep(b.save())
        except PastItsRoom as e:
            if e.ticks or before is None:
                self.fault(label, "tick +%d: heals kept the battle past its room where no save was kept just before "
                                  "the step, so its bytes were not checked: %s" % (done + e.ticks, e))
            elif b.save() != before:
                self.fault(label, "tick +%d: a step refused whole changed the battle's save: %s" % (done, e))
            else:
                self.past_room.append("%s, tick +%d" % (label, done))
                # The ticks before the stop, as before an end (the one before any step is not yet kept).
                while last:
                    self.elsewhere.add(*last.popleft())
                if done == 0 and to_end:
                    keep(before)
        except (ValueError, TypeError, OverflowError, RuntimeError, AssertionError) as e:
            self.fault(label, "tick +%d: a step is refused: %s: %s" % (done, type(e).__name__, e))
        except BaseException as e:  # the engine's own exception is not an Exception
            if isinstance(e, KeyboardInterrupt):
                raise
            self.fault(label, "tick +%d: %s: %s" % (done, type(e).__name__, e))
        self.elsewhere.flush(unless_small=True)

    def saves(self, names, at_tick, need=SPELLS, delay=0, limit=None):
        base = scene(names, at_tick, need, delay)
        blob = base.save()
        doc = json.loads(blob)
        for key, value in doc.items():
            for part, inner in (value.items() if key in ("evo", "warps", "slaps", "effects", "dmg", "taunts")
                                and isinstance(value, dict) else [(None, value)]):
                name = key if part is None else "%s.%s" % (key, part)
                (self.records_held if int_leaves(inner) else self.records_empty).add(name)
        bounds, types = {}, {}
        for path in leaves_to_sweep(doc)[:limit]:
            found = self.bound_of(names, doc, path)
            if found is None:
                self.unbounded.add(pattern(path))
                types[path] = self.type_of(names, doc, path)
                continue
            self.bounded.add(pattern(path))
            bounds[path] = found
        # Each end of each range and one inside it. A value the load refuses by a narrower range
        # (a count held below another, a point held to the arena) has that range's ends tried too.
        todo = [(path, lo, hi) for path, (lo, hi) in bounds.items()]
        tried = set()
        while todo:
            path, lo, hi = todo.pop()
            for v in sorted({lo, min(lo + 1, hi), max(hi - 1, lo), hi}):
                if (path, v) in tried:
                    continue
                tried.add((path, v))
                refusal = self.goes_on("%s=%d" % (pattern(path), v), names, edited(doc, [(path, v)]))
                m = OUTSIDE.match(refusal or "")
                if m and int(m.group(2)) == v and (int(m.group(3)), int(m.group(4))) != (lo, hi):
                    todo.append((path, int(m.group(3)), int(m.group(4))))
        # The numbers held by their type alone, at its ends.
        for path, ends in types.items():
            if ends is None:
                continue
            self.typed.add(pattern(path))
            for v in ends:
                self.goes_on("%s=%d, its type's end" % (pattern(path), v), names, edited(doc, [(path, v)]))
        self.sums(names, doc, bounds)
        self.elsewhere.finish()

    def sums(self, names, doc, bounds):
        """The amounts of each live unit and of each record, under the ranges their fields were
        found to have: all at their top ends and all at their bottom ends, each at one end with the
        rest at the other, and in pairs (top with top, and mixed). A shot's are tried where it is
        and again landing on the foe's princess tower, where its crown share counts."""
        by_pattern = {pattern(path): bound for path, bound in bounds.items()}
        groups = {}
        for path in int_leaves(doc):
            field = next((str(k) for k in reversed(path) if not isinstance(k, int)), "")
            if pattern(path) not in by_pattern or not AMOUNT.match(field):
                continue
            rec = record_of(path)
            if rec[0] == "ents" and (len(rec) != 2 or not isinstance(rec[1], int) or not doc["ents"]["alive"][rec[1]]):
                continue
            if path[:2] == ("ents", "buffs") and not doc["ents"]["buffs"][path[2]]["id"]:
                continue  # an empty buff cell: its amounts are never read
            groups.setdefault(record_of(path), []).append((path,) + by_pattern[pattern(path)])
        seen_cards = set()
        for rec, members in groups.items():
            if len(members) < 2:
                continue
            if self.one_per_card and rec[0] == "ents":
                # The short form: one unit of each card.
                if doc["ents"]["card"][rec[1]] in seen_cards:
                    continue
                seen_cards.add(doc["ents"]["card"][rec[1]])
            where = "".join("[%d]" % k if isinstance(k, int) else ("." if i else "") + k for i, k in enumerate(rec))
            tops = {p: hi for p, _, hi in members}
            bottoms = {p: lo for p, lo, _ in members}
            sets = [("its %d amounts at their top ends" % len(members), tops),
                    ("its %d amounts at their bottom ends" % len(members), bottoms)]
            for p, lo, hi in members:
                sets.append(("%s=%d, the rest at their bottom ends" % (pattern(p), hi), {**bottoms, p: hi}))
                sets.append(("%s=%d, the rest at their top ends" % (pattern(p), lo), {**tops, p: lo}))
            # Whose refusal has the edge the load takes looked for: the ends of all of them.
            edged = len(sets)
            signs = ((1, 1), (1, 0), (0, 1), (0, 0)) if self.full else ((1, 1), (1, 0), (0, 1))
            for i, a in enumerate(members):
                for c in members[i + 1:]:
                    for sa, sc in signs:
                        va, vc = a[1 + sa], c[1 + sc]
                        sets.append(("%s=%d with %s=%d" % (pattern(a[0]), va, pattern(c[0]), vc), {a[0]: va, c[0]: vc}))
            places = [("", [])]
            if rec[0] == "projectiles":
                places.append((", landing on the foe's princess tower", landing(doc, rec[1])))
            for place, base in places:
                seen = set()
                for k, (what, values) in enumerate(sets):
                    key = tuple(sorted(values.items()))
                    if key in seen:
                        continue
                    seen.add(key)
                    label = "%s%s: %s" % (where, place, what)
                    refusal = self.goes_on(label, names, edited(doc, base + list(values.items())))
                    if refusal is not None and (self.full or k < edged):
                        self.edges(label, names, doc, base, values)

    def edges(self, label, names, doc, base, values):
        """For a set of numbers the load refuses: each number in turn moved from where it was saved
        towards its value in the set, the rest held there; the furthest value the load takes is
        played."""
        for path, v in values.items():
            was = get(doc, path)
            if v == was:
                continue
            rest = base + [(p, x) for p, x in values.items() if p != path]
            if not self.takes(names, edited(doc, rest + [(path, was)])):
                continue
            taken, refused = was, v
            while abs(refused - taken) > 1:
                mid = (taken + refused) // 2
                if self.takes(names, edited(doc, rest + [(path, mid)])):
                    taken = mid
                else:
                    refused = mid
            if taken != was:
                self.goes_on("%s; %s=%d, the furthest the load takes" % (label, pattern(path), taken), names,
                             edited(doc, rest + [(path, taken)]))

    def clock(self, names, least, need=SPELLS, delay=0, clocks=None):
        """A save's tick, overtime flag and command delays at the load's bounds and one inside, under
        level and uneven towers: the tick at its bound and one inside, and at the saved tick, each
        with no delay and with the delays the load takes at that tick, one side or both, at their
        bound and one inside. Each battle loads and steps to its end."""
        for clock, kw in clocks or CLOCKS[:1]:
            doc = json.loads(scene(names, least, need, delay, **kw).save())
            red = doc["towers"][1][1]["index"]
            for towers, tower_edit in (("level", []), ("uneven", [(("ents", "hp", red), doc["ents"]["hp"][red] // 2)])):
                for overtime in (False, True):
                    fixed = tower_edit + [(("overtime",), overtime), (("command_delay_ticks",), [0, 0])]
                    last_tick = self.beyond(names, doc, fixed, ("tick",), **kw)
                    if last_tick is None:
                        self.fault("%s, %s towers, overtime %s" % (clock, towers, overtime),
                                   "the load's refusal of a tick past any gives no bound")
                        continue
                    for tick in sorted({doc["tick"], last_tick - 1, last_tick}):
                        at = fixed + [(("tick",), tick)]
                        longest = [self.beyond(names, doc, at, ("command_delay_ticks", i), **kw) for i in (0, 1)]
                        delays = {(0, 0)}
                        if None not in longest:
                            blue, red_ = longest
                            delays |= {(blue, 0), (max(blue - 1, 0), 0), (0, red_), (blue, red_)}
                        for d in sorted(delays):
                            label = "load, %s, %s towers, overtime %s, tick %d, command delays %d and %d" % (
                                clock, towers, overtime, tick, *d)
                            text = edited(doc, at + [(("command_delay_ticks",), list(d))])
                            refusal = self.goes_on(label, names, text, to_end=True, **kw)
                            if refusal is not None:
                                self.fault(label, "the load refuses the bounds it gave: %s" % refusal)
                            else:
                                self.to_end += 1
        self.elsewhere.finish()

    def beyond(self, names, doc, changes, path, edit=edited, **kw):
        """The bound the load names refusing the number at `path` pushed to the most a u32 holds
        (after `changes`), that most when it takes it (a decided battle keeps no clock), or None."""
        try:
            load_rehashed(kobrant.Battle(names, SLOTS, **kw), edit(doc, changes + [(path, 2**32 - 1)]))
            return 2**32 - 1
        except ValueError as e:
            m = BEYOND.match(str(e))
            if m and int(m.group(2)) == 2**32 - 1:
                return int(m.group(3))
        return None

    def reset_ends(self, decks=None, clocks=None):
        """The numbers reset takes at their ends: every deck card put down by both sides at the
        most hitpoints it takes, crown towers at the most, and the last start tick; and the start
        tick and the command delay alone and together at their bounds and one inside, each battle
        stepped to its end, quiet under level towers and played under uneven ones."""
        decks = decks or catalogue_decks()
        for deck in decks:
            b = kobrant.Battle(deck, SLOTS)
            latest = self.last_start(b)
            for i in range(len(deck)):
                x = 30000 + 36000 * i
                spawns = [(0, i, x, 250000, 2**31 - 1), (1, i, x, 326000, 2**31 - 1)]
                for tower_hp, start in ((None, 0), ([[2**31 - 1] * 3] * 2, 0), (None, latest)):
                    label = "reset %s hp %d towers %s start %d" % (deck[i], 2**31 - 1, tower_hp and "max", start)
                    self.cases += 1
                    try:
                        b.reset(5, [DECK, DECK], 0, start, None, tower_hp, spawns)
                    except (ValueError, OverflowError, TypeError):
                        self.refused += 1
                        continue
                    self.played += 1
                    self.plays_on(label, deck, b)
        deck = decks[0]
        for clock, kw in clocks or CLOCKS[:1]:
            b = kobrant.Battle(deck, SLOTS, **kw)
            b.reset(5, [DECK, DECK], 0, 0, None, None, [])
            doc = json.loads(b.save())
            level = [[doc["ents"]["hp"][t["index"]] for t in side] for side in doc["towers"]]
            uneven = [level[0], [level[1][0], level[1][1] // 2, level[1][2]]]
            longest = self.longest_delay(b)
            b.set_command_delay_ticks(0, 0)
            last = self.last_start(b)
            # The start tick at its bound and one inside, and at 0; at each, the command delay at the
            # most reset takes there and one inside, alone (one side) and on both sides.
            # The longest delay the object takes, some battle takes: the one that ends the soonest,
            # any start up to the exact draw's tick (here two kings of one hitpoint started on it).
            kings = [[1, 0, 0], [1, 0, 0]]
            view = json.loads(b.state_json())
            draw = -(-((view["regular_ticks"] + view["overtime_ticks"]) * view["tick_ms"] + 7350) // view["tick_ms"])
            b.set_command_delay_ticks(longest, longest)
            label = "reset, %s, kings of 1 at the exact draw's tick %d, command delays %d" % (clock, draw, longest)
            self.cases += 1
            try:
                b.reset(5, [DECK, DECK], 0, draw, None, kings, [])
            except (ValueError, OverflowError, TypeError) as e:
                self.fault(label, "set_command_delay_ticks takes it and the battle that ends the soonest refuses it: "
                                  "%s" % e)
            else:
                self.played += 1
                self.to_end += 1
                self.plays_on(label, deck, b, kw, to_end=True, plays=False)
            for start in sorted({0, max(last - 1, 0), last}):
                most = self.delay_at(b, start, longest)
                for delay in sorted({0, min(1, most), max(most - 1, 0), most}):
                    for delays in ((delay, delay), (delay, 0)) if delay else ((0, 0),):
                        b.set_command_delay_ticks(*delays)
                        for towers, tower_hp, spawns in (("level", None, []), ("uneven", uneven, by_the_river(deck))):
                            label = "reset, %s, %s towers, start tick %d, command delays %d and %d" % (
                                clock, towers, start, *delays)
                            self.cases += 1
                            try:
                                b.reset(5, [DECK, DECK], 0, start, None, tower_hp, spawns)
                            except (ValueError, OverflowError, TypeError) as e:
                                self.fault(label, "reset refuses the bounds it gave: %s" % e)
                                continue
                            self.played += 1
                            self.to_end += 1
                            self.plays_on(label, deck, b, kw, to_end=True, plays=bool(spawns))
            b.set_command_delay_ticks(0, 0)
        self.elsewhere.finish()

    def units_past_the_draw(self, tiebreaks=TIEBREAKS, tick_lengths=TICK_LENGTHS, below=BELOW,
                            load_below=BELOW[:2]):
        """Units on the board in battles reset past the exact draw, at reset's own last start tick
        (read from its refusal of that very battle: towers, units, calibration) and a few ticks
        below it, under each tie-break arm, tick length and set of towers, each played to its end
        with what Blue plays on its first tick. A battle still undecided after its first tick has
        its save then loaded at the load's own last tick (and `load_below` ticks below it), and played
        to its end."""
        for arm in tiebreaks:
            for ms in tick_lengths:
                kw = {"tower_level": UNIT_TOWER_LEVEL,
                      "calibration_overrides": {"match.OVERTIME_TIEBREAK": json.dumps(arm), "time.TICK_MS": str(ms)}}
                b = kobrant.Battle(UNIT_NAMES, SLOTS, **kw)
                b.reset(5, [[], []], 0, 0, None, None, [])
                view = json.loads(b.state_json())
                draw = -(-((view["regular_ticks"] + view["overtime_ticks"]) * ms + 7350) // ms)
                for what, units, opening in UNIT_CASES:
                    if opening and arm == "client_hp_drain":
                        continue  # under the drain no card is played past overtime's end
                    spawns = [(team, UNIT_NAMES.index(card), x, y, hp) for team, card, x, y, hp in units]
                    # The card's hand slot is its place in the deck.
                    cmds = opening and [(0, UNIT_NAMES.index(opening[0]), *opening[1:])]
                    for towers, tower_hp in UNIT_TOWERS:
                        where = "%s, %d ms, %s towers: %s" % (arm, ms, towers, what)

                        def reset(start):
                            b.reset(5, [UNIT_DECK, UNIT_DECK], 0, start, FULL_ELIXIR, tower_hp, spawns)

                        try:
                            last = bound_refused(reset)
                        except (ValueError, OverflowError, TypeError, AssertionError) as e:
                            self.fault(where, "reset gives no last start tick: %s" % e)
                            continue
                        if last - max(below) <= draw:
                            self.fault(where, "reset's last start tick %d is not past the exact draw's %d" %
                                       (last, draw))
                            continue
                        for start in (last - k for k in below):
                            label = "reset, %s, start tick %d" % (where, start)
                            self.cases += 1
                            try:
                                reset(start)
                            except (ValueError, OverflowError, TypeError) as e:
                                self.fault(label, "reset refuses the start tick its refusal gave: %s" % e)
                                continue
                            self.played += 1
                            self.to_end += 1
                            self.plays_on(label, UNIT_NAMES, b, kw, to_end=True, plays=False, opening=cmds)
                        self.loads_at_the_bound(where, b, reset, last, cmds, load_below, kw)
        self.elsewhere.finish()

    def loads_at_the_bound(self, where, b, reset, start, cmds, below, kw):
        """The battle's save after its first tick, at the load's own last tick and `below` it, to
        its end: the load counts the towers' drain, so what units write ahead and heals meet its
        room there. The save is edited whole: a few edits of it."""
        reset(start)
        try:
            whole(b, cmds or [], 1)
        except BaseException as e:  # played above already, its fault found there
            if isinstance(e, KeyboardInterrupt):
                raise
            return
        doc = json.loads(b.save())
        if doc.get("outcome") is not None:
            return
        bound = self.beyond(UNIT_NAMES, doc, [], ("tick",), edit=edited_whole, **kw)
        if bound is None:
            self.fault(where, "the load's refusal of a tick past any gives no bound")
            return
        for tick in (bound - k for k in below):
            label = "load, %s, tick %d" % (where, tick)
            refusal = self.goes_on(label, UNIT_NAMES, edited_whole(doc, [(("tick",), tick)]), to_end=True, plays=False,
                                   **kw)
            if refusal is not None:
                self.fault(label, "the load refuses the bound it gave: %s" % refusal)
            else:
                self.to_end += 1

    @staticmethod
    def longest_delay(b):
        return bound_refused(lambda far: b.set_command_delay_ticks(far, 0))

    @staticmethod
    def delay_at(b, start, longest):
        """The longest command delay, up to what the object takes, that reset takes at the start
        tick: the refusals of either may name the bound of the pair, so it is looked for."""
        def takes(delay):
            b.set_command_delay_ticks(delay, 0)
            try:
                b.reset(5, [[], []], 0, start, None, None, [])
                return True
            except ValueError:
                return False

        if takes(longest):
            return longest
        taken, refused = 0, longest
        if not takes(0):
            return -1
        while refused - taken > 1:
            mid = (taken + refused) // 2
            taken, refused = (mid, refused) if takes(mid) else (taken, mid)
        return taken

    @staticmethod
    def last_start(b):
        return bound_refused(lambda far: b.reset(5, [[], []], 0, far, None, None, []))

    def calibration(self, keys=None, decks=None):
        """Every integer of the keys (all by default) at its limit's ends and just inside, under each
        deck (by default the whole catalogue, eight cards at a time)."""
        decks = decks or catalogue_decks()
        for key, value in calibration_entries():
            if keys is not None and key not in keys:
                continue
            for path in int_leaves(value):
                where = ".".join([key, *map(str, path)])
                limit = self.limit_of(key, value, path, decks[0])
                if limit is None:
                    # Held by its type alone: its ends are the i32's.
                    self.unbounded.add("calib " + where)
                    limit = (-2**31, 2**31 - 1)
                else:
                    self.bounded.add("calib " + where)
                lo, hi = limit
                for v in sorted({lo, lo + 1, hi - 1, hi}):
                    text = json.dumps(with_leaf(value, path, v))
                    for deck in decks:
                        self.calibrated("%s=%d [%s]" % (where, v, ",".join(deck)), deck, key, text)
        self.elsewhere.finish()

    def card_values(self, decks=None):
        """Each column of the card values a calibration may set, on every card of the decks, at the
        column's limit's ends and just inside (at the i32's ends where it has none): a value the
        constructor takes must leave a reset it takes, whether the card has the column or not."""
        decks = decks or catalogue_decks()
        for column in CARD_VALUE_COLUMNS:
            for deck in decks:
                for card in deck:
                    value = {"arm": "client16402", "table": "kobrant-1", "values": {card: {column: 1}}}
                    path = ("values", card, column)
                    limit = self.limit_of(CARD_VALUES, value, path, deck)
                    where = "%s %s.%s" % (CARD_VALUES, card, column)
                    if limit is None:
                        self.unbounded.add("calib " + where)
                        limit = (-2**31, 2**31 - 1)
                    else:
                        self.bounded.add("calib " + where)
                    lo, hi = limit
                    for v in sorted({lo, lo + 1, hi - 1, hi}):
                        text = json.dumps(with_leaf(value, path, v))
                        self.calibrated("%s=%d [%s]" % (where, v, ",".join(deck)), deck, CARD_VALUES, text)
        self.elsewhere.finish()

    def limit_of(self, key, value, path, names):
        for far in (FAR, 2**31 - 1):
            for sign in (1, -1):
                text = json.dumps(with_leaf(value, path, sign * far))
                try:
                    kobrant.Battle(names, SLOTS, calibration_overrides={key: text})
                except (ValueError, OverflowError, TypeError) as e:
                    m = LIMIT.search(str(e))
                    if m and int(m.group(2)) == sign * far:
                        return int(m.group(3)), int(m.group(4))
        return None

    def calibrated(self, label, names, key, text):
        self.cases += 1
        kw = {"calibration_overrides": {key: text}}
        try:
            b = kobrant.Battle(names, SLOTS, **kw)
        except (ValueError, OverflowError, TypeError):
            self.refused += 1
            return
        try:
            b.reset(5, [DECK, DECK], 0, 0, None, None, by_the_river(names))
        except (ValueError, OverflowError, TypeError):
            try:
                b.reset(5, [DECK, DECK], 0, 0, None, None, [])
            except (ValueError, OverflowError, TypeError):
                self.refused += 1
                try:
                    # Nothing of reset's own is left to refuse: the value is the constructor's to refuse.
                    b.reset(5, [[], []], 0, 0, None, None, [])
                except (ValueError, OverflowError, TypeError) as e:
                    self.fault(label, "the constructor takes it and every reset refuses it: %s" % e)
                return
        self.played += 1
        self.plays_on(label, names, b, kw)

    def report(self):
        self.elsewhere.finish()
        print("cases %d: %d loaded or built and played (%d to their end), %d refused where they came in; %d stopped "
              "at the creation limit with every step refused whole" %
              (self.cases, self.played, self.to_end, self.refused, self.stopped))
        print("stopped where heals kept the battle going past its room, the step refused whole and the battle as it "
              "was (hash and save bytes): %d" % len(self.past_room))
        for what in self.past_room:
            print("  " + what)
        print("saves loaded in another process: %d, in %d processes" %
              (self.elsewhere.loaded, self.elsewhere.processes))
        print("bounded numbers swept: %d; numbers the load holds to their type alone: %d, %d of them tried at their "
              "type's ends" % (len(self.bounded), len(self.unbounded), len(self.typed)))
        if self.records_held:
            print("parts of the save holding numbers in some scene: %s" % ", ".join(sorted(self.records_held)))
            print("parts empty in every scene: %s" % ", ".join(sorted(self.records_empty - self.records_held)))
        print("held to their type alone: %s" % ", ".join(sorted(self.unbounded)))
        print("found: %d" % len(self.faults))
        for what, why in self.faults:
            print("  %s -- %s" % (what, why))


def bound_refused(call):
    """The bound named by the refusal of `call` given the most a u32 holds."""
    far = 2**32 - 1
    try:
        call(far)
    except ValueError as e:
        m = BEYOND.match(str(e))
        if m and int(m.group(2)) == far:
            return int(m.group(3))
        raise
    raise AssertionError("%d is taken" % far)


def calibration_entries():
    """(key, value) for every key of the embedded calibration that holds an integer."""
    ledger = json.loads(kobrant.EMBEDDED_CALIBRATION_JSON)
    out = []
    for section, entries in ledger.items():
        if not isinstance(entries, dict):
            continue
        for name, entry in entries.items():
            if isinstance(entry, dict) and "value" in entry and int_leaves(entry["value"]):
                out.append(("%s.%s" % (section, name), entry["value"]))
    return out


def calibration_keys():
    return [key for key, _ in calibration_entries()]


def catalogue_decks():
    """The whole catalogue, eight cards at a time; the last deck filled from the first."""
    names = [row[0] for row in json.loads(kobrant.Battle(None, SLOTS).catalogue_json())]
    decks = [names[i:i + 8] for i in range(0, len(names), 8)]
    decks[-1] += names[:8 - len(decks[-1])]
    return decks


def with_leaf(v, path, new):
    if not path:
        return new
    out = json.loads(json.dumps(v))
    put(out, path, new)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--only", choices=["saves", "clock", "units", "calibration"],
                    help="clock: the tick and command delays a load and reset take, each battle to its end; "
                         "units: units on the board past the exact draw, at reset's and the load's last ticks; "
                         "calibration: its keys and card values")
    ap.add_argument("--ticks", type=int, default=300)
    ap.add_argument("--save-every", type=int, default=50)
    ap.add_argument("--first", type=int, default=5, help="ticks saved one by one after a load or a start")
    ap.add_argument("--window", type=int, default=200,
                    help="ticks saved one by one after the start and before the end of a battle played to its end")
    ap.add_argument("--quick", action="store_true", help="the short form CI runs")
    args = ap.parse_args()
    if args.quick:
        sweep = Sweep(QUICK_TICKS, QUICK_SAVE_EVERY, one_per_card=True)
    else:
        sweep = Sweep(args.ticks, args.save_every, first=args.first, window=args.window, full=True)
    decks = QUICK_DECKS if args.quick else None
    clocks = CLOCKS[:1] if args.quick else CLOCKS
    if args.only in (None, "saves"):
        for one in SCENES:
            sweep.saves(*one)
    if args.only in (None, "clock"):
        for one in SCENES[1:2] if args.quick else SCENES:
            sweep.clock(*one, clocks=clocks)
        sweep.reset_ends(decks=decks, clocks=clocks)
    if args.only in (None, "units"):
        if args.quick:
            sweep.units_past_the_draw(QUICK_TIEBREAKS, QUICK_TICK_LENGTHS, QUICK_BELOW, QUICK_BELOW)
        else:
            sweep.units_past_the_draw()
    if args.only in (None, "calibration"):
        sweep.calibration(decks=decks)
        sweep.card_values(decks=decks)
    sweep.report()
    return 1 if sweep.faults else 0


if __name__ == "__main__":
    sys.exit(main())
