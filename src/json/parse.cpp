/*
 * Builds a Value tree from JSON text. parse reads a whole document and refuses anything but
 * whitespace after it. parse_value reads one value from a cursor already inside a larger document,
 * reusing a per-thread TreeBuilder. TreeBuilder::value recurses once per open array or object,
 * parking finished children on shared stacks until their container closes, then moving them out in
 * one batch. Objects come out ordered by key bytes with one member per key, the form settle_object
 * gives an Object built another way.
 */
#include "json/parse.hpp"

#include <algorithm>

namespace kobrant::json {

void settle_object(Object& members) {
  auto less = [](const Member& a, const Member& b) { return a.first < b.first; };
  // Keys already strictly ascending (sorted, with no neighbouring keys equal) mean there is
  // nothing to do, so the sort is skipped in that case.
  if (std::is_sorted(members.begin(), members.end(), less) &&
      std::adjacent_find(members.begin(), members.end(),
                         [](const Member& a, const Member& b) { return a.first == b.first; }) == members.end()) {
    return;
  }
  // stable_sort keeps equal keys in document order, so the last of each run is the latest. For
  // example, b:1, a:2, b:3 sorts to a:2, b:1, b:3, and the loop below keeps a:2 and b:3.
  std::stable_sort(members.begin(), members.end(), less);
  // Within a run of one key, the last in document order is the one kept.
  std::size_t out = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    if (out != i) members[out] = std::move(members[i]);
    ++out;
  }
  members.resize(out);
}

namespace {

// Builds the tree with one reused stack of pending elements and one of pending members, so
// each container is allocated once at its final size. Recursion is bounded by the nesting
// budget (127 open levels at most).
class TreeBuilder {
 public:
  TreeBuilder() = default;
  explicit TreeBuilder(Cursor& c) : c_(&c) {}
  void reset(Cursor& c) {
    c_ = &c;
    items_.clear();
    members_.clear();
  }
  std::expected<Value, std::string> value();

 private:
  Value take_members(std::size_t start);

  Cursor* c_ = nullptr;
  std::vector<Value> items_;
  Object members_;
  std::vector<std::uint32_t> order_;
};

Value TreeBuilder::take_members(std::size_t start) {
  // order_ is free to reuse here: every nested value of this object has already been built and
  // returned, so no inner take_members call is still using it.
  std::size_t n = members_.size() - start;
  order_.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) order_[i] = i;
  const Member* m = members_.data() + start;
  // Indices are sorted rather than members, with ties broken by index so equal keys stay in
  // document order. Each member is then moved only once, into the final vector.
  std::sort(order_.begin(), order_.end(), [m](std::uint32_t a, std::uint32_t b) {
    int cmp = m[a].first.compare(m[b].first);
    return cmp < 0 || (cmp == 0 && a < b);
  });
  Object out;
  out.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    // Of a run of one key, the last in document order stays.
    if (k + 1 < n && m[order_[k + 1]].first == m[order_[k]].first) continue;
    out.push_back(std::move(members_[start + order_[k]]));
  }
  // Drops this object's members from the shared stack, leaving those of enclosing objects that are
  // still being read.
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(start), members_.end());
  return Value(std::move(out));
}

std::expected<Value, std::string> TreeBuilder::value() {
  Cursor& c = *c_;
  int peek = c.peek_ws();
  switch (peek) {
    case -1: return std::unexpected(c.peek_error("EOF while parsing a value"));
    case 'n':
      // The first letter is consumed here; parse_ident checks the remaining letters.
      c.bump();
      if (auto st = c.parse_ident("ull"); !st) return std::unexpected(std::move(st.error()));
      return Value();
    case 't':
      c.bump();
      if (auto st = c.parse_ident("rue"); !st) return std::unexpected(std::move(st.error()));
      return Value(true);
    case 'f':
      c.bump();
      if (auto st = c.parse_ident("alse"); !st) return std::unexpected(std::move(st.error()));
      return Value(false);
    case '"': {
      c.bump();
      auto s = c.parse_str();
      if (!s) return std::unexpected(std::move(s.error()));
      return Value(std::string(*s));
    }
    case '[': {
      if (auto st = c.enter(); !st) return std::unexpected(std::move(st.error()));
      c.bump();
      // This array's elements are the items_ entries from start onward. Deeper arrays push and pop
      // above them while an element is being read.
      std::size_t start = items_.size();
      bool first = true;
      for (;;) {
        auto more = c.seq_has_next(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        auto v = value();
        if (!v) return std::unexpected(std::move(v.error()));
        items_.push_back(std::move(*v));
      }
      c.leave();
      if (auto st = c.end_seq(); !st) return std::unexpected(std::move(st.error()));
      Array out;
      out.reserve(items_.size() - start);
      for (std::size_t i = start; i < items_.size(); ++i) out.push_back(std::move(items_[i]));
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(start), items_.end());
      return Value(std::move(out));
    }
    case '{': {
      if (auto st = c.enter(); !st) return std::unexpected(std::move(st.error()));
      c.bump();
      std::size_t start = members_.size();
      bool first = true;
      for (;;) {
        auto key = c.map_next_key(first);
        if (!key) return std::unexpected(std::move(key.error()));
        if (!key->present) break;
        std::string k(key->text);
        if (auto st = c.map_colon(); !st) return std::unexpected(std::move(st.error()));
        auto v = value();
        if (!v) return std::unexpected(std::move(v.error()));
        members_.emplace_back(std::move(k), std::move(*v));
      }
      c.leave();
      if (auto st = c.end_map(); !st) return std::unexpected(std::move(st.error()));
      return take_members(start);
    }
    default: break;
  }
  if (peek == '-' || (peek >= '0' && peek <= '9')) {
    std::int64_t small = 0;
    if (c.try_small_int(small)) {
      // On this path a non-negative integer is kept as UInt and a negative one as Int: 7 gives
      // UInt 7, and -7 gives Int -7.
      return small < 0 ? Value(small) : Value(static_cast<std::uint64_t>(small));
    }
    auto n = c.parse_number();
    if (!n) return std::unexpected(std::move(n.error()));
    switch (n->cls) {
      case Number::Class::UInt: return Value(n->u);
      case Number::Class::Int: return Value(n->i);
      case Number::Class::Float: return Value(n->f);
    }
  }
  return std::unexpected(c.peek_error("expected value"));
}

}  // namespace

std::expected<Value, std::string> parse_value(Cursor& c) {
  // Kept values inside a record are frequent and small; the scratch stacks are kept per thread
  // so each one does not start from empty vectors. A tree build never starts another.
  thread_local TreeBuilder builder;
  // reset points the builder at this cursor and empties both stacks. Clearing keeps their
  // capacity, which is what the reuse saves.
  builder.reset(c);
  return builder.value();
}

std::expected<Value, std::string> parse(std::string_view text) {
  Cursor c(text);
  // A fresh builder is used here rather than the per-thread one.
  auto v = TreeBuilder(c).value();
  if (!v) return v;
  if (auto st = c.end(); !st) return std::unexpected(std::move(st.error()));
  return v;
}

}  // namespace kobrant::json
