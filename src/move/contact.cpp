#include "move/contact.hpp"

#include <algorithm>

#include "card/card_db.hpp"
#include "fixed/ticks.hpp"
#include "move/primitives.hpp"
#include "move/walk_to.hpp"
#include "state/battle_state.hpp"

namespace kobrant::move16402 {

Body Body::measured(const Entities& e, std::uint32_t slot) {
  Body b;
  measure(b, e, slot);
  return b;
}

void Body::measure(Body& b, const Entities& e, std::uint32_t slot) { measure_from(b, e, slot); }

Body Body::of_entity(const BattleState& st, std::uint32_t slot) {
  const Entities& e = st.ents;
  const Calib& c = st.calib;
  if (!e.alive[slot]) internal_failure("a body of a slot that is not live");
  Body b = measured(e, slot);
  b.alive = true;
  const CardDb* db = st.combat_db();
  const bool held = db != nullptr &&
                    e.held(db->buffs, slot, c.full_stop_buff_is_stun == FullStopBuffIsStun::SpeedAndHitSpeedZero);
  const bool out = (e.tunnel_dest[slot] && c.spawn_pathfind_body == SpawnPathfindBody::Untouchable) ||
                   (held && c.held_unit_contact == HeldUnitContact::OutOfThePass) ||
                   (e.knock_ms[slot] > 0 && c.knock_duration_ms > 0) || e.hooked_by[slot].has_value();
  const auto& mount = e.attached_to[slot];
  const bool riding = mount && e.is_live(*mount);
  b.collidable = !out && !e.jumping[slot] && e.dash_state[slot] != DashState::Dashing && !riding;
  if (boards_hold_bodies(st) && board_hides_body(st, slot)) b.collidable = false;
  const bool waiting = c.formation_stagger_wait == FormationStaggerWait::Client16402;
  b.heading_counts = e.attack_phase[slot] == AttackPhase::Idle && e.retarget_wait[slot] == 0 &&
                     (e.deploy_ms[slot] == 0 || c.deploying_heading == DeployingHeading::Kept) &&
                     !(c.waiting_heading == WaitingHeading::Zeroed && waiting && e.stagger_ms[slot] > 0) &&
                     !(c.cast_hold_heading == CastHoldHeading::Client15535NotCounted && casting_hold_runs(st, slot));
  b.avoid_static = c.waiting_heading == WaitingHeading::StaticObstacle && waiting && e.stagger_ms[slot] > 0;
  return b;
}

bool casting_hold_runs(const BattleState& st, std::uint32_t slot) {
  if (st.ents.stun_ms[slot] <= 0) return false;
  const EntityId id = st.ents.id_of(slot);
  for (const HeroUnit& h : st.hero_units)
    if (h.casting && h.id == id) return true;
  return false;
}

bool boards_hold_bodies(const BattleState& st) {
  return !st.evo.drills.empty() || !st.warps.dismounts.empty() || !st.warps.tombs.empty() || !st.chains.empty() ||
         !st.scratch.chain_ended.empty() || !st.warps.runs.empty();
}

namespace {

bool drill_hides(const BattleState& st, const CardDb& db, EntityId id) {
  const CardDef& d = db.card(st.ents.card[id.index]);
  if (!d.evo || !d.evo->drill) return false;
  for (const DrillRun& r : st.evo.drills)
    if (r.id == id && r.under_at > 0)
      return st.tick < checked_add(r.under_at, ms_ticks(d.evo->drill->hide_ms, st.calib.tick_ms));
  return false;
}

bool dismount_hides(const BattleState& st, const CardDb& db, EntityId id) {
  for (const DismountRun& r : st.warps.dismounts) {
    // The run's card: once the press has made the hero its walking row, that row has no dismount.
    const auto& ability = db.card(r.card).ability;
    const auto* hop = ability ? std::get_if<effect::Dismount>(&ability->effect) : nullptr;
    if (!hop) continue;
    if (r.id == id && std::uint64_t{st.tick} < std::uint64_t{r.made} + ms_ticks(hop->no_collide_ms, st.calib.tick_ms))
      return true;
    if (st.calib.dismount_mount_hold_body == DismountMountHoldBody::Client15535NoBody && r.mount == id &&
        st.tick >= r.made) {
      const std::uint64_t since = st.tick - r.made;
      if (since >= 2 && since <= std::uint64_t{ms_ticks(hop->mount_hold_ms, st.calib.tick_ms)} + 2) return true;
    }
  }
  return false;
}

bool tomb_hides(const BattleState& st, EntityId id) {
  for (const TombRun& r : st.warps.tombs) {
    if (r.monster != id) continue;
    const bool freed = r.pressed && !st.ents.is_live(r.tomb);
    if (!freed) return true;
    if (st.calib.tomb_monster_step_scope == TombMonsterStepScope::Client15535TombStanding && *r.pressed == st.tick)
      return true;
  }
  return false;
}

bool chain_hides(const BattleState& st, EntityId id) {
  const bool to_end = st.calib.chain_landed_body == ChainLandedBody::Client15535NoBodyToEnd;
  for (const ChainRun& r : st.chains) {
    if (r.id != id) continue;
    return r.phase == ChainPhase::Dash || (r.phase == ChainPhase::Landed && to_end);
  }
  // A chain that lands with a body again is one on the tick it ends too.
  if (!to_end) return false;
  const auto& ended = st.scratch.chain_ended;
  return std::find(ended.begin(), ended.end(), id) != ended.end();
}

}  // namespace

bool board_hides_body(const BattleState& st, std::uint32_t slot) {
  const CardDb* db = st.combat_db();
  if (db == nullptr || !st.ents.alive[slot]) return false;
  const EntityId id = st.ents.id_of(slot);
  return (!st.evo.drills.empty() && drill_hides(st, *db, id)) ||
         (!st.warps.dismounts.empty() && dismount_hides(st, *db, id)) ||
         (!st.warps.tombs.empty() && tomb_hides(st, id)) || chain_hides(st, id) ||
         (!st.warps.runs.empty() && carry_moves(st, id));
}

namespace {

struct Span {
  std::int64_t lo = 0;
  std::int64_t hi = -1;
  bool empty() const { return hi < lo; }
};

// Positions below 1024 fall in the first cell, beyond the last cell in the last one. The shift
// is the floor of a division by 1024.
Span span_of(std::int64_t v, std::int64_t r, std::int32_t n) {
  const std::int64_t lo = std::max<std::int64_t>(0, (v - r) >> 10);
  const std::int64_t hi = std::min<std::int64_t>(n - 1, (v + r) >> 10);
  return Span{lo, hi};
}

}  // namespace

Index Index::for_grid(std::int32_t grid_cols, std::int32_t grid_rows, std::span<const Body> bodies) {
  Index ix;
  ix.rebuild(grid_cols, grid_rows, bodies);
  return ix;
}

std::int32_t Index::cells_along(std::int32_t n) { return checked_add(checked_mul(n, 500), 1023) / 1024; }

namespace {

// Inline, as a rebuild works it out for every body.
inline Index::Cells cells_of(const Body& b, std::int32_t cols, std::int32_t rows) {
  using Cells = Index::Cells;
  if (b.radius <= 0) return Cells{};
  // A walker is filed 250 wider: it changes only the cell it is first met in.
  const std::int64_t g = ((b.mobile && !b.avoid_static) || b.group_walker) ? std::int64_t{b.radius} + 250 : b.radius;
  const Span bc = span_of(b.index_pos.x, g, cols), br = span_of(b.index_pos.y, g, rows);
  if (bc.empty() || br.empty()) return Cells{};
  return Cells{static_cast<std::int32_t>(bc.lo), static_cast<std::int32_t>(bc.hi), static_cast<std::int32_t>(br.lo),
               static_cast<std::int32_t>(br.hi)};
}

}  // namespace

Index::Cells Index::filed_cells(const Body& b, std::int32_t cols, std::int32_t rows) { return cells_of(b, cols, rows); }

void Index::rebuild(std::int32_t grid_cols, std::int32_t grid_rows, std::span<const Body> list) {
  cols = cells_along(grid_cols);
  rows = cells_along(grid_rows);
  bodies = list;
  const std::size_t n = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
  // A refile cut short may have left its marks.
  if (!whole) {
    moving.clear();
    touched.clear();
  }
  whole = false;
  if (touched.size() != n) touched.assign(n, 0);
  if (dir.size() != n) {
    dir.assign(n, 0);
    block_of.assign(4 * n, 0);
  } else {
    for (const std::uint32_t c : used) dir[c] = 0;
    for (const std::uint32_t key : block_keys) block_of[key] = 0;
  }
  block_keys.clear();
  block_start.assign(1, 0);
  block_hits.clear();
  block_dropped = 0;
  dropped = 0;
  used.clear();
  cells.assign(list.size(), Cells{});
  seqs.resize(list.size());
  order.clear();
  places.clear();
  // Counts go one past their run, so the sums below leave each run's end in place. A cell's
  // counts are cleared as it takes its place; start[0] stays 0.
  if (start.size() < 5 * n + 1) start.resize(5 * n + 1);
  start[0] = 0;
  // Each filed body's runs in its cells, counted as it is filed: the every-body run of each of its
  // cells, the first-row run of each column's first cell, the first-column runs down its first
  // column, and its first cell's first-cell run. Its cells' run places are kept for the fill, by
  // column then row, so its first column's are the first and each column's first row every
  // height-th.
  first_place.resize(list.size());
  std::size_t entries = 0;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const Cells c = cells_of(list[k], cols, rows);
    seqs[k] = list[k].seq;
    if (c.c1 < c.c0) continue;
    cells[k] = c;
    first_place[k] = static_cast<std::uint32_t>(entries);
    entries += static_cast<std::size_t>(c.c1 - c.c0 + 1) * static_cast<std::size_t>(c.r1 - c.r0 + 1);
  }
  places.resize(entries);
  for (std::size_t k = 0; k < list.size(); ++k) {
    const Cells c = cells[k];
    if (c.c1 < c.c0) continue;
    std::uint32_t* const first = places.data() + first_place[k];
    std::uint32_t* p = first;
    const auto height = static_cast<std::size_t>(c.r1 - c.r0 + 1);
    for (std::int32_t col = c.c0; col <= c.c1; ++col) {
      const std::size_t column = static_cast<std::size_t>(col) * static_cast<std::size_t>(rows);
      for (std::int32_t row = c.r0; row <= c.r1; ++row) {
        const std::size_t i = column + static_cast<std::size_t>(row);
        if (dir[i] == 0) {
          used.push_back(static_cast<std::uint32_t>(i));
          dir[i] = static_cast<std::uint32_t>(used.size());
          std::fill_n(start.begin() + static_cast<std::ptrdiff_t>(5 * used.size() - 5), 5, 0u);
        }
        const std::uint32_t at = (dir[i] - 1) * 5;
        *p++ = at;
        ++start[at + 1];
      }
      ++start[p[-static_cast<std::ptrdiff_t>(height)] + 2];
    }
    for (std::size_t i = 0; i < height; ++i) ++start[first[i] + 3];
    ++start[first[0] + 4];
  }
  // A place's first entry counts nothing: it takes the end of the place before.
  const std::size_t runs = used.size() * 5;
  for (std::size_t i = 0; i + 1 < runs; ++i) start[i + 1] += start[i];
  const std::uint32_t total = runs == 0 ? 0 : start[runs - 1];
  start[runs] = total;
  // Every body by seq, then list place: a slot keeps its seq until it is made again, so the order
  // of the last rebuild mostly holds.
  const auto earlier = [&](std::uint32_t a, std::uint32_t b) {
    return list[a].seq != list[b].seq ? list[a].seq < list[b].seq : a < b;
  };
  keep_sorted(by_seq, list.size(), earlier);
  for (const std::uint32_t k : by_seq)
    if (cells[k].c0 <= cells[k].c1) order.push_back(k);
  filed.resize(total);
  // Each run fills from its end, so the bodies go in from the last; a body is once at most in a
  // run, so the order of its own runs does not matter.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const std::uint32_t k = *it;
    const Cells& c = cells[k];
    const std::uint32_t* const first = places.data() + first_place[k];
    const auto height = static_cast<std::size_t>(c.r1 - c.r0 + 1);
    const std::size_t count = static_cast<std::size_t>(c.c1 - c.c0 + 1) * height;
    for (std::size_t i = 0; i < count; ++i) filed[--start[first[i] + 1]] = k;
    for (std::size_t i = 0; i < count; i += height) filed[--start[first[i] + 2]] = k;
    for (std::size_t i = 0; i < height; ++i) filed[--start[first[i] + 3]] = k;
    filed[--start[first[0] + 4]] = k;
  }
  // Each run's end now holds the run's start, and each place's first entry its start: shift them
  // back into place, so that a place's last entry is the start of the next.
  for (std::size_t i = 0; i < runs; ++i) start[i] = start[i + 1];
  room.assign(used.size(), 0);
  whole = true;
}

