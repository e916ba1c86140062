#pragma once
// The protocol's view of a battle: one entity slot as an EntityState, and the whole battle as
// compact JSON text with every entity as an array row.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "card/card_db.hpp"
#include "json/value.hpp"
#include "state/battle_state.hpp"

namespace kobrant {

struct EntityState {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  std::uint8_t team = 0;
  std::uint32_t team_seq = 0;
  std::uint8_t kind = 0;
  std::uint16_t card = 0;
  std::uint16_t shown_card = 0;
  std::string_view name;
  std::int32_t level = 0;
  Vec2 pos;
  Vec2 facing;
  std::optional<Vec2> tunnel_dest;
  std::int32_t speed = 0;
  std::int32_t effective_speed = 0;
  std::int32_t push_speed = 0;
  bool flying = false;
  bool push_active = false;
  std::int32_t hp = 0;
  std::int32_t max_hp = 0;
  std::int32_t shield = 0;
  std::int32_t radius = 0;
  std::int32_t deploy_ms = 0;
  std::int32_t stun_ms = 0;
  std::int32_t knock_ms = 0;
  std::int32_t attack_ms = 0;
  std::int32_t attack_load_ms = 0;
  std::int32_t hide_ms = 0;
  std::int32_t spawn_ms = 0;
  std::int32_t enchant_ms = 0;
  std::int32_t grounded_ms = 0;
  bool deploying = false;
  std::optional<EntityId> target;
  std::uint8_t attack_phase = 0;
  std::array<BuffSlot, 4> buffs{};
  std::uint8_t hide = 0;
  bool hidden = false;
  bool charged = false;
  bool cloned = false;
  std::int32_t charge_progress = 0;
  std::int32_t spawn_wave_left = 0;
  std::uint8_t enchant_state = 0;
  std::optional<EnchantSlot> enchant;
  Vec2 seg_dir;
  std::int32_t avoid_offset = 0;
  const std::vector<Vec2>* route = nullptr;  // into the battle state
  std::optional<EntityId> spawned_by;
  std::optional<EntityId> mount;
  std::int32_t status_flags = 0;
  std::int32_t charge = 0;
  std::uint32_t ability_ticks = 0;

  std::int64_t uid() const { return 2 * static_cast<std::int64_t>(team_seq) + team; }

  // The view of an alive slot.
  static EntityState of(const BattleState& state, std::uint32_t slot);
};

// The uid of a live entity, or -1.
std::int64_t live_uid(const BattleState& state, const std::optional<EntityId>& id);

struct StateViewTables {
  const std::vector<std::int32_t>& catalogue_id_of_row;
  const std::vector<std::int32_t>& unit_type_of_row;
  const std::array<std::array<std::int32_t, 3>, 2>& slot_of_k;
  const std::vector<std::pair<std::string, json::Value>>& overrides;
};

// The four hand-slot costs and the card rows behind the ability buttons, asked of the deploy
// path; passed in so that the view stays a reader of the state.
std::expected<std::string, std::string> write_state_json(const BattleState& state, const CardDb& db,
                                                         const StateViewTables& tables);

// A JSON string: quotation mark, backslash and control characters escaped, the rest as bytes.
void append_json_string(std::string& out, std::string_view text);

// The unit-type vocabulary as a JSON array, and the FNV-1a 64 digest of that text.
std::string unit_types_json(const std::vector<std::string>& unit_types);
std::string unit_types_digest(const std::vector<std::string>& unit_types);

}  // namespace kobrant
