#pragma once
// The snapshot document: the record `Snapshot` of 55 members in saved order, and `FormatOnly`,
// the pre-read of its first member. The battle's saved fields keep their names here, so the
// load moves them across one by one (snapshot_load.cpp); the save writes straight from the
// battle in the same order (snapshot_save.cpp).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calib/calib.hpp"
#include "json/record.hpp"
#include "snapshot/calib_copy.hpp"
#include "state/battle_state.hpp"
#include "state/records_entities.hpp"

namespace kobrant {

inline constexpr std::uint32_t kSnapshotFormat = 20;

// A model stored as its bare one-digit code; a code past the enum's variants is refused.
template <class E>
struct ModelCode {
  E value{};
};

inline constexpr std::array<std::string_view, 2> json_enum_names(TowerSightReading) {
  return {"UnitsSeeTowersFarther", "TowersSeeUnitsFarther"};
}

}  // namespace kobrant

namespace kobrant::json {

template <class E>
struct Codec<ModelCode<E>> {
  static std::string expecting() { return "u8"; }
  static std::string unknown(unsigned code) {
    return "unknown " + std::string(CalibEnum<E>::name) + " code " + std::to_string(code);
  }
  static Status read_text(Cursor& c, ModelCode<E>& out) {
    std::uint8_t code = 0;
    if (auto st = Codec<std::uint8_t>::read_text(c, code); !st) return st;
    if (code >= CalibEnum<E>::variants.size()) return std::unexpected(c.error(unknown(code)));
    out.value = static_cast<E>(code);
    return {};
  }
  static Status read_value(Value& v, ModelCode<E>& out) {
    std::uint8_t code = 0;
    if (auto st = Codec<std::uint8_t>::read_value(v, code); !st) return st;
    if (code >= CalibEnum<E>::variants.size()) return std::unexpected(unknown(code));
    out.value = static_cast<E>(code);
    return {};
  }
  static void write(Writer& w, const ModelCode<E>& m) { w.uint(static_cast<std::uint64_t>(m.value)); }
};

template <>
struct Codec<FootprintModel> {
  static constexpr auto& names = CalibEnum<FootprintModel>::variants;
  static std::string expecting() { return "variant identifier"; }
  static Status read_text(Cursor& c, FootprintModel& out) {
    auto i = detail::read_variant_text(c, names.data(), names.size());
    if (!i) return std::unexpected(std::move(i.error()));
    out = static_cast<FootprintModel>(*i);
    return {};
  }
  static Status read_value(Value& v, FootprintModel& out) {
    auto i = detail::read_variant_value(v, names.data(), names.size());
    if (!i) return std::unexpected(std::move(i.error()));
    out = static_cast<FootprintModel>(*i);
    return {};
  }
  static void write(Writer& w, const FootprintModel& m) { w.string(names[static_cast<std::size_t>(m)]); }
};

// The calibration copy, through its own table-driven reader and writer.
template <>
struct Codec<Calib> {
  static std::string expecting() { return "struct Calib"; }
  static Status read_text(Cursor& c, Calib& out) {
    auto r = deserialize_calib_text(c);
    if (!r) return std::unexpected(std::move(r.error()));
    out = std::move(*r);
    return {};
  }
  static Status read_value(Value& v, Calib& out) {
    auto r = deserialize_calib_value(std::move(v));
    if (!r) return std::unexpected(std::move(r.error()));
    out = std::move(*r);
    return {};
  }
  static void write(Writer& w, const Calib& c) { serialize_calib_text(c, w); }
};

}  // namespace kobrant::json

namespace kobrant {

struct FormatOnly {
  std::uint32_t format = 0;
  static constexpr auto json_record() {
    return json::record<FormatOnly>("FormatOnly", json::required("format", &FormatOnly::format));
  }
};

struct Snapshot {
  std::uint32_t format = 0;
  std::uint64_t cards_fingerprint = 0;
  std::uint64_t arena_fingerprint = 0;
  Calib calib;
  ModelCode<PathModel> path_model;
  ModelCode<PushModel> push_model;
  FootprintModel footprint_model{};
  TowerSightReading tower_sight_reading{};
  PerTeamNames decks;
  PerTeamI32 card_level{};
  PerTeamI32 tower_level{};
  PerTeamI32Lists deck_levels;
  bool shuffle_decks = false;
  std::int32_t bucket_subtiles = 0;
  Entities ents;
  Rng rng;
  PerTeamPlayers players;
  DamageBuffer dmg;
  std::vector<Projectile> projectiles;
  std::vector<Spell> spells;
  EffectBuffer effects;
  std::vector<PendingSpawn> spawn_queue;
  std::vector<EntityId> death_queue;
  std::uint32_t tick = 0;
  PerTeamU8 crowns{};
  TowerIds towers{};
  TowerFlags towers_down{};
  PerTeamOptI32 king_wake_ms{};
  PerTeamBool king_active{};
  bool overtime = false;
  SavedOutcome outcome;
  LifetimeList lifetime_ms;
  std::vector<std::int32_t> lifetime_acc;
  std::int64_t mana_unit = 0;
  PerTeamI64 mana_rate{};
  std::optional<GridSaved> grid16402;
  std::vector<Scheduled> scheduled;
  PerTeamForms forms;
  EvoBoard evo;
  std::vector<HeroUnit> hero_units;
  std::vector<ChainRun> chains;
  std::vector<ThrowRun> throws;
  std::vector<SpinRun> spins;
  std::vector<LiftRun> lifts;
  std::vector<QuestRun> quests;
  std::vector<FallRun> falls;
  TauntBoard taunts;
  std::optional<std::uint32_t> client_rng;
  WarpBoard warps;
  SlapBoard slaps;
  DeflectList deflects;
  std::vector<LadderAsk> ladder_asks;
  PerTeamU32 command_delay_ticks{};
  std::vector<PendingCommand> commands;
  std::uint64_t state_hash = 0;

