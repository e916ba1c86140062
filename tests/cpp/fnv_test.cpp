/*
 * Checks the 64-bit FNV-1a hasher and the hash_form helpers built on it. Whole-text hashes are
 * compared with fixed expected values. Integer feeds must equal their bytes fed lowest first, and
 * feeding in pieces must equal feeding the whole text. Each helper's output is matched against a
 * hand-written byte string. Most tests build two Fnv64 values by different routes and compare
 * them, so a failure points at the feed whose bytes differ.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "entity/enums.hpp"
#include "entity/hash_forms.hpp"
#include "fixed/fnv.hpp"

namespace kobrant {
namespace fnv_test {

TEST(Fnv, PublishedVectors) {
  struct Case {
    const char* text;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"", 0xcbf29ce484222325ULL},
      {"a", 0xaf63dc4c8601ec8cULL},
      {"foobar", 0x85944171f73967e8ULL},
  };
  for (const auto& c : cases) EXPECT_EQ(fnv1a64(c.text), c.hash) << c.text;
}

// The byte string spells each value lowest byte first: -2 as i32 is FE FF FF FF, and u16 adds
// exactly two bytes.
TEST(Fnv, IntegersAreFedLittleEndian) {
  Fnv64 a;
  a.u32(0x04030201u);
  a.i32(-2);
  a.u16(0xBBAA);
  a.i64(-1);
  a.u64(0x0807060504030201ULL);
  const std::string bytes =
      "\x01\x02\x03\x04"
      "\xFE\xFF\xFF\xFF"
      "\xAA\xBB"
      "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
      "\x01\x02\x03\x04\x05\x06\x07\x08";
  Fnv64 b;
  b.bytes(bytes.data(), bytes.size());
  EXPECT_EQ(a.value(), b.value());
}

// Numbers whose high bytes are zero take a shortcut; each must hash as its bytes do.
TEST(Fnv, NumbersWithZeroBytesHashAsTheirBytes) {
  const std::uint64_t values[] = {0, 1, 0xFF, 0x100, 0xFFFF, 0x10000, 0x00FF00FFULL, 0xFFFFFFFFULL,
                                  0x100000000ULL, 0x00FF000000000000ULL, 0x8000000000000000ULL, ~0ULL};
  for (const std::uint64_t v : values) {
    Fnv64 fed, bytewise;
    // A shared leading byte means the shortcut is checked from a started state, not only from a
    // fresh hasher.
    fed.byte(0x5A);
    bytewise.byte(0x5A);
    fed.u64(v);
    for (int i = 0; i < 8; ++i) bytewise.byte(static_cast<std::uint8_t>(v >> (8 * i)));
    EXPECT_EQ(fed.value(), bytewise.value()) << std::hex << v;
    const auto low = static_cast<std::uint32_t>(v);
    // u32 continues on the same hashers after the 64-bit value; for 0x100000000 the low word is 0.
    fed.u32(low);
    for (int i = 0; i < 4; ++i) bytewise.byte(static_cast<std::uint8_t>(low >> (8 * i)));
    EXPECT_EQ(fed.value(), bytewise.value()) << std::hex << low;
  }
}

TEST(Fnv, IncrementalFeedEqualsWholeText) {
  Fnv64 f;
  // Matching "foobar" shows that a C string literal's terminating zero is not fed.
  f.bytes("foo");
  f.byte('b');
  f.bytes(std::string_view("ar"));
  EXPECT_EQ(f.value(), fnv1a64("foobar"));
}

TEST(Fnv, HashForms) {
  auto hash_of = [](auto feed) {
    Fnv64 f;
    feed(f);
    return f.value();
  };
  // Strings built with an explicit length keep embedded zero bytes that a plain literal would end
  // at.
  auto raw = [](const std::string& s) {
    Fnv64 f;
    f.bytes(s.data(), s.size());
    return f.value();
  };
  using namespace hash_form;
  // wide writes four little-endian bytes, even for an enum or a 16-bit value.
  EXPECT_EQ(hash_of([](Fnv64& f) { wide(f, Team::Red); }), raw(std::string("\x01\0\0\0", 4)));
  EXPECT_EQ(hash_of([](Fnv64& f) { wide(f, std::uint16_t{0xFFFF}); }), raw(std::string("\xFF\xFF\0\0", 4)));
  EXPECT_EQ(hash_of([](Fnv64& f) { byte(f, true); }), raw(std::string("\x01", 1)));
  // flag_id writes a one-byte presence flag; a present id then adds two four-byte fields, 2 before
  // 1.
  EXPECT_EQ(hash_of([](Fnv64& f) { flag_id(f, std::nullopt); }), raw(std::string("\0", 1)));
  EXPECT_EQ(hash_of([](Fnv64& f) { flag_id(f, EntityId{2, 1}); }),
            raw(std::string("\x01\x02\0\0\0\x01\0\0\0", 9)));
  // An empty opt32 is written as four 0xFF bytes, the same bytes as -1.
  EXPECT_EQ(hash_of([](Fnv64& f) { opt32(f, std::optional<std::int32_t>{}); }), raw("\xFF\xFF\xFF\xFF"));
  EXPECT_EQ(hash_of([](Fnv64& f) { point(f, Vec2{-1, 2}); }), raw(std::string("\xFF\xFF\xFF\xFF\x02\0\0\0", 8)));
  EXPECT_EQ(hash_of([](Fnv64& f) { tag(f, "HCNE"); }), raw("HCNE"));
}

}  // namespace
}  // namespace kobrant
