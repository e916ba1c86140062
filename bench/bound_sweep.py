"""Every bound the load checks and every calibration limit, set at the bound and just inside, each
battle stepped with plays, saved and loaded again.

Saves: a few scenes are played and saved; every integer of each save (one slot or element of
every column and list, the first and the last) is pushed past any value its field holds, and the
load's refusal names the field's range: the bounds come from the load itself, not from a copy.
The number is then set at each end of that range and one inside it, and again with the other
amounts of the same unit or shot (hitpoints, shield, damage, bonuses, shares) at their top ends
too, for the sums the step makes of numbers bounded one by one. A save the load takes must step
for `--ticks` ticks with plays on both sides, and every save it makes on the way must load again
to the same hash.

Calibration: every integer of the calibration (as in the embedded ledger) is pushed past any
value, and the constructor's refusal names the key's limit; a battle under each end of it and one
inside plays every card of the catalogue, a deck at a time, saving and loading as above.

Reports every case that raised the engine's own exception, refused a step, or saved what did not
load, and the counts of what it covered. Exit status 1 when it found anything.

    python3 bench/bound_sweep.py                       # the whole sweep
    python3 bench/bound_sweep.py --quick               # what CI runs
    python3 bench/bound_sweep.py --only saves --ticks 300
"""

import argparse
import json
import re
import sys

import kobrant

# The scenes: the cards each side plays, put down by both sides by the river at reset, the least
# tick the save may be taken at, and the lists that must hold something then: the save is taken at
# the first tick after it when they do. A fourth number is a command delay. Between them
# they hold shots and spells, spawners, kamikazes, buildings, shields and chargers.
SHOTS, SPELLS = ("projectiles",), ("projectiles", "spells")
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
QUICK_DECKS = [["ElectroWizard", "Xbow", "FireSpirits", "Princess", "Log", "Fireball", "GoblinHut", "Musketeer"]]
# A step refused whole at the creation limit leaves the battle as it was: the battle goes on
# without plays.
WHOLE = "the battle is as it was before the step"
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


def edited(doc, changes):
    """The document as text with the numbers changed at their paths, left as it was after."""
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
        doc = json.loads(text)
        doc["state_hash"] = int(m.group(1), 16)
        b.load(json.dumps(doc, separators=(",", ":")).encode())


class AtTheLimit(Exception):
    """The battle makes units on its own at the creation limit: every step is refused whole."""


def scene(names, least, need=SPELLS, delay=0, **kw):
    """A battle of the deck's units by the river, played on until the lists needed hold something."""
    b = kobrant.Battle(names, SLOTS, **kw)
    b.set_command_delay_ticks(delay, delay)
    b.reset(5, [DECK, DECK], 0, 0, None, None, by_the_river(names))
    for t in range(400):
        play(b, 1, t)
        if t >= least:
            doc = json.loads(b.save())
            if all(doc[k] for k in need):
                break
    return b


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
            before = b.state_hash()
            try:
                b.step(tried, n)
                break
            except RuntimeError as e:
                if not str(e).endswith(WHOLE):
                    raise
                if b.state_hash() != before:
                    raise AssertionError("a step refused whole changed the battle: %s" % e) from None
                if not tried:
                    raise AtTheLimit(str(e)) from None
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


