// Format-3 snapshots. That format bound itself to the card rows it knew through a shorter card
// text, which is rebuilt from today's text by cutting off the fields added since; the cut is
// trusted only when what it removes has exactly the expected form. The migration then rewrites
// the parsed document into format 20's shape, which the ordinary reader takes from there.
#include "snapshot/migrate_format3.hpp"

#include <algorithm>
#include <numeric>

#include "calib/calib_shipped.hpp"
#include "fixed/fnv.hpp"
#include "snapshot/calib_copy.hpp"
#include "snapshot/fingerprint_text.hpp"
#include "state/records.hpp"

namespace kobrant {
namespace {

// One refusal serves three callers. debug_text_v3 returns it, and cards_fingerprint_v3 and
// migrate_format3 pass it on, whenever any card's current text fails to end in the tail tail_of
// expects.
constexpr std::string_view kLayoutChanged =
    "format-3 snapshot: CardDef Debug layout changed; the v3 fingerprint cannot be rebuilt";

// Structural refusals carry the same prefix as kLayoutChanged, so every migration error reads the
// same way.
std::string wrapped(std::string_view msg) { return "format-3 snapshot: " + std::string(msg); }

// The fields format 3 did not print, as the card text prints them, in that text's order; two
// of them stood fixed.
std::string tail_of(const CardDef& c) {
  // Each item appends ", name: value", with the value printed by dbg::text. The tail therefore
  // matches only if that printer renders each field exactly as the full card text does.
  std::string out;
  auto item = [&](std::string_view name, const auto& value) {
    out += ", ";
    out += name;
    out += ": ";
    out += dbg::text(value);
  };
  auto literal = [&](std::string_view text) {
    out += ", ";
    out += text;
  };
// The macro uses the member's own name as the printed key. These lines must follow the order in
// which the card text prints its fields: one line out of place makes every card's tail mismatch,
// and the migration is refused.
#define KOBRANT_V3_ITEM(name) item(#name, c.name);
  KOBRANT_V3_ITEM(ignore_pushback)
  literal("spell: None");
  literal("summon_only: false");
  KOBRANT_V3_ITEM(stop_movement_after_ms)
  KOBRANT_V3_ITEM(wait_ms)
  KOBRANT_V3_ITEM(hide)
  KOBRANT_V3_ITEM(spawner)
  KOBRANT_V3_ITEM(death_spawn)
  KOBRANT_V3_ITEM(charge)
  KOBRANT_V3_ITEM(jump)
  KOBRANT_V3_ITEM(level_base)
  KOBRANT_V3_ITEM(formation)
  KOBRANT_V3_ITEM(projectile_start_radius)
  KOBRANT_V3_ITEM(kamikaze)
  KOBRANT_V3_ITEM(attack_buff)
  KOBRANT_V3_ITEM(projectile_homing)
  KOBRANT_V3_ITEM(death_area_effect)
  KOBRANT_V3_ITEM(death_spawn_pushback)
  KOBRANT_V3_ITEM(dash)
  KOBRANT_V3_ITEM(reflect)
  KOBRANT_V3_ITEM(range_shot)
  KOBRANT_V3_ITEM(multiple_projectiles)
  KOBRANT_V3_ITEM(custom_first_projectile)
  KOBRANT_V3_ITEM(multiple_targets)
  KOBRANT_V3_ITEM(all_targets_hit)
  KOBRANT_V3_ITEM(deploy_projectile)
  KOBRANT_V3_ITEM(load_first_hit)
  KOBRANT_V3_ITEM(variable_damage)
  KOBRANT_V3_ITEM(attack_pushback)
  KOBRANT_V3_ITEM(special)
  KOBRANT_V3_ITEM(death_projectile)
  KOBRANT_V3_ITEM(deploy_area_effect)
  KOBRANT_V3_ITEM(spawn_area_effect)
  KOBRANT_V3_ITEM(hovering)
  KOBRANT_V3_ITEM(minimum_range)
  KOBRANT_V3_ITEM(spark)
  KOBRANT_V3_ITEM(projectile_area)
  KOBRANT_V3_ITEM(life_state)
  KOBRANT_V3_ITEM(invisible_when_idle)
  KOBRANT_V3_ITEM(spawn_pathfind)
  KOBRANT_V3_ITEM(can_deploy_on_enemy_side)
  KOBRANT_V3_ITEM(mana)
  KOBRANT_V3_ITEM(omit_from_starting_hand)
  KOBRANT_V3_ITEM(attach)
  KOBRANT_V3_ITEM(target_only_troops)
  KOBRANT_V3_ITEM(deprioritize_buff)
  KOBRANT_V3_ITEM(summon_members)
  KOBRANT_V3_ITEM(summon_offsets_x_mirrored)
  KOBRANT_V3_ITEM(attack_select)
  KOBRANT_V3_ITEM(ignore_buffs)
  KOBRANT_V3_ITEM(attack_buff_first)
  KOBRANT_V3_ITEM(enchant)
  KOBRANT_V3_ITEM(transform_at_hp)
  KOBRANT_V3_ITEM(parry)
  KOBRANT_V3_ITEM(kamikaze_time_ms)
  KOBRANT_V3_ITEM(death_pushback)
  KOBRANT_V3_ITEM(ignore_clone)
  KOBRANT_V3_ITEM(projectile_y_offset)
  KOBRANT_V3_ITEM(evo)
  KOBRANT_V3_ITEM(form_of)
  KOBRANT_V3_ITEM(ability)
  KOBRANT_V3_ITEM(idle_buff)
  KOBRANT_V3_ITEM(idle_area)
  KOBRANT_V3_ITEM(deploy_spawn_area)
  KOBRANT_V3_ITEM(combo)
  KOBRANT_V3_ITEM(override_attack_finish)
  KOBRANT_V3_ITEM(chain_hit)
  KOBRANT_V3_ITEM(ramp)
  KOBRANT_V3_ITEM(avoidance_as_obstacle)
#undef KOBRANT_V3_ITEM
  out += " }";
  // The tail includes the card text's closing " }", so the comparison in debug_text_v3 is anchored
  // at the very end of the text.
  return out;
}

// The value is written to JSON text and parsed back, so the json::Value has exactly the shape the
// record's own writer produces. A failed parse means the writer and parser disagree, which is an
// internal failure rather than a refusal of the snapshot.
template <class T>
json::Value value_of(const T& v) {
  auto parsed = json::parse(json::to_text(v));
  if (!parsed) internal_failure("a written value does not read back: " + parsed.error());
  return std::move(*parsed);
}

// Adds a member that must not be there yet.
bool add(json::Object& o, std::string_view key, json::Value v) {
  // The binary search assumes the object's members are sorted by key. The new member is inserted
  // at its sorted place, which keeps that order for later calls.
  auto at = std::lower_bound(o.begin(), o.end(), key,
                             [](const json::Member& m, std::string_view k) { return m.first < k; });
  if (at != o.end() && at->first == key) return false;
  o.emplace(at, std::string(key), std::move(v));
  return true;
}

// Same sorted search as add, but an existing member is replaced instead of refused.
void set(json::Object& o, std::string_view key, json::Value v) {
  auto at = std::lower_bound(o.begin(), o.end(), key,
                             [](const json::Member& m, std::string_view k) { return m.first < k; });
  if (at != o.end() && at->first == key) {
    at->second = std::move(v);
  } else {
    o.emplace(at, std::string(key), std::move(v));
  }
}

// Builds a point value exactly as Vec2's writer prints it, for cells of added entity columns.
json::Value point(std::int32_t x, std::int32_t y) { return value_of(Vec2{x, y}); }

}  // namespace

// Rows are collected with r increasing, so the list is ascending. That order also fixes the order
// of texts in the format-3 fingerprint.
std::vector<CardRow> v3_card_rows(const CardDb& db) {
  std::vector<CardRow> rows;
  for (std::size_t r = 0; r < db.cards.size(); ++r) {
    const CardDef& c = db.cards[r];
    if (c.spell || c.summon_only || c.evo) continue;
    // A building is dropped only when all three are absent. A building with damage 0, range 0 and
    // no projectile is skipped; one with damage 0 but a nonzero range is kept.
    if (c.kind == CardKind::Building && c.damage == 0 && c.range == 0 && !c.projectile) continue;
    rows.push_back(static_cast<CardRow>(r));
  }
  return rows;
}

// If today's text is H followed by the tail, the result is H + " }". The tail's own closing brace
// is cut and then appended again.
std::expected<std::string, std::string> debug_text_v3(const CardDef& card) {
  const std::string tail = tail_of(card);
  std::string text = debug_text(card);
  // The size test comes first, so the offset given to compare can never wrap below zero.
  if (text.size() < tail.size() || text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
    return std::unexpected(std::string(kLayoutChanged));
  text.resize(text.size() - tail.size());
  text += " }";
  return text;
}

// Joined as "[t0, t1, …]" in the given row order. An empty row list hashes the text "[]".
std::expected<std::uint64_t, std::string> cards_fingerprint_v3(const CardDb& db, const std::vector<CardRow>& rows) {
  std::string list = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto t = debug_text_v3(db.card(rows[i]));
    // The first card whose text cannot be cut aborts the whole fingerprint with that refusal.
    if (!t) return std::unexpected(std::move(t.error()));
    if (i > 0) list += ", ";
    list += *t;
  }
  list += "]";
  return fnv1a64(list);
}

// The card fingerprint is checked before anything is written. Until the check at 432 passes, a
// refused document is left untouched.
std::expected<std::vector<std::uint16_t>, std::string> migrate_format3(json::Value& snapshot, const CardDb& db) {
  using std::unexpected;
  // 1, 2: bound to the card rows format 3 knew.
  const std::vector<CardRow> rows = v3_card_rows(db);
  auto fp3 = cards_fingerprint_v3(db, rows);
  if (!fp3) return unexpected(std::move(fp3.error()));
  // A document that is not an object has no stored fingerprint. It is refused with the same
  // card-data message as a mismatch.
  json::Object* top = snapshot.as_object();
  const json::Value* stored = top ? snapshot.find("cards_fingerprint") : nullptr;
  if (!stored || !stored->as_uint() || *stored->as_uint() != *fp3)
    return unexpected(std::string("snapshot was saved against different card data (format-3 fingerprint)"));
  // 3.
  set(*top, "format", json::Value(std::uint64_t{20}));
  set(*top, "cards_fingerprint", json::Value(db.cards_fingerprint()));
  // 4.
  if (auto ok = complete_format3_calib(snapshot); !ok) return unexpected(std::move(ok.error()));
  // 5.
  json::Value* ents_value = snapshot.find("ents");
  // Every failure from here on returns after format and cards_fingerprint have already been
  // rewritten. The document is left partly migrated.
  json::Object* ents = ents_value ? ents_value->as_object() : nullptr;
  if (!ents) return unexpected(wrapped("no ents"));
  const json::Value* alive = ents_value->find("alive");
  if (!alive || !alive->as_array()) return unexpected(wrapped("no ents.alive"));
  // n, the length of ents.alive, is the entity count. Every column added below gets exactly n
  // cells.
  const std::size_t n = alive->as_array()->size();
  // 6.
  const std::pair<std::string_view, json::Value> added[] = {
      {"retarget_on_resume", json::Value(false)}, {"knock_rem", point(0, 0)},
      {"knock_ms", json::Value(std::uint64_t{0})}, {"seg_dir", point(0, 0)},
      {"move_ticks", json::Value(std::uint64_t{0})}, {"hide", json::Value(std::string("Up"))},
      {"hide_ms", json::Value(std::uint64_t{0})}, {"spawn_ms", json::Value(std::uint64_t{0})},
      {"spawn_wave_left", json::Value(std::uint64_t{0})}, {"spawned_by", json::Value()},
      {"charge_progress", json::Value(std::uint64_t{0})}, {"charged", json::Value(false)},
      {"avoid_offset", json::Value(std::uint64_t{0})}, {"push_target", point(0, 0)},
      {"push_speed", json::Value(std::uint64_t{0})}, {"push_active", json::Value(false)},
      {"jumping", json::Value(false)}, {"attack_load_ms", json::Value(std::uint64_t{0})},
      {"stomp_clock", json::Value(std::uint64_t{0})},
  };
  // Each column holds n copies of its default cell; for example, n = 3 gives knock_rem three (0,
  // 0) points. A column already present is refused rather than overwritten.
  for (const auto& [name, cell] : added) {
    if (!add(*ents, name, json::Value(json::Array(n, cell))))
      return unexpected(wrapped("already has ents." + std::string(name)));
  }
  // buffs holds kBuffSlotsPerUnit default slots per unit, one flat list. checked_mul guards the
  // product.
  if (!add(*ents, "buffs", json::Value(json::Array(checked_mul(n, kBuffSlotsPerUnit), value_of(BuffSlot{})))))
    return unexpected(wrapped("already has ents.buffs"));
  // slow_ms is removed when present. Its absence is not an error.
  if (auto at = std::find_if(ents->begin(), ents->end(), [](const json::Member& m) { return m.first == "slow_ms"; });
      at != ents->end())
    ents->erase(at);
  // 7: the creation order follows the spawn ticks, then the slots.
  const json::Value* ticks_value = ents_value->find("spawn_tick");
  const json::Array* ticks = ticks_value ? ticks_value->as_array() : nullptr;
  if (!ticks) return unexpected(wrapped("no ents.spawn_tick"));
  std::vector<std::uint64_t> spawn_tick;
  for (const json::Value& t : *ticks) {
    if (!t.as_uint()) return unexpected(wrapped("ents.spawn_tick entry"));
    spawn_tick.push_back(*t.as_uint());
  }
  // Every spawn tick must be an unsigned integer, and there must be exactly one per alive slot.
  if (spawn_tick.size() != n) return unexpected(wrapped("ents.spawn_tick length"));
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The sort is stable, so units spawned on the same tick keep their slot order. Then
  // creation_seq[slot] is the slot's rank. For example, ticks [5, 2, 5] give order [1, 0, 2] and
  // creation_seq [1, 0, 2].
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return spawn_tick[a] < spawn_tick[b]; });
  json::Array creation_seq(n);
  for (std::size_t i = 0; i < n; ++i) creation_seq[order[i]] = json::Value(std::uint64_t{i});
  if (!add(*ents, "creation_seq", json::Value(std::move(creation_seq))))
    return unexpected(wrapped("already has ents.creation_seq"));
  // The counter is set to n, the next rank after the ones just assigned. checked_cast holds it to
  // 32 bits.
  if (!add(*ents, "creation_counter", json::Value(std::uint64_t{checked_cast<std::uint32_t>(n)})))
    return unexpected(wrapped("already has ents.creation_counter"));
  // 8: every unit faces the enemy side.
  const json::Value* team_value = ents_value->find("team");
  const json::Array* teams = team_value ? team_value->as_array() : nullptr;
  if (!teams) return unexpected(wrapped("no ents.team"));
  json::Array facing;
  // Each team cell is copied and read as a Team. Blue faces (0, 256), any other team (0, -256). An
  // unreadable team refuses with the reader's own error.
  for (const json::Value& t : *teams) {
    auto team = json::from_value<Team>(json::Value(t));
    if (!team) return unexpected(std::move(team.error()));
    facing.push_back(point(0, *team == Team::Blue ? 256 : -256));
  }
  if (!add(*ents, "facing", json::Value(std::move(facing)))) return unexpected(wrapped("already has ents.facing"));
  // 9.
  json::Value* queue_value = snapshot.find("spawn_queue");
  json::Array* queue = queue_value ? queue_value->as_array() : nullptr;
  if (!queue) return unexpected(wrapped("no spawn_queue"));
  // Every pending spawn gets deploy_ms and owner as null, replacing any value already there. A
  // non-object entry is refused.
  for (json::Value& spawn : *queue) {
    json::Object* o = spawn.as_object();
    if (!o) return unexpected(wrapped("spawn_queue entry"));
    set(*o, "deploy_ms", json::Value());
    set(*o, "owner", json::Value());
  }
  // 10: what was in flight at the save is not carried over.
  set(*top, "spells", json::Value(json::Array{}));
  set(*top, "effects", value_of(EffectBuffer{}));
  // 11.
  std::vector<std::uint16_t> table;
  // Index i is the i-th format-3 row and the value is its current row. Because v3_card_rows
  // ascends, the table ascends too.
  table.reserve(rows.size());
  for (CardRow r : rows) table.push_back(static_cast<std::uint16_t>(r));
  return table;
}

}  // namespace kobrant
