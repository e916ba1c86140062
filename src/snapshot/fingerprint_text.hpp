#pragma once
// The fingerprint texts: the one-line debug texts of the card data and of the arena, whose
// FNV-1a 64 hashes bind a snapshot to the data it was saved under. Every call builds its text
// afresh from the records; nothing is kept between calls.
#include <cstdint>
#include <string>

namespace kobrant {

struct AbilityDef;
struct Arena;
struct BuffDef;
struct CardDb;
struct CardDef;
struct CardGlobals;
struct EvoDef;
struct SpellDef;

// The card-data text: the tuple (card list, buff list, card globals), rows in order.
void debug_fmt_card_data_tuple(std::string& out, const CardDb& db);
void debug_fmt_card_def_list(std::string& out, const CardDb& db);
void debug_fmt_buff_def_list(std::string& out, const CardDb& db);
std::string card_data_text(const CardDb& db);

// The arena text, and its hash as the snapshot's `arena_fingerprint`.
std::string arena_text(const Arena& arena);
std::uint64_t arena_fingerprint(const Arena& arena);

// Single records, each as it prints inside the card-data text.
std::string debug_text(const CardDef& card);
std::string debug_text(const BuffDef& buff);
std::string debug_text(const CardGlobals& globals);
std::string debug_text(const EvoDef& evo);
std::string debug_text(const AbilityDef& ability);
std::string debug_text(const SpellDef& spell);

}  // namespace kobrant
