"""Every champion pressed at every tick around each event of a fight (its own kill, a spell's kill,
a Zap, a Freeze across its length, a knockback, a pull, a hook, a Rage), under each path arm, goes
on acting for the ticks after the press; and where a kill needs no wait before the next target, a
press on the kill's tick too. The scenes and the judging are in press_judge.py."""

import pytest

import kobrant
import press_judge
import troop_judge

CHAMPIONS = press_judge.CHAMPIONS
EVENTS = press_judge.EVENTS
ARMS = list(troop_judge.ARMS)
# The post-kill waits under which nothing holds a unit after its kill: a press on the kill's tick.
NO_WAIT = ("none", "client16402_measured_list")
KILLS = ("kill", "spell_kill")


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


@pytest.mark.parametrize("champion", CHAMPIONS)
@pytest.mark.parametrize("arm", ARMS)
@pytest.mark.parametrize("event", EVENTS)
def test_a_champion_pressed_about_an_event_goes_on_acting(cat, event, arm, champion):
    scene = press_judge.Scene(cat, champion, event, arm)
    # The scene is built as meant: the event lands where it was aimed, and most presses are taken.
    assert scene.event_tick == scene.intended, (str(scene), scene.event_tick, scene.intended)
    assert len(scene.presses) >= len(press_judge.OFFSETS)
    bad = failures(scene)
    assert not bad, report(scene, bad)


@pytest.mark.parametrize("champion", CHAMPIONS)
@pytest.mark.parametrize("arm", ARMS)
@pytest.mark.parametrize("wait", NO_WAIT)
@pytest.mark.parametrize("event", KILLS)
def test_a_champion_pressed_about_a_kill_with_no_post_kill_wait_goes_on_acting(cat, event, wait, arm, champion):
    overrides = press_judge.override(cat, "combat.POST_KILL_RETARGET_WAIT.arm", wait)
    scene = press_judge.Scene(cat, champion, event, arm, overrides, label=f"post-kill wait {wait}")
    bad = failures(scene)
    assert not bad, report(scene, bad)


# --- the judge itself ----------------------------------------------------------------------------

def row(cat, uid, x, y, target=-1, hp=100, stun=0, team=0):
    r = [0] * len(kobrant.ENTITY_FIELDS)
    f = cat.fields
    r[f["uid"]], r[f["team"]], r[f["x"]], r[f["y"]], r[f["hp"]], r[f["max_hp"]] = uid, team, x, y, hp, 1000
    r[f["target_uid"]], r[f["stun_ticks"]], r[f["tower_slot"]], r[f["mount_uid"]] = target, stun, -1, -1
    return r


def watched(cat, frames):
    """Unit 1 watched over `frames`, one list of rows per look: the idle findings' ticks."""
    watch = press_judge.Watch(cat, {1})
    for i, rows in enumerate(frames):
        watch.look(i * press_judge.LOOK, {"entities": rows})
    return [f[0] for f in watch.findings if f[1] == "idle"]


LOOKS = press_judge.HOLD // press_judge.LOOK + 3


@pytest.mark.parametrize("what, frame, idle", [
    ("no target, standing", lambda i: [(1, 1000, 1000, -1)], True),
    ("no target, swinging inside its box", lambda i: [(1, 1000 + 4000 * (i % 2), 1000, -1)], True),
    ("a target that never loses hp", lambda i: [(1, 1000, 1000, 2), (2, 9000, 1000, -1, 500)], True),
    ("targets swapped, none hurt", lambda i: [(1, 1000, 1000, 2 + i % 2), (2, 9000, 1000, -1, 500),
                                              (3, 9000, 5000, -1, 500)], True),
    ("a target hurt now and then", lambda i: [(1, 1000, 1000, 2), (2, 9000, 1000, -1, 900 - 10 * (i // 5))], False),
    ("a target hurt, then let go", lambda i: [(1, 1000, 1000, 2 if i < 8 else -1),
                                              (2, 9000, 1000, -1, 900 - 10 * min(i, 12))], False),
    ("walking", lambda i: [(1, 1000 + 1000 * i, 1000, -1)], False),
    ("stunned", lambda i: [(1, 1000, 1000, -1, 100, 5)], False),
])
def test_the_judge_finds_a_unit_idle_for_its_hold(cat, what, frame, idle):
    frames = [[row(cat, *r) for r in frame(i)] for i in range(LOOKS)]
    found = watched(cat, frames)
    assert bool(found) == idle, what
    if idle:
        assert found[0] == press_judge.HOLD, what


def test_the_judge_reads_a_unit_at_no_hp_or_off_the_arena(cat):
    watch = press_judge.Watch(cat, set())
    watch.look(0, {"entities": [row(cat, 1, cat.width + 1, 1000), row(cat, 2, 1000, 1000, hp=1001)]})
    assert sorted(f[1] for f in watch.findings) == ["hp", "off_arena"]
