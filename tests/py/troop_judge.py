"""A strict judge of random battles: every troop goes on acting. Plays random battles over the
whole card table, each side trying a play or an ability press every ten ticks (or, crowded, with
elixir ten times faster and a play tried every two ticks), and looks at the battle every ten ticks
for

- a stranded ground troop: no target, not deploying, not stunned, and inside one 4,500 x 4,500
  box for 300 ticks (a troop that swings back and forth every tick is caught too);
- a hung ground troop: a live target, not stunned, inside one such box for 300 ticks while its
  target's hp + shield do not change;
- a live entity off the arena, an hp outside (0, max_hp], an elixir outside [0, 10000]; a unit at 0
  hp or below is let stand until the next tick's Resolve takes it, as one a death blow kills does.

Used by the tests (a few battles per arm) and by bench/judge_battles.py (many, and under every
calibration option value)."""

import json
import random

SLOTS = [[0, 1, 2], [0, 1, 2]]
MODELS = ["lane_flow_with_local_avoidance", "weighted_grid_astar_community", "post2025_diagonal_with_lookahead"]
ARMS = {"shipped": {},
        **{m: {"calibration_overrides": {"pathfinding.ALGORITHM": json.dumps(m)}} for m in MODELS},
        "trace_fitted_astar": {"path_search": "trace_fitted_astar"}}
REGEN_KEYS = ("match.MANA_REGEN_MS_1X", "match.MANA_REGEN_MS_2X", "match.MANA_REGEN_MS_OVERTIME")

LAST_TICK = 3000
LOOK = 10    # ticks between looks
HOLD = 300   # ticks a troop may stay in one box doing nothing
BOX = 4500   # the box's side, in subtiles
WINDOW = HOLD // LOOK + 1  # looks that span HOLD ticks


