#pragma once
// A battle saved at some tick and loaded again must run on as the one that was never saved, and
// a battle built twice alike must run alike. The tests of each run kind bring their own board,
// their own feed (what a press or a death would leave between ticks) and what they watch.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "combat_support.hpp"

namespace kobrant::combat_test {

// Runs `a` to tick `save_at`, calling feed(state, rnd) before every tick, saves and loads it, then
// runs both on until tick `end`, each with its own copy of the random stream, and checks that
// their hashes agree after every tick. `watch(a)` sees the original before each tick after the
// save. A battle decided on the way stops both runs there. Returns false (with a gtest failure) at
// the first difference.
template <class Feed, class Watch>
bool reloads_alike(const Board& b, BattleState& a, std::uint32_t save_at, std::uint32_t end, std::mt19937& rnd,
                   Feed&& feed, Watch&& watch) {
  while (a.tick < save_at && !decided(a.outcome)) {
    feed(a, rnd);
    a.tick_once();
  }
  auto loaded = BattleState::load(a.save(), b.db, a.arena.clone());
  if (!loaded) {
    ADD_FAILURE() << "the saved battle does not load: " << loaded.error();
    return false;
  }
  BattleState& c = *loaded;
  c.cards = a.cards;
  std::mt19937 rnd_c = rnd;
  while (a.tick < end && !decided(a.outcome)) {
    watch(a);
    feed(a, rnd);
    a.tick_once();
    feed(c, rnd_c);
    c.tick_once();
    if (c.state_hash(false) != a.state_hash(false)) {
      ADD_FAILURE() << "the loaded battle parts from the saved one after tick " << a.tick - 1;
      return false;
    }
  }
  return true;
}

template <class Feed>
bool reloads_alike(const Board& b, BattleState& a, std::uint32_t save_at, std::uint32_t end, std::mt19937& rnd,
                   Feed&& feed) {
  return reloads_alike(b, a, save_at, end, rnd, feed, [](const BattleState&) {});
}

// The hash after every tick of a battle run from tick 0 to `end` or its decision, feed(state, rnd)
// before each.
template <class Feed>
std::vector<std::uint64_t> hashes_until(BattleState& a, std::uint32_t end, std::mt19937& rnd, Feed&& feed) {
  std::vector<std::uint64_t> out;
  while (a.tick < end && !decided(a.outcome)) {
    feed(a, rnd);
    a.tick_once();
    out.push_back(a.state_hash(false));
  }
  return out;
}

}  // namespace kobrant::combat_test