namespace {

bool filed_in(const Index::Cells& c) { return c.c0 <= c.c1; }

bool covers(const Index::Cells& c, std::int32_t col, std::int32_t row) {
  return col >= c.c0 && col <= c.c1 && row >= c.r0 && row <= c.r1;
}

// Which of a cell's runs hold a body filed in c: bit 0 every body's, 1 the first row's, 2 the
// first column's (the first cell's follows from those).
unsigned runs_holding(const Index::Cells& c, std::int32_t col, std::int32_t row) {
  if (!covers(c, col, row)) return 0;
  return 1u | (row == c.r0 ? 2u : 0u) | (col == c.c0 ? 4u : 0u);
}

// Forgets the kept block of a key, if any, counting the entries it leaves behind.
[[gnu::always_inline]] inline void drop_block(std::uint32_t* of, const std::uint32_t* from, std::size_t key,
                                              std::uint32_t& gone) {
  const std::uint32_t p = of[key];
  if (p == 0) return;
  gone += from[p] - from[p - 1];
  of[key] = 0;
}

// Forgets the kept blocks over a cell: they start in it or in the cells left of it, above it or
// both, and reach it by their shape (2 wide: bit 1, 2 high: bit 0).
inline void forget_blocks(Index& ix, std::int32_t col, std::int32_t row) {
  std::uint32_t* const of = ix.block_of.data();
  const std::uint32_t* const from = ix.block_start.data();
  std::uint32_t gone = 0;
  const std::size_t here = (static_cast<std::size_t>(col) * static_cast<std::size_t>(ix.rows) + static_cast<std::size_t>(row)) * 4;
  const std::size_t left = static_cast<std::size_t>(ix.rows) * 4;
  drop_block(of, from, here, gone);
  drop_block(of, from, here + 1, gone);
  drop_block(of, from, here + 2, gone);
  drop_block(of, from, here + 3, gone);
  if (row > 0) {
    drop_block(of, from, here - 4 + 1, gone);
    drop_block(of, from, here - 4 + 3, gone);
  }
  if (col > 0) {
    drop_block(of, from, here - left + 2, gone);
    drop_block(of, from, here - left + 3, gone);
    if (row > 0) drop_block(of, from, here - left - 4 + 3, gone);
  }
  ix.block_dropped += gone;
}

}  // namespace

