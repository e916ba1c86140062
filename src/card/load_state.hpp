#pragma once
// The working state of one card-table load, discarded at its end, and the steps that run on it.
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "card/buff_table.hpp"
#include "card/card_db.hpp"
#include "card/load_tables.hpp"
#include "cardtable/raw_cards_file.hpp"
#include "card/unit_use.hpp"

namespace kobrant {

struct PendingUse {
  UnitUse use;
  CardRow owner = 0;
  std::string name;
};

struct WorklistEntry {
  std::string name;
  UnitUse use;
  CardRow owner = 0;
  std::uint8_t depth = 0;
};

struct DeploySpawnEntry {
  CardRow owner = 0;
  std::uint16_t index = 0;
  std::string area;
};

struct Loader {
  CardDb& db;
  BuffTable& table;
  const LoadTables& tables;
  std::map<std::string, std::string> deploy_area_of;

  std::vector<PendingUse> pending;
  std::vector<PendingUse> variants;
  std::deque<WorklistEntry> worklist;
  std::map<std::string, std::expected<CardRow, std::string>> memo;
  std::vector<std::pair<CardRow, std::string>> failed;
  std::vector<std::pair<CardRow, std::vector<std::string>>> ignore_lists;
  std::vector<DeploySpawnEntry> deploy_spawns;

  bool has_failed(CardRow row) const;
  void fail(CardRow row, std::string reason) { failed.emplace_back(row, std::move(reason)); }

  // Played rows' uses and buff death spawns become the pending uses.
  void collect_uses(CardRow row, std::vector<NamedUse> uses);
  void run_worklist();
  void after_worklist();
  void bind_variants();
  void resolve_enchants();

  // Worklist steps.
  void handle(const WorklistEntry& e);
  void insert_uses(const std::vector<NamedUse>& uses, CardRow owner, std::uint8_t depth);
  void queue_uses(const std::vector<NamedUse>& uses, CardRow owner, std::uint8_t depth);
  std::expected<CardRow, std::string> load_unit(const WorklistEntry& e);
  void apply_unit(const WorklistEntry& e, const std::expected<CardRow, std::string>& outcome);
  void deploy_spawn_area(const WorklistEntry& e);
};

// Removes from a failed row every reference to another row.
void drop_unit_refs(CardDb& db, CardRow row);

// The spell-object fields whose presence blocks a second object of the same owner.
bool carries_spell_object(const CardDef& d, bool count_idle_and_deploy_spawn);

}  // namespace kobrant
