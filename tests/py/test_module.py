import importlib
import shutil
import subprocess
import sys
import textwrap

import pytest

import kobrant

ALL = [
    "__doc__",
    "SUBTILE",
    "SUBTILE_PER_MILLITILE",
    "Battle",
    "contact_step16402",
    "start_pushback16402",
    "pushback_step16402",
    "DEPLOY_REASONS",
    "ENTITY_FIELDS",
    "STATUS_BITS",
    "UNIT_ROLES",
    "PROJECTILE_FIELDS",
    "SPELL_FIELDS",
    "SPELL_MOTIONS",
    "CATALOGUE_FIELDS",
    "CARD_KINDS",
    "EMBEDDED_CALIBRATION_JSON",
    "EMBEDDED_ARENA_JSON",
    "EMBEDDED_RARITIES_CSV",
    "EMBEDDED_GLOBALS_CSV",
    "EMBEDDED_CARDS_JSON",
    "card_table_source",
    "SNAPSHOT_FORMAT",
    "HAND_SIZE",
    "ABILITY_BUTTONS",
    "TERRITORY_MODEL",
]

NAME_LISTS = {
    "DEPLOY_REASONS": [
        "OK", "BAD_TEAM", "BAD_SLOT", "EMPTY_SLOT", "NOT_ENOUGH_ELIXIR", "OUT_OF_ARENA",
        "WATER", "NO_DEPLOY", "OUT_OF_TERRITORY", "OCCUPIED", "GAME_OVER", "DUPLICATE_TEAM",
        "ENGINE_ERROR", "TOO_EARLY", "NOTHING_TO_MIRROR", "NO_HERO", "ABILITY_NOT_READY",
        "ABILITY_SPENT", "CARD_PENDING",
    ],
    "ENTITY_FIELDS": [
        "uid", "team", "kind", "card_id", "tower_slot", "x", "y", "hp", "max_hp", "radius",
        "flying", "deploy_ticks", "stun_ticks", "knockback_ticks", "footprint", "target_uid",
        "attack_phase", "facing", "shield", "buffs", "status_flags", "level", "mount_uid",
        "charge", "dest_x", "dest_y", "ability_ticks", "unit_type",
    ],
    "STATUS_BITS": [
        "underground", "invisible", "hidden", "evolved", "hero", "clone", "ability_windup",
        "ability_active", "charged", "grounded",
    ],
    "UNIT_ROLES": ["own", "second_summon", "spawn", "death_spawn", "release"],
    "PROJECTILE_FIELDS": [
        "team", "x", "y", "aim_x", "aim_y", "target_uid", "splash", "firer_card_id",
    ],
    "SPELL_FIELDS": [
        "team", "card_id", "motion", "x", "y", "aim_x", "aim_y", "delay_ticks", "travelled",
        "length", "hits", "ticks_flown",
    ],
    "SPELL_MOTIONS": [
        "FLIGHT", "AIRBORNE", "ROLLING", "AREA", "PULSING", "FUSE", "STRIKES", "SCHEDULED",
    ],
    "CATALOGUE_FIELDS": [
        "name", "placement", "elixir", "count", "radius", "flying", "hitpoints",
        "footprint_tiles", "card_kind", "variants", "hero", "champion", "evo_cycle",
    ],
    "CARD_KINDS": ["TROOP", "BUILDING", "SPELL"],
}

BATTLE_SIGNATURE = (
    "(card_names, slot_of_k, path_search=None, ground_y_clamp=None, ground_deploy_point=None, "
    "calibration_overrides=None, death_spawn_pushback=None, level=None, tower_level=None, "
    "tap_snap=None)"
)


def test_module_is_the_abi3_extension():
    assert kobrant.__name__ == "kobrant"
    assert kobrant.__file__.endswith(".abi3.so")


@pytest.mark.skipif(shutil.which("nm") is None, reason="needs nm")
def test_the_module_exports_its_entry_point_alone():
    # Two builds loaded in one process (a parity tool comparing them) must not bind to each other's
    # engine code.
    out = subprocess.run(["nm", "-D", "--defined-only", kobrant.__file__], capture_output=True, text=True,
                         check=True).stdout
    assert [line.split()[-1] for line in out.splitlines() if line.strip()] == ["PyInit_kobrant"]


def test_all_lists_the_attributes_in_the_order_they_were_added():
    assert kobrant.__all__ == ALL
    # dir() of a module is sorted, so compare the dict's insertion order instead.
    added = [name for name in vars(kobrant) if name in ALL]
    assert added == ALL


def test_scalar_constants():
    assert type(kobrant.__doc__) is str and "deterministic, integer-only" in kobrant.__doc__
    assert (kobrant.SUBTILE, kobrant.SUBTILE_PER_MILLITILE) == (18000, 18)
    assert (kobrant.SNAPSHOT_FORMAT, kobrant.HAND_SIZE, kobrant.ABILITY_BUTTONS) == (20, 4, 3)
    assert kobrant.HAND_SIZE + kobrant.ABILITY_BUTTONS == 7
    assert kobrant.TERRITORY_MODEL == "enemy_tower_no_deploy_rects"


@pytest.mark.parametrize("name", NAME_LISTS)
def test_name_lists(name):
    value = getattr(kobrant, name)
    assert type(value) is list
    assert value == NAME_LISTS[name]
    assert all(type(row) is str for row in value)


def test_reimport_gives_the_same_module_object():
    first = sys.modules.pop("kobrant")
    try:
        again = importlib.import_module("kobrant")
        assert again is first
        assert again.__all__ == ALL  # each name once
    finally:
        sys.modules["kobrant"] = first


