"""Champions pressed at every tick around the events of a fight. A scene puts a Blue champion near a
weak Red Knight and lands one event at a chosen tick: the champion's own kill, a spell's kill of its
target, a Zap or a Freeze on it, a knockback (Snowball), a pull (Tornado), a hook (a Red Fisherman)
or a Rage. The foe's hitpoints are set so that it dies on a blow late enough for every spell to be
cast to land on it, and each spell is cast so that it lands on that blow (the spell's kill on the
tick before). Two more kills land on a tick the champion's target dies by another's hand: Arrows on
the blow's own tick, and a tower's shot (the scene set before a Blue princess tower). The scene is
played once, saved at every press tick, and each press is judged from its snapshot for the whole
JUDGED ticks, looking every LOOK ticks (every SETTLED_LOOK once each champion unit has struck since
the press), by the troop judge (troop_judge.py): the champion's units for acting, every unit of the
scene for the rest of its rules.

Used by tests/py/test_press_states.py and bench/press_sweep.py (under every ability option value)."""

import json

import troop_judge

CHAMPIONS = ("MightyMiner", "SkeletonKing", "ArcherQueen", "GoldenKnight", "Monk", "LittlePrince", "Goblinstein",
             "BossBandit")
EVENTS = ("kill", "spell_kill", "zap", "freeze", "knockback", "tornado", "hook", "rage")
# The kills, each landing on a tick the champion's target dies: its own blow, Arrows the tick before
# the blow or on the blow's own tick, a tower's shot.
KILLS = ("kill", "spell_kill", "spell_kill_on_blow", "tower_kill")
ALL_EVENTS = EVENTS + tuple(e for e in KILLS if e not in EVENTS)
# Hand slots (no shuffle, so the deck's first four cards are the hand and a played slot takes the
# next card): Blue plays its champion (Goblinstein only: the others stand at the start), Arrows and
# Rage; Red casts Zap, Freeze, Snowball and Tornado.
BLUE_DECK = (None, "Arrows", "Rage", "Archer", "Giant", "Musketeer", "Valkyrie", "Pekka")
RED_DECK = ("Zap", "Freeze", "Snowball", "Tornado", "Knight", "Archer", "Giant", "Musketeer")
AT = (162000, 225000)        # the champion
FOE_AT = (162000, 262000)    # the weak Red Knight
BETWEEN = (162000, 243500)   # where Red's spells go: they catch the champion
FISHERMAN_AT = (162000, 150000)  # behind the champion, on Blue's side: it hooks the champion back
# Where the tower's kill is fought: the same two, before Blue's left princess tower and in its reach,
# the champion set back so that the GoldenKnight's blow and the tower's shot fall on one tick.
PLACES = {"tower_kill": ((63000, 174000), (63000, 217000))}
# Per event: the cast (team, hand slot, x, y), or None.
CASTS = {"kill": None, "spell_kill": (0, 1, *FOE_AT), "spell_kill_on_blow": (0, 1, *FOE_AT), "zap": (1, 0, *BETWEEN),
         "freeze": (1, 1, *BETWEEN), "knockback": (1, 2, *BETWEEN), "tornado": (1, 3, *BETWEEN), "hook": None,
         "rage": (0, 2, *AT), "tower_kill": None}
# The tick a cast lands on, from the kill blow's.
LANDS = {"spell_kill": -1}
START = 1000
LEAD = 30      # ticks from the champion standing ready to the kill blow, the longest spell flight and more
FIGHT = 240    # ticks of the fight looked at for its blows
SEED = 5
OFFSETS = tuple(range(-3, 13))
JUDGED = 900
LOOK = 20
# Ticks between looks once every champion unit has settled (struck since the press): fewer looks, for
# the same span. The troop judge's rules hold at any spacing, and its HOLD is five of these.
SETTLED_LOOK = 60
BUTTON = 4
FREEZE_SPAN = 90  # ticks past the offsets a Freeze's presses may run (its hold, and a few more)


