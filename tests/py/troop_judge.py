"""A strict judge of random battles: every unit goes on acting. Plays random battles over the
whole card table, each side trying a play or an ability press every ten ticks (or, crowded, with
elixir ten times faster and a play tried every two ticks), and looks at the battle every ten ticks
for

- an idle troop, ground or flying: inside one 4,500 x 4,500 box for 300 ticks, neither stunned,
  held still by a buff nor deploying, while no target it held in that time lost hp + shield,
  whether it kept, lost or swapped its target meanwhile (a troop that swings back and forth
  every tick is caught too). A rider goes where its mount goes and is not judged;
- a hung building or tower: swinging (attack phase not idle) for 300 ticks, neither stunned nor
  held still, while no target it held in that time lost hp + shield;
- a projectile standing still for 200 ticks, a spell alive for 1,200 ticks;
- a live entity off the arena, an hp outside (0, max_hp], an elixir outside [0, 10000]; a unit at 0
  hp or below is let stand until the next tick's Resolve takes it, as one a death blow kills does.

The looks are kept by a `Watch`, which any test can feed with the states of its own battle. Used
by the tests (a few battles per arm) and by bench/judge_battles.py (many, and under every
calibration option value)."""

import functools
import json
import os
import random
import re

SLOTS = [[0, 1, 2], [0, 1, 2]]
MODELS = ["lane_flow_with_local_avoidance", "weighted_grid_astar_community", "post2025_diagonal_with_lookahead"]
ARMS = {"shipped": {},
        **{m: {"calibration_overrides": {"pathfinding.ALGORITHM": json.dumps(m)}} for m in MODELS},
        "trace_fitted_astar": {"path_search": "trace_fitted_astar"}}
REGEN_KEYS = ("match.MANA_REGEN_MS_1X", "match.MANA_REGEN_MS_2X", "match.MANA_REGEN_MS_OVERTIME")

LAST_TICK = 3000
LOOK = 10    # ticks between looks
HOLD = 300   # ticks a unit may stay in one box, or swing, doing nothing
BOX = 4500   # the box's side, in subtiles
SHOT_HOLD = 200    # ticks a projectile may stand still
SPELL_HOLD = 1200  # ticks a spell may live
TROOP = 0
# The cards that stun or freeze what they hit, for the champion-heavy battles.
STUNNING = ("Zap", "Freeze", "Vines", "ElectroWizard", "ElectroSpirit", "ElectroDragon", "IceSpirits", "ElectroGiant")
IDLE = 0     # the attack phase of a unit not swinging


def stopping_buffs(cards):
    """The names of the buffs that stop a unit outright (speed down by 100 % or more): a unit
    under one stands as a stunned one does."""
    out = set()

    def walk(x):
        if isinstance(x, dict):
            if "name" in x and x.get("speed_multiplier_raw", 0) <= -100:
                out.add(x["name"])
            for v in x.values():
                walk(v)
        elif isinstance(x, list):
            for v in x:
                walk(v)

    walk(cards)
    return frozenset(out)


