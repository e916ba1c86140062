// The load: the format read first, then the whole document, bound to the card data and arena it
// is loaded against, proved consistent, turned into a battle and checked against its own hash.
// A refusal at any step leaves nothing behind.
#include "snapshot/snapshot.hpp"

#include "card/card_db.hpp"
#include "snapshot/fingerprint_text.hpp"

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

}  // namespace

std::expected<BattleState, std::string> BattleState::load(std::string_view text, std::shared_ptr<const CardDb> db,
                                                          Arena arena) {
  using std::unexpected;
  auto head = json::from_text<FormatOnly>(text);
  if (!head) return unexpected("snapshot: " + head.error());
  if (head->format != kSnapshotFormat)
    return unexpected("snapshot format " + std::to_string(head->format) + " != engine format " +
                      std::to_string(kSnapshotFormat));

  auto snap = std::make_unique<Snapshot>();
  {
    json::Cursor c(text);
    if (auto st = json::Codec<Snapshot>::read_text(c, *snap); !st) return unexpected("snapshot: " + st.error());
    if (auto st = c.end(); !st) return unexpected("snapshot: " + st.error());
  }
  if (auto v = Calib::validate(snap->calib); !v) return unexpected("snapshot: " + v.error());
  auto run_db = CardDb::with_values(snap->calib, db);
  if (!run_db) return unexpected(std::move(run_db.error()));
  if ((*run_db)->cards_fingerprint() != snap->cards_fingerprint)
    return unexpected("snapshot was saved against different card data");
  if (arena_fingerprint(arena) != snap->arena_fingerprint)
    return unexpected("snapshot was saved against a different arena");
  if (auto ok = check_snapshot_tables(*snap, **run_db); !ok) return unexpected(std::move(ok.error()));

  BattleState st;
#define KOBRANT_SNAPSHOT_TAKE(name, type, init) take(st.name, snap->name);
  KOBRANT_BATTLE_SAVED_FIELDS(KOBRANT_SNAPSHOT_TAKE)
#undef KOBRANT_SNAPSHOT_TAKE
  st.arena = std::move(arena);
  st.cards = core_cards_of(std::move(*run_db));
  st.grid = BucketGrid(st.arena.width, st.arena.height, static_cast<std::int32_t>(st.bucket_subtiles));
  st.rebuild_grid();

  const std::uint64_t rebuilt = st.state_hash(false);
  if (rebuilt != snap->state_hash)
    return unexpected("snapshot self-check failed: saved hash " + hex(snap->state_hash) + ", rebuilt " + hex(rebuilt));
  return st;
}

}  // namespace kobrant
