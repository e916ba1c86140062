// The state hash's sink, which defers the multiplications of zero bytes, gives the value of the
// plain byte-at-a-time chain: on streams of words of every width with zero bytes anywhere and
// long zero runs, and on whole states, where the tape keeps every byte the hash is fed.
#include <gtest/gtest.h>

#include <random>

#include "battle/battle_object.hpp"
#include "snapshot/state_hash.hpp"
#include "snapshot/state_hash_feed.hpp"
#include "snapshot_battle_support.hpp"

namespace kobrant {
namespace snapshot_hash_sink_test {

using state_hash_detail::Fnv64Deferred;

// A word whose bytes are each zero with the given chance in 256.
std::uint64_t sparse_word(std::mt19937_64& rng, int zero_in_256) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) {
    if (static_cast<int>(rng() % 256) < zero_in_256) continue;
    v |= std::uint64_t{static_cast<std::uint8_t>(1 + rng() % 255)} << (8 * i);
  }
  return v;
}

TEST(SnapshotHashSink, DeferredZerosGiveThePlainChain) {
  struct Case {
    const char* what;
    int zero_in_256;
    int feeds;
  };
  const Case cases[] = {
      {"no zero byte", 0, 500},        {"some zero bytes", 64, 2000},
      {"mostly zero bytes", 224, 3000}, {"zero runs past the owed limit", 255, 300},
  };
  std::mt19937_64 rng(34);
  for (const Case& c : cases) {
    for (int trial = 0; trial < 20; ++trial) {
      Fnv64Deferred fast;
      Fnv64 plain;
      std::string stream;
      for (int k = 0; k < c.feeds; ++k) {
        const std::uint64_t v = sparse_word(rng, c.zero_in_256);
        switch (rng() % 5) {
          case 0:
            fast.byte(static_cast<std::uint8_t>(v));
            stream.push_back(static_cast<char>(v));
            break;
          case 1:
            fast.u32(static_cast<std::uint32_t>(v));
            for (int i = 0; i < 4; ++i) stream.push_back(static_cast<char>(v >> (8 * i)));
            break;
          case 2:
            fast.u64(v);
            for (int i = 0; i < 8; ++i) stream.push_back(static_cast<char>(v >> (8 * i)));
            break;
          case 3:
            fast.i32(static_cast<std::int32_t>(v));
            for (int i = 0; i < 4; ++i) stream.push_back(static_cast<char>(v >> (8 * i)));
            break;
          default: {
            const std::string tag = {static_cast<char>(v), static_cast<char>(v >> 8), 0, static_cast<char>(v >> 24)};
            fast.bytes(tag);
            stream += tag;
          }
        }
        // The value is read part way too: what is owed is paid there without being lost.
        if (k % 97 == 0) {
          plain = Fnv64{};
          plain.bytes(stream);
          ASSERT_EQ(fast.value(), plain.value()) << c.what << ", trial " << trial << ", feed " << k;
        }
      }
      plain = Fnv64{};
      plain.bytes(stream);
      EXPECT_EQ(fast.value(), plain.value()) << c.what << ", trial " << trial;
    }
  }
}

// Random battles, read at several ticks: the hash is the plain chain over the tape's bytes.
TEST(SnapshotHashSink, StateHashIsThePlainChainOverItsStream) {
  auto built = BattleObject::build(BattleBuildArgs{std::nullopt, {{{0, 1, 2}, {0, 1, 2}}}});
  ASSERT_TRUE(built.has_value());
  BattleObject& obj = *built;
  const std::vector<std::int64_t> playable = snapshot_battle_support::playable(obj);
  ASSERT_GE(playable.size(), 8u);
  std::mt19937_64 rng(34);
  std::size_t checked = 0;
  for (std::size_t battle = 0; battle < 6; ++battle) {
    // Eight cards in a row of the playable ones, from a place of the battle's own for each side.
    ResetArgs args{.seed = rng(), .decks = {{}, {}}};
    for (std::size_t side = 0; side < 2; ++side)
      for (std::size_t i = 0; i < 8; ++i)
        args.decks[side].push_back(playable[(battle * 5 + side * 11 + i) % playable.size()]);
    ASSERT_TRUE(obj.reset(args).has_value());
    std::vector<StepCommandRun> log;
    // The sides take turns to play a hand card at a random point; a refused play is no matter.
    for (std::uint32_t t = 0; t < 600 && !decided(obj.state->outcome); t += 10) {
      const StepCommand play{(t / 10) % 2, (t / 20) % 4, static_cast<std::int32_t>(18000 + rng() % 288000),
                             static_cast<std::int32_t>(18000 + rng() % 540000)};
      (void)obj.step_commands({play});
      obj.run_ticks(10, log);
      if (t % 50 != 0) continue;
      for (const bool format3 : {false, true}) {
        const BattleState& st = *obj.state;
        ASSERT_EQ(st.state_hash(format3), fnv1a64(state_hash_stream(st, format3)))
            << "battle " << battle << ", tick " << st.tick << ", format3 " << format3;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 60u);
}

}  // namespace snapshot_hash_sink_test
}  // namespace kobrant
