#include "json/parse.hpp"

#include <algorithm>

namespace kobrant::json {

void settle_object(Object& members) {
  auto less = [](const Member& a, const Member& b) { return a.first < b.first; };
  if (std::is_sorted(members.begin(), members.end(), less) &&
      std::adjacent_find(members.begin(), members.end(),
                         [](const Member& a, const Member& b) { return a.first == b.first; }) == members.end()) {
    return;
  }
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

// Recursion here is bounded by the nesting budget (127 open levels at most).
std::expected<Value, std::string> parse_value(Cursor& c) {
  int peek = c.peek_ws();
  switch (peek) {
    case -1: return std::unexpected(c.peek_error("EOF while parsing a value"));
    case 'n':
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
      Array items;
      bool first = true;
      for (;;) {
        auto more = c.seq_has_next(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        auto v = parse_value(c);
        if (!v) return std::unexpected(std::move(v.error()));
        items.push_back(std::move(*v));
      }
      c.leave();
      if (auto st = c.end_seq(); !st) return std::unexpected(std::move(st.error()));
      return Value(std::move(items));
    }
    case '{': {
      if (auto st = c.enter(); !st) return std::unexpected(std::move(st.error()));
      c.bump();
      Object members;
      bool first = true;
      for (;;) {
        auto key = c.map_next_key(first);
        if (!key) return std::unexpected(std::move(key.error()));
        if (!key->present) break;
        std::string k(key->text);
        if (auto st = c.map_colon(); !st) return std::unexpected(std::move(st.error()));
        auto v = parse_value(c);
        if (!v) return std::unexpected(std::move(v.error()));
        members.emplace_back(std::move(k), std::move(*v));
      }
      c.leave();
      if (auto st = c.end_map(); !st) return std::unexpected(std::move(st.error()));
      settle_object(members);
      return Value(std::move(members));
    }
    default: break;
  }
  if (peek == '-' || (peek >= '0' && peek <= '9')) {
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

std::expected<Value, std::string> parse(std::string_view text) {
  Cursor c(text);
  auto v = parse_value(c);
  if (!v) return v;
  if (auto st = c.end(); !st) return std::unexpected(std::move(st.error()));
  return v;
}

}  // namespace kobrant::json
