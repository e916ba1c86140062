#pragma once
// The byte forms in which the state hash feeds values: all little-endian, nothing padded.
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "entity/entity_id.hpp"
#include "fixed/checked.hpp"
#include "fixed/fnv.hpp"
#include "fixed/vec2.hpp"

namespace kobrant::hash_form {

// The stored byte itself: a boolean as 00 or 01, a small enumeration as its index.
inline void byte(Fnv64& f, bool v) { f.byte(v ? 1 : 0); }
inline void byte(Fnv64& f, std::uint8_t v) { f.byte(v); }

// A byte, a u16 or a one-byte enumeration zero-extended to four bytes.
inline void wide(Fnv64& f, std::uint16_t v) { f.u32(v); }
template <class E>
  requires std::is_enum_v<E>
inline void wide(Fnv64& f, E e) {
  f.u32(static_cast<std::uint32_t>(static_cast<std::underlying_type_t<E>>(e)));
}

inline void u32(Fnv64& f, std::uint32_t v) { f.u32(v); }
inline void i32(Fnv64& f, std::int32_t v) { f.i32(v); }
inline void u64(Fnv64& f, std::uint64_t v) { f.u64(v); }
inline void i64(Fnv64& f, std::int64_t v) { f.i64(v); }

// Index, then generation.
inline void id(Fnv64& f, EntityId v) {
  f.u32(v.index);
  f.u32(v.generation);
}

// x, then y.
inline void point(Fnv64& f, Vec2 v) {
  f.i32(v.x);
  f.i32(v.y);
}

// 00 when absent; 01 and the id when present.
inline void flag_id(Fnv64& f, const std::optional<EntityId>& v) {
  if (!v) {
    f.byte(0);
    return;
  }
  f.byte(1);
  id(f, *v);
}

// The value when present, FF FF FF FF when absent.
inline void opt32(Fnv64& f, const std::optional<std::int32_t>& v) { f.u32(v ? static_cast<std::uint32_t>(*v) : 0xFFFFFFFFu); }

// A list's length, fed before its elements.
inline void count(Fnv64& f, std::size_t n) { f.u32(checked_cast<std::uint32_t>(n)); }

// Four constant bytes in the order fed, e.g. "HCNE".
inline void tag(Fnv64& f, std::string_view four) { f.bytes(four); }

}  // namespace kobrant::hash_form
