#pragma once
// The entity table: every unit, building and crown tower of one battle as a structure of arrays,
// one column per attribute indexed by slot, plus the free-slot stack, a generation per slot and
// the creation counters. The columns come from columns.def; the saved table, the state hash and
// the debug views walk them through for_each_column in that same order.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "entity/column.hpp"
#include "entity/entity_id.hpp"
#include "entity/enums.hpp"
#include "entity/new_entity.hpp"
#include "entity/slots.hpp"
#include "fixed/checked.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

enum class ColumnShape : std::uint8_t { Slot, Quad, List, Stack, PerTeam, Counter };

// Storage of each shape; every shape but the last three has one entry (or four) per slot.
namespace column_shape {
struct Slot {
  static constexpr ColumnShape kShape = ColumnShape::Slot;
  template <class T>
  using storage = Column<T>;
};
struct Quad {
  static constexpr ColumnShape kShape = ColumnShape::Quad;
  template <class T>
  using storage = Column<T>;
};
struct List {
  static constexpr ColumnShape kShape = ColumnShape::List;
  template <class T>
  using storage = Column<std::vector<T>>;
};
struct Stack {
  static constexpr ColumnShape kShape = ColumnShape::Stack;
  template <class T>
  using storage = std::vector<T>;
};
struct PerTeam {
  static constexpr ColumnShape kShape = ColumnShape::PerTeam;
  template <class T>
  using storage = std::array<T, 2>;
};
struct Counter {
  static constexpr ColumnShape kShape = ColumnShape::Counter;
  template <class T>
  using storage = T;
};
}  // namespace column_shape

struct ColumnInfo {
  std::size_t index;
  std::string_view name;
  ColumnShape shape;
  bool may_miss;  // a snapshot may leave the column out
};

inline constexpr std::size_t kBuffSlotsPerUnit = 4;

// A battle's creation counters stay at most kStepCounterLimit, and a load takes no counter past
// it, so that every battle that loads can step and loads what it saves. Past kKeepCounterLimit a
// step keeps a copy of the battle, and the step that would carry a counter past the step limit
// (some two billion creations in) is refused and puts the copy back. The room above, to
// kLoadCounterLimit, is for the creations of the tick that passes it, so the counters never
// wrap. A slot's generation and an evolution group count with the creations: the load holds them
// within that room, and below the creation counter where the snapshot keeps it.
inline constexpr std::uint32_t kStepCounterLimit = std::uint32_t{1} << 31;
inline constexpr std::uint32_t kKeepCounterLimit = kStepCounterLimit / 2;
inline constexpr std::uint32_t kLoadCounterLimit = kStepCounterLimit + (std::uint32_t{1} << 30);

inline constexpr std::size_t kEntityColumnCount = 0
#define KOBRANT_ENTITY_COLUMN(name, shape, type, init, absent) +1
#include "entity/columns.def"
#undef KOBRANT_ENTITY_COLUMN
    ;