def catalogue(kobrant):
    """The troop judge's catalogue, with a Knight's hitpoints."""
    cat = troop_judge.Catalogue(kobrant)
    rows = json.loads(kobrant.Battle(None, troop_judge.SLOTS).catalogue_json())
    cat.knight_hp = rows[cat.names.index("Knight")][kobrant.CATALOGUE_FIELDS.index("hitpoints")]
    return cat


# The plays of the scenes of one champion, arm and calibration, which its events share (the plain
# fight, the weak foe's): (champion, arm, overrides, place) -> {run key: record}. Only the last
# such family is kept, so a sweep's memory stays flat.
_RUNS = {"family": None, "records": {}}


class Scene:
    """One champion, one event, one arm and calibration: the ticks it was built to and a snapshot
    at every press tick. `event_tick` is the tick whose step the event lands in (its first change
    to the champion or the foe; a spell's first wave landing; a kill's death), `kill_tick` the
    foe's death without the event, `death_tick` with it; `on_blow`, whether a kill lands on the
    tick of the champion's blow."""

    def __init__(self, cat, champion, event, arm, overrides=None, offsets=OFFSETS, label=None):
        self.cat, self.champion, self.event, self.arm = cat, champion, event, arm
        self.overrides = dict(overrides or {})
        self.label = label if label is not None else "".join(f" {k}={v}" for k, v in self.overrides.items())
        self.ids = {name: cat.names.index(name) for name in (champion, "Knight", "Fisherman")}
        self.options = troop_judge.arm_options(cat, arm, self.overrides)
        self.at, self.foe_at = PLACES.get(event, (AT, FOE_AT))
        self.on_blow = event in ("kill", "spell_kill_on_blow")
        f = cat.fields
        self.columns = tuple(f[k] for k in ("card_id", "x", "y", "hp", "stun_ticks", "knockback_ticks", "buffs",
                                            "deploy_ticks"))
        self.build(offsets)

    # -- playing -----------------------------------------------------------------------------

    def battle(self, foe_hp, fisherman, champion=True):
        cat = self.cat
        b = cat.kobrant.Battle(None, troop_judge.SLOTS, **self.options)
        blue = [cat.names.index(n) for n in (self.champion,) + BLUE_DECK[1:]]
        red = [cat.names.index(n) for n in RED_DECK]
        spawns = [(1, self.ids["Knight"], *self.foe_at, foe_hp)]
        if champion and self.champion != "Goblinstein":
            spawns.append((0, self.ids[self.champion], *self.at, -1))
        if fisherman:
            spawns.append((1, self.ids["Fisherman"], *FISHERMAN_AT, -1))
        b.reset(SEED, [blue, red], 0, START, [10000, 10000], None, spawns)
        return b

    def commands(self, tick):
        out = []
        if self.champion == "Goblinstein" and tick == START and self.played:
            out.append((0, 0, *self.at))
        if self.cast_tick == tick:
            out.append(self.cast)
        return out

    def play(self, b, until, record=None, saves=()):
        """Steps `b` to `until`, one tick at a time; `record[t]` is the rows after tick t's step, and
        `saves` the ticks to save at (before their step). `self.waves[t]` counts the spells alive
        after tick t's step."""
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
                state = json.loads(b.state_json())
                record[tick - 1] = self.view(state)
                self.waves[tick - 1] = len(state["spells"])
        return snapshots

    def view(self, state):
        """The rows a landing changes: every unit but the towers, by uid."""
        f, c = self.cat.fields, self.columns
        uid, slot, buffs = f["uid"], f["tower_slot"], f["buffs"]
        return {r[uid]: tuple(tuple(map(tuple, r[i])) if i == buffs else r[i] for i in c)
                for r in state["entities"] if r[slot] == -1}

    def run(self, foe_hp, fisherman=False, cast=None, until=None, saves=(), champion=True):
        self.cast, self.cast_tick = cast if cast else (None, None)
        self.played = champion
        key = (foe_hp, fisherman, cast, until, champion)
        family = (self.champion, self.arm, tuple(sorted(self.overrides.items())), self.at, self.foe_at)
        if _RUNS["family"] != family:
            _RUNS["family"], _RUNS["records"] = family, {}
        if not saves and key in _RUNS["records"]:
            return _RUNS["records"][key], {}
        record, self.waves = {}, {}
        b = self.battle(foe_hp, fisherman, champion)
        snapshots = self.play(b, until or START + FIGHT, record, saves)
        if not saves:
            _RUNS["records"][key] = record
        return record, snapshots

    def tower_shot(self):
        """What a tower's shot takes off the foe: its first loss standing alone in the tower's reach."""
        knight = self.ids["Knight"]
        alone, _ = self.run(-1, champion=False)
        seen = [v[3] for _, w in sorted(alone.items()) for v in w.values() if v[0] == knight]
        return next(a - b for a, b in zip([self.cat.knight_hp] + seen, seen) if b < a)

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
        elif self.event == "tower_kill":
            # The tower's beat, from the losses of just its shot; on it, a greater loss is its shot
            # and the champion's blow on one tick, the kill sought. Without one, the tower's shot
            # alone, with the champion in its swing.
            shot = self.tower_shot()
            alone = [t for t in blows if before[t] - hp[t] == shot]
            beat = alone[1] - alone[0] if len(alone) > 1 else 0
            both = [t for t in blows if t >= ready + LEAD and beat and (t - alone[0]) % beat == 0
                    and before[t] - hp[t] > shot]
            kill = next(iter(both + [t for t in alone if t >= ready + LEAD]), None)
            self.on_blow = kill in both
        else:
            kill = next((t for t in blows if t >= ready + LEAD), None)
        if kill is None and blows:
            kill = blows[0]
        # The foe comes in with what the blows before the kill leave of it, and one more.
        self.foe_hp_used = self.cat.knight_hp - before[kill] + 1 if kill is not None else -1
        weak, _ = self.run(self.foe_hp_used)
        self.kill_tick = death(weak, foe)
        cast, self.cast_plan = CASTS[self.event], None
        if cast is not None:
            # The spell's flight: cast once when the champion stands ready, seen where it first lands.
            probe, _ = self.run(self.foe_hp_used, cast=(cast, ready))
            delay = first_change(weak, probe) - ready
            estimate = self.kill_tick + LANDS.get(self.event, 0) if self.kill_tick else ready + LEAD
            self.cast_plan = (cast, max(estimate - delay, ready))
            estimate = self.cast_plan[1] + delay
        elif self.event in KILLS:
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
        self.death_tick = death(record, foe)
        if self.event in ("spell_kill", "spell_kill_on_blow"):
            # The first wave's landing: one spell fewer after its step.
            self.event_tick = next((t for t in sorted(record) if t > self.cast_plan[1]
                                    and self.waves[t] < self.waves[t - 1]), None)
        elif self.event in KILLS:
            self.event_tick = self.death_tick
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
        """Loads the snapshot at `press_tick`, presses, and judges the battle for `judged` ticks
        (`follow`): (the press's reason name, the findings)."""
        cat = self.cat
        f = cat.fields
        b = cat.kobrant.Battle(None, troop_judge.SLOTS)  # the snapshot brings the arm and calibration
        b.load(self.snapshots[press_tick])
        (_, reason, *_), = b.step([(0, BUTTON, 0, 0)], 1)
        champ = self.ids[self.champion]
        state = json.loads(b.state_json())
        watch = Watch(cat, {r[f["uid"]] for r in state["entities"]
                            if r[f["team"]] == 0 and r[f["card_id"]] == champ and r[f["tower_slot"]] == -1})
        return cat.kobrant.DEPLOY_REASONS[reason], follow(b, watch, state["tick"], judged)

    def reproducer(self, press_tick=None):
        """What a reader needs to play the case again by hand; a command "on tick T" goes with the
        step that starts at tick T."""
        goblinstein = self.champion == "Goblinstein"
        return (f"Battle(None, SLOTS, **{self.options}); reset({SEED}, decks "
                f"blue={[self.champion, *BLUE_DECK[1:]]} red={list(RED_DECK)}, shuffle 0, start {START}, "
                f"elixir [10000, 10000], spawns Red Knight at {self.foe_at} hp {self.foe_hp_used}"
                f"{'' if goblinstein else f', Blue {self.champion} at {self.at}'}"
                f"{f', Red Fisherman at {FISHERMAN_AT}' if self.event == 'hook' else ''})"
                f"{f'; Blue plays slot 0 at {self.at} on tick {START}' if goblinstein else ''}"
                f"{f'; command {self.cast_plan[0]} on tick {self.cast_plan[1]}' if self.cast_plan else ''}"
                f"{f'; press (0, 4, 0, 0) on tick {press_tick}' if press_tick is not None else ''}"
                f" (event on tick {self.event_tick}, kill on {self.death_tick})")


