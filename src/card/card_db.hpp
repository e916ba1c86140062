#pragma once
// The loaded card table: every played card, crown tower, unit and evolved or hero form as a
// definition addressed by a 16-bit card row, every distinct buff by a 16-bit buff row, the
// rarity ladders, the table's globals, a name map and the rows the loader refused with why.
// Built by `CardDb::load`, read-only afterwards and shared by reference count.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "card/buff_def.hpp"
#include "card/card_def.hpp"
#include "card/card_globals.hpp"
#include "card/card_row.hpp"
#include "card/rarity.hpp"
#include "json/value.hpp"

namespace kobrant {

struct BuffTable;
struct Calib;
struct LoadTables;

namespace embedded {
extern const std::string_view cards_json;
}

enum class TableSource : std::uint8_t { RepositoryFile = 0, Embedded = 1, Fallback = 2 };

using Refusal = std::pair<std::string, std::string>;  // (name or label, reason)

struct CardDb {
  // At most 65,536 cards: rows 0 to 65,535.
  static constexpr std::size_t kMaxCards = 65536;

  std::vector<CardDef> cards;
  std::map<std::string, CardRow> names;
  std::vector<BuffDef> buffs;
  std::vector<std::string> buff_names;
  std::vector<RarityRow> rarities;
  std::string version;
  CardGlobals globals;
  std::vector<Refusal> refused;
  std::vector<Refusal> refused_evolutions;
  // (the card a refused evolution row names in `form_of`, reason), so a deck that marks that
  // card evolved is told why.
  std::vector<Refusal> refused_evolution_bases;
  std::vector<Refusal> refused_hero_forms;
  std::vector<std::array<std::uint16_t, 3>> evolution_index;
  std::vector<CardRow> evolved_rows;
  std::vector<std::pair<CardRow, CardRow>> hero_form_index;
  TableSource source = TableSource::Embedded;

  // The compiled-in card table, parsed and converted afresh on every call.
  static std::expected<CardDb, std::string> load();
  // The same load over another card-table text (tests use small tables).
  static std::expected<CardDb, std::string> load_text(std::string_view text);

  // Appends a definition under its name and, when free, its second name.
  static std::expected<CardRow, std::string> push_card(CardDb& db, CardDef card,
                                                       const std::optional<std::string>& second_name);

  // The evolution and hero-form rows of the table, one element each; they may append rows
  // through `push_card` and intern buffs. A failure text refuses that element only.
  static std::expected<void, std::string> load_evolutions(CardDb& db, json::Value&& row, BuffTable& table,
                                                          const LoadTables& tables);
  static std::expected<void, std::string> load_hero_forms(CardDb& db, json::Value&& row, BuffTable& table,
                                                          const LoadTables& tables);

  // The database a battle runs on under a calibration: the same one, or a copy with the
  // calibration's measured card values written over the table's.
  static std::expected<std::shared_ptr<const CardDb>, std::string> with_values(const Calib& calib,
                                                                               std::shared_ptr<const CardDb> db);

  // The definition at a row; a row outside the database is an internal failure.
  // Inline: the passes look a row up for every slot of every tick.
  const CardDef& card(CardRow row) const {
    if (row >= cards.size()) [[unlikely]]
      row_outside(row);
    return cards[row];
  }
  CardDef& card_mut(CardRow row);
  [[noreturn]] static void row_outside(CardRow row);

  // The rows with their count read once, for a pass that looks a row up at every slot: the
  // vector's length is otherwise worked out (a division by the row's size) at every lookup.
  class Rows {
   public:
    explicit Rows(const std::vector<CardDef>& rows) : data_(rows.data()), size_(rows.size()) {}
    const CardDef& operator[](CardRow row) const {
      if (row >= size_) [[unlikely]]
        row_outside(row);
      return data_[row];
    }

   private:
    const CardDef* data_;
    std::size_t size_;
  };
  Rows rows() const { return Rows(cards); }

  std::optional<CardRow> find(std::string_view name) const;

  // The FNV-1a 64 hash of the card-data text (card list, buff list, globals); a snapshot stores
  // it as `cards_fingerprint`. Built at the first call and kept, since a database no longer
  // changes once battles save and load against it; a copy, made to be changed, builds it afresh.
  // Defined with the fingerprint texts (snapshot/fingerprint_text.cpp).
  std::uint64_t cards_fingerprint() const;

  // The kept fingerprint. Atomic, as battles on several threads may share one database: two
  // first calls at once both build the same value.
  struct KeptFingerprint {
    mutable std::atomic<bool> ready{false};
    mutable std::atomic<std::uint64_t> value{0};
    KeptFingerprint() = default;
    KeptFingerprint(const KeptFingerprint&) noexcept {}
    KeptFingerprint& operator=(const KeptFingerprint&) noexcept {
      ready.store(false, std::memory_order_relaxed);
      return *this;
    }
  };
  KeptFingerprint kept_fingerprint;
};

// A load failure as the Battle constructor reports it: under one "cards.json: " prefix (a parse
// error carries it already).
std::string card_table_failure(std::string_view load_error);

// "embedded" or "fallback" for the loaded table's source; runs a full load.
std::expected<std::string, std::string> card_table_source();

}  // namespace kobrant