inline constexpr std::array<ColumnInfo, kEntityColumnCount> kEntityColumns = [] {
  std::array<ColumnInfo, kEntityColumnCount> out{};
  std::size_t i = 0;
#define KOBRANT_MAY_MISS_Required false
#define KOBRANT_MAY_MISS_Pad(cell) true
#define KOBRANT_ENTITY_COLUMN(name, shape, type, init, absent)                            \
  out[i] = ColumnInfo{i, #name, column_shape::shape::kShape, KOBRANT_MAY_MISS_##absent}; \
  ++i;
#include "entity/columns.def"
#undef KOBRANT_ENTITY_COLUMN
#undef KOBRANT_MAY_MISS_Required
#undef KOBRANT_MAY_MISS_Pad
  return out;
}();

class Entities {
 public:
#define KOBRANT_ENTITY_COLUMN(name, shape, type, init, absent) column_shape::shape::storage<type> name{};
#include "entity/columns.def"
#undef KOBRANT_ENTITY_COLUMN

  // The empty table: no slots, both counters zero. The special members are compiled once, in
  // entities.cpp: a hundred columns copied or destroyed inline would weigh on every unit.
  Entities();
  Entities(const Entities&);
  Entities(Entities&&) noexcept;
  Entities& operator=(const Entities&);
  Entities& operator=(Entities&&) noexcept;
  ~Entities();

  // Number of slots ever created (the high-water mark).
  std::size_t slot_count() const { return alive.size(); }

  // Creates an entity in the most recently freed slot, or a new one.
  EntityId insert(const NewEntity& n);

  // Brings each column a snapshot may leave out up to the slot count (the length of `alive`)
  // with its pad cell; a longer column keeps its length.
  void pad_missing_columns();

  // Removes a live entity; false, changing nothing, when the id is not live. The slot keeps its
  // other columns until it is reused.
  bool remove(EntityId id);

  bool is_live(EntityId id) const {
    const bool* a = alive.find(id.index);
    return a != nullptr && *a && generation[id.index] == id.generation;
  }

  // The id of whatever occupies the slot now, live or not.
  EntityId id_of(std::uint32_t slot) const { return EntityId{slot, generation[slot]}; }

  // Protocol id: 2 x team_seq + team, never reused within a battle.
  std::uint64_t uid(std::uint32_t slot) const {
    return 2 * std::uint64_t{team_seq[slot]} + team_index(team[slot]);
  }

  // False past the end of the column or without a mount.
  bool mount_is_live(std::uint32_t slot) const {
    const auto* mount = attached_to.find(slot);
    return mount != nullptr && mount->has_value() && is_live(**mount);
  }

  // A grounded flier counts as a ground unit.
  bool in_air(std::uint32_t slot) const { return flying[slot] && grounded_ms[slot] < 1; }

  // The unit's four buff slots (slot s owns elements 4s to 4s + 3).
  BuffSlot& buff(std::uint32_t slot, std::size_t k) { return buffs[std::size_t{slot} * kBuffSlotsPerUnit + k]; }
  const BuffSlot& buff(std::uint32_t slot, std::size_t k) const {
    return buffs[std::size_t{slot} * kBuffSlotsPerUnit + k];
  }

  // Whether the unit is held in place: stunned, or slowed to a stop by its buffs (with
  // with_hit_speed, only when its attacks are stopped too). BuffTable is the battle's buff table:
  // indexable rows with speed_pct and hit_speed_pct.
  template <class BuffTable>
  bool held(const BuffTable& table, std::uint32_t slot, bool with_hit_speed) const;

  // Visits every column in declaration order as f(const ColumnInfo&, column).
  template <class F>
  void for_each_column(F&& f) {
    visit_columns(*this, f);
  }
  template <class F>
  void for_each_column(F&& f) const {
    visit_columns(*this, f);
  }

  friend bool operator==(const Entities&, const Entities&);

 private:
  template <class Self, class F>
  static void visit_columns(Self& self, F& f) {
    std::size_t i = 0;
#define KOBRANT_ENTITY_COLUMN(name, shape, type, init, absent) f(kEntityColumns[i++], self.name);
#include "entity/columns.def"
#undef KOBRANT_ENTITY_COLUMN
  }

  // True when the composed rate of the buffs' percents is zero: a speed-up of at least 100 times
  // what a slow of 100 or more leaves, clamp(100 - slow, 0, 100).
  template <class BuffTable, class Pct>
  bool stopped_by(const BuffTable& table, std::uint32_t slot, Pct pct) const;
};

template <class BuffTable, class Pct>
bool Entities::stopped_by(const BuffTable& table, std::uint32_t slot, Pct pct) const {
  std::int64_t up = 100;
  std::int64_t slow = 0;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {
    const BuffSlot& b = buff(slot, k);
    if (b.id == 0 || std::size_t{b.id} - 1 >= std::size(table)) continue;
    const std::int32_t v = pct(table[std::size_t{b.id} - 1]);
    if (v > 0) {
      up = std::max<std::int64_t>(up, v);
    } else if (v < 0) {
      slow = std::max<std::int64_t>(slow, checked_neg(v));
    }
  }
  const std::int64_t left = std::clamp<std::int64_t>(100 - slow, 0, 100);
  return up * left < 100;
}

template <class BuffTable>
bool Entities::held(const BuffTable& table, std::uint32_t slot, bool with_hit_speed) const {
  if (stun_ms[slot] > 0) return true;
  // Most units carry no buff, and nothing slows them.
  bool buffed = false;
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) buffed |= buff(slot, k).id != 0;
  if (!buffed) return false;
  if (!stopped_by(table, slot, [](const auto& row) -> std::int32_t { return row.speed_pct; })) return false;
  if (!with_hit_speed) return true;
  return stopped_by(table, slot, [](const auto& row) -> std::int32_t { return row.hit_speed_pct; });
}

}  // namespace kobrant
