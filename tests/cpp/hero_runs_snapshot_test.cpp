// Battles whose heroes run dash chains, spins, warps, relocations, guard charges and dismount
// hops, saved and loaded at random ticks: the loaded battle runs on with the same hashes. The
// chains dash and strike and the warps carry their heroes in the move pass.
#include <gtest/gtest.h>

#include <bit>

#include <random>

#include "card/card_db.hpp"
#include "combat_support.hpp"
#include "path_arms_support.hpp"

namespace kobrant {
namespace hero_runs_snapshot_test {

using combat_test::Board;

struct Heroes {
  const char* name;
  AbilityEffect effect;
};

// One card per run kind, each a plain troop that carries the ability under test.
std::vector<Heroes> heroes(const CardDb& db) {
  effect::DashChain chain;
  chain.radius = 90000;
  chain.second_range = 72000;
  chain.count = 3;
  chain.immune_ms = 500;
  chain.speed = 400;
  chain.damage = 150;
  effect::SpinChain spin;
  spin.radius = 54000;
  spin.count = 3;
  spin.pending_delay_ms = 200;
  spin.every_ms = 500;
  spin.spin_ms = 2000;
  effect::Warp warp;
  warp.speed = 600;
  warp.accel = 120;
  effect::WarpBack back;
  back.warp_delay_ms = 300;
  back.warp_y = 1500;
  effect::Guard guard;
  guard.push_radius = 36000;
  guard.push = 54000;
  guard.push_damage = 90;
  guard.unit = *db.find("Knight");
  effect::Dismount hop;
  hop.walker = *db.find("Valkyrie");
  hop.mount = *db.find("Knight");
  hop.hop_y = 400;
  hop.hop_ms = 150;
  hop.hops = 3;
  hop.no_collide_ms = 200;
  return {{"Valkyrie", chain}, {"MiniPekka", spin}, {"Prince", warp},
          {"Musketeer", back}, {"Archer", guard},   {"HogRider", hop}};
}

// New runs now and then, as presses would leave them.
void press(BattleState& st, const std::vector<EntityId>& blue, const std::vector<EntityId>& red, std::mt19937& rnd,
           const Board& b) {
  const auto live = [&](const std::vector<EntityId>& ids) {
    std::vector<EntityId> out;
    for (const EntityId id : ids)
      if (st.ents.is_live(id)) out.push_back(id);
    return out;
  };
  const auto mine = live(blue);
  const auto theirs = live(red);
  if (mine.size() < 6 || theirs.empty() || rnd() % 9 != 0) return;
  const std::uint32_t now = st.tick;
  switch (rnd() % 6) {
    case 0:
      if (st.chains.empty()) st.chains.push_back(ChainRun{mine[0], ChainPhase::Seek, now, std::nullopt, {}, 2});
      break;
    case 1:
      if (st.spins.empty()) st.spins.push_back(SpinRun{mine[1], now});
      break;
    case 2:
      if (st.warps.runs.empty()) st.warps.runs.push_back(WarpRun{mine[2], theirs[rnd() % theirs.size()], now});
      break;
    case 3: st.warps.magic.push_back(MagicRun{mine[3], Team::Blue, b.row("Musketeer"), now}); break;
    case 4: {
      GuardRun r;
      r.team = Team::Blue;
      r.card = b.row("Archer");
      r.level = 11;
      r.made = now;
      r.from = st.ents.pos[mine[4].index];
      r.guard = mine[4];
      r.born = now;
      st.warps.guards.push_back(r);
      break;
    }
    default:
      st.warps.dismounts.push_back(
          DismountRun{mine[5], Team::Blue, b.row("HogRider"), now, st.ents.pos[mine[5].index], std::nullopt, false});
      break;
  }
}

// `busy` gathers the run lists seen busy after the save.
void saved_and_loaded(unsigned seed, unsigned& busy, const combat_test::CalibEdit& arm = {}) {
  Board b = combat_test::board(
      [&](CardDb& db) {
        for (const Heroes& h : heroes(db)) {
          AbilityDef a;
          a.effect = h.effect;
          combat_test::card(db, h.name).ability = a;
        }
      },
      arm);
  BattleState& a = *b.st;
  for (const Heroes& h : heroes(*b.db)) a.cards = combat_test::let_through(a, b.row(h.name));
  b.clear_towers();
  const std::vector<Heroes> list = heroes(*b.db);
  std::vector<EntityId> blue;
  std::vector<EntityId> red;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const Heroes& h = list[k];
    blue.push_back(b.put(Team::Blue, h.name, {40000 + 50000 * static_cast<std::int32_t>(k), 150000}));
    red.push_back(b.put(Team::Red, "Knight", {40000 + 50000 * static_cast<std::int32_t>(k), 230000}));
  }
  std::mt19937 rnd(seed);
  const auto save_at = static_cast<std::uint32_t>(10 + rnd() % 120);
  const std::uint32_t end = save_at + 100;
  for (std::uint32_t t = 0; t < save_at; ++t) {
    press(a, blue, red, rnd, b);
    a.tick_once();
  }
  auto loaded = BattleState::load(a.save(), b.db, a.arena.clone());
  ASSERT_TRUE(loaded) << loaded.error();
  BattleState& c = *loaded;
  c.cards = a.cards;
  std::mt19937 rnd_c = rnd;
  for (std::uint32_t t = save_at; t < end; ++t) {
    press(a, blue, red, rnd, b);
    // Where each dismount's hero last hopped from, before the tick.
    std::vector<std::pair<DismountRun, Vec2>> hopped_from;
    for (const DismountRun& r : a.warps.dismounts) hopped_from.emplace_back(r, r.at);
    a.tick_once();
    // A dismount hops on once its press has made the hero its walking row, a row without the hop.
    for (const DismountRun& r : a.warps.dismounts)
      for (const auto& [was, at] : hopped_from)
        if (was.id == r.id && was.made == r.made && r.made < t && r.at != at &&
            a.ents.card[r.id.index] == b.row("Valkyrie"))
          busy |= 256u;
    busy |= (a.chains.empty() ? 0u : 1u) | (a.spins.empty() ? 0u : 2u) | (a.warps.runs.empty() ? 0u : 4u) |
            (a.warps.magic.empty() ? 0u : 8u) | (a.warps.guards.empty() ? 0u : 16u) |
            (a.warps.dismounts.empty() ? 0u : 32u);
    // The move pass's part of the runs: a chain's blow, a carried hero's arrival.
    for (const ChainRun& r : a.chains)
      if (!r.hit.empty()) busy |= 64u;
    if (!a.warps.strikes.empty()) busy |= 128u;
    press(c, blue, red, rnd_c, b);
    c.tick_once();
    ASSERT_EQ(c.state_hash(false), a.state_hash(false)) << "seed " << seed << ", tick " << t;
  }
}

TEST(HeroRunsSnapshot, LoadedAtRandomTicksRunsOnAlike) {
  unsigned busy = 0;
  for (const unsigned seed : {4u, 19u, 31u}) saved_and_loaded(seed, busy);
  EXPECT_EQ(std::popcount(busy), 9) << busy;  // between them the battles run on with every kind of run
}

// The planned walks carry the chains' dashes and the warps as the sequential pass does.
TEST(HeroRunsSnapshot, LoadedAtRandomTicksRunsOnAlikeUnderThePlannedWalks) {
  for (const path_arms::Arm& arm : path_arms::kPlannedWalks) {
    SCOPED_TRACE(arm.name);
    unsigned busy = 0;
    for (const unsigned seed : {4u, 19u, 31u}) saved_and_loaded(seed, busy, arm.edit);
    // Between them the battles see a chain's blow and a warp's arrival.
    EXPECT_EQ(busy & (64u | 128u), 64u | 128u) << busy;
  }
}

}  // namespace hero_runs_snapshot_test
}  // namespace kobrant