void Index::refile(std::int32_t grid_cols, std::int32_t grid_rows, std::span<const Body> list,
                   std::span<const std::uint32_t> stirred) {
  // Past half of filed left behind, a rebuild lays it tight again.
  if (!whole || cells_along(grid_cols) != cols || cells_along(grid_rows) != rows ||
      dropped > filed.size() / 2 + 64)
    return rebuild(grid_cols, grid_rows, list);
  const std::size_t was = cells.size(), now = list.size(), both = std::min(was, now);
  if (moving.size() < std::max(was, now)) moving.resize(std::max(was, now), 0);
  movers.clear();
  const auto take = [&](std::uint32_t k, const Cells& to) {
    const Cells from = k < was ? cells[k] : Cells{};
    if (from == to && (!filed_in(to) || seqs[k] == list[k].seq)) return;
    moving[k] = 1;
    movers.push_back(Mover{k, from, to, filed_in(from) && filed_in(to) && seqs[k] != list[k].seq});
  };
  for (const std::uint32_t k : stirred)
    if (k < both && moving[k] == 0) take(k, cells_of(list[k], cols, rows));
  for (auto k = static_cast<std::uint32_t>(both); k < was; ++k)
    if (filed_in(cells[k])) {
      moving[k] = 1;
      movers.push_back(Mover{k, cells[k], Cells{}, false});
    }
  for (auto k = static_cast<std::uint32_t>(both); k < now; ++k) take(k, cells_of(list[k], cols, rows));
  // Each mover costs about as much as a quarter of a rebuild.
  if (movers.size() * 4 > now) {
    for (const Mover& v : movers) moving[v.k] = 0;
    return rebuild(grid_cols, grid_rows, list);
  }
  bodies = list;
  whole = false;
  cells.resize(now);
  seqs.resize(now);
  for (std::size_t k = both; k < now; ++k) seqs[k] = list[k].seq;
  // The cells whose runs change: where a mover's runs there differ before and after, or all its
  // cells when its seq changed.
  changed.clear();
  const auto touch = [&](std::uint32_t i) {
    if (touched[i] == 0) {
      touched[i] = 1;
      changed.push_back(i);
    }
  };
  const auto urows = static_cast<std::size_t>(rows);
  entering.clear();
  for (const Mover& v : movers) {
    for (std::int32_t col = v.from.c0; col <= v.from.c1; ++col)
      for (std::int32_t row = v.from.r0; row <= v.from.r1; ++row)
        if (v.reseq || runs_holding(v.from, col, row) != runs_holding(v.to, col, row))
          touch(static_cast<std::uint32_t>(static_cast<std::size_t>(col) * urows + static_cast<std::size_t>(row)));
    for (std::int32_t col = v.to.c0; col <= v.to.c1; ++col)
      for (std::int32_t row = v.to.r0; row <= v.to.r1; ++row)
        if (!covers(v.from, col, row))
          touch(static_cast<std::uint32_t>(static_cast<std::size_t>(col) * urows + static_cast<std::size_t>(row)));
    if (v.k < now) {
      cells[v.k] = v.to;
      seqs[v.k] = list[v.k].seq;
    }
    if (filed_in(v.to)) entering.push_back(v.k);
  }
  const auto earlier = [&](std::uint32_t a, std::uint32_t b) {
    return list[a].seq != list[b].seq ? list[a].seq < list[b].seq : a < b;
  };
  for (std::size_t i = 1; i < entering.size(); ++i)
    for (std::size_t j = i; j > 0 && earlier(entering[j], entering[j - 1]); --j) std::swap(entering[j], entering[j - 1]);
  if (arriving.size() < entering.size()) arriving.resize(entering.size());
  for (const std::uint32_t i : changed) {
    touched[i] = 0;
    const std::size_t column = i / urows;
    const auto col = static_cast<std::int32_t>(column), row = static_cast<std::int32_t>(i - column * urows);
    // The movers filed here now, in the order of hits: few, often none.
    std::uint32_t* last = arriving.data();
    for (const std::uint32_t k : entering)
      if (covers(cells[k], col, row)) *last++ = k;
    std::uint32_t at = dir[i];
    const std::uint32_t* old = filed.data();
    const std::uint32_t* old_end = old;
    if (at != 0) {
      const std::uint32_t* const s = start.data() + std::size_t{at - 1} * 5;
      old += s[0];
      old_end += s[1];
    }
    // The cell's four runs, laid out in merged a most bodies apart: those that stayed, as they
    // were, with the movers merged in.
    const std::uint32_t* next = arriving.data();
    const auto most = static_cast<std::size_t>(old_end - old) + static_cast<std::size_t>(last - next);
    if (merged.size() < 4 * most) merged.resize(4 * most);
    std::uint32_t* const every = merged.data();
    std::uint32_t *e = every, *r = every + most, *c = every + 2 * most, *f = every + 3 * most;
    const auto put = [&](std::uint32_t k) {
      const bool first_row = cells[k].r0 == row, first_col = cells[k].c0 == col;
      *e++ = k;
      *r = k;
      r += first_row;
      *c = k;
      c += first_col;
      *f = k;
      f += first_row && first_col;
    };
    for (; old != old_end; ++old) {
      const std::uint32_t k = *old;
      if (moving[k] != 0) continue;
      for (; next != last && earlier(*next, k); ++next) put(*next);
      put(k);
    }
    for (; next != last; ++next) put(*next);
    const auto n0 = static_cast<std::size_t>(e - every), n1 = static_cast<std::size_t>(r - (every + most)),
               n2 = static_cast<std::size_t>(c - (every + 2 * most)), n3 = static_cast<std::size_t>(f - (every + 3 * most));
    const std::size_t need = n0 + n1 + n2 + n3;
    if (at == 0) {
      if (need == 0) continue;
      used.push_back(i);
      room.push_back(0);
      at = static_cast<std::uint32_t>(used.size());
      dir[i] = at;
      std::uint32_t* const s = start.data() + std::size_t{at - 1} * 5;
      s[0] = s[4] = static_cast<std::uint32_t>(filed.size());
    }
    std::uint32_t* const s = start.data() + std::size_t{at - 1} * 5;
    const std::size_t has = std::size_t{s[4] - s[0]} + room[at - 1];
    std::size_t to = s[0];
    if (need > has) {
      // Outgrown: moved to the end, with room to grow again.
      dropped = checked_add(dropped, static_cast<std::uint32_t>(has));
      to = filed.size();
      const std::size_t spare = need / 2 + 2;
      filed.resize(to + need + spare);
      room[at - 1] = static_cast<std::uint32_t>(spare);
    } else {
      room[at - 1] = static_cast<std::uint32_t>(has - need);
    }
    std::uint32_t* out = filed.data() + to;
    const auto lay = [&](std::size_t j, std::size_t count) {
      const std::uint32_t* from = every + j * most;
      for (std::size_t q = 0; q < count; ++q) *out++ = from[q];
    };
    s[0] = static_cast<std::uint32_t>(to);
    s[1] = static_cast<std::uint32_t>(to + n0);
    s[2] = static_cast<std::uint32_t>(to + n0 + n1);
    s[3] = static_cast<std::uint32_t>(to + n0 + n1 + n2);
    s[4] = static_cast<std::uint32_t>(to + need);
    lay(0, n0);
    lay(1, n1);
    lay(2, n2);
    lay(3, n3);
    forget_blocks(*this, col, row);
  }
  for (const Mover& v : movers) moving[v.k] = 0;
  // Past half of block_hits left behind, every kept block is forgotten.
  if (block_dropped > block_hits.size() / 2 + 64) {
    for (const std::uint32_t key : block_keys) block_of[key] = 0;
    block_keys.clear();
    block_start.assign(1, 0);
    block_hits.clear();
    block_dropped = 0;
  }
  whole = true;
}

