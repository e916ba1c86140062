#pragma once
// Contact under the 16.402 law: the flat bodies a pass meets, the 1024-unit index that says in
// which order they are met, the avoidance and separation scans, and the walk step with its grid
// clamp. Everything is in native units (millitiles). The order of hits is part of the law: the
// avoidance vote depends on it.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "arena/arena.hpp"
#include "entity/entity_id.hpp"
#include "entity/enums.hpp"
#include "fixed/checked.hpp"
#include "fixed/vec2.hpp"

namespace kobrant {

class BattleState;
class Entities;

namespace move16402 {

struct Body {
  Vec2 facing;
  Vec2 pos;
  Vec2 index_pos;  // where the index files the body: its start-of-pass point
  std::int32_t radius = 0;
  std::int32_t mass = 0;
  std::int32_t offset = 0;
  std::uint32_t seq = 0;
  std::uint8_t team = 0;
  std::uint8_t layer = 0;
  bool mobile = false;
  bool alive = false;
  bool collidable = false;
  bool heading_counts = false;
  bool avoid_static = false;
  bool group_walker = false;

  // A live entity's body as the law builds it outside the move pass.
  static Body of_entity(const BattleState& st, std::uint32_t slot);
  // What every body takes from its entity as it stands: position, size, mass, heading, side and
  // layer; the flags are the caller's.
  static Body measured(const Entities& e, std::uint32_t slot);
  // The same into a body's own fields, leaving the others as they are.
  static void measure(Body& b, const Entities& e, std::uint32_t slot);
  // The same from any columns named as the entity store's (the store itself, or views of it).
  template <class Cols>
  static void measure_from(Body& b, const Cols& c, std::uint32_t slot);
};

// A mechanic board holds the unit out of contact this tick: a drilling evolution hiding after a
// wave, a dismounting rider and its held mount, a tomb's monster, a champion dashing or landing
// in its chain, a unit carried toward another. The boards are almost always empty, so the caller asks only when one is not.
bool board_hides_body(const BattleState& st, std::uint32_t slot);
bool boards_hold_bodies(const BattleState& st);
// A board carry moves the unit this tick: its run is under way at a step above 0.
bool carry_moves(const BattleState& st, EntityId id);
// A hero casting out its hold: under the cast-hold arm its heading does not count in its
// neighbours' avoidance. Few heroes ever cast, so the caller asks only under that arm.
bool casting_hold_runs(const BattleState& st, std::uint32_t slot);

// The mass of a body of radius r (native) without its own: r x floor(r x r / 250) / 62500.
inline std::int32_t radius_mass(std::int32_t r) {
  const std::int64_t rr = r;
  return checked_cast<std::int32_t>(rr * rr / 250 * rr / 62500);
}
// An own mass when it is not 0, else the radius law; clamped to 1..20. Inline: every body of
// every pass takes it.
inline std::int32_t body_mass(std::optional<std::int32_t> own, std::int32_t r) {
  const std::int32_t m = (own && *own != 0) ? *own : radius_mass(r);
  return std::clamp(m, 1, 20);
}

template <class Cols>
void Body::measure_from(Body& b, const Cols& c, std::uint32_t slot) {
  // Both from registers: a copy of the one just stored would wait on its two halves.
  const Vec2 at{c.pos[slot].x / 18, c.pos[slot].y / 18};
  b.pos = at;
  b.index_pos = at;
  b.radius = c.radius[slot] / 18;
  b.mass = body_mass(c.mass[slot], b.radius);
  b.facing = c.facing[slot];
  b.offset = c.avoid_offset[slot];
  b.seq = c.creation_seq[slot];
  b.team = static_cast<std::uint8_t>(c.team[slot]);
  b.layer = c.flying[slot] ? 1 : 0;
  b.mobile = c.kind[slot] == EntityKind::Troop;
}

// Keeps `perm` a permutation of 0..n-1 sorted by `less`, a strict total order. The order of the
// last call mostly holds (a slot keeps its seq until it is made again), so the few entries out of
// place are moved in by insertion; a permutation far out of order is sorted whole.
template <class Less>
void keep_sorted(std::vector<std::uint32_t>& perm, std::size_t n, Less less) {
  if (perm.size() > n) {
    perm.clear();
  }
  for (auto k = static_cast<std::uint32_t>(perm.size()); k < n; ++k) perm.push_back(k);
  std::size_t moves = 0;
  for (std::size_t i = 1; i < perm.size(); ++i) {
    const std::uint32_t v = perm[i];
    std::size_t j = i;
    for (; j > 0 && less(v, perm[j - 1]); --j) perm[j] = perm[j - 1];
    perm[j] = v;
    moves += i - j;
    if (moves > 4 * n) {
      std::sort(perm.begin(), perm.end(), less);
      return;
    }
  }
}

// An extra body met by avoidance scans only (native units).
struct Blocker {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t radius = 0;
  std::uint8_t layer = 0;
  std::uint8_t team = 0;
  std::uint8_t group_walker = 0;
};

struct Contact {
  std::int32_t sum_x = 0;
  std::int32_t sum_y = 0;
  std::int32_t count = 0;
  std::int32_t offset = 0;
};

// Bodies filed by the 1024-unit cells of their start-of-pass points. A query meets each body in
// the first cell it shares with the query, cells by column then row, and within a cell by seq
// then list place: that is the order of hits.
struct Index {
  // A body's filed cells, inclusive; c1 < c0 when it is not filed.
  struct Cells {
    std::int32_t c0 = 0;
    std::int32_t c1 = -1;
    std::int32_t r0 = 0;
    std::int32_t r1 = -1;
    friend bool operator==(const Cells&, const Cells&) = default;
  };

