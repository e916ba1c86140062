#pragma once
// What the state hash's groups share: the sink being fed, the state, its card database and its
// calibration, and the format-3 flag. Every byte goes through the forms of hash_forms.hpp. The
// groups are templates over the sink: the hash itself, or a tape that also keeps the stream for
// the tests; each is compiled for both.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card/card_db.hpp"
#include "entity/hash_forms.hpp"
#include "state/battle_state.hpp"

namespace kobrant::state_hash_detail {

// FNV-1a 64, the same value as Fnv64 fed byte by byte, for a stream that is mostly zero words.
// A zero byte only multiplies by the prime, so the multiplications of a word's high zero bytes
// and of whole zero words are owed and paid, as one by a power of the prime, with the next
// nonzero byte: the serial chain of multiplications, the hash's whole cost, counts only the
// bytes of each word up to its last nonzero one. Its words are always inlined, so that the two
// it keeps stay in registers through a slot's fields.
class Fnv64Deferred {
 public:
  void byte(std::uint8_t b) { word<1>(b); }
  void bytes(std::string_view s) {
    for (const char c : s) byte(static_cast<std::uint8_t>(c));
  }
  void u32(std::uint32_t v) { word<4>(v); }
  void u64(std::uint64_t v) { word<8>(v); }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }

  std::uint64_t value() const { return h_ * kPowers[owed_]; }

 private:
  // Once this many multiplications are owed they are paid, so that no power exceeds the table.
  static constexpr std::size_t kMaxOwed = 64;
  static constexpr std::array<std::uint64_t, kMaxOwed + 8> kPowers = [] {
    std::array<std::uint64_t, kMaxOwed + 8> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * Fnv64::kPrime;
    return p;
  }();

  // The hash of the bytes fed is h_ * p^owed_.
  template <int N>
  [[gnu::always_inline]] void word(std::uint64_t v) {
    const int used = static_cast<int>((std::bit_width(v) + 7) / 8);
    if (used == 0) {
      owed_ += N;
      if (owed_ >= kMaxOwed) [[unlikely]] {
        h_ *= kPowers[owed_];
        owed_ = 0;
      }
      return;
    }
    std::uint64_t h = (h_ * kPowers[owed_]) ^ static_cast<std::uint8_t>(v);
    for (int i = 1; i < used; ++i) h = (h * Fnv64::kPrime) ^ static_cast<std::uint8_t>(v >> (8 * i));
    h_ = h;
    // The last used byte's multiplication and the high zero bytes'.
    owed_ = static_cast<std::size_t>(N - used + 1);
  }

  std::uint64_t h_ = Fnv64::kOffsetBasis;
  std::size_t owed_ = 0;
};

// The hash, keeping every byte it is fed.
struct Tape {
  Fnv64 fnv;
  std::string bytes_fed;
  void byte(std::uint8_t b) {
    fnv.byte(b);
    bytes_fed.push_back(static_cast<char>(b));
  }
  void bytes(std::string_view s) {
    for (char c : s) byte(static_cast<std::uint8_t>(c));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
};

template <class S>
struct Feed {
  S f;
  const BattleState& st;
  const CardDb& db;
  const Calib& calib;
  bool format3;
  // False for the hash a snapshot saved before the stall columns holds: theirs left out.
  bool stall_columns = true;

  void tag(std::string_view four) { hash_form::tag(f, four); }
  void u32(std::uint32_t v) { f.u32(v); }
  void i32(std::int32_t v) { f.i32(v); }
  void id(EntityId v) { hash_form::id(f, v); }
  void point(Vec2 v) { hash_form::point(f, v); }
  void flag_id(const std::optional<EntityId>& v) { hash_form::flag_id(f, v); }
  void count(std::size_t n) { hash_form::count(f, n); }
  template <class T>
  void wide(T v) {
    hash_form::wide(f, v);
  }
  template <class T>
  void byte(T v) {
    hash_form::byte(f, v);
  }
  void ids(const std::vector<EntityId>& list) {
    count(list.size());
    for (const EntityId& e : list) id(e);
  }
  // A list fed as its count, then each element by `each`.
  template <class T, class Each>
  void list(const std::vector<T>& items, Each&& each) {
    count(items.size());
    for (const T& e : items) each(e);
  }
  // A group the stream holds only while its list does: the tag, then the list.
  template <class T, class Each>
  void group(std::string_view four, const std::vector<T>& items, Each&& each) {
    if (items.empty()) return;
    tag(four);
    list(items, each);
  }
};

using HashFeed = Feed<Fnv64Deferred>;
using TapeFeed = Feed<Tape>;

// The buff row's definition when the row exists; the hash bounds the row itself.
inline const BuffDef* buff_row(const CardDb& db, std::size_t row) {
  return row < db.buffs.size() ? &db.buffs[row] : nullptr;
}

// Whether the evolution board holds nothing: then the hash feeds nothing for it.
bool evo_board_is_empty(const EvoBoard& b);

// The run groups that follow the death queue's count (state_hash_runs.cpp, compiled for both).
template <class F>
void feed_run_groups(F& h);
extern template void feed_run_groups<HashFeed>(HashFeed& h);
extern template void feed_run_groups<TapeFeed>(TapeFeed& h);

}  // namespace kobrant::state_hash_detail
