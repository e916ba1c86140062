#pragma once
// FNV-1a 64 with the published offset basis and prime. Integers are fed little-endian, whatever
// the host, so a hash is the same on every machine.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kobrant {

struct Fnv64 {
  static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
  static constexpr std::uint64_t kPrime = 0x100000001b3ULL;

  std::uint64_t h = kOffsetBasis;

  // The hash is defined modulo 2^64: the multiplication wraps by design.
  constexpr void byte(std::uint8_t b) { h = (h ^ b) * kPrime; }

  constexpr void bytes(std::string_view s) {
    for (const char c : s) byte(static_cast<std::uint8_t>(c));
  }
  void bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) byte(p[i]);
  }

  constexpr void u16(std::uint16_t v) {
    byte(static_cast<std::uint8_t>(v));
    byte(static_cast<std::uint8_t>(v >> 8));
  }
  // A zero byte only multiplies by the prime, so the high zero bytes of a small number are one
  // multiplication by a power of it: the same hash, with a shorter chain of multiplications.
  constexpr void u32(std::uint32_t v) { word<4>(v); }
  constexpr void u64(std::uint64_t v) { word<8>(v); }
  constexpr void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  constexpr void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }

  constexpr std::uint64_t value() const { return h; }

 private:
  static constexpr std::array<std::uint64_t, 9> kPrimePowers = [] {
    std::array<std::uint64_t, 9> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * kPrime;
    return p;
  }();

  // The last nonzero byte's multiplication takes the high zero bytes' with it, so a word of
  // `used` significant bytes is a chain of `used` multiplications (one for zero).
  template <int N>
  constexpr void word(std::uint64_t v) {
    const int used = static_cast<int>((std::bit_width(v) + 7) / 8);
    if (used == 0) {
      h *= kPrimePowers[N];
      return;
    }
    for (int i = 0; i + 1 < used; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    h = (h ^ static_cast<std::uint8_t>(v >> (8 * (used - 1)))) * kPrimePowers[static_cast<std::size_t>(N - used + 1)];
  }
};

constexpr std::uint64_t fnv1a64(std::string_view s) {
  Fnv64 f;
  f.bytes(s);
  return f.value();
}

}  // namespace kobrant