class Catalogue:
    """What the plans need of one build's table: the playable cards, the champions, the arena box
    and the regeneration periods to speed up. Built once per module and reused."""

    def __init__(self, kobrant):
        self.kobrant = kobrant
        self.fields = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
        probe = kobrant.Battle(None, SLOTS)
        rows = json.loads(probe.catalogue_json())
        self.names = [r[0] for r in rows]
        champion = kobrant.CATALOGUE_FIELDS.index("champion")
        self.playable = []
        for i in range(len(rows)):
            try:
                probe.reset(1, [[i], [i]], 0, 0, None, None, [])
                self.playable.append(i)
            except ValueError:
                pass
        self.champions = [i for i in self.playable if rows[i][champion]]
        arena = json.loads(kobrant.EMBEDDED_ARENA_JSON)
        self.width, self.height = (n * kobrant.SUBTILE for n in arena["tiles"])
        calib = json.loads(kobrant.EMBEDDED_CALIBRATION_JSON)
        self.regen = {}
        for key in REGEN_KEYS:
            section, name = key.split(".")
            entry = calib[section][name]
            self.regen[key] = entry["value"] if isinstance(entry, dict) else entry
        self.ok = kobrant.DEPLOY_REASONS.index("OK")
        cards = json.loads(kobrant.EMBEDDED_CARDS_JSON)
        self.stopping = stopping_buffs(cards)
        self._stops = {}
        # The dead zone of the cards that have one, in subtiles, by catalogue id.
        milli = {c["name"]: c.get("minimum_range_milli", 0) for c in cards["cards"]}
        self.dead_zone = {i: milli[n] * kobrant.SUBTILE_PER_MILLITILE for i, n in enumerate(self.names)
                          if milli.get(n, 0) > 0}

    def stops(self, buff):
        """Whether a buff the state shows stops its holder outright. Buffs alike in every field
        are shown as one, their names joined by "|"."""
        if buff not in self._stops:
            self._stops[buff] = any(name in self.stopping for name in buff.split("|"))
        return self._stops[buff]


def troop_cards(kobrant):
    """(catalogue id, name) of every troop card of the default catalogue that plays alone."""
    probe = kobrant.Battle(None, SLOTS)
    rows = json.loads(probe.catalogue_json())
    kind = kobrant.CATALOGUE_FIELDS.index("card_kind")
    cards = []
    for i, row in enumerate(rows):
        if row[kind] != "TROOP":
            continue
        try:
            probe.reset(1, [[i], [i]], 0, 0, None, None, [])
        except ValueError:
            continue
        cards.append((i, row[0]))
    return cards


def battle_plan(cat, seed, crowded=False):
    """Decks of eight playable cards, at most one champion each, and the tries: per look, each
    side either presses a button (when one is ready, the judge presses it) or plays a random hand
    card at a random point, mostly in its own half."""
    rnd = random.Random(seed)
    decks = []
    for _ in range(2):
        deck = rnd.sample(cat.playable, 8)
        champions = [c for c in deck if c in cat.champions]
        for c in champions[1:]:
            deck[deck.index(c)] = rnd.choice([c2 for c2 in cat.playable if c2 not in cat.champions and c2 not in deck])
        decks.append(deck)
    return plan_tries(cat, rnd, decks, crowded, 0.3)


def champion_plan(cat, seed):
    """A champion-heavy battle: each deck holds two champions and two stunning cards, and half the
    tries are presses, so champions are held, stunned and frozen around their kills and presses."""
    rnd = random.Random(seed)
    stunning = [i for i in cat.playable if cat.names[i] in STUNNING]
    rest = [i for i in cat.playable if i not in cat.champions and i not in stunning]
    decks = [rnd.sample(cat.champions, 2) + rnd.sample(stunning, 2) + rnd.sample(rest, 4) for _ in range(2)]
    return plan_tries(cat, rnd, decks, False, 0.5)