namespace {

// Truncating division, made in 32 bits when both sides fit them: the same quotient, from a
// division several times quicker than the 64-bit one.
std::int64_t div_narrow(std::int64_t a, std::int64_t b) {
  if (a == static_cast<std::int32_t>(a) && b == static_cast<std::int32_t>(b) && b != -1)
    return static_cast<std::int32_t>(a) / static_cast<std::int32_t>(b);
  return a / b;
}

// Whether a body d away from a query of radius r lies in its reach.
inline bool within_query(std::int32_t r, const Body& b, std::int64_t dx, std::int64_t dy) {
  const std::int64_t reach = std::int64_t{r} + b.radius;
  // From 0 to 46340 a square of reach fits the saturated length, so a body a reach away on
  // either axis is missed whatever the saturation does: no squares needed.
  if (reach >= 1 && reach <= 46340) {
    // |d| < reach as one unsigned compare per axis.
    const auto w = static_cast<std::uint64_t>(2 * reach - 1);
    if (static_cast<std::uint64_t>(dx + reach - 1) >= w || static_cast<std::uint64_t>(dy + reach - 1) >= w) return false;
  } else if (reach > 46340 || reach < -46340) {
    // Every saturated length lies below such a square, which need not be made (it can pass 64
    // bits for radii near the 32-bit limits).
    return true;
  }
  return sat_len2(dx, dy) < reach * reach;
}

// Calls hit(k) for every body filed in a cell of qc x qr, in the order of hits and once each.
template <class Hit>
void walk_cells(const Index& ix, Span qc, Span qr, Hit&& hit) {
  const std::uint32_t* const dir = ix.dir.data();
  const std::uint32_t* const start = ix.start.data();
  const std::uint32_t* const filed = ix.filed.data();
  const auto rows = static_cast<std::size_t>(ix.rows);
  for (auto col = static_cast<std::size_t>(qc.lo); col <= static_cast<std::size_t>(qc.hi); ++col) {
    for (auto row = static_cast<std::size_t>(qr.lo); row <= static_cast<std::size_t>(qr.hi); ++row) {
      // A body is met in the first cell it shares with the query: past the query's first column
      // only bodies whose first column this is, past its first row only those whose first row.
      const std::uint32_t at = dir[col * rows + row];
      if (at == 0) continue;
      const std::size_t run = (row != static_cast<std::size_t>(qr.lo) ? 1u : 0u) |
                              (col != static_cast<std::size_t>(qc.lo) ? 2u : 0u);
      const std::size_t i = static_cast<std::size_t>(at - 1) * 5 + run;
      const std::uint32_t end = start[i + 1];
      for (std::uint32_t j = start[i]; j < end; ++j) hit(filed[j]);
    }
  }
}

// Walks a block of at most 2 x 2 cells the first time it is queried and keeps its bodies: out of
// line, as most queries find theirs kept.
[[gnu::noinline]] std::uint32_t walk_block(const Index& ix, Span qc, Span qr, std::size_t key) {
  walk_cells(ix, qc, qr, [&](std::uint32_t k) { ix.block_hits.push_back(k); });
  ix.block_keys.push_back(static_cast<std::uint32_t>(key));
  ix.block_start.push_back(static_cast<std::uint32_t>(ix.block_hits.size()));
  const auto p = static_cast<std::uint32_t>(ix.block_keys.size());
  ix.block_of[key] = p;
  return p;
}

// The bodies met in a block of at most 2 x 2 cells, in the order of hits.
inline std::span<const std::uint32_t> block_run(const Index& ix, Span qc, Span qr) {
  const auto key = (static_cast<std::size_t>(qc.lo) * static_cast<std::size_t>(ix.rows) + static_cast<std::size_t>(qr.lo)) * 4 +
                   static_cast<std::size_t>((qc.hi - qc.lo) * 2 + (qr.hi - qr.lo));
  std::uint32_t p = ix.block_of[key];
  if (p == 0) p = walk_block(ix, qc, qr, key);
  const std::uint32_t from = ix.block_start[p - 1];
  return {ix.block_hits.data() + from, ix.block_start[p] - from};
}

// Calls hit(k) for every body filed in a cell the query shares with it, in the order of hits and
// once each: the caller tests the reach.
template <class Hit>
void each_candidate(const Index& ix, std::int32_t x, std::int32_t y, std::int32_t r, Hit&& hit) {
  const Span qc = span_of(x, r, ix.cols), qr = span_of(y, r, ix.rows);
  if (qc.empty() || qr.empty()) return;
  if (qc.hi - qc.lo > 1 || qr.hi - qr.lo > 1) return walk_cells(ix, qc, qr, hit);
  for (const std::uint32_t k : block_run(ix, qc, qr)) hit(k);
}

}  // namespace