  std::int32_t cols = 0;
  std::int32_t rows = 0;
  std::span<const Body> bodies;
  // Kept between passes so a warm pass allocates nothing.
  std::vector<Cells> cells;
  std::vector<std::uint32_t> seqs;  // the seq each body was filed by
  // Each filed cell keeps four runs, all in the order of hits: every body filed there, those
  // whose first row it is, those whose first column it is, and those whose first cell it is. A
  // query meets in each of its cells exactly one run whole (the bodies first met there), so it
  // never reads a body it is not to meet in that cell. Only cells holding a body have runs: `dir`
  // gives a cell's place among them plus one (0 for none), and run j of the cell at place p is
  // filed[start[5p + j] .. start[5p + j + 1]). Bodies cover a few cells of the arena's hundreds,
  // so a rebuild touches only those. A refile writes a cell's runs anew where they were, with
  // `room[p]` spare entries after them, or at the end of `filed` when they outgrow that.
  std::vector<std::uint32_t> dir;
  std::vector<std::uint32_t> used;  // the cells holding a body, by place
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> room;
  std::vector<std::uint32_t> filed;
  std::uint32_t dropped = 0;  // entries of filed left behind by refiles
  bool whole = false;         // false while an update is under way, or cut short by a failure
  std::vector<std::uint32_t> order;  // the filed bodies by seq, then list place
  std::vector<std::uint32_t> places;       // a rebuild's run places of each filed body's cells
  std::vector<std::uint32_t> first_place;  // where each body's places begin
  std::vector<std::uint32_t> by_seq;       // every body by seq, then list place
  // The bodies met in each block of at most 2 x 2 cells a query has covered since its cells last
  // changed, in the order of hits: most queries cover such a block, many cover the same one, and
  // reading it as one run skips the walk over its cells and runs. `block_of` gives a block's place
  // plus one (0 for none yet) by its first cell and shape, and block p's bodies are
  // block_hits[block_start[p] .. block_start[p + 1]). A query fills them, so they are mutable: an
  // index is never queried from two threads at once. A refile forgets the blocks over the cells
  // it changed; their entries stay behind in block_hits (counted in block_dropped).
  mutable std::vector<std::uint32_t> block_of;
  mutable std::vector<std::uint32_t> block_keys;  // the entries of block_of set, by place
  mutable std::vector<std::uint32_t> block_start;
  mutable std::vector<std::uint32_t> block_hits;
  std::uint32_t block_dropped = 0;
  // A refile's working lists.
  struct Mover {
    std::uint32_t k = 0;
    Cells from;
    Cells to;
    bool reseq = false;  // filed before and after under other seqs
  };
  std::vector<Mover> movers;
  std::vector<std::uint32_t> entering;  // the movers filed after it, by seq then list place
  std::vector<std::uint32_t> arriving;  // those filed in one cell
  std::vector<std::uint8_t> moving;     // by list place, set for the movers
  std::vector<std::uint8_t> touched;    // by cell, set for the cells whose runs change
  std::vector<std::uint32_t> changed;   // those cells
  std::vector<std::uint32_t> merged;   // a cell's four runs as they are written anew

