/*
 * Exposes single steps of the move16402 movement law to Python on plain integers. Each entry turns
 * its row lists into Body values with bodies_from_rows and runs the law against shipped_arena()
 * inside judged, which turns an InternalError into a ValueError prefixed by the function's name.
 * The result is packed into a tuple of ints and bools.
 */
#include "py/move_law.hpp"

#include <string>

#include "arena/shipped_arena.hpp"
#include "fixed/error.hpp"
#include "move/contact.hpp"
#include "move/ladder.hpp"
#include "py/guard.hpp"
#include "py/ref.hpp"

namespace kobrant::py {

namespace {

Vec2 vec(const Pair& p) { return Vec2{std::get<0>(p), std::get<1>(p)}; }

// Numeric fields take the low 32 bits, team the low 8, a flag any value but 0.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Row layout: pos x,y; index_pos x,y; team; radius; mass; layer; mobile; alive; collidable;
// offset; facing x,y; heading_counts; optional avoid_static. Numbers keep only their low bits, so
// 4294967297 becomes 1 and team 257 becomes 1.
std::vector<move16402::Body> bodies_from_rows(const Rows& rows, std::uint64_t me) {
  std::vector<move16402::Body> out;
  out.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    if (r.size() != 15 && r.size() != 16) raise(PyExc_ValueError, "each body needs 15 fields, or 16 with avoid_static");
    move16402::Body b;
    b.pos = Vec2{low32(r[0]), low32(r[1])};
    b.index_pos = Vec2{low32(r[2]), low32(r[3])};
    b.team = static_cast<std::uint8_t>(r[4]);
    b.radius = low32(r[5]);
    b.mass = low32(r[6]);
    b.layer = r[7] != 0 ? 1 : 0;
    b.mobile = r[8] != 0;
    b.alive = r[9] != 0;
    b.collidable = r[10] != 0;
    b.offset = low32(r[11]);
    b.facing = Vec2{low32(r[12]), low32(r[13])};
    b.heading_counts = r[14] != 0;
    b.avoid_static = r.size() == 16 && r[15] != 0;
    // seq is the row's position, so the caller's row order is the order the law sees.
    b.seq = static_cast<std::uint32_t>(i);
    out.push_back(b);
  }
  // Checked after every row, so a bad row is reported before a bad me, and an empty list always
  // fails here.
  if (me >= out.size()) raise(PyExc_ValueError, "me out of range");
  return out;
}

PyObject* pair(Vec2 p) { return Py_BuildValue("(ii)", p.x, p.y); }

// The caller's numbers reached an overflow inside the law: their fault, not the engine's.
template <class F>
auto judged(const char* name, F&& f) {
  // Only InternalError is converted; any other exception passes through unchanged.
  try {
    return f();
  } catch (const InternalError& e) {
    raise(PyExc_ValueError, std::string(name) + ": " + e.what());
  }
}

}  // namespace

PyObject* contact_step16402(Rows bodies, std::uint64_t me, Pair aim, std::int32_t speed, bool set_dir, Pair seg,
                            std::int32_t offset, bool deploying, bool attacking, std::optional<Pair> waypoint) {
  const auto list = bodies_from_rows(bodies, me);
  const std::optional<Vec2> w = waypoint ? std::optional<Vec2>(vec(*waypoint)) : std::nullopt;
  const move16402::ContactStep s = judged("contact_step16402", [&] {
    return move16402::contact_step(list, static_cast<std::uint32_t>(me), vec(aim), speed, set_dir, vec(seg), offset,
                                   deploying, attacking, w, shipped_arena());
  });
  // The "O" slots take their own references to Py_True and Py_False.
  return Py_BuildValue("(iiiiiOO)", s.pos.x, s.pos.y, s.facing.x, s.facing.y, s.offset, s.reached ? Py_True : Py_False,
                       s.blocked ? Py_True : Py_False);
}

PyObject* pushback_step16402(Rows bodies, std::uint64_t me, Pair target, std::int32_t remaining, std::int32_t offset,
                             bool deploying) {
  const auto list = bodies_from_rows(bodies, me);
  const move16402::LadderTick t = judged("pushback_step16402", [&] {
    return move16402::pushback_step(list, static_cast<std::uint32_t>(me), vec(target), remaining, offset, deploying,
                                    shipped_arena());
  });
  return Py_BuildValue("(iiiOi)", t.pos.x, t.pos.y, t.remaining, t.active ? Py_True : Py_False, t.offset);
}

PyObject* start_pushback16402(Pair pos, Pair src, std::int32_t strength, std::int32_t max_len,
                              std::optional<Pair> zero_dir) {
  const std::optional<Vec2> z = zero_dir ? std::optional<Vec2>(vec(*zero_dir)) : std::nullopt;
  const auto start = judged("start_pushback16402",
                            [&] { return move16402::start_pushback(vec(pos), vec(src), strength, max_len, z); });
  // start_pushback returned nothing, so no ladder is armed and Python gets None.
  if (!start) Py_RETURN_NONE;
  // The inner tuple stays owned by this Ref because "O" adds a reference of its own; the Ref drops
  // it on return.
  Ref end{checked(pair(start->end))};
  return Py_BuildValue("(Oi)", end.get(), start->start_speed);
}

}  // namespace kobrant::py