void Index::query(std::int32_t x, std::int32_t y, std::int32_t r, std::vector<std::uint32_t>& out) const {
  out.clear();
  each_candidate(*this, x, y, r, [&](std::uint32_t k) {
    const Body& b = bodies[k];
    if (within_query(r, b, std::int64_t{b.pos.x} - x, std::int64_t{b.pos.y} - y)) out.push_back(k);
  });
}

bool avoidance_scan(const Index& index, std::uint32_t me, Contact& contact, std::optional<Vec2> waypoint,
                    bool ignore_lighter, std::vector<std::uint32_t>& hits) {
  const Body& m = index.bodies[me];
  const Vec2 look = Vec2::checked_add(m.pos, m.facing);
  const std::int32_t r = std::min(m.radius, 500);
  // The query's hits are weighed as they are met, in their order: the list is not needed.
  hits.clear();
  int moving = 0, statics = 0;
  bool moving_vote = false, static_vote = false, blocked = false;
  each_candidate(index, look.x, look.y, r, [&](std::uint32_t k) {
    const Body& o = index.bodies[k];
    if (!within_query(r, o, std::int64_t{o.pos.x} - look.x, std::int64_t{o.pos.y} - look.y)) return;
    if (k == me || o.layer != m.layer || !o.collidable) return;
    const Vec2 d = Vec2::checked_sub(o.pos, m.pos);
    // Below 0: o lies left of the heading (y up); a true vote turns the step right, away from it.
    const std::int32_t side = checked_sub(checked_mul(d.x, m.facing.y), checked_mul(d.y, m.facing.x));
    if (o.mobile && !o.avoid_static) {
      const std::int32_t heading =
          o.heading_counts ? checked_add(checked_mul(o.facing.x, m.facing.x), checked_mul(o.facing.y, m.facing.y)) : 0;
      if ((ignore_lighter && o.mass < m.mass) || heading > 0) return;
      ++moving;
      moving_vote = o.offset != 0 ? o.offset > 0 : side < 0;
    } else {
      ++statics;
      static_vote = side < 0;
      if (waypoint) {
        const std::int64_t rr = std::int64_t{o.radius} * o.radius;
        if (sat_len2(std::int64_t{waypoint->x} - o.pos.x, std::int64_t{waypoint->y} - o.pos.y) < rr) blocked = true;
      }
    }
  });
  if (moving + statics > 0) {
    if (contact.offset == 0) {
      const bool vote = statics > 0 ? static_vote : moving_vote;
      contact.offset = vote ? 200 : -200;
    } else if (statics > 0) {
      contact.offset = std::clamp(contact.offset + (static_vote ? 20 : -20), -200, 200);
    }
  }
  return blocked;
}