class Catalogue:
    """What the plans need of one build's table: the playable cards, the champions, the arena box
    and the regeneration periods to speed up. Built once per module and reused."""

    def __init__(self, kobrant):
        self.kobrant = kobrant
        self.fields = {name: i for i, name in enumerate(kobrant.ENTITY_FIELDS)}
        probe = kobrant.Battle(None, SLOTS)
        rows = json.loads(probe.catalogue_json())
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
    every = 2 if crowded else LOOK
    tries = {}
    for t in range(0, LAST_TICK, every):
        cmds = []
        for team in (0, 1) if not crowded else ((t // every) % 2,):
            half = cat.height // 2
            y = rnd.randrange(half) + (half if team else 0) if rnd.random() < 0.8 else rnd.randrange(cat.height + 1)
            cmds.append((team, rnd.randrange(4), rnd.randrange(cat.width + 1), y, rnd.random() < 0.3))
        tries[t] = cmds
    return {"seed": rnd.randrange(2**63), "decks": decks, "tries": tries, "crowded": crowded}


def arm_options(cat, arm, overrides=None, crowded=False):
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


def new_battle(cat, arm, plan, overrides=None):
    b = cat.kobrant.Battle(None, SLOTS, **arm_options(cat, arm, overrides, plan["crowded"]))
    b.reset(plan["seed"], plan["decks"], 1, 0, None, None, [])
    return b


def reaped_next_tick(cat, battle):
    """The units standing at 0 hitpoints or below that the next tick's Resolve takes: a unit a
    death blow kills stands until then. Asked of a copy, so the battle itself plays on untouched."""
    f = cat.fields
    copy = cat.kobrant.Battle(None, SLOTS)
    copy.load(battle.save())
    before = {r[f["uid"]] for r in json.loads(copy.state_json())["entities"] if r[f["hp"]] <= 0}
    copy.step([], 1)
    standing = {r[f["uid"]] for r in json.loads(copy.state_json())["entities"] if r[f["hp"]] <= 0}
    return before - standing


def judge(cat, arm, plan, overrides=None, last_tick=LAST_TICK, battle=None, look=None):
    """Plays one battle and returns its findings, each (tick, what, uid, card id, x, y, detail).
    `battle`, when given, is a battle to play on instead of a new one (a loaded snapshot);
    `look(tick, battle)`, when given, is called at every look."""
    f = cat.fields
    b = battle if battle is not None else new_battle(cat, arm, plan, overrides)
    every = 2 if plan["crowded"] else LOOK
    findings, reported = [], set()
    tracks = {}  # uid -> (kind, [(x, y, target hp + shield)])
    F_UID, F_TEAM, F_KIND, F_CARD, F_TOWER = f["uid"], f["team"], f["kind"], f["card_id"], f["tower_slot"]
    F_X, F_Y, F_HP, F_MAX, F_FLY = f["x"], f["y"], f["hp"], f["max_hp"], f["flying"]
    F_DEPLOY, F_STUN, F_TARGET, F_SHIELD, F_MOUNT = (f["deploy_ticks"], f["stun_ticks"], f["target_uid"],
                                                      f["shield"], f["mount_uid"])
    tick = json.loads(b.state_json())["tick"]
    while tick < last_tick:
        for _ in range(LOOK // every):
            cmds = []
            for team, slot, x, y, press in plan["tries"].get(tick % LAST_TICK, ()):
                if press:
                    button = next((s for s in (4, 5, 6) if b.check_deploy(team, s, 0, 0) == cat.ok), None)
                    if button is not None:
                        cmds.append((team, button, 0, 0))
                        continue
                cmds.append((team, slot, x, y))
            b.step(cmds, every)
            tick += every
        state = json.loads(b.state_json())
        tick = state["tick"]
        if look is not None:
            look(tick, b)

        def find(what, row, detail=None):
            key = (what, row[F_UID] if row is not None else detail)
            if key in reported:
                return
            reported.add(key)
            findings.append((tick, what, *((row[F_UID], row[F_CARD], row[F_X], row[F_Y]) if row is not None
                                           else (-1, -1, 0, 0)), detail))

        for p in state["players"]:
            if not 0 <= p["elixir_milli"] <= 10000:
                find("elixir", None, (p["team"], p["elixir_milli"]))
        rows = state["entities"]
        by_uid = {r[F_UID]: r for r in rows}
        seen = set()
        reaped = None
        for r in rows:
            if not (0 <= r[F_X] <= cat.width and 0 <= r[F_Y] <= cat.height):
                find("off_arena", r)
            if r[F_HP] <= 0 and reaped is None:
                reaped = reaped_next_tick(cat, b)
            if not 0 < r[F_HP] <= r[F_MAX] and not (r[F_HP] <= 0 and r[F_UID] in reaped):
                find("hp", r, (r[F_HP], r[F_MAX]))
            if r[F_KIND] != 0 or r[F_TOWER] != -1 or r[F_FLY] or r[F_STUN] > 0 or r[F_DEPLOY] > 0 \
                    or r[F_MOUNT] != -1:
                continue
            target = by_uid.get(r[F_TARGET]) if r[F_TARGET] != -1 else None
            if r[F_TARGET] != -1 and target is None:
                continue  # a target not on view (hidden, underground): nothing to judge
            kind = "hung" if target is not None else "stranded"
            mark = target[F_HP] + target[F_SHIELD] if target is not None else 0
            uid = r[F_UID]
            seen.add(uid)
            track = tracks.get(uid)
            if track is None or track[0] != kind or (kind == "hung" and track[2] != r[F_TARGET]):
                track = tracks[uid] = (kind, [], r[F_TARGET])
            samples = track[1]
            samples.append((r[F_X], r[F_Y], mark))
            if len(samples) > WINDOW:
                del samples[0]
            if len(samples) < WINDOW:
                continue
            xs = [s[0] for s in samples]
            ys = [s[1] for s in samples]
            if max(xs) - min(xs) > BOX or max(ys) - min(ys) > BOX:
                continue
            if kind == "hung" and len({s[2] for s in samples}) > 1:
                continue
            find(kind, r, (min(xs), min(ys), max(xs), max(ys)))
        for uid in list(tracks):
            if uid not in seen:
                del tracks[uid]
        if state["game_over"]:
            break
    return findings


def plans(cat, tag, count, crowded=False):
    rnd = random.Random(f"{tag}:{crowded}")
    return [battle_plan(cat, rnd.randrange(2**63), crowded) for _ in range(count)]
