"""Champions pressed at every tick around the events of a fight. A scene puts a Blue champion near a
weak Red Knight and lands one event at a chosen tick: the champion's own kill, a spell's kill of its
target, a Zap or a Freeze on it, a knockback (Snowball), a pull (Tornado), a hook (a Red Fisherman)
or a Rage. The foe's hitpoints are set so that it dies on a blow late enough for every spell to be
cast to land on it, and each spell is cast so that it lands on that blow (the spell's kill on the
tick before). The scene is played once, saved at every press tick, and each press is judged from
its snapshot for JUDGED ticks, looking every LOOK ticks:

- idle: a champion unit stays in one BOX x BOX box for HOLD ticks, not stunned or deploying, while
  no target it held in that time lost hp + shield (it may keep, lose or swap its target meanwhile);
- off_arena, hp: a unit of the scene off the arena or with hp outside (0, max_hp] (a unit a death
  blow kills may stand at no hp until the next tick takes it).

Used by tests/py/test_press_states.py and bench/press_sweep.py (under every ability option value)."""

import json

import troop_judge

CHAMPIONS = ("MightyMiner", "SkeletonKing", "ArcherQueen", "GoldenKnight", "Monk", "LittlePrince", "Goblinstein",
             "BossBandit")
EVENTS = ("kill", "spell_kill", "zap", "freeze", "knockback", "tornado", "hook", "rage")
# Hand slots (no shuffle, so the deck's first four cards are the hand and a played slot takes the
# next card): Blue plays its champion (Goblinstein only: the others stand at the start), Arrows and
# Rage; Red casts Zap, Freeze, Snowball and Tornado.
BLUE_DECK = (None, "Arrows", "Rage", "Archer", "Giant", "Musketeer", "Valkyrie", "Pekka")
RED_DECK = ("Zap", "Freeze", "Snowball", "Tornado", "Knight", "Archer", "Giant", "Musketeer")
AT = (162000, 225000)        # the champion
FOE_AT = (162000, 262000)    # the weak Red Knight
BETWEEN = (162000, 243500)   # where Red's spells go: they catch the champion
FISHERMAN_AT = (162000, 150000)  # behind the champion, on Blue's side: it hooks the champion back
# Per event: the cast (team, hand slot, x, y), or None.
CASTS = {"kill": None, "spell_kill": (0, 1, *FOE_AT), "zap": (1, 0, *BETWEEN), "freeze": (1, 1, *BETWEEN),
         "knockback": (1, 2, *BETWEEN), "tornado": (1, 3, *BETWEEN), "hook": None, "rage": (0, 2, *AT)}
START = 1000
LEAD = 30      # ticks from the champion standing ready to the kill blow, the longest spell flight and more
FIGHT = 240    # ticks of the fight looked at for its blows
SEED = 5
OFFSETS = tuple(range(-3, 13))
JUDGED = 900
LOOK = 20
HOLD = 300
BOX = 4500
BUTTON = 4
FREEZE_SPAN = 90  # ticks past the offsets a Freeze's presses may run (its hold, and a few more)


def catalogue(kobrant):
    """The troop judge's catalogue, with the names of the table and a Knight's hitpoints."""
    cat = troop_judge.Catalogue(kobrant)
    rows = json.loads(kobrant.Battle(None, troop_judge.SLOTS).catalogue_json())
    cat.names = [r[0] for r in rows]
    cat.knight_hp = rows[cat.names.index("Knight")][kobrant.CATALOGUE_FIELDS.index("hitpoints")]
    return cat


def rows_of(cat, battle):
    state = json.loads(battle.state_json())
    return state, [dict(zip(cat.kobrant.ENTITY_FIELDS, r)) for r in state["entities"]]