def plan_tries(cat, rnd, decks, crowded, presses):
    every = 2 if crowded else LOOK
    tries = {}
    for t in range(0, LAST_TICK, every):
        cmds = []
        for team in (0, 1) if not crowded else ((t // every) % 2,):
            half = cat.height // 2
            y = rnd.randrange(half) + (half if team else 0) if rnd.random() < 0.8 else rnd.randrange(cat.height + 1)
            cmds.append((team, rnd.randrange(4), rnd.randrange(cat.width + 1), y, rnd.random() < presses))
        tries[t] = cmds
    return {"seed": rnd.randrange(2**63), "decks": decks, "tries": tries, "crowded": crowded}


CALIB_FIELDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "calib", "calib_fields.def")


def option_values():
    """Every option a caller can override, `section.KEY` or `section.KEY.field` for an option inside
    a record, with its values and its shipped one, read from the calibration's one declaration."""
    text = open(CALIB_FIELDS).read()
    out = {}
    for path, shipped, rest in re.findall(
            r'CALIB_OPTION(?:_SHARED)?\(\s*\w+,\s*\w+,\s*"([\w.]+)",\s*(\w+),(.*?)\)\s*\n(?=\S|\n)', text, re.S):
        parts = path.split(".")
        if len(parts) < 3 or parts[2] != "value" or len(parts) > 4:
            continue
        values = re.findall(r'V\((\w+),\s*"([^"]*)"\)', rest)
        out[".".join(parts[:2] + parts[3:])] = ([v for _, v in values],
                                                next(v for name, v in values if name == shipped))
    return out


def option_override(kobrant, path, value):
    """The calibration override that sets one option, `section.KEY` or `section.KEY.field` (an
    option inside a key whose value is a record), to `value`: {section.KEY: JSON text}."""
    section, key, *field = path.split(".")
    if not field:
        return {f"{section}.{key}": json.dumps(value)}
    calib = json.loads(kobrant.EMBEDDED_CALIBRATION_JSON)
    record = dict(calib[section][key]["value"])
    record[field[0]] = value
    return {f"{section}.{key}": json.dumps(record)}


def arm_options(cat, arm, overrides=None, crowded=False):
    """The battle options of an arm, with calibration `overrides` over the arm's own; crowded, the
    elixir comes ten times faster. `cat` is read only then: otherwise it may be None."""
    options = {k: (dict(v) if isinstance(v, dict) else v) for k, v in ARMS[arm].items()}
    calib = dict(options.get("calibration_overrides", {}))
    if crowded:
        for key, value in cat.regen.items():
            calib[key] = json.dumps(max(1, int(value) // 10))
    if overrides:
        calib.update(overrides)
    if calib:
        options["calibration_overrides"] = calib
    return options


@functools.cache
def catalogue_of(kobrant):
    """The module's Catalogue, built once a process."""
    return Catalogue(kobrant)


def make_plan(cat, mode, seed):
    """The plan of a random battle of a mode, "plain", "crowded" or "champions", from its seed."""
    if mode == "champions":
        return champion_plan(cat, seed)
    return battle_plan(cat, seed, mode == "crowded")


def commands(cat, battle, plan, tick):
    """The plan's tries at a tick as the judge plays them: a press goes to the first ready button,
    else the try plays its hand card."""
    out = []
    for team, slot, x, y, press in plan["tries"].get(tick % LAST_TICK, ()):
        if press:
            button = next((s for s in (4, 5, 6) if battle.check_deploy(team, s, 0, 0) == cat.ok), None)
            if button is not None:
                out.append((team, button, 0, 0))
                continue
        out.append((team, slot, x, y))
    return out


def new_battle(cat, arm, plan, overrides=None):
    b = cat.kobrant.Battle(None, SLOTS, **arm_options(cat, arm, overrides, plan["crowded"]))
    b.reset(plan["seed"], plan["decks"], 1, 0, None, None, [])
    return b


def copy_of(cat, battle):
    copy = cat.kobrant.Battle(None, SLOTS)
    copy.load(battle.save())
    return copy


def reaped_next_tick(cat, battle):
    """The units standing at 0 hitpoints or below that the next tick's Resolve takes: a unit a
    death blow kills stands until then. Asked of a copy, so the battle itself plays on untouched."""
    f = cat.fields
    copy = copy_of(cat, battle)
    before = {r[f["uid"]] for r in json.loads(copy.state_json())["entities"] if r[f["hp"]] <= 0}
    copy.step([], 1)
    standing = {r[f["uid"]] for r in json.loads(copy.state_json())["entities"] if r[f["hp"]] <= 0}
    return before - standing


def stands_on(cat, battle, shot):
    """Whether a projectile seen at the same point look after look is one that stands: it is still
    there one and three ticks on. A stream of shots that pass that point every look (a fast
    shooter at a standing target) is not. Asked of a copy."""
    copy = copy_of(cat, battle)
    for ticks in (1, 2):
        copy.step([], ticks)
        if shot not in {tuple(p) for p in json.loads(copy.state_json())["projectiles"]}:
            return False
    return True


class Watch:
    """Looks at one battle over time and judges every unit kind as the module's docstring says.
    `look(tick, state, battle)` takes the parsed state_json at each look (at any spacing, ticks
    rising) and returns the findings new at that look, each (tick, what, uid, card id, x, y,
    detail); a finding is reported once per unit (or projectile, spell, player) and kind.
    `battle`, when given, is asked (through a copy) whether a unit at no hp is reaped next tick
    and whether a projectile truly stands; without it, a unit at no hp is let stand one look and a
    projectile that looks still is taken as standing."""

    def __init__(self, cat):
        self.cat = cat
        f = cat.fields
        self.F = (f["uid"], f["kind"], f["card_id"], f["x"], f["y"], f["hp"], f["max_hp"], f["deploy_ticks"],
                  f["stun_ticks"], f["target_uid"], f["shield"], f["mount_uid"], f["attack_phase"], f["buffs"],
                  f["radius"])
        self.tracks = {}   # uid -> [start tick or None, [(tick, x, y)]]
        self.marks = {}    # uid -> hp + shield at the last look
        self.aims = {}     # uid -> target uid at the last look
        self.dying = set()  # uids at no hp at the last look
        self.shots = {}    # projectile row -> tick it was first seen there
        self.spells = {}   # spell (team, card, motion, aim, length) -> tick first seen
        self.reported = set()

    def look(self, tick, state, battle=None):
        cat = self.cat
        if state["game_over"]:
            return []  # nothing moves once the battle is decided
        (F_UID, F_KIND, F_CARD, F_X, F_Y, F_HP, F_MAX, F_DEPLOY, F_STUN, F_TARGET, F_SHIELD, F_MOUNT, F_PHASE,
         F_BUFFS, F_RADIUS) = self.F
        found = []

        def find(what, key, uid, card, x, y, detail):
            if (what, key) in self.reported:
                return
            self.reported.add((what, key))
            found.append((tick, what, uid, card, x, y, detail))

        def find_unit(what, r, detail):
            find(what, r[F_UID], r[F_UID], r[F_CARD], r[F_X], r[F_Y], detail)

        for p in state["players"]:
            if not 0 <= p["elixir_milli"] <= 10000:
                find("elixir", p["team"], -1, -1, 0, 0, (p["team"], p["elixir_milli"]))
        rows = state["entities"]
        marks = {r[F_UID]: r[F_HP] + r[F_SHIELD] for r in rows}
        before = self.marks

        by_uid = {r[F_UID]: r for r in rows}

        def lost(uid):
            # Hurt since the last look: less hp + shield, or gone (dead, or changed into another).
            return uid in before and (uid not in marks or marks[uid] < before[uid])

        def in_dead_zone(r, uid):
            # A target that came inside the attacker's minimum range: the swing is called off and
            # the attacker looks again, by rule (a Mortar fed by a Tombstone's stream of walkers).
            zone = cat.dead_zone.get(r[F_CARD], 0)
            t = by_uid.get(uid)
            if not zone or t is None:
                return False
            reach = r[F_RADIUS] + t[F_RADIUS] + zone
            return (r[F_X] - t[F_X]) ** 2 + (r[F_Y] - t[F_Y]) ** 2 < reach * reach

        tracks, aims, dying = {}, {}, set()
        reaped = None
        for r in rows:
            uid = r[F_UID]
            if not (0 <= r[F_X] <= cat.width and 0 <= r[F_Y] <= cat.height):
                find_unit("off_arena", r, None)
            if r[F_HP] <= 0:
                dying.add(uid)
                if battle is not None and reaped is None:
                    reaped = reaped_next_tick(cat, battle)
                if (uid not in reaped) if battle is not None else (uid in self.dying):
                    find_unit("hp", r, (r[F_HP], r[F_MAX]))
                continue  # reaped next tick: not judged for acting
            if r[F_HP] > r[F_MAX]:
                find_unit("hp", r, (r[F_HP], r[F_MAX]))
            if r[F_MOUNT] != -1:
                continue  # a rider goes where its mount goes
            target = r[F_TARGET]
            aims[uid] = target
            troop = r[F_KIND] == TROOP
            held = r[F_STUN] > 0 or r[F_DEPLOY] > 0 or any(b[1] > 0 and cat.stops(b[0]) for b in r[F_BUFFS])
            if held or not (troop or r[F_PHASE] != IDLE):
                continue  # the track starts again once it acts, or may act
            track = self.tracks.get(uid)
            was = self.aims.get(uid, -1)
            if track is None or any(lost(t) for t in (target, was) if t != -1) \
                    or (was not in (-1, target) and in_dead_zone(r, was)):
                track = [tick, []]
            tracks[uid] = track
            samples = track[1]
            samples.append((tick, r[F_X], r[F_Y]))
            while samples[0][0] < tick - HOLD:
                del samples[0]
            if tick - track[0] < HOLD:
                continue
            xs = [s[1] for s in samples]
            ys = [s[2] for s in samples]
            if max(xs) - min(xs) > BOX or max(ys) - min(ys) > BOX:
                continue
            find_unit("idle" if troop else "hung", r, (target, r[F_PHASE], (min(xs), min(ys), max(xs), max(ys))))
        self.tracks, self.marks, self.aims, self.dying = tracks, marks, aims, dying

        shots = {}
        for p in state["projectiles"]:
            shot = tuple(p)
            first = shots[shot] = self.shots.get(shot, tick)
            if tick - first >= SHOT_HOLD and ("projectile", shot) not in self.reported \
                    and (battle is None or stands_on(cat, battle, shot)):
                find("projectile", shot, -1, p[-1], p[1], p[2], shot)
        self.shots = shots
        spells = {}
        for s in state["spells"]:
            key = (s[0], s[1], s[2], s[5], s[6], s[9])
            first = spells[key] = self.spells.get(key, tick)
            if tick - first >= SPELL_HOLD:
                find("spell", key, -1, s[1], s[3], s[4], tuple(s))
        self.spells = spells
        return found


def judge(cat, arm, plan, overrides=None, last_tick=LAST_TICK, battle=None, look=None):
    """Plays one battle and returns its findings, each (tick, what, uid, card id, x, y, detail).
    `battle`, when given, is a battle to play on instead of a new one (a loaded snapshot);
    `look(tick, battle)`, when given, is called at every look."""
    b = battle if battle is not None else new_battle(cat, arm, plan, overrides)
    every = 2 if plan["crowded"] else LOOK
    watch = Watch(cat)
    findings = []
    tick = json.loads(b.state_json())["tick"]
    while tick < last_tick:
        for _ in range(LOOK // every):
            b.step(commands(cat, b, plan, tick), every)
            tick += every
        state = json.loads(b.state_json())
        tick = state["tick"]
        if look is not None:
            look(tick, b)
        findings += watch.look(tick, state, b)
        if state["game_over"]:
            break
    return findings


def plan_seeds(tag, count, kind):
    rnd = random.Random(f"{tag}:{kind}")
    return [rnd.randrange(2**63) for _ in range(count)]


def plans(cat, tag, count, crowded=False):
    return [battle_plan(cat, seed, crowded) for seed in plan_seeds(tag, count, crowded)]


def champion_plans(cat, tag, count):
    return [champion_plan(cat, seed) for seed in plan_seeds(tag, count, "champions")]
