"""Every champion pressed at every tick around each event of a fight (its own kill, a spell's kill,
a Zap, a Freeze across its length, a knockback, a pull, a hook, a Rage), under each path arm, goes
on acting for the ticks after the press; and where a kill needs no wait before the next target, a
press on the tick its target dies too, whatever kills it: its blow, Arrows before the blow or on
its tick, a tower. The scenes are in press_judge.py, the judging in troop_judge.py."""

import json

import pytest

import kobrant
import press_judge
import troop_judge
from test_troops_act import made_state

CHAMPIONS = press_judge.CHAMPIONS
EVENTS = press_judge.EVENTS
ARMS = list(troop_judge.ARMS)
# The post-kill waits under which nothing holds a unit after its kill: a press on the kill's tick.
NO_WAIT = ("none", "client16402_measured_list")
KILLS = press_judge.KILLS


@pytest.fixture(scope="module")
def cat():
    return press_judge.catalogue(kobrant)


def failures(scene):
    """One line per finding: the press's tick, its offset from the event and its reason."""
    out = []
    for tick in scene.presses:
        reason, found = scene.judge(tick)
        out += [f"  press on tick {tick} (offset {tick - scene.event_tick:+d}, {reason}): {f}" for f in found]
    return out


def report(scene, bad):
    head = f"{scene}: {len(bad)} findings in {len(scene.presses)} presses\n  {scene.reproducer()}\n"
    return head + "\n".join(bad[:8])


@pytest.mark.parametrize("event", EVENTS)
@pytest.mark.parametrize("arm", ARMS)
@pytest.mark.parametrize("champion", CHAMPIONS)
def test_a_champion_pressed_about_an_event_goes_on_acting(cat, event, arm, champion):
    scene = press_judge.Scene(cat, champion, event, arm)
    # The scene is built as meant: the event lands where it was aimed, and most presses are taken.
    assert scene.event_tick == scene.intended, (str(scene), scene.event_tick, scene.intended)
    assert len(scene.presses) >= len(press_judge.OFFSETS)
    bad = failures(scene)
    assert not bad, report(scene, bad)


@pytest.mark.parametrize("event", KILLS)
@pytest.mark.parametrize("wait", NO_WAIT)
@pytest.mark.parametrize("arm", ARMS)
@pytest.mark.parametrize("champion", CHAMPIONS)
def test_a_champion_pressed_about_a_kill_with_no_post_kill_wait_goes_on_acting(cat, event, wait, arm, champion):
    overrides = troop_judge.option_override(kobrant, "combat.POST_KILL_RETARGET_WAIT.arm", wait)
    scene = press_judge.Scene(cat, champion, event, arm, overrides, label=f"post-kill wait {wait}")
    # The target dies on the event's tick, which is pressed; a spell or a tower kills it where aimed.
    assert scene.death_tick == scene.event_tick in scene.presses, (str(scene), scene.death_tick, scene.event_tick)
    if event != "kill":
        assert scene.event_tick == scene.intended, (str(scene), scene.event_tick, scene.intended)
    if event == "tower_kill" and champion == "GoldenKnight":
        # Its place is set so: the tower's shot lands on its blow's tick (the others', in their swing).
        assert scene.on_blow, str(scene)
    bad = failures(scene)
    assert not bad, report(scene, bad)


# --- the judge as the presses use it --------------------------------------------------------------

CHAMPION = 10


def made_looks(cat, name):
    """Looks of one made scene, by tick: the champion's unit is uid 10, a foe it may hit uid 11."""
    knight = dict(kind=0, card_id=cat.names.index("Knight"), x=100000, y=200000)
    foe = dict(knight, uid=11, team=1, y=203000, stun_ticks=5)

    def look(t):
        k = t // press_judge.LOOK
        if name == "the champion standing":
            return [dict(knight, uid=CHAMPION)]
        if name == "the champion swinging inside its box":
            return [dict(knight, uid=CHAMPION, x=100000 + 4000 * (k % 2))]
        if name == "the champion walking":
            return [dict(knight, uid=CHAMPION, y=100000 + 1000 * k)]
        if name == "the champion hurting its foe":
            return [dict(knight, uid=CHAMPION, target_uid=11), dict(foe, hp=1000 - k)]
        if name == "the champion hurting its foe in its ability":
            return [dict(knight, uid=CHAMPION, target_uid=11, status_flags=1 << kobrant.STATUS_BITS.index(
                "ability_active"), y=100000 + 1000 * k), dict(foe, hp=1000 - k)]
        if name == "the champion killing its foe, then standing":
            return [dict(knight, uid=CHAMPION, target_uid=11 if k < 10 else -1)] + \
                ([dict(foe, hp=1000 - 50 * k)] if k < 10 else [])
        if name == "the champion killing its foe, walking on, then standing":
            # Off from tick 200, standing from 500 until the judging ends at 901.
            walked = dict(knight, uid=CHAMPION, y=100000 + 1000 * min(max(k, 10), 25))
            return [dict(walked, target_uid=11 if k < 10 else -1)] + ([dict(foe, hp=1000 - 50 * k)] if k < 10 else [])
        if name == "another unit standing":
            return [dict(knight, uid=12), dict(knight, uid=CHAMPION, y=100000 + 1000 * k)]
        if name == "another unit off the arena":
            return [dict(knight, uid=12, x=-1, stun_ticks=5), dict(foe, uid=CHAMPION, team=0)]
        if name == "another unit above its hitpoints":
            return [dict(knight, uid=12, hp=1001, stun_ticks=5), dict(foe, uid=CHAMPION, team=0)]
        raise KeyError(name)

    return look


class MadeBattle:
    """A battle that plays a made scene: a step moves its tick on, and its state is the scene's look
    at that tick. No unit in it stands at no hp and no shot stands, so the judge asks it no more."""

    def __init__(self, look, tick):
        self.look, self.tick = look, tick

    def step(self, commands, ticks):
        self.tick += ticks
        return []

    def state_json(self):
        return json.dumps(made_state(self.tick, self.look(self.tick)))


@pytest.mark.parametrize("name, kinds, settled", [
    ("the champion standing", {"idle"}, False),
    ("the champion swinging inside its box", {"idle"}, False),
    ("the champion walking", set(), False),
    ("the champion hurting its foe", set(), True),
    ("the champion hurting its foe in its ability", set(), False),
    ("the champion killing its foe, then standing", {"idle"}, True),
    ("the champion killing its foe, walking on, then standing", {"idle"}, True),
    ("another unit standing", set(), False),
    ("another unit off the arena", {"off_arena"}, False),
    ("another unit above its hitpoints", {"hp"}, False),
])
def test_the_press_judge_judges_the_champion_acting_and_every_unit_for_the_rest(cat, name, kinds, settled):
    """Made states judged as a press's battle is, by the judge's own loop over a made battle: from
    the tick after a press on tick 0, for the whole JUDGED ticks but for a finding, which ends it. A
    champion settled by its blows is judged on to the end, and found if it then stands."""
    watch = press_judge.Watch(cat, {CHAMPION})
    battle = MadeBattle(made_looks(cat, name), 1)
    found = press_judge.follow(battle, watch, 1)
    assert {f[1] for f in found} == kinds, found
    assert found or battle.tick == 1 + press_judge.JUDGED, battle.tick
    assert (CHAMPION in watch.settled) == settled
    for f in found:
        assert f[1] in ("off_arena", "hp") or f[2] == CHAMPION