class Scene:
    """One champion, one event, one arm and calibration: the ticks it was built to and a snapshot
    at every press tick. `event_tick` is the tick whose step the event lands in (its first change
    to the champion or the foe), `kill_tick` the foe's death."""

    def __init__(self, cat, champion, event, arm, overrides=None, offsets=OFFSETS, label=None):
        self.cat, self.champion, self.event, self.arm = cat, champion, event, arm
        self.overrides = dict(overrides or {})
        self.label = label if label is not None else "".join(f" {k}={v}" for k, v in self.overrides.items())
        self.ids = {name: cat.names.index(name) for name in (champion, "Knight", "Fisherman")}
        self.options = troop_judge.arm_options(cat, arm, self.overrides)
        self.build(offsets)

    # -- playing -----------------------------------------------------------------------------

    def battle(self, foe_hp, fisherman):
        cat = self.cat
        b = cat.kobrant.Battle(None, troop_judge.SLOTS, **self.options)
        blue = [cat.names.index(n) for n in (self.champion,) + BLUE_DECK[1:]]
        red = [cat.names.index(n) for n in RED_DECK]
        spawns = [(1, self.ids["Knight"], *FOE_AT, foe_hp)]
        if self.champion != "Goblinstein":
            spawns.append((0, self.ids[self.champion], *AT, -1))
        if fisherman:
            spawns.append((1, self.ids["Fisherman"], *FISHERMAN_AT, -1))
        b.reset(SEED, [blue, red], 0, START, [10000, 10000], None, spawns)
        return b

    def commands(self, tick):
        out = []
        if self.champion == "Goblinstein" and tick == START:
            out.append((0, 0, *AT))
        if self.cast_tick == tick:
            out.append(self.cast)
        return out

    def play(self, b, until, record=None, saves=()):
        """Steps `b` to `until`, one tick at a time; `record[t]` is the rows after tick t's step, and
        `saves` the ticks to save at (before their step)."""
        snapshots = {}
        tick = json.loads(b.state_json())["tick"]
        while tick < until:
            if tick in saves:
                snapshots[tick] = b.save()
            cmds = self.commands(tick)
            for (team, slot, *_), (_, reason, *_) in zip(cmds, b.step(cmds, 1)):
                if reason != self.cat.ok:
                    raise RuntimeError(f"{self}: play of slot {slot} by {team} at {tick} refused: "
                                       f"{self.cat.kobrant.DEPLOY_REASONS[reason]}")
            tick += 1
            if record is not None:
                record[tick - 1] = self.view(b)
        return snapshots

    def view(self, b):
        """The rows a landing changes: every unit but the towers, by uid."""
        _, rows = rows_of(self.cat, b)
        return {r["uid"]: (r["card_id"], r["x"], r["y"], r["hp"], r["stun_ticks"], r["knockback_ticks"],
                           tuple(map(tuple, r["buffs"])), r["deploy_ticks"])
                for r in rows if r["tower_slot"] == -1}

    def run(self, foe_hp, fisherman=False, cast=None, until=None, saves=()):
        self.cast, self.cast_tick = cast if cast else (None, None)
        record = {}
        b = self.battle(foe_hp, fisherman)
        snapshots = self.play(b, until or START + FIGHT, record, saves)
        return record, snapshots

    # -- building ----------------------------------------------------------------------------

    def build(self, offsets):
        knight, champ = self.ids["Knight"], self.ids[self.champion]
        is_champ = lambda v: v[0] == champ
        hook = self.event == "hook"
        full, _ = self.run(-1)
        foe = next(u for u, v in full[START].items() if v[0] == knight)
        hp = {t: v[foe][3] if foe in v else 0 for t, v in full.items()}
        before = {t: hp.get(t - 1, self.cat.knight_hp) for t in hp}
        # Ready: every champion unit down and deployed (Goblinstein deploys from the hand).
        ready = next((t for t, v in sorted(full.items())
                      if any(map(is_champ, v.values())) and all(w[7] == 0 for w in v.values() if is_champ(w))),
                     START)
        blows = [t for t in sorted(hp) if hp[t] < before[t]]
        estimate = None
        if hook:
            estimate = first_change(full, self.run(-1, fisherman=True)[0], is_champ)
            # The kill just before the hook lands, so that the hook finds the champion after it.
            kill = max((t for t in blows if estimate is not None and t <= estimate), default=None)
        else:
            kill = next((t for t in blows if t >= ready + LEAD), None)
        if kill is None and blows:
            kill = blows[0]
        # The foe comes in with what the blows before the kill leave of it, and one more.
        self.foe_hp_used = self.cat.knight_hp - before[kill] + 1 if kill is not None else -1
        weak, _ = self.run(self.foe_hp_used)
        self.kill_tick = next((t for t in sorted(weak) if foe not in weak[t] or weak[t][foe][3] <= 0), None)
        cast, self.cast_plan = CASTS[self.event], None
        if cast is not None:
            # The spell's flight: cast once when the champion stands ready, seen where it first lands.
            probe, _ = self.run(self.foe_hp_used, cast=(cast, ready))
            delay = first_change(weak, probe) - ready
            estimate = self.kill_tick - (self.event == "spell_kill") if self.kill_tick else ready + LEAD
            self.cast_plan = (cast, max(estimate - delay, ready))
            estimate = self.cast_plan[1] + delay
        elif self.event == "kill":
            estimate = self.kill_tick
        else:
            estimate = first_change(weak, self.run(self.foe_hp_used, fisherman=True)[0], is_champ)
        if estimate is None:
            raise RuntimeError(f"{self}: the event never lands")
        self.intended = estimate
        first = estimate + min(offsets) - 5
        last = estimate + max(offsets) + 5 + (FREEZE_SPAN if self.event == "freeze" else 0)
        record, self.snapshots = self.run(self.foe_hp_used, fisherman=hook, cast=self.cast_plan, until=last + 1,
                                          saves=range(first, last + 1))
        if self.event == "kill":
            self.event_tick = next((t for t in sorted(record) if foe not in record[t] or record[t][foe][3] <= 0),
                                   None)
        else:
            self.event_tick = first_change(weak, record, is_champ if hook else lambda v: True)
        presses = list(offsets)
        if self.event == "freeze":
            # Pressed across the whole freeze, and a few ticks after.
            stun = max(v[4] for v in record[self.event_tick].values() if is_champ(v))
            presses = range(min(offsets), max(max(offsets), stun + 3) + 1)
        self.presses = [self.event_tick + o for o in presses if self.event_tick + o in self.snapshots]

    def __str__(self):
        return f"{self.champion} {self.event} [{self.arm}{self.label and ' ' + self.label.strip()}]"

    # -- judging -----------------------------------------------------------------------------

    def judge(self, press_tick, judged=JUDGED):
        """Loads the snapshot at `press_tick`, presses, and judges the champion for `judged` ticks:
        (the press's reason name, the findings). The judging ends early once every champion unit
        is dead or has settled (hurt a target with its ability over)."""
        cat = self.cat
        f = cat.fields
        b = cat.kobrant.Battle(None, troop_judge.SLOTS, **self.options)
        b.load(self.snapshots[press_tick])
        (_, reason, *_), = b.step([(0, BUTTON, 0, 0)], 1)
        champ = self.ids[self.champion]
        rows = json.loads(b.state_json())["entities"]
        watch = Watch(cat, {r[f["uid"]] for r in rows if r[f["team"]] == 0 and r[f["card_id"]] == champ
                            and r[f["tower_slot"]] == -1})
        tick = press_tick + 1
        while tick < press_tick + 1 + judged and watch.uids - watch.settled:
            b.step([], LOOK)
            state = json.loads(b.state_json())
            tick = state["tick"]
            if watch.look(tick, state, b) or state["game_over"]:
                break
        return cat.kobrant.DEPLOY_REASONS[reason], watch.findings

    def reproducer(self, press_tick=None):
        """What a reader needs to play the case again by hand; a command "on tick T" goes with the
        step that starts at tick T."""
        goblinstein = self.champion == "Goblinstein"
        return (f"Battle(None, SLOTS, **{self.options}); reset({SEED}, decks "
                f"blue={[self.champion, *BLUE_DECK[1:]]} red={list(RED_DECK)}, shuffle 0, start {START}, "
                f"elixir [10000, 10000], spawns Red Knight at {FOE_AT} hp {self.foe_hp_used}"
                f"{'' if goblinstein else f', Blue {self.champion} at {AT}'}"
                f"{f', Red Fisherman at {FISHERMAN_AT}' if self.event == 'hook' else ''})"
                f"{f'; Blue plays slot 0 at {AT} on tick {START}' if goblinstein else ''}"
                f"{f'; command {self.cast_plan[0]} on tick {self.cast_plan[1]}' if self.cast_plan else ''}"
                f"{f'; press (0, 4, 0, 0) on tick {press_tick}' if press_tick is not None else ''}"
                f" (event on tick {self.event_tick}, kill on {self.kill_tick})")