  // The index's size for an arena of n half-tile cells along an axis.
  static std::int32_t cells_along(std::int32_t n);
  // The cells a body is filed in, in an index of cols x rows cells: what a rebuild reads of it,
  // with its seq and its place in the list.
  static Cells filed_cells(const Body& b, std::int32_t cols, std::int32_t rows);

  // The index of an arena of cols x rows half-tile cells.
  static Index for_grid(std::int32_t grid_cols, std::int32_t grid_rows, std::span<const Body> bodies);
  // The same, in this index's storage. The bodies' radii, start points and filing flags must not
  // change while it is in use.
  void rebuild(std::int32_t grid_cols, std::int32_t grid_rows, std::span<const Body> bodies);
  // The same as a rebuild over `bodies`, which differ from the last ones filed only at the list
  // places in `stirred` (in any order, repeats and places filed alike allowed) and past the
  // shorter of the two lists. When few bodies changed their cells or seq, only the runs of the
  // cells they left, entered or now start in are written again, and only the kept blocks over
  // those cells are forgotten; else it rebuilds.
  void refile(std::int32_t grid_cols, std::int32_t grid_rows, std::span<const Body> bodies,
              std::span<const std::uint32_t> stirred);
  void query(std::int32_t x, std::int32_t y, std::int32_t r, std::vector<std::uint32_t>& out) const;
};

bool avoidance_scan(const Index& index, std::uint32_t me, Contact& contact, std::optional<Vec2> waypoint,
                    bool ignore_lighter, std::vector<std::uint32_t>& hits);
void separation_scan(const Index& index, std::uint32_t me, Contact& contact, std::vector<std::uint32_t>& hits,
                     bool skip_own_team, bool skip_other_team);
// Between the scans: 10 toward 0, never past it.
constexpr std::int32_t decay_offset(std::int32_t offset) {
  if (offset > 0) return offset < 10 ? 0 : offset - 10;
  return offset < -10 ? offset + 10 : 0;
}

struct Walk {
  std::optional<Vec2> heading;
  Vec2 pos;
  std::int32_t contact_x = 0;
  std::int32_t contact_y = 0;
  std::int32_t contact_count = 0;
  bool reached = false;
};

// The step's turn by an avoidance offset, rescaled to length s.
Vec2 turn_step(Vec2 q, std::int32_t offset, std::int32_t s);
Vec2 grid_move(Vec2 pos, Vec2 step, bool water, const Arena& arena, std::int32_t cols, std::int32_t rows);

struct ContactStep {
  Vec2 pos;
  Vec2 facing;
  std::int32_t offset = 0;
  bool reached = false;
  bool blocked = false;
};

ContactStep contact_step(std::span<const Body> bodies, std::uint32_t me, Vec2 aim, std::int32_t speed, bool set_dir,
                         Vec2 seg, std::int32_t offset, bool deploying, bool attacking, std::optional<Vec2> waypoint,
                         const Arena& arena);

}  // namespace move16402

}  // namespace kobrant