  // f(name, field) for every member that is one of the battle's saved fields, in saved order.
  template <class F>
  void visit_saved_fields(F&& f) {
#define KOBRANT_SNAPSHOT_FIELD_VISIT(name, type, init) f(std::string_view{#name}, name);
    KOBRANT_BATTLE_SAVED_FIELDS(KOBRANT_SNAPSHOT_FIELD_VISIT)
#undef KOBRANT_SNAPSHOT_FIELD_VISIT
  }

  static constexpr auto json_record() {
    using R = Snapshot;
    using json::defaulted;
    using json::optional;
    using json::optional_may_end;
    using json::required;
    return json::record<R>(
        "Snapshot", required("format", &R::format), required("cards_fingerprint", &R::cards_fingerprint),
        required("arena_fingerprint", &R::arena_fingerprint), required("calib", &R::calib),
        required("path_model", &R::path_model), required("push_model", &R::push_model),
        required("footprint_model", &R::footprint_model), required("tower_sight_reading", &R::tower_sight_reading),
        required("decks", &R::decks), required("card_level", &R::card_level),
        required("tower_level", &R::tower_level), defaulted("deck_levels", &R::deck_levels),
        required("shuffle_decks", &R::shuffle_decks), required("bucket_subtiles", &R::bucket_subtiles),
        required("ents", &R::ents), required("rng", &R::rng), required("players", &R::players),
        required("dmg", &R::dmg), required("projectiles", &R::projectiles), required("spells", &R::spells),
        required("effects", &R::effects), required("spawn_queue", &R::spawn_queue),
        required("death_queue", &R::death_queue), required("tick", &R::tick), required("crowns", &R::crowns),
        required("towers", &R::towers), required("towers_down", &R::towers_down),
        required("king_wake_ms", &R::king_wake_ms), required("king_active", &R::king_active),
        required("overtime", &R::overtime), optional("outcome", &R::outcome),
        required("lifetime_ms", &R::lifetime_ms), defaulted("lifetime_acc", &R::lifetime_acc),
        required("mana_unit", &R::mana_unit), required("mana_rate", &R::mana_rate),
        optional_may_end("grid16402", &R::grid16402), defaulted("scheduled", &R::scheduled),
        defaulted("forms", &R::forms), defaulted("evo", &R::evo), defaulted("hero_units", &R::hero_units),
        defaulted("chains", &R::chains), defaulted("throws", &R::throws), defaulted("spins", &R::spins),
        defaulted("lifts", &R::lifts), defaulted("quests", &R::quests), defaulted("falls", &R::falls),
        defaulted("taunts", &R::taunts), optional_may_end("client_rng", &R::client_rng),
        defaulted("warps", &R::warps), defaulted("slaps", &R::slaps), defaulted("deflects", &R::deflects),
        defaulted("ladder_asks", &R::ladder_asks), defaulted("command_delay_ticks", &R::command_delay_ticks),
        defaulted("commands", &R::commands), required("state_hash", &R::state_hash));
  }
};

}  // namespace kobrant

KOBRANT_JSON_RECORD_EXTERN(kobrant::FormatOnly);
KOBRANT_JSON_RECORD_EXTERN(kobrant::Snapshot);

namespace kobrant {

// The load's steps after the read, for tests that start from a record: the checks that every
// table, handle and row the snapshot holds is consistent ("snapshot entity tables are
// inconsistent" when one fails), given the card database the battle will run on. Cuts and pads
// the entity columns a snapshot may leave out.
std::expected<void, std::string> check_snapshot_tables(Snapshot& snap, const CardDb& db);
// Then the numbers the battle's arithmetic needs bounded, as reset and the overrides bound them
// ("snapshot: {field} ..." for the first outside).
// Points are held to the arena widened by three tiles each way. A migrated snapshot's creation
// counter was rebuilt, so its generations are held by their bound alone.
std::expected<void, std::string> check_snapshot_bounds(Snapshot& snap, const CardDb& db, const Arena& arena,
                                                       bool migrated);

}  // namespace kobrant