def follow(battle, watch, tick, judged=JUDGED):
    """Plays `battle`, at `tick` just after a press, on for `judged` ticks with `watch` looking, and
    returns its findings. It looks every LOOK ticks until every living champion unit has settled,
    then every SETTLED_LOOK, to the span's end: a champion that strikes once and then stands for
    good stands inside one box while no target it holds loses hp, and the troop judge's idle rule
    finds it HOLD ticks on. The judging ends early only at the first finding, once the battle is
    decided, or once every champion unit is dead."""
    end = tick + judged
    while tick < end and watch.uids:
        battle.step([], min(LOOK if watch.uids - watch.settled else SETTLED_LOOK, end - tick))
        state = json.loads(battle.state_json())
        tick = state["tick"]
        if watch.look(tick, state, battle) or state["game_over"]:
            break
    return watch.findings


def death(record, uid):
    """The first tick whose step leaves unit `uid` gone or at no hp."""
    return next((t for t in sorted(record) if uid not in record[t] or record[t][uid][3] <= 0), None)


def first_change(base, other, which=lambda v: True):
    """The first tick whose step leaves the units `which` picks other than in `base`."""
    for t in sorted(other):
        a = {u: v for u, v in base.get(t, {}).items() if which(v)}
        b = {u: v for u, v in other[t].items() if which(v)}
        if a != b:
            return t
    return None


