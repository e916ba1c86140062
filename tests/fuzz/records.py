"""Plausible records for the saved lists no playable card fills yet.

The field list of every saved record is read from its declaration in src/state (the struct's
members and the keys its json_record names), so a field added there is filled here too. A record
is made from a saved battle: its handles name the battle's live units, its card rows their cards,
its ticks the battle's tick, its points lie on the arena.
"""

import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HEADERS = [os.path.join(ROOT, "src", "state", f) for f in sorted(os.listdir(os.path.join(ROOT, "src", "state")))
           if f.endswith(".hpp")] + [os.path.join(ROOT, "src", "snapshot", "snapshot.hpp")]

STRUCT = re.compile(r"^struct (\w+) \{\n(.*?)^\};", re.M | re.S)
FIELD = re.compile(r'(?:json::)?(required|optional|defaulted|optional_may_end)\("(\w+)", &\w+::(\w+)\)')
ELEMENT = re.compile(r"json::element\(&\w+::(\w+)\)")
KIND = re.compile(r'json::(record|struct_variant|tuple_variant|newtype_variant|unit_variant)<\w+>\(\s*"([\w:]+)"')
ALIAS = re.compile(r"^using (\w+) = (.+?);", re.M | re.S)
ENUM = re.compile(r"^enum class (\w+)[^{;]*\{([^}]*)\}", re.M)
INTS = {"std::int8_t", "std::int16_t", "std::int32_t", "std::int64_t", "std::uint8_t", "std::uint16_t",
        "std::uint32_t", "std::uint64_t", "std::size_t"}


def member_type(body, member):
    """The declared type of `member` in a struct body, comments and defaults aside."""
    text = re.sub(r"//[^\n]*", "", body)
    for stmt in text.split(";"):
        stmt = " ".join(stmt.split())
        m = re.fullmatch(r"(.+?) (\w+)(?: = .*|\{.*\})?", stmt)
        if m and m.group(2) == member and "(" not in m.group(1):
            return m.group(1)
    return None


def read_schema():
    """{name: (kind, variant name, [(key, type, how)])} for every declared record, and the aliases."""
    records, aliases, enums = {}, {}, {}
    for path in HEADERS:
        with open(path) as f:
            src = f.read()
        for name, rhs in ALIAS.findall(src):
            aliases[name] = " ".join(rhs.split())
        for name, body in ENUM.findall(src):
            enums[name] = [e.split("=")[0].strip() for e in re.sub(r"//[^\n]*", "", body).split(",") if e.strip()]
        for name, body in STRUCT.findall(src):
            kind = KIND.search(body)
            if not kind:
                continue
            fields = [(key, member_type(body, member), how) for how, key, member in FIELD.findall(body)]
            fields += [(None, member_type(body, member), "element") for member in ELEMENT.findall(body)]
            if kind.group(1) == "newtype_variant":
                m = re.search(r"newtype_variant<\w+>\(\"[\w:]+\", &\w+::(\w+)\)", body)
                fields = [(None, member_type(body, m.group(1)), "element")]
            records[name] = (kind.group(1), kind.group(2), fields)
    return records, aliases, enums


def split_args(text):
    """The top-level comma-separated parts of a template argument list."""
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


