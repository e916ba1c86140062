/*
 * Reads the optional clone and mirror integers and flags from the card table's globals section
 * into CardGlobals. One core routine walks the fixed key lists through a caller-given lookup
 * function, so the two wrapper overloads differ only in how they find a key. An absent key leaves
 * its optional empty. A present key of the wrong type stops the read with a message that names the
 * key and prints its compact JSON.
 */
#include "card/card_globals.hpp"

#include <algorithm>
#include "cardtable/text.hpp"
#include <limits>

namespace kobrant {

namespace {

// Accepts either integer form a JSON value may hold, as long as it fits in int32. For example,
// 3000000000 stored unsigned yields nullopt.
std::optional<std::int32_t> as_i32(const json::Value& v) {
  constexpr auto lo = std::numeric_limits<std::int32_t>::min();
  constexpr auto hi = std::numeric_limits<std::int32_t>::max();
  if (auto* u = v.as_uint(); u && *u <= static_cast<std::uint64_t>(hi)) return static_cast<std::int32_t>(*u);
  if (auto* i = v.as_int(); i && *i >= lo && *i <= hi) return static_cast<std::int32_t>(*i);
  return std::nullopt;
}

}  // namespace

std::expected<CardGlobals, std::string> card_globals_of(const void* globals, GlobalLookup lookup) {
  CardGlobals g;
  auto integer = [&](std::string_view key, std::optional<std::int32_t>& out) -> std::expected<void, std::string> {
    const json::Value* v = lookup(globals, key);
    if (!v) return {};
    auto n = as_i32(*v);
    if (!n) return std::unexpected(text::fmt("cards.json globals.{} = {} is not an integer", key, json::write_compact(*v)));
    out = *n;
    return {};
  };
  // Keys are read in a fixed order, numbers first, then flags, then MIRROR_LEVEL_OFFSET, and the
  // first bad one is the error returned.
  for (std::size_t i = 0; i < kCloneNumberKeys.size(); ++i)
    if (auto r = integer(kCloneNumberKeys[i], g.clone_numbers[i]); !r) return std::unexpected(r.error());
  for (std::size_t i = 0; i < kCloneFlagKeys.size(); ++i) {
    const json::Value* v = lookup(globals, kCloneFlagKeys[i]);
    if (!v) continue;
    const bool* b = v->as_bool();
    if (!b)
      return std::unexpected(
          text::fmt("cards.json globals.{} = {} is not a boolean", kCloneFlagKeys[i], json::write_compact(*v)));
    g.clone_flags[i] = *b;
  }
  if (auto r = integer("MIRROR_LEVEL_OFFSET", g.mirror_level_offset); !r) return std::unexpected(r.error());
  return g;
}

std::expected<CardGlobals, std::string> card_globals_of(const std::map<std::string, json::Value>& globals) {
  return card_globals_of(&globals, [](const void* p, std::string_view key) -> const json::Value* {
    const auto& m = *static_cast<const std::map<std::string, json::Value>*>(p);
    auto it = m.find(std::string(key));
    return it == m.end() ? nullptr : &it->second;
  });
}

std::expected<CardGlobals, std::string> card_globals_of(const json::Object& globals) {
  return card_globals_of(&globals, [](const void* p, std::string_view key) -> const json::Value* {
    const auto& o = *static_cast<const json::Object*>(p);
    // A binary search, so the object's members must be sorted by key; an unsorted object can miss
    // keys that are present.
    auto it = std::lower_bound(o.begin(), o.end(), key, [](const json::Member& m, std::string_view k) { return m.first < k; });
    return it != o.end() && it->first == key ? &it->second : nullptr;
  });
}

}  // namespace kobrant