def first_change(base, other, which=lambda v: True):
    """The first tick whose step leaves the units `which` picks other than in `base`."""
    for t in sorted(other):
        a = {u: v for u, v in base.get(t, {}).items() if which(v)}
        b = {u: v for u, v in other[t].items() if which(v)}
        if a != b:
            return t
    return None


class Watch:
    """Looks at some units every few ticks and finds the ones idle for HOLD ticks, and every unit of
    the battle off the arena or with hp out of range. `look(tick, state, battle)` takes the parsed
    state view and returns the findings new at that look, each (tick, what, uid, card id, x, y,
    detail). A unit that dies leaves `uids`; one that hurt a target between two looks with none of
    the `busy` status bits set is `settled`, and the judging of a press may end once all are."""

    def __init__(self, cat, uids, busy=("underground", "invisible", "ability_windup", "ability_active")):
        self.cat, self.uids = cat, set(uids)
        self.busy = sum(1 << cat.kobrant.STATUS_BITS.index(name) for name in busy)
        self.samples = {u: [] for u in self.uids}  # uid -> [(tick, x, y, held, target, {target: hp + shield})]
        self.settled = set()
        self.findings = []

    def find(self, tick, what, r, detail=None):
        f = self.cat.fields
        self.findings.append((tick, what, r[f["uid"]], r[f["card_id"]], r[f["x"]], r[f["y"]], detail))

    def look(self, tick, state, battle=None):
        cat, f = self.cat, self.cat.fields
        rows, before = state["entities"], len(self.findings)
        F_UID, F_X, F_Y, F_HP, F_MAX, F_SHIELD = f["uid"], f["x"], f["y"], f["hp"], f["max_hp"], f["shield"]
        F_TARGET, F_STUN, F_DEPLOY, F_FLAGS = f["target_uid"], f["stun_ticks"], f["deploy_ticks"], f["status_flags"]
        by_uid = {r[F_UID]: r for r in rows}
        reaped = None
        for r in rows:
            if not (0 <= r[F_X] <= cat.width and 0 <= r[F_Y] <= cat.height):
                self.find(tick, "off_arena", r)
            if not 0 < r[F_HP] <= r[F_MAX]:
                if r[F_HP] <= 0 and reaped is None:
                    reaped = troop_judge.reaped_next_tick(cat, battle) if battle is not None else set()
                if not (r[F_HP] <= 0 and r[F_UID] in reaped):
                    self.find(tick, "hp", r, (r[F_HP], r[F_MAX]))
        for uid in list(self.uids):
            r = by_uid.get(uid)
            if r is None:
                self.uids.discard(uid)
                continue
            samples = self.samples[uid]
            # What every target held in the window stands at now (gone: 0).
            held = {s[4] for s in samples} | {r[F_TARGET]}
            marks = {t: (by_uid[t][F_HP] + by_uid[t][F_SHIELD] if t in by_uid else 0) for t in held if t != -1}
            if samples and not r[F_FLAGS] & self.busy and not samples[-1][6] & self.busy \
                    and any(marks[t] < m for t, m in samples[-1][5].items() if t in marks):
                self.settled.add(uid)
            samples.append((tick, r[F_X], r[F_Y], r[F_STUN] > 0 or r[F_DEPLOY] > 0, r[F_TARGET], marks,
                            r[F_FLAGS]))
            while samples[0][0] < tick - HOLD:
                del samples[0]
            if samples[0][0] > tick - HOLD:
                continue
            xs = [s[1] for s in samples]
            ys = [s[2] for s in samples]
            if max(xs) - min(xs) > BOX or max(ys) - min(ys) > BOX or any(s[3] for s in samples):
                continue
            # Hurt: a target held in the window stands lower at a later look than at an earlier one.
            hurt = False
            for t in {s[4] for s in samples} - {-1}:
                seen = [s[5][t] for s in samples if t in s[5]]
                hurt = hurt or any(b < a for a, b in zip(seen, seen[1:]))
            if not hurt:
                self.find(tick, "idle", r, (min(xs), min(ys), max(xs), max(ys), r[F_TARGET], r[f["attack_phase"]],
                                            r[F_FLAGS]))
                self.uids.discard(uid)
        return self.findings[before:]


def override(cat, path, value):
    """The calibration override that sets one option, `section.KEY` or `section.KEY.field` (an
    option inside a key whose value is a record), to `value`: {section.KEY: JSON text}."""
    section, key, *field = path.split(".")
    if not field:
        return {f"{section}.{key}": json.dumps(value)}
    calib = json.loads(cat.kobrant.EMBEDDED_CALIBRATION_JSON)
    record = dict(calib[section][key]["value"])
    record[field[0]] = value
    return {f"{section}.{key}": json.dumps(record)}