def record_of(path):
    """The unit or record a number belongs to: a slot of the entity table, or its enclosing record."""
    if path[0] == "ents" and len(path) >= 3 and isinstance(path[2], int):
        # Four buff cells a slot.
        return ("ents", path[2] // 4 if path[1] == "buffs" else path[2])
    return path[:-1]


class Sweep:
    def __init__(self, ticks, save_every, one_per_card=False):
        self.ticks = ticks
        self.save_every = save_every
        self.one_per_card = one_per_card
        self.faults = []
        self.cases = 0
        self.refused = 0
        self.stopped = 0
        self.played = 0
        self.bounded = set()
        self.unbounded = set()
        self.records_held = set()
        self.records_empty = set()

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

    def goes_on(self, label, names, text, **kw):
        """Loads the text (under the hash its state rebuilds to), plays on, and saves and loads on
        the way. A refused load is no fault: its message is given back."""
        self.cases += 1
        b = kobrant.Battle(names, SLOTS, **kw)
        try:
            load_rehashed(b, text)
        except ValueError as e:
            self.refused += 1
            return str(e)
        self.played += 1
        self.plays_on(label, names, b, **kw)
        return None

    def plays_on(self, label, names, b, **kw):
        done = 0
        try:
            while done < self.ticks:
                n = min(self.save_every, self.ticks - done)
                play(b, n, done)
                done += n
                saved = b.save()
                again = kobrant.Battle(names, SLOTS, **kw)
                try:
                    again.load(saved)
                except ValueError as e:
                    self.fault(label, "tick +%d: its save does not load: %s" % (done, e))
                    return
                if again.state_hash() != b.state_hash():
                    self.fault(label, "tick +%d: its save loads to another hash" % done)
                    return
                b.state_json()
        except AtTheLimit:
            self.stopped += 1
            again = kobrant.Battle(names, SLOTS, **kw)
            try:
                again.load(b.save())
            except ValueError as e:
                self.fault(label, "at the creation limit: its save does not load: %s" % e)
        except (ValueError, TypeError, OverflowError, RuntimeError, AssertionError) as e:
            self.fault(label, "tick +%d: a step is refused: %s: %s" % (done, type(e).__name__, e))
        except BaseException as e:  # the engine's own exception is not an Exception
            if isinstance(e, KeyboardInterrupt):
                raise
            self.fault(label, "tick +%d: %s: %s" % (done, type(e).__name__, e))

    def saves(self, names, at_tick, need=SPELLS, delay=0, limit=None):
        base = scene(names, at_tick, need, delay)
        blob = base.save()
        doc = json.loads(blob)
        for key, value in doc.items():
            for part, inner in (value.items() if key in ("evo", "warps", "slaps", "effects", "dmg", "taunts")
                                and isinstance(value, dict) else [(None, value)]):
                name = key if part is None else "%s.%s" % (key, part)
                (self.records_held if int_leaves(inner) else self.records_empty).add(name)
        bounds = {}
        for path in leaves_to_sweep(doc)[:limit]:
            found = self.bound_of(names, doc, path)
            if found is None:
                self.unbounded.add(pattern(path))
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
        # Sums: the amounts of each live unit and of each record, at their ends together and in
        # pairs at their top ends, under the ranges their fields were found to have.
        by_pattern = {pattern(path): bound for path, bound in bounds.items()}
        groups = {}
        for path in int_leaves(doc):
            field = next((str(k) for k in reversed(path) if not isinstance(k, int)), "")
            if pattern(path) not in by_pattern or not AMOUNT.match(field):
                continue
            rec = record_of(path)
            if rec[0] == "ents" and (len(rec) != 2 or not isinstance(rec[1], int) or not doc["ents"]["alive"][rec[1]]):
                continue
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
            where = "%s[%s]" % rec if rec[0] == "ents" else pattern(rec)
            for ends in ("top", "bottom"):
                text = edited(doc, [(path, hi if ends == "top" else lo) for path, lo, hi in members])
                self.goes_on("%s: its %d amounts at their %s ends" % (where, len(members), ends), names, text)
            for i, (a, _, ahi) in enumerate(members):
                for b_, _, bhi in members[i + 1:]:
                    self.goes_on("%s: %s=%d with %s=%d" % (where, pattern(a), ahi, pattern(b_), bhi), names,
                                 edited(doc, [(a, ahi), (b_, bhi)]))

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

    def card_values(self, decks=None):
        """Each column of the card values a calibration may set, on every card of the decks that
        has it, at the column's limit's ends and just inside."""
        decks = decks or catalogue_decks()
        for column in CARD_VALUE_COLUMNS:
            for deck in decks:
                for card in deck:
                    value = {"arm": "client16402", "table": "kobrant-1", "values": {card: {column: 1}}}
                    path = ("values", card, column)
                    if not self.card_has(deck, value):
                        continue
                    limit = self.limit_of(CARD_VALUES, value, path, deck)
                    where = "%s %s.%s" % (CARD_VALUES, card, column)
                    if limit is None:
                        self.unbounded.add("calib " + where)
                        continue
                    self.bounded.add("calib " + where)
                    lo, hi = limit
                    for v in sorted({lo, lo + 1, hi - 1, hi}):
                        text = json.dumps(with_leaf(value, path, v))
                        self.calibrated("%s=%d [%s]" % (where, v, ",".join(deck)), deck, CARD_VALUES, text)

    def reset_ends(self, decks=None):
        """The numbers reset takes at their ends: every deck card put down by both sides at the
        most hitpoints it takes, crown towers at the most, and the last start tick."""
        decks = decks or catalogue_decks()
        latest = 2**32 - 1 - 2**26
        for deck in decks:
            b = kobrant.Battle(deck, SLOTS)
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

    @staticmethod
    def card_has(deck, value):
        try:
            b = kobrant.Battle(deck, SLOTS, calibration_overrides={CARD_VALUES: json.dumps(value)})
            b.reset(5, [DECK, DECK], 0, 0, None, None, [])
            return True
        except (ValueError, OverflowError, TypeError):
            return False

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
                return
        self.played += 1
        self.plays_on(label, names, b, **kw)

    def report(self):
        print("cases %d: %d loaded or built and played, %d refused where they came in; %d stopped at the "
              "creation limit with every step refused whole" % (self.cases, self.played, self.refused, self.stopped))
        print("bounded numbers swept: %d; numbers the load holds to their type alone: %d" %
              (len(self.bounded), len(self.unbounded)))
        if self.records_held:
            print("parts of the save holding numbers in some scene: %s" % ", ".join(sorted(self.records_held)))
            print("parts empty in every scene: %s" % ", ".join(sorted(self.records_empty - self.records_held)))
        print("held to their type alone: %s" % ", ".join(sorted(self.unbounded)))
        print("found: %d" % len(self.faults))
        for what, why in self.faults:
            print("  %s -- %s" % (what, why))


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
    ap.add_argument("--only", choices=["saves", "calibration"], help="calibration: its keys, card values and reset's ends")
    ap.add_argument("--ticks", type=int, default=300)
    ap.add_argument("--save-every", type=int, default=50)
    ap.add_argument("--quick", action="store_true", help="the short form CI runs")
    args = ap.parse_args()
    if args.quick:
        sweep = Sweep(QUICK_TICKS, QUICK_SAVE_EVERY, one_per_card=True)
    else:
        sweep = Sweep(args.ticks, args.save_every)
    decks = QUICK_DECKS if args.quick else None
    if args.only != "calibration":
        for one in SCENES:
            sweep.saves(*one)
    if args.only != "saves":
        sweep.calibration(decks=decks)
        sweep.card_values(decks=decks)
        sweep.reset_ends(decks=decks)
    sweep.report()
    return 1 if sweep.faults else 0


if __name__ == "__main__":
    sys.exit(main())
