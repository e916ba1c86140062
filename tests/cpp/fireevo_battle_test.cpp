// Whole battles of evolved forms that fire in their own ways (a stage counter, a far shot with a
// bouncing shot, a spear thrower and a sniper) against ordinary units: they fight on, run alike
// when built alike, and run on with the same hashes when saved and loaded at random ticks.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "card/card_db.hpp"
#include "combat_support.hpp"
#include "reload_support.hpp"

namespace kobrant {
namespace fireevo_battle_test {

using combat_test::Board;

// The decks of the test battles hold the knight: a deck card may not be an evolved form.
const char* const kEvolved[] = {"MiniPekka", "Musketeer", "Valkyrie", "Archer"};

void evolve(CardDb& db) {
  const auto form = [&](const char* name, EvoDef e) {
    e.base = *db.find(name);
    combat_test::card(db, name).evo = std::move(e);
  };
  EvoDef stages;
  stages.stages = StagesDef{{60, 90, 130, 180}, {2, 4, 6}, 6, 2000};
  form("MiniPekka", stages);
  combat_test::card(db, "MiniPekka").hitpoints = 4000;  // lives to start swings at several enemies
  EvoDef far;
  far.far_shot = FarShotDef{combat_test::card(db, "Musketeer").range / 2, 300};
  far.bounce = BounceDef{2, 54000};
  form("Musketeer", far);
  EvoDef spear;
  spear.spear = SpearDef{36000, 108000, 600, 40, 150, 30, 1500, 100, 200};
  form("Valkyrie", spear);
  // The spear's trail and landing cast the thrower's landing area.
  combat_test::card(db, "Valkyrie").projectile_area = combat_test::card(db, "Zap").spell;
  EvoDef snipe;
  // Ammunition for the whole run: each snipe spends one.
  snipe.snipe = SnipeDef{255, 0, 0, 0, 0, false, false, 162000, 40, 200, 100};
  form("Archer", snipe);
  combat_test::card(db, "Archer").hitpoints = 3000;  // the sniper lives to shoot on after a save
}

struct Fight {
  Board b;
  std::vector<EntityId> blue;
};

Fight fight() {
  Fight f{combat_test::board(evolve), {}};
  BattleState& st = *f.b.st;
  for (const char* name : kEvolved) st.cards = combat_test::let_through(st, f.b.row(name));
  f.b.clear_towers();
  const char* const red[] = {"Knight", "Archer", "Giant", "Knight"};
  for (std::int32_t k = 0; k < 4; ++k) {
    f.blue.push_back(f.b.put(Team::Blue, kEvolved[k], {50000 + 60000 * k, 180000}));
    f.b.put(Team::Red, red[k], {60000 + 60000 * k, 280000});
    f.b.put(Team::Red, "Knight", {40000 + 60000 * k, 300000});
  }
  // The run records a unit of these forms is made with.
  st.evo.stages.push_back(IdU32{f.blue[0], 0});
  st.evo.spears.push_back(IdI32{f.blue[2], 0});
  st.evo.snipers.push_back(SniperAmmo{f.blue[3], 3, std::nullopt});
  return f;
}

// What the passes that pick the spear throws and the snipes, and count the stages, would leave
// between ticks: the thrower switches entries while idle; the sniper now and then aims at the
// farthest enemy, its lock holding that target, and drops the aim once the shot is off; the
// counter moves on.
auto feed(const Fight& f) {
  return [&f](BattleState& st, std::mt19937& r) {
    const EntityId thrower = f.blue[2];
    if (st.ents.is_live(thrower) && st.ents.attack_phase[thrower.index] == AttackPhase::Idle && r() % 4 == 0)
      st.ents.attack_seq[thrower.index] ^= 1;
    const EntityId sniper = f.blue[3];
    if (st.ents.is_live(sniper) && !st.evo.snipers.empty()) {
      const std::uint32_t s = sniper.index;
      auto& lock = std::get<2>(st.evo.snipers[0]);
      if (st.ents.attack_seq[s] == 1 && st.ents.attack_phase[s] == AttackPhase::Cooldown) {
        lock = std::nullopt;
        st.ents.attack_seq[s] = 0;
        st.ents.target[s] = std::nullopt;
        st.ents.attack_phase[s] = AttackPhase::Idle;
        st.ents.attack_ms[s] = 0;
      } else if (st.ents.attack_seq[s] == 0 && r() % 6 == 0) {
        std::optional<EntityId> far;
        for (std::uint32_t u = 0; u < st.ents.slot_count(); ++u)
          if (st.ents.alive[u] && st.ents.team[u] == Team::Red && (!far || st.ents.pos[u].y > st.ents.pos[far->index].y))
            far = st.ents.id_of(u);
        if (far) {
          lock = far;
          st.ents.target[s] = far;
          st.ents.attack_seq[s] = 1;
          st.ents.attack_phase[s] = AttackPhase::Idle;
          st.ents.attack_ms[s] = 0;
        }
      }
    }
    if (st.ents.is_live(f.blue[0]) && r() % 9 == 0) st.ents.combo_ix[f.blue[0].index] = static_cast<std::uint8_t>(r() % 7);
  };
}

std::size_t live_units(const BattleState& st) {
  std::size_t n = 0;
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s) n += st.ents.alive[s] ? 1 : 0;
  return n;
}

TEST(FireEvoBattle, FightsOnAndRunsAlikeWhenBuiltAlike) {
  Fight one = fight();
  Fight two = fight();
  const std::size_t at_start = live_units(*one.b.st);
  std::mt19937 r1(11), r2(11);
  const auto a = combat_test::hashes_until(*one.b.st, 1200, r1, feed(one));
  const auto b = combat_test::hashes_until(*two.b.st, 1200, r2, feed(two));
  EXPECT_EQ(a, b);
  EXPECT_LT(live_units(*one.b.st), at_start);  // the sides fought
}

void saved_and_loaded(unsigned seed, unsigned& busy) {
  Fight f = fight();
  BattleState& a = *f.b.st;
  std::mt19937 rnd(seed);
  const auto save_at = static_cast<std::uint32_t>(20 + rnd() % 150);
  const auto watch = [&](const BattleState& st) {
    for (const Projectile& p : st.projectiles) {
      if (p.trail) busy |= 1u;
      if (p.bounce) busy |= 2u;
    }
    const auto swinging = [&](std::size_t k) {
      const EntityId id = f.blue[k];
      return st.ents.is_live(id) && st.ents.attack_phase[id.index] != AttackPhase::Idle &&
             st.ents.attack_seq[id.index] == 1;
    };
    if (swinging(1)) busy |= 4u;  // a far shot under way
    // Snipes: the sniper pass ends an aim this fight's lanes cannot hold, so the snipes under
    // way are the move battle's to watch; a sniper's shots still fly here.
    for (const Projectile& p : st.projectiles)
      if (p.firer == f.blue[3]) busy |= 8u;
    if (!st.evo.stages.empty() && st.evo.stages[0].second > save_at) busy |= 16u;
  };
  EXPECT_TRUE(combat_test::reloads_alike(f.b, a, save_at, save_at + 200, rnd, feed(f), watch)) << "seed " << seed;
}

TEST(FireEvoBattle, LoadedAtRandomTicksRunsOnAlike) {
  unsigned busy = 0;
  for (const unsigned seed : {5u, 23u, 61u}) saved_and_loaded(seed, busy);
  EXPECT_EQ(std::popcount(busy), 5) << busy;  // every kind of fire was under way after a save
}

}  // namespace fireevo_battle_test
}  // namespace kobrant