namespace {

// What a separation scan carries to each body it may meet.
struct Separation {
  const Body& m;
  std::uint32_t me;
  std::int32_t r;  // the query's radius
  bool skip_own_team;
  bool skip_other_team;
  Contact& contact;
};

// The push of body k, o_dx and o_dy from the scanning one, if it meets it.
inline void push_from(const Separation& s, std::uint32_t k, const Body& o, std::int64_t o_dx, std::int64_t o_dy) {
  const Body& m = s.m;
  if (k == s.me || o.layer != m.layer || !o.collidable || !o.alive) return;
  if (o.team == m.team ? s.skip_own_team : s.skip_other_team) return;
  // A static body meets at most 500 of the unit's radius.
  const std::int64_t big_r = std::int64_t{o.mobile ? m.radius : std::min(m.radius, 500)} + o.radius;
  std::int64_t dx = -o_dx, dy = -o_dy;
  if (dx > big_r || dx < -big_r || dy > big_r || dy < -big_r) return;
  // Past 2e9 the squares could pass 64 bits: they are made checked, so an overflow fails.
  const bool wide = big_r > 2000000000;
  const std::int64_t kk = wide ? checked_add(checked_mul(dx, dx), checked_mul(dy, dy)) : dx * dx + dy * dy;
  if ((wide ? checked_mul(big_r, big_r) : big_r * big_r) < std::max<std::int64_t>(kk, 1)) return;
  // Only a body the index query would meet: within its reach as well.
  if (!within_query(s.r, o, o_dx, o_dy)) return;
  if (kk == 0) {
    // Coinciding centres part along y: Red forward, Blue back.
    dx = 0;
    dy = m.team == 1 ? 1 : -1;
  }
  const std::int64_t len = kk < 4 ? 1 : isqrt_exact(kk);
  const std::int64_t overlap = std::min<std::int64_t>(std::max<std::int64_t>(big_r - len, 0), 300);
  const std::int64_t push = std::min<std::int64_t>(div_narrow(o.mass * overlap, std::max(m.mass, 1)) + 1, 300);
  // len is at least |dx| and |dy| (or 1 with both at most 1), so each share lies within the push.
  Contact& c = s.contact;
  const auto share_x = static_cast<std::int32_t>(div_narrow(dx * push, len));
  const auto share_y = static_cast<std::int32_t>(div_narrow(dy * push, len));
  std::int32_t sum_x = 0, sum_y = 0, count = 0;
  if (__builtin_add_overflow(c.sum_x, share_x, &sum_x) || __builtin_add_overflow(c.sum_y, share_y, &sum_y) ||
      __builtin_add_overflow(c.count, 1, &count))
    internal_failure("arithmetic overflow in addition");
  c = Contact{sum_x, sum_y, count, c.offset};
}

}  // namespace