# Runs in a fresh process, so that the main interpreter imports the module first whatever the
# test order. Prints what a sub-interpreter's import gave.
SUBINTERPRETER_PROBE = textwrap.dedent(
    """
    import os, sys, tempfile
    import kobrant
    handle, out = tempfile.mkstemp()
    os.close(handle)
    code = (
        "try:\\n"
        "    import kobrant\\n"
        "    result = 'imported'\\n"
        "except ImportError as e:\\n"
        "    result = 'ImportError: ' + str(e)\\n"
        f"open({out!r}, 'w').write(result)\\n"
    )
    try:
        import _testcapi
        _testcapi.run_in_subinterp(code)
    except ImportError:
        try:
            import _interpreters as subinterpreters
        except ImportError:
            try:
                import _xxsubinterpreters as subinterpreters
            except ImportError:
                print("SKIP")
                sys.exit(0)
        interp = subinterpreters.create()
        subinterpreters.run_string(interp, code)
        subinterpreters.destroy(interp)
    print(open(out).read())
    os.unlink(out)
    # The main interpreter keeps its module.
    assert kobrant.Battle.rng_stream(42, 1) == [1085446021]
    """
)


def test_a_second_interpreter_is_refused():
    import subprocess

    run = subprocess.run(
        [sys.executable, "-c", SUBINTERPRETER_PROBE], capture_output=True, text=True, check=True
    )
    if run.stdout.strip() == "SKIP":
        pytest.skip("this Python cannot create sub-interpreters")
    assert run.stdout.startswith("ImportError: "), run.stdout + run.stderr
    assert "sub-interpreters" in run.stdout or "subinterpreters" in run.stdout


def test_battle_class_doc_and_text_signature():
    Battle = kobrant.Battle
    assert Battle.__name__ == "Battle"
    assert Battle.__module__ == "kobrant"
    assert Battle.__doc__ == "One battle behind the Python `Engine` protocol."
    assert Battle.__text_signature__ == BATTLE_SIGNATURE


# The full table in its order; the rows whose subsystem is not built yet are absent.
METHODS = [
    ("catalogue_json", "($self)"),
    ("unit_hitpoints", "($self, card_id, level)"),
    ("card_level", "($self)"),
    ("tower_level", "($self)"),
    ("provenance", "()"),
    ("territory_model", "()"),
    ("tower_no_deploy_rects", "($self)"),
    ("tower_positions", "()"),
    ("passable_half_cells", "()"),
    ("rng_stream", "(seed, n)"),
    (
        "reset",
        "($self, seed, decks, shuffle, start_tick, elixir_milli, tower_hp, spawns, forms=None, levels=None, "
        "tower_levels=None)",
    ),
    ("set_command_delay_ticks", "($self, blue, red)"),
    ("command_delay_ticks", "($self)"),
    ("pending_commands", "($self, team)"),
    ("commands_run", "($self)"),
    ("check_deploy", "($self, team, slot, x, y)"),
    ("building_placement", "($self, team, card_name, x, y)"),
    ("formation_preview", "($self, team, card_name, x, y)"),
    ("step", "($self, commands, ticks)"),
    ("step_commands_run", "($self)"),
    ("state_json", "($self)"),
    ("unit_types_json", "($self)"),
    ("unit_types_digest", "($self)"),
    ("calibration_overrides", "($self)"),
    ("save", "($self)"),
    ("load", "($self, blob)"),
    ("state_hash", "($self)"),
    ("hand_costs", "($self, team)"),
    ("mirror_target", "($self, team)"),
    ("hidden_uids", "($self)"),
    ("spawner_states", "($self)"),
    ("enchant_states", "($self)"),
    ("enchant_timers", "($self)"),
    ("charge_states", "($self)"),
    ("hide_states", "($self)"),
    ("rider_states", "($self)"),
    ("clone_states", "($self)"),
    ("debug_units", "($self)"),
    ("debug_contact", "($self)"),
    ("debug_nudge", "($self, uid, dx, dy)"),
]


def test_battle_methods_in_table_order_with_signatures():
    Battle = kobrant.Battle
    methods = [name for name in vars(Battle) if not name.startswith("__")]
    assert methods == [name for name, _ in METHODS]
    for name, sig in METHODS:
        method = getattr(Battle, name)
        assert method.__text_signature__ == sig, name
        assert method.__doc__ and not method.__doc__.startswith(name + "("), name


def test_card_table_source_is_embedded():
    assert kobrant.card_table_source() == "embedded"
    assert kobrant.card_table_source.__text_signature__ == "()"


@pytest.mark.parametrize(
    "attribute, path",
    [
        ("EMBEDDED_CALIBRATION_JSON", "data/calibration.json"),
        ("EMBEDDED_ARENA_JSON", "data/derived/arena.json"),
        ("EMBEDDED_GLOBALS_CSV", "data/globals.csv"),
        ("EMBEDDED_RARITIES_CSV", "data/rarities.csv"),
        ("EMBEDDED_CARDS_JSON", "data/derived/cards.json"),
    ],
)
def test_embedded_texts_are_the_data_files(attribute, path):
    from pathlib import Path

    root = Path(__file__).resolve().parents[2]
    assert getattr(kobrant, attribute) == (root / path).read_text(encoding="utf-8")


def test_territory_model_is_the_module_constant():
    assert kobrant.Battle.territory_model() == kobrant.TERRITORY_MODEL
    assert kobrant.Battle.territory_model.__text_signature__ == "()"
