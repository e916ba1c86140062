/*
 * Out-of-line members of the entity table: the defaulted special members, insert and remove, which
 * cycle slots through the free stack, and the padding of columns a snapshot left out. insert takes
 * the last freed slot and bumps its generation, or appends a new slot to every per-slot column.
 * Either way it advances the team and creation counters. remove only marks the slot dead and
 * pushes it onto the free stack, so the next insert reuses it.
 */
#include "entities.hpp"

namespace kobrant {

namespace {
// Starting facing by team: Blue along +y, Red along -y, both of length 256.
constexpr Vec2 kFacingBlue{0, 256};
constexpr Vec2 kFacingRed{0, -256};
}  // namespace

Entities::Entities() = default;
Entities::Entities(const Entities&) = default;
Entities::Entities(Entities&&) noexcept = default;
Entities& Entities::operator=(const Entities&) = default;
Entities& Entities::operator=(Entities&&) noexcept = default;
Entities::~Entities() = default;
bool operator==(const Entities&, const Entities&) = default;

EntityId Entities::insert(const NewEntity& n) {
  const std::uint32_t t = team_index(n.team);
  if (t > 1) internal_failure("entity insert: team out of range");
  // Both counters are checked before anything changes, so a failure leaves the table intact.
  const std::uint32_t team_seq_now = team_counter[t];
  const std::uint32_t creation_seq_now = creation_counter;
  const std::uint32_t team_next = checked_add(team_seq_now, 1u);
  const std::uint32_t creation_next = checked_add(creation_seq_now, 1u);
  const Vec2 facing_now = n.team == Team::Blue ? kFacingBlue : kFacingRed;

  bool reuse = false;
  std::uint32_t s = 0;
  // A brand-new slot's id carries generation 0.
  std::uint32_t gen = 0;
  if (!free.empty()) {
    reuse = true;
    s = free.back();
    // A slot's generation counts its reuses modulo 2^32.
    gen = wrapping_add(generation[s], 1u);
  } else {
    // A new slot takes the next index, the length of alive; index UINT32_MAX is refused, so at
    // most 2^32 - 1 slots ever exist.
    s = checked_cast<std::uint32_t>(slot_count());
    if (s == UINT32_MAX) internal_failure("entity table full");
  }
  // Popped only after every check has passed, so a failing insert leaves the free stack as it was.
  if (reuse) free.pop_back();
  team_counter[t] = team_next;
  creation_counter = creation_next;

  {
    // What the insert values of columns.def may use beside n.
    const struct {
      std::uint32_t gen;
      std::uint32_t team_seq;
      std::uint32_t creation_seq;
      Vec2 facing;
    } ins{gen, team_seq_now, creation_seq_now, facing_now};

// A reused slot is overwritten in place; a new slot is appended, which lands at index s only while
// the column's length equals the slot count.
#define KOBRANT_INSERT_Slot(name, type, init) \
  if (reuse) {                                \
    this->name[s] = type(init);               \
  } else {                                    \
    this->name.push_back(type(init));         \
  }
// Four cells per slot, at 4s to 4s + 3: slot 2 writes cells 8 to 11.
#define KOBRANT_INSERT_Quad(name, type, init)                             \
  for (std::size_t k = 0; k < kBuffSlotsPerUnit; ++k) {                   \
    if (reuse) {                                                          \
      this->name[std::size_t{s} * kBuffSlotsPerUnit + k] = type(init);    \
    } else {                                                              \
      this->name.push_back(type(init));                                   \
    }                                                                     \
  }
  // A reused slot's list keeps its storage.
#define KOBRANT_INSERT_List(name, type, init) \
  if (reuse) {                                \
    this->name[s].clear();                    \
  } else {                                    \
    this->name.push_back({});                 \
  }
// Stack, PerTeam and Counter columns have no per-slot entry, so insert leaves them alone.
#define KOBRANT_INSERT_Stack(name, type, init)
#define KOBRANT_INSERT_PerTeam(name, type, init)
#define KOBRANT_INSERT_Counter(name, type, init)
// Each columns.def entry expands to the insert action of its shape; the absent argument is unused
// here.
#define KOBRANT_ENTITY_COLUMN(name, shape, type, init, absent) KOBRANT_INSERT_##shape(name, type, init)
#include "entity/columns.def"
#undef KOBRANT_ENTITY_COLUMN
#undef KOBRANT_INSERT_Slot
#undef KOBRANT_INSERT_Quad
#undef KOBRANT_INSERT_List
#undef KOBRANT_INSERT_Stack
#undef KOBRANT_INSERT_PerTeam
#undef KOBRANT_INSERT_Counter
  }
  return EntityId{s, gen};
}

namespace {

// A Required column gets no pad, so a short one stays short.
template <class Col>
void pad_column(Col&, std::nullptr_t, std::size_t) {}

// cell(s): the pad of slot s.
template <class Col, class Cell>
void pad_column(Col& col, Cell cell, std::size_t slots) {
  // Appends pads from the column's current length up to slots: a length of 3 with 5 slots pushes
  // cell(3) and cell(4).
  for (std::size_t s = col.size(); s < slots; ++s) col.push_back(typename Col::value_type(cell(s)));
}

}  // namespace

void Entities::pad_missing_columns() {
  const std::size_t slots = alive.size();
#define KOBRANT_PAD_Required nullptr
#define KOBRANT_PAD_Pad(cell) [&]([[maybe_unused]] std::size_t s) { return cell; }
#define KOBRANT_ENTITY_COLUMN(name, shape, type, init, absent) pad_column(name, KOBRANT_PAD_##absent, slots);
#include "entity/columns.def"
#undef KOBRANT_ENTITY_COLUMN
#undef KOBRANT_PAD_Required
#undef KOBRANT_PAD_Pad
}

bool Entities::remove(EntityId id) {
  // A stale or out-of-range id fails is_live, so a second remove of the same id returns false.
  if (!is_live(id)) return false;
  const std::uint32_t s = id.index;
  alive[s] = false;
  // Only alive, target and route change here; the generation stays, and insert bumps it on reuse,
  // so this id never tests live again.
  target[s] = std::nullopt;
  route[s].clear();
  free.push_back(s);
  return true;
}

}  // namespace kobrant