class Maker:
    """Makes values of declared types from a saved battle's document."""

    def __init__(self, doc, rnd):
        self.records, self.aliases, self.enums = SCHEMA
        self.rnd = rnd
        ents = doc["ents"]
        self.tick = doc["tick"]
        live = [i for i, a in enumerate(ents["alive"]) if a]
        towers = {t["index"] for side in doc["towers"] for t in side if t}
        # Units before towers: a run names a unit of the board far more often than a tower.
        self.units = [i for i in live if i not in towers] or live
        self.ids = [{"index": i, "generation": ents["generation"][i]} for i in self.units]
        self.cards = sorted({ents["card"][i] for i in self.units})
        self.levels = {ents["card"][i]: ents["level"][i] for i in self.units}
        self.pos = [ents["pos"][i] for i in self.units]

    def value(self, typ, key=None, depth=0):
        typ = typ.strip()
        if typ in self.aliases and not typ.startswith("std::"):
            return self.value(self.aliases[typ], key, depth)
        m = re.fullmatch(r"(std::)?(\w+(?:::\w+)?)<(.*)>", typ)
        if m:
            outer, args = m.group(2), split_args(m.group(3))
            if outer == "optional":
                return self.value(args[0], key, depth)
            if outer == "vector":
                return [self.value(args[0], key, depth + 1)] if depth < 3 else []
            if outer in ("pair", "tuple"):
                return [self.value(a, key, depth + 1) for a in args]
            if outer == "array":
                return [self.value(args[0], key, depth + 1) for _ in range(int(args[1]))]
            if outer == "variant":
                return self.value(self.rnd.choice(args), key, depth)
            return None
        if typ == "bool":
            return self.rnd.random() < 0.5
        if typ == "Team":
            return self.rnd.choice(["Blue", "Red"])
        if typ == "EntityId":
            return self.rnd.choice(self.ids)
        if typ == "Vec2":
            if key in ("facing", "seg_dir", "dir"):
                return {"x": 0, "y": self.rnd.choice([256, -256])}
            if key in ("frac", "move_frac"):
                return {"x": self.rnd.randrange(-65535, 65536), "y": self.rnd.randrange(-65535, 65536)}
            p = self.rnd.choice(self.pos)
            if key == "src":
                return {"x": p["x"] // 18, "y": p["y"] // 18}
            return {"x": p["x"] + self.rnd.randrange(-9000, 9001), "y": p["y"] + self.rnd.randrange(-9000, 9001)}
        if typ in INTS:
            n = self.number(key or "")
            return n % 256 if typ == "std::uint8_t" else n
        if typ in self.enums:
            return self.rnd.choice(self.enums[typ])
        if typ in self.records:
            return self.record(typ, depth)
        return None

    def number(self, key):
        """A number that fits what the field's name says it holds."""
        if key in ("card", "form", "source", "base", "hero", "row") or key.endswith("card"):
            return self.rnd.choice(self.cards)
        if key == "level":
            return self.levels.get(self.cards[0], 11)
        if key.endswith("_ms") or key == "ms":
            return self.rnd.choice([0, 50, 500, 2000])
        if key in ("made", "until", "first", "born", "tick", "at", "arrived", "land_at", "crown_from", "free_at",
                   "ready_at", "armed_at", "grab", "root_from", "root_until", "mark", "next", "from", "since",
                   "start", "end", "due", "expires", "last"):
            return self.tick + self.rnd.choice([-20, 0, 1, 20, 100])
        return self.rnd.choice([0, 1, 2, 3])

    def record(self, name, depth=0):
        kind, variant, fields = self.records[name]
        if kind == "unit_variant":
            return variant.split("::")[-1]
        if kind == "newtype_variant":
            return {variant.split("::")[-1]: self.value(fields[0][1], None, depth + 1)}
        if kind == "tuple_variant":
            return {variant.split("::")[-1]: [self.value(t, None, depth + 1) for _, t, _ in fields]}
        out = {}
        for key, typ, how in fields:
            if typ is None:
                continue
            if how in ("optional", "optional_may_end") and self.rnd.random() < 0.25:
                out[key] = None
                continue
            out[key] = self.value(typ, key, depth + 1)
        return {variant.split("::")[-1]: out} if kind == "struct_variant" else out


SCHEMA = read_schema()


def list_types():
    """{saved path of a list: the type of its elements}, for every list of the snapshot's
    boards and run lists, found from the Snapshot record down."""
    records, aliases, _ = SCHEMA
    out = {}

    def into(typ, path, depth):
        typ = typ.strip()
        if typ in aliases and not typ.startswith("std::"):
            return into(aliases[typ], path, depth)
        m = re.fullmatch(r"std::(vector|array|optional)<(.*)>", typ)
        if m and m.group(1) == "vector":
            out[path] = m.group(2)
            return
        if m and m.group(1) == "optional":
            return into(m.group(2), path, depth)
        if m and m.group(1) == "array" and depth < 4:
            args = split_args(m.group(2))
            for i in range(int(args[1])):
                into(args[0], path + (i,), depth + 1)
            return
        if typ in records and records[typ][0] == "record" and depth < 4:
            for key, t, _ in records[typ][2]:
                if t is not None:
                    into(t, path + (key,), depth + 1)

    for key, t, _ in records["Snapshot"][2]:
        if key not in ("ents", "calib", "decks", "deck_levels", "lifetime_ms", "lifetime_acc", "grid16402", "forms"):
            into(t, (key,), 0)
    return out


def variants_of(name):
    """The alternatives of a variant type, by their type names."""
    return split_args(re.fullmatch(r"std::variant<(.*)>", SCHEMA[1][name]).group(1))
