// The printer runs over the whole card data here, so its templates are instantiated in this one
// unit; everyone else calls the functions below.
#include "snapshot/fingerprint_text.hpp"

#include "arena/arena.hpp"
#include "card/card_db.hpp"
#include "fixed/debug_text.hpp"
#include "fixed/fnv.hpp"

namespace kobrant {

// The card rows print in the database's order, so reordering rows changes the card-data text and
// therefore its hash, even when no row's content changes.
void debug_fmt_card_def_list(std::string& out, const CardDb& db) { dbg::debug_fmt(out, db.cards); }

void debug_fmt_buff_def_list(std::string& out, const CardDb& db) { dbg::debug_fmt(out, db.buffs); }

// The exact punctuation matters: the output is "(" + cards + ", " + buffs + ", " + globals + ")",
// and cards_fingerprint hashes this string byte for byte.
void debug_fmt_card_data_tuple(std::string& out, const CardDb& db) {
  out += '(';
  debug_fmt_card_def_list(out, db);
  out.append(", ", 2);
  debug_fmt_buff_def_list(out, db);
  out.append(", ", 2);
  dbg::debug_fmt(out, db.globals);
  out += ')';
}

std::string card_data_text(const CardDb& db) {
  std::string out;
  debug_fmt_card_data_tuple(out, db);
  return out;
}

// The hash is kept after the first call. The value is stored before `ready` is released, and a
// reader acquires `ready` before loading the value. A thread that sees `ready` true therefore also
// sees the hash. Two first calls racing each build the text and store their own hash.
std::uint64_t CardDb::cards_fingerprint() const {
  if (kept_fingerprint.ready.load(std::memory_order_acquire))
    return kept_fingerprint.value.load(std::memory_order_relaxed);
  const std::uint64_t v = fnv1a64(card_data_text(*this));
  kept_fingerprint.value.store(v, std::memory_order_relaxed);
  kept_fingerprint.ready.store(true, std::memory_order_release);
  return v;
}

std::string arena_text(const Arena& arena) { return dbg::text(arena); }

// Unlike the card hash, this one is never kept: each call prints the whole arena again and hashes
// the result.
std::uint64_t arena_fingerprint(const Arena& arena) { return fnv1a64(arena_text(arena)); }

std::string debug_text(const CardDef& card) { return dbg::text(card); }
std::string debug_text(const BuffDef& buff) { return dbg::text(buff); }
std::string debug_text(const CardGlobals& globals) { return dbg::text(globals); }
std::string debug_text(const EvoDef& evo) { return dbg::text(evo); }
std::string debug_text(const AbilityDef& ability) { return dbg::text(ability); }
std::string debug_text(const SpellDef& spell) { return dbg::text(spell); }

}  // namespace kobrant