void separation_scan(const Index& index, std::uint32_t me, Contact& contact, std::vector<std::uint32_t>& hits,
                     bool skip_own_team, bool skip_other_team) {
  const Body& m = index.bodies[me];
  if (m.radius == 0 || !m.collidable) return;
  hits.clear();
  const Separation s{m, me, checked_add(m.radius, 20), skip_own_team, skip_other_team, contact};
  // Each push is added on its own, so the sums do not depend on the order the bodies are met in.
  // A body pushes only within both radii: that test comes first, box then circle, as most bodies
  // met are farther.
  const Body* const bodies = index.bodies.data();
  const std::int64_t mx = m.pos.x, my = m.pos.y, mr = m.radius;
  each_candidate(index, m.pos.x, m.pos.y, s.r, [&](std::uint32_t k) {
    const Body& o = bodies[k];
    const std::int64_t reach = mr + o.radius;
    const std::int64_t dx = o.pos.x - mx, dy = o.pos.y - my;
    const auto w = static_cast<std::uint64_t>(2 * reach);
    if (static_cast<std::uint64_t>(dx + reach) > w || static_cast<std::uint64_t>(dy + reach) > w) return;
    // Beyond 2^30 (a negative reach included) the squares could pass 64 bits: push_from decides.
    if (static_cast<std::uint64_t>(reach) <= (std::uint64_t{1} << 30) && dx * dx + dy * dy > reach * reach) return;
    push_from(s, k, o, dx, dy);
  });
}

