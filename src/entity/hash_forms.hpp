#pragma once
// The byte forms in which the state hash feeds values: all little-endian, nothing padded. Each
// form writes to a sink with the integer feeds of Fnv64 (byte, bytes, u32, u64, i32, i64): the
// hash itself, or a tape that records the stream.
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
template <class H>
void byte(H& f, bool v) {
  f.byte(v ? 1 : 0);
}
template <class H>
void byte(H& f, std::uint8_t v) {
  f.byte(v);
}
template <class H, class E>
  requires std::is_enum_v<E>
void byte(H& f, E e) {
  f.byte(static_cast<std::uint8_t>(e));
}

// A byte, a u16 or a one-byte enumeration zero-extended to four bytes.
template <class H>
void wide(H& f, std::uint16_t v) {
  f.u32(v);
}
template <class H>
void wide(H& f, std::uint8_t v) {
  f.u32(v);
}
template <class H>
void wide(H& f, bool v) {
  f.u32(v ? 1u : 0u);
}
template <class H, class E>
  requires std::is_enum_v<E>
void wide(H& f, E e) {
  f.u32(static_cast<std::uint32_t>(static_cast<std::underlying_type_t<E>>(e)));
}

template <class H>
void u32(H& f, std::uint32_t v) {
  f.u32(v);
}
template <class H>
void i32(H& f, std::int32_t v) {
  f.i32(v);
}
template <class H>
void u64(H& f, std::uint64_t v) {
  f.u64(v);
}
template <class H>
void i64(H& f, std::int64_t v) {
  f.i64(v);
}

// Index, then generation.
template <class H>
void id(H& f, EntityId v) {
  f.u32(v.index);
  f.u32(v.generation);
}

// x, then y.
template <class H>
void point(H& f, Vec2 v) {
  f.i32(v.x);
  f.i32(v.y);
}

// 00 when absent; 01 and the id when present.
template <class H>
void flag_id(H& f, const std::optional<EntityId>& v) {
  if (!v) {
    f.byte(0);
    return;
  }
  f.byte(1);
  id(f, *v);
}

// The value when present, FF FF FF FF when absent (which a present 4294967295 also feeds).
template <class H>
void opt32(H& f, const std::optional<std::int32_t>& v) {
  f.u32(v ? static_cast<std::uint32_t>(*v) : 0xFFFFFFFFu);
}
template <class H>
void opt32(H& f, const std::optional<std::uint32_t>& v) {
  f.u32(v ? *v : 0xFFFFFFFFu);
}

// 00 00 00 00 when absent, the value plus one when present; 4294967295 has no such form.
template <class H>
void plus1(H& f, const std::optional<std::uint32_t>& v) {
  f.u32(v ? checked_add(*v, 1u) : 0u);
}

// 00 00 00 00 when absent; 01 00 00 00 and then the value, fed by `feed`, when present.
template <class H, class T, class Feed>
void opt_tag(H& f, const std::optional<T>& v, Feed&& feed) {
  f.u32(v ? 1u : 0u);
  if (v) feed(f, *v);
}

// The low 32 bits of a 64-bit value.
template <class H>
void low32(H& f, std::uint64_t v) {
  f.u32(static_cast<std::uint32_t>(v));
}

// A list's length, fed before its elements.
template <class H>
void count(H& f, std::size_t n) {
  f.u32(checked_cast<std::uint32_t>(n));
}

// Four constant bytes in the order fed, e.g. "HCNE".
template <class H>
void tag(H& f, std::string_view four) {
  f.bytes(four);
}

}  // namespace kobrant::hash_form