ACTING = ("idle", "hung")


class Watch:
    """The troop judge's watch over a pressed champion's battle. Only the champion's units, `uids`,
    are judged for acting: the scene's others stand by its making (a foe held by a spell, a tower
    with no one in reach). Every other rule holds for every unit. An idle finding's detail carries
    the unit's status flags last. A unit that dies leaves `uids`; one that hurt a target between
    two looks with none of the `busy` status bits set at either is `settled`, and the judging of a
    press looks less often once all are, but goes on: a settled unit may yet stand for good."""

    def __init__(self, cat, uids, busy=("underground", "invisible", "ability_windup", "ability_active")):
        self.cat, self.uids, self.champions = cat, set(uids), frozenset(uids)
        self.busy = sum(1 << cat.kobrant.STATUS_BITS.index(name) for name in busy)
        self.judge = troop_judge.Watch(cat)
        self.settled = set()
        self.last = {}   # uid -> (target, status flags) at the last look
        self.marks = {}  # uid -> hp + shield at the last look, of every unit
        self.findings = []

    def look(self, tick, state, battle=None):
        f = self.cat.fields
        F_UID, F_TARGET, F_FLAGS = f["uid"], f["target_uid"], f["status_flags"]
        by_uid = {r[F_UID]: r for r in state["entities"]}
        found = [x if x[1] not in ACTING else (*x[:6], (*x[6], by_uid[x[2]][F_FLAGS]))
                 for x in self.judge.look(tick, state, battle) if x[1] not in ACTING or x[2] in self.champions]
        marks = {u: r[f["hp"]] + r[f["shield"]] for u, r in by_uid.items()}
        for uid in list(self.uids):
            r = by_uid.get(uid)
            if r is None:
                self.uids.discard(uid)
                continue
            target, flags = r[F_TARGET], r[F_FLAGS]
            was = self.last.get(uid)
            if was and not (flags | was[1]) & self.busy \
                    and any(marks.get(t, 0) < self.marks[t] for t in {target, was[0]} if t in self.marks):
                self.settled.add(uid)
            self.last[uid] = (target, flags)
        self.marks = marks
        self.findings += found
        return found