namespace {

std::int32_t floor256(std::int64_t v) { return static_cast<std::int32_t>(v >> 8); }

// A cell of the arena outside its own grid counts as dry.
bool water_cell(const Arena& a, std::int32_t c, std::int32_t r) {
  if (c < 0 || r < 0 || c >= a.cols || r >= a.rows) return false;
  return (a.cell_at(c, r) & a.bit_water) != 0;
}

}  // namespace

Vec2 turn_step(Vec2 q, std::int32_t offset, std::int32_t s) {
  const std::int64_t k = std::clamp(offset, -256, 256);
  const std::int64_t c = 256 - (k < 0 ? -k : k);
  Vec2 t{checked_add(floor256(k * q.y), floor256(c * q.x)), checked_add(floor256(c * q.y), floor256(-(k * q.x)))};
  normalize_to(t, s);
  return t;
}

namespace {

// One axis of the clamp: v the coordinate, cell its cell, blocked whether the neighbour the step
// enters stops it.
template <class Blocked>
std::int32_t clamp_axis(std::int32_t v, std::int32_t step, std::int32_t cell, Blocked blocked) {
  const std::int32_t into = checked_add(v % 500, step);
  if (step > 0 && into >= 500 && blocked(cell + 1)) return checked_add(checked_mul(cell, 500), 499);
  if (step < 0 && into < 0 && blocked(cell - 1)) return checked_mul(cell, 500);
  return checked_add(v, step);
}

}  // namespace

Vec2 grid_move(Vec2 pos, Vec2 step, bool water, const Arena& arena, std::int32_t cols, std::int32_t rows) {
  const std::int32_t col = pos.x / 500, row = pos.y / 500;
  const auto stops = [&](std::int32_t c, std::int32_t r) {
    if (c < 0 || r < 0 || c >= cols || r >= rows) return true;
    return water && water_cell(arena, c, r);
  };
  // The arena is closed at its far edges: a point on one stands in the last cell when the other
  // axis is tested. Read as the cell past the grid, it would stop both axes at the far corner and
  // hold a unit there for good.
  const auto last = [](std::int32_t v, std::int32_t cell, std::int32_t count) {
    return cell == count && v == checked_mul(count, 500) ? count - 1 : cell;
  };
  const std::int32_t side_row = last(pos.y, row, rows), side_col = last(pos.x, col, cols);
  const std::int32_t x = clamp_axis(pos.x, step.x, col, [&](std::int32_t n) { return stops(n, side_row); });
  const std::int32_t y = clamp_axis(pos.y, step.y, row, [&](std::int32_t n) { return stops(side_col, n); });
  return Vec2{x, y};
}

ContactStep contact_step(std::span<const Body> bodies, std::uint32_t me, Vec2 aim, std::int32_t speed, bool set_dir,
                         Vec2 seg, std::int32_t offset, bool deploying, bool attacking, std::optional<Vec2> waypoint,
                         const Arena& arena) {
  if (me >= bodies.size()) internal_failure("contact step of a body beyond the list");
  const Index index = Index::for_grid(arena.cols, arena.rows, bodies);
  std::vector<std::uint32_t> hits;
  Contact contact{0, 0, 0, offset};
  ContactStep out;
  if (!attacking) out.blocked = avoidance_scan(index, me, contact, waypoint, false, hits);
  contact.offset = decay_offset(contact.offset);
  separation_scan(index, me, contact, hits, false, false);
  const Walk w = walk_to(bodies[me].pos, aim, speed, set_dir, contact, seg, deploying, arena, arena.cols,
                              arena.rows, Vec2{});
  out.pos = w.pos;
  out.facing = w.heading.value_or(bodies[me].facing);
  out.offset = contact.offset;
  out.reached = w.reached;
  return out;
}

}  // namespace kobrant::move16402
