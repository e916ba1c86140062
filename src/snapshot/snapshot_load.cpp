// The load: the format read first, then the whole document, bound to the card data and arena it
// is loaded against, proved consistent, turned into a battle and checked against its own hash.
// A refusal at any step leaves nothing behind.
#include "snapshot/snapshot.hpp"

#include "card/card_db.hpp"
#include "json/parse.hpp"
#include "snapshot/fingerprint_text.hpp"
#include "snapshot/migrate_format3.hpp"
#include "snapshot/state_hash.hpp"

KOBRANT_JSON_RECORD_INSTANCE(kobrant::FormatOnly);
KOBRANT_JSON_RECORD_INSTANCE(kobrant::Snapshot);

namespace kobrant {
namespace {

std::string hex(std::uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  return "0x" + out;
}

template <class T, class S>
void take(T& to, S& from) {
  to = std::move(from);
}
// The cell size, read signed, was held at 9000 or more by the checks.
void take(std::uint32_t& to, std::int32_t& from) { to = static_cast<std::uint32_t>(from); }
void take(Outcome& to, SavedOutcome& from) { to = json::Via<Outcome>::from_saved(std::move(from)); }

// A format-3 card row as today's row; 65535 stays none.
std::uint16_t remapped(const std::vector<std::uint16_t>& table, std::uint16_t row) {
  if (row == kEmptyHandSlot) return row;
  if (row >= table.size()) internal_failure("format-3 card row " + std::to_string(row) + " past the row table");
  return table[row];
}

// The compound crown-tower ladder of the copy's rates, at the saved tower levels: the test reset
// puts each tower through, which the state view meets again for a fallen tower.
std::expected<void, std::string> tower_ladders_hold(const BattleState& st) {
  if (st.calib.tower_ladder != TowerLadder::GlobalsPercentPerLevelCompoundFloor) return {};
  constexpr std::pair<const char*, EntityKind> kTowers[] = {{"KingTower", EntityKind::KingTower},
                                                            {"PrincessTower", EntityKind::PrincessTower}};
  const std::pair<const char*, const TowerPercents*> rates[] = {{"calib.tower_hp_pct", &st.calib.tower_hp_pct},
                                                                 {"calib.tower_dmg_pct", &st.calib.tower_dmg_pct}};
  for (std::size_t t = 0; t < 2; ++t) {
    for (const auto& [rate, pct] : rates) {
      for (const auto& [name, kind] : kTowers) {
        // A table without the tower never makes or shows one.
        if (!st.db().find(name)) continue;
        if (auto ok = st.tower_ladder_percent(kind, st.tower_level[t], *pct); !ok)
          return std::unexpected("snapshot: " + std::string(rate) + " at tower_level[" + std::to_string(t) + "] " +
                                 std::to_string(st.tower_level[t]) + ": " + ok.error());
      }
    }
  }
  return {};
}

// A snapshot of this engine's format, as this engine writes it, begins with that format: seen
// here, the full read below is the only pass over the text. Anything else takes the general path.
bool leads_with_own_format(std::string_view text) {
  constexpr std::string_view head = "{\"format\":";
  if (!text.starts_with(head)) return false;
  text.remove_prefix(head.size());
  const std::string own = std::to_string(kSnapshotFormat);
  return text.starts_with(own) && text.size() > own.size() && text[own.size()] == ',';
}

}  // namespace

std::expected<BattleState, std::string> BattleState::load(std::string_view text, std::shared_ptr<const CardDb> db,
                                                          Arena arena, std::shared_ptr<const CoreCards> known) {
  using std::unexpected;
  auto head = leads_with_own_format(text) ? std::expected<FormatOnly, std::string>(FormatOnly{kSnapshotFormat})
                                          : json::from_text<FormatOnly>(text);
  if (!head) return unexpected("snapshot: " + head.error());
  auto snap = std::make_unique<Snapshot>();
  std::optional<std::vector<std::uint16_t>> v3_rows;
  if (head->format == 3) {
    auto doc = json::parse(text);
    if (!doc) return unexpected("snapshot: " + doc.error());
    auto rows = migrate_format3(*doc, *db);
    if (!rows) return unexpected(std::move(rows.error()));
    if (auto st = json::Codec<Snapshot>::read_value(*doc, *snap); !st)
      return unexpected("snapshot (migrated from format 3): " + st.error());
    v3_rows = std::move(*rows);
  } else if (head->format == kSnapshotFormat) {
    json::Cursor c(text);
    if (auto st = json::Codec<Snapshot>::read_text(c, *snap); !st) return unexpected("snapshot: " + st.error());
    if (auto st = c.end(); !st) return unexpected("snapshot: " + st.error());
  } else {
    return unexpected("snapshot format " + std::to_string(head->format) + " != engine format " +
                      std::to_string(kSnapshotFormat));
  }
  const bool migrated = v3_rows.has_value();
  // The stall columns came after format 20 was first written: a snapshot of a build before them
  // holds neither, and its saved hash was fed without them. The padding below stands in for them.
  const bool before_stall = snap->ents.stall_from.empty() && snap->ents.stall_ticks.empty();

  if (auto v = Calib::validate(snap->calib, CalibNames::Copy); !v) return unexpected("snapshot: " + v.error());
  auto run_db = CardDb::with_values(snap->calib, db);
  if (!run_db) return unexpected(std::move(run_db.error()));
  // A migrated snapshot was held against the card rows format 3 knew instead.
  if (!migrated && (*run_db)->cards_fingerprint() != snap->cards_fingerprint)
    return unexpected("snapshot was saved against different card data");
  if (arena_fingerprint(arena) != snap->arena_fingerprint)
    return unexpected("snapshot was saved against a different arena");
  if (auto ok = check_snapshot_tables(*snap, **run_db); !ok) return unexpected(std::move(ok.error()));
  if (auto ok = check_snapshot_bounds(*snap, **run_db, arena, migrated); !ok) return unexpected(std::move(ok.error()));

  BattleState st;
#define KOBRANT_SNAPSHOT_TAKE(name, type, init) take(st.name, snap->name);
  KOBRANT_BATTLE_SAVED_FIELDS(KOBRANT_SNAPSHOT_TAKE)
#undef KOBRANT_SNAPSHOT_TAKE
  st.arena = std::move(arena);
  st.cards = known && known->db == *run_db ? std::move(known) : core_cards_of(std::move(*run_db));
  st.grid = BucketGrid(st.arena.width, st.arena.height, static_cast<std::int32_t>(st.bucket_subtiles));
  st.rebuild_grid();
  if (auto ok = tower_ladders_hold(st); !ok) return unexpected(std::move(ok.error()));

  const std::uint64_t rebuilt = !migrated && before_stall ? state_hash_before_stall(st) : st.state_hash(migrated);
  if (rebuilt != snap->state_hash)
    return unexpected("snapshot self-check failed: saved hash " + hex(snap->state_hash) + ", rebuilt " + hex(rebuilt) +
                      (migrated ? " (format-3 hash of the migrated state)" : ""));

  // The rows the battle plays and places by are today's; the rest kept their rows.
  if (migrated) {
    const auto& table = *v3_rows;
    for (std::uint16_t& r : st.ents.card) r = remapped(table, r);
    for (std::uint16_t& r : st.ents.source) r = remapped(table, r);
    for (PlayerState& p : st.players) {
      for (std::uint16_t& r : p.hand) r = remapped(table, r);
      for (std::uint16_t& r : p.queue) r = remapped(table, r);
    }
    for (PendingSpawn& p : st.spawn_queue) {
      p.card = remapped(table, p.card);
      p.source = remapped(table, p.source);
    }
  }
  return st;
}

}  // namespace kobrant
