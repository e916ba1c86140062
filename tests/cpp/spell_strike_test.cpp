// What one strike of a striking area takes: the selector's candidates and their order, the buff a
// strike hangs, the unit a falling shot goes for and the one a catch ranks first.
#include <gtest/gtest.h>

#include "card/card_db.hpp"
#include "card/level.hpp"
#include "combat_support.hpp"
#include "spell/step.hpp"
#include "spell/strike.hpp"

namespace kobrant {
namespace spell_strike_test {

using combat_test::Board;

const Vec2 kAt{160000, 300000};

// Builds a hit that takes only ground units of the enemy team within `radius`, with a shot speed
// of 10 and a crown share of 40; HighestHpPick checks that both of those reach the projectile
// unchanged.
StrikeDef strike_def(std::int32_t radius) {
  StrikeDef d;
  d.hit.radius = radius;
  d.hit.hits_ground = true;
  d.hit.only_enemies = true;
  d.speed = 10;
  d.hit.crown_pct = 40;
  return d;
}

// Opens a spell pass over the board's state and card table and asks the selector for Blue's
// candidates around kAt. It returns their slot indices in the selector's own order, so callers can
// check both membership and order. The units put down are Red, which is what only_enemies keeps.
std::vector<std::uint32_t> candidates(Board& b, const StrikeDef& d, const SelectorDef& sel) {
  spell::SpellPass pass = spell::battle_pass(*b.st, *b.db);
  std::vector<std::uint32_t> out;
  spell::selector_candidates(pass.w, Team::Blue, d, sel, kAt, out);
  return out;
}

// Each case builds a fresh board, so a filter flag or a unit tweak from one case can't leak into
// the next.
TEST(SpellStrike, SelectorFilter) {
  enum Who { Troop, Building, Princess, King };
  struct Case {
    const char* name;
    Who who;
    // `filter` sets flags on the selector's filter, `unit` changes the chosen unit before the
    // query, and `kept` is whether its slot must be among the candidates.
    void (*filter)(SelectorFilter&);
    void (*unit)(BattleState&, std::uint32_t);
    bool kept;
  };
  const auto none = [](SelectorFilter&) {};
  const auto as_is = [](BattleState&, std::uint32_t) {};
  // The tower pairs show that `buildings` covers neither tower kind: a princess tower needs
  // `princess_towers` and the king needs `king_tower`, and the other flags don't reach either one.
  // The two dash cases show that immunity ending at the current tick no longer counts.
  const Case cases[] = {
      {"a troop", Troop, none, as_is, true},
      {"a building", Building, none, as_is, false},
      {"a building, buildings taken", Building, [](SelectorFilter& f) { f.buildings = true; }, as_is, true},
      {"a princess tower", Princess, [](SelectorFilter& f) { f.buildings = f.king_tower = true; }, as_is, false},
      {"a princess tower, taken", Princess, [](SelectorFilter& f) { f.princess_towers = true; }, as_is, true},
      {"the king", King, [](SelectorFilter& f) { f.buildings = f.princess_towers = true; }, as_is, false},
      {"the king, taken", King, [](SelectorFilter& f) { f.king_tower = true; }, as_is, true},
      {"hidden, skipped", Troop, [](SelectorFilter& f) { f.skip_hidden = true; },
       [](BattleState& st, std::uint32_t s) { st.ents.hide[s] = HideState::Hidden; }, false},
      {"hidden, not skipped", Troop, none, [](BattleState& st, std::uint32_t s) { st.ents.hide[s] = HideState::Hidden; },
       true},
      {"rising is not hidden", Troop, [](SelectorFilter& f) { f.skip_hidden = true; },
       [](BattleState& st, std::uint32_t s) { st.ents.hide[s] = HideState::Rising; }, true},
      {"under ground, skipped", Troop, [](SelectorFilter& f) { f.skip_underground = true; },
       [](BattleState& st, std::uint32_t s) { st.ents.tunnel_dest[s] = Vec2{1, 1}; }, false},
      // Where a unit under ground is an ordinary troop to spells, only the filter passes it over.
      {"under ground, an ordinary troop, skipped", Troop, [](SelectorFilter& f) { f.skip_underground = true; },
       [](BattleState& st, std::uint32_t s) {
         // Flips the calibration so that a unit in a tunnel counts as an ordinary troop, leaving
         // skip_underground as the only thing that drops it.
         st.calib.spawn_pathfind_body = SpawnPathfindBody::OrdinaryTroop;
         st.ents.tunnel_dest[s] = Vec2{1, 1};
       },
       false},
      {"under ground, an ordinary troop, not skipped", Troop, none,
       [](BattleState& st, std::uint32_t s) {
         // The same unit with the default filter stays a candidate.
         st.calib.spawn_pathfind_body = SpawnPathfindBody::OrdinaryTroop;
         st.ents.tunnel_dest[s] = Vec2{1, 1};
       },
       true},
      {"dash immune, skipped", Troop, [](SelectorFilter& f) { f.skip_dash_immune = true; },
       [](BattleState& st, std::uint32_t s) { st.ents.dash_immune_until[s] = st.tick + 1; }, false},
      {"dash immunity over this tick", Troop, [](SelectorFilter& f) { f.skip_dash_immune = true; },
       [](BattleState& st, std::uint32_t s) { st.ents.dash_immune_until[s] = st.tick; }, true},
      {"staggered, skipped", Troop, [](SelectorFilter& f) { f.skip_untargetable = true; },
       [](BattleState& st, std::uint32_t s) { st.ents.stagger_ms[s] = 50; }, false},
      {"staggered, not skipped", Troop, none, [](BattleState& st, std::uint32_t s) { st.ents.stagger_ms[s] = 50; }, true},
  };
  for (const Case& c : cases) {
    Board b = combat_test::board();
    BattleState& st = *b.st;
    // A nonzero tick keeps `tick` and `tick + 1` apart for the dash-immunity cases.
    st.tick = 500;
    std::uint32_t s = 0;
    switch (c.who) {
      case Troop: s = b.put(Team::Red, "Knight", kAt).index; break;
      case Building: s = b.put(Team::Red, "Cannon", kAt).index; break;
      // In a row of `towers`, index 0 is the king and the others are princess towers, as the
      // Princess and King cases use them.
      case Princess: s = st.towers[1][1]->index; break;
      case King: s = st.towers[1][0]->index; break;
    }
    // Towers have their own positions, so every unit is first moved onto the aim point. The grid
    // is rebuilt after the move so the selector's lookup finds it there.
    st.ents.pos[s] = kAt;
    st.rebuild_grid();
    // The tweak runs after the grid rebuild, so it only changes state columns and not the unit's
    // place in the grid.
    c.unit(st, s);
    SelectorDef sel;
    c.filter(sel.filter);
    const auto got = candidates(b, strike_def(3000), sel);
    // Only membership of `s` is checked, so other units that land in the list (such as other
    // towers) don't affect the case.
    EXPECT_EQ(std::find(got.begin(), got.end(), s) != got.end(), c.kept) << c.name;
  }
}

TEST(SpellStrike, SelectorReachAndOrder) {
  Board b = combat_test::board();
  // With the towers gone, the two knights are the only possible candidates.
  b.clear_towers();
  BattleState& st = *b.st;
  const EntityId first = b.put(Team::Red, "Knight", kAt);
  const EntityId second = b.put(Team::Red, "Knight", kAt);
  // A center exactly `3000 + own radius` away means the unit's edge just touches the strike's
  // reach. One knight sits that far along x and the other that far along y.
  const std::int32_t edge = 3000 + st.ents.radius[first.index];
  st.ents.pos[first.index] = {kAt.x + edge, kAt.y};
  st.ents.pos[second.index] = {kAt.x, kAt.y - edge};
  st.rebuild_grid();
  EXPECT_EQ(candidates(b, strike_def(3000), {}).size(), 2u) << "touching the reach counts";
  // By team_seq, not by slot.
  std::swap(st.ents.team_seq[first.index], st.ents.team_seq[second.index]);
  const std::uint32_t low = st.ents.team_seq[first.index] < st.ents.team_seq[second.index] ? first.index : second.index;
  EXPECT_EQ(candidates(b, strike_def(3000), {}).front(), low);
  // One unit past touching drops the first knight, which leaves only the second.
  st.ents.pos[first.index].x += 1;
  st.rebuild_grid();
  EXPECT_EQ(candidates(b, strike_def(3000), {}), (std::vector<std::uint32_t>{second.index}));
}

TEST(SpellStrike, StrikeBuff) {
  BuffRow pulsing = 0;
  // Appends a pulsing buff to the card table before the board is built (100 damage a second, a
  // pulse every 1000 ms, a crown hit of 20) and records its row.
  Board b = combat_test::board([&](CardDb& db) {
    BuffDef d;
    d.damage_per_second = 100;
    d.hit_frequency_ms = 1000;
    d.crown_hit = 20;
    db.buffs.push_back(d);
    pulsing = static_cast<BuffRow>(db.buffs.size() - 1);
  });
  BattleState& st = *b.st;
  const EntityId knight = b.put(Team::Red, "Knight", kAt);
  // The level percentage for Lightning at level 11. The expected amounts below are scaled by it.
  const auto pct = level_multiplier(*b.db, b.row("Lightning"), 11);
  ASSERT_TRUE(pct);
  spell::SpellPass pass = spell::battle_pass(st, *b.db);
  spell::strike_buff(pass.w, b.row("Lightning"), 11, knight, 1500, pulsing, true);
  // The row equal to the table's size is one past its end.
  spell::strike_buff(pass.w, b.row("Lightning"), 11, knight, 1500, static_cast<BuffRow>(b.db->buffs.size()), false);
  ASSERT_EQ(st.effects.buffs.size(), 1u) << "a row past the table hangs nothing";
  const BuffHit& h = st.effects.buffs[0];
  EXPECT_EQ(h.time_ms, 1500);
  // The damage per second is scaled by the percentage first and then by the period in seconds.
  // With a percentage of 120 that would be 100 × 120 / 100 = 120, then 1000 × 120 / 1000 = 120 per
  // pulse.
  EXPECT_EQ(h.pulse_amount, 1000 * (100 * *pct / 100) / 1000);
  EXPECT_EQ(h.crown_amount, 20 * *pct / 100);
  EXPECT_EQ(h.src_level, 11);
  // The last argument of the first call shows up as `reach_hidden`. The hit keeps no first-pulse
  // time and no source point.
  EXPECT_TRUE(h.reach_hidden);
  EXPECT_FALSE(h.first_pulse_ms);
  EXPECT_FALSE(h.source);
}

// A falling shot goes for the most hitpoints within reach on the millitile grid.
TEST(SpellStrike, HighestHpPick) {
  // Clears the projectile list so that `at(0)` is this strike's shot, and sizes the scratch path
  // steps to one entry per slot. It then runs a damage-300, level-11 strike and returns the units
  // it struck.
  const auto strike = [](Board& b, const StrikeDef& d) {
    BattleState& st = *b.st;
    st.projectiles.clear();
    st.scratch.path_steps.assign(st.ents.slot_count(), Vec2{});
    const Spell sp{Team::Blue, b.row("Lightning"), 11, 300, 0, StrikesMotion{kAt, 1000, 0, 0, {}}, 0, 0};
    // `sp` is const, so the strike records its struck units in this copy of the motion.
    StrikesMotion m = std::get<StrikesMotion>(sp.motion);
    spell::SpellPass pass = spell::battle_pass(st, *b.db);
    spell::strike(pass, sp, m, d);
    return m.struck;
  };
  for (const StrikeHpRank rank : {StrikeHpRank::CurrentHp, StrikeHpRank::MaxHp}) {
    Board b = combat_test::board({}, [&](Calib& c) {
      c.strike_hp_rank = rank;
      c.strike_reach = StrikeReach::RadiusPlusTarget;
    });
    b.clear_towers();
    BattleState& st = *b.st;
    // The Giant gets one hitpoint less than the Knight but a larger maximum (asserted below).
    // CurrentHp therefore picks the Knight and MaxHp picks the Giant. Both stand 1800 from the aim
    // point, inside the 3000 radius.
    const EntityId wounded = b.put(Team::Red, "Giant", {kAt.x, kAt.y + 1800});
    const EntityId whole = b.put(Team::Red, "Knight", {kAt.x, kAt.y - 1800});
    st.ents.hp[wounded.index] = st.ents.hp[whole.index] - 1;
    ASSERT_GT(st.ents.max_hp[wounded.index], st.ents.max_hp[whole.index]);
    StrikeDef d = strike_def(3000);
    d.hit.buff = BuffApply{0, 600};
    EXPECT_EQ(strike(b, d), (std::vector<EntityId>{rank == StrikeHpRank::CurrentHp ? whole : wounded}));
    const Projectile& shot = st.projectiles.at(0);
    // The def's speed is converted by the calibration factor. The shot hits air as well as ground,
    // even though the def only set hits_ground.
    EXPECT_EQ(shot.speed, 10 * st.calib.projectile_speed_to_subtiles_per_tick);
    EXPECT_EQ(shot.damage, 300);
    EXPECT_EQ(shot.crown_pct, 40);
    EXPECT_EQ(shot.src_level, 11);
    EXPECT_EQ(shot.firer_card, b.row("Lightning"));
    EXPECT_EQ(shot.buff, (BuffApply{0, 600}));
    EXPECT_TRUE(shot.hits_air);
    EXPECT_TRUE(shot.hits_ground);
  }
  // The shipped reach: 170 millitiles past the radius, now and after this tick's step.
  {
    Board b = combat_test::board();
    b.clear_towers();
    BattleState& st = *b.st;
    const EntityId k = b.put(Team::Red, "Knight", kAt);
    // The default reach counted in grid steps of 18: the radius, 3060 more and the unit's own
    // radius. Integer division truncates, so the knight placed that many steps out is on the grid
    // at or inside the reach.
    const std::int32_t reach = (3000 + 3060 + st.ents.radius[k.index]) / 18;
    st.ents.pos[k.index] = {(kAt.x / 18 + reach) * 18, kAt.y};
    st.rebuild_grid();
    EXPECT_EQ(strike(b, strike_def(3000)), (std::vector<EntityId>{k}));
  }
  // Equal hitpoints: the lower team_seq. On the millitile grid the reach is inclusive.
  Board b = combat_test::board({}, [](Calib& c) { c.strike_reach = StrikeReach::RadiusPlusTarget; });
  b.clear_towers();
  BattleState& st = *b.st;
  const EntityId a = b.put(Team::Red, "Knight", {kAt.x + 1800, kAt.y});
  const EntityId c = b.put(Team::Red, "Knight", {kAt.x - 1800, kAt.y});
  // Both knights have equal hitpoints at equal distance, so after this swap only team_seq decides
  // the pick.
  std::swap(st.ents.team_seq[a.index], st.ents.team_seq[c.index]);
  const EntityId low = st.ents.team_seq[a.index] < st.ents.team_seq[c.index] ? a : c;
  EXPECT_EQ(strike(b, strike_def(3000)), (std::vector<EntityId>{low}));
  // The knight is placed exactly at the reach in whole grid steps, and the other is removed so
  // this one is alone. One more step of 18 puts it out of reach, and then nothing is struck.
  const std::int32_t reach = (3000 + st.ents.radius[a.index]) / 18;
  st.ents.pos[a.index] = {(kAt.x / 18 + reach) * 18, kAt.y};
  st.ents.remove(c);
  st.rebuild_grid();
  EXPECT_EQ(strike(b, strike_def(3000)), (std::vector<EntityId>{a}));
  st.ents.pos[a.index].x += 18;
  st.rebuild_grid();
  EXPECT_TRUE(strike(b, strike_def(3000)).empty());
  // The slowest shot still moves.
  StrikeDef still = strike_def(3000);
  // A speed of 0 still yields a projectile speed of 1.
  still.speed = 0;
  // Moving back one step puts the knight inside the reach again, so the strike fires and leaves a
  // shot to inspect.
  st.ents.pos[a.index].x -= 18;
  st.rebuild_grid();
  strike(b, still);
  EXPECT_EQ(st.projectiles.at(0).speed, 1);
}

// A catch takes the most hitpoints and shield; a laser hangs each count's buff on every unit.
TEST(SpellStrike, CatchAndLaser) {
  Board b = combat_test::board();
  b.clear_towers();
  BattleState& st = *b.st;
  const EntityId shielded = b.put(Team::Red, "Knight", {kAt.x + 500, kAt.y});
  const EntityId bare = b.put(Team::Red, "Knight", {kAt.x - 500, kAt.y});
  // Counted together, the shielded knight has 1000 + 200 = 1200 against the bare knight's 1100, so
  // the catch takes it.
  st.ents.hp[shielded.index] = 1000;
  st.ents.shield[shielded.index] = 200;
  st.ents.hp[bare.index] = 1100;
  const StrikeDef d = strike_def(3000);
  SelectorDef sel;
  sel.buffs = {BuffApply{0, 700}, BuffApply{1, 800}};
  sel.limits = {1};
  // The ground def is given so the test can check that the ground knights are not pulled down.
  sel.ground = GroundDef{300, 1000};
  const Spell sp{Team::Blue, b.row("Lightning"), 11, 0, 0, StrikesMotion{kAt, 1000, 0, 0, {}}, 0, 0};
  StrikesMotion m = std::get<StrikesMotion>(sp.motion);
  spell::SpellPass pass = spell::battle_pass(st, *b.db);
  spell::catch_strike(pass, sp, m, d, sel);
  EXPECT_EQ(m.struck, (std::vector<EntityId>{shielded}));
  EXPECT_TRUE(st.effects.grounds.empty()) << "only a flier is pulled down";
  ASSERT_EQ(st.effects.buffs.size(), 1u);
  EXPECT_EQ(st.effects.buffs[0].buff, 0);
  EXPECT_TRUE(st.effects.buffs[0].reach_hidden) << "the selector does not skip hidden units";
  // A negative shield adds nothing.
  st.ents.shield[shielded.index] = -500;
  st.ents.hp[shielded.index] = 1100;
  // A fresh copy of the motion, so the struck list starts empty.
  StrikesMotion fresh = std::get<StrikesMotion>(sp.motion);
  std::swap(st.ents.team_seq[shielded.index], st.ents.team_seq[bare.index]);
  const EntityId low = st.ents.team_seq[shielded.index] < st.ents.team_seq[bare.index] ? shielded : bare;
  spell::catch_strike(pass, sp, fresh, d, sel);
  EXPECT_EQ(fresh.struck, (std::vector<EntityId>{low}));

  // Two units against the limit of 1: the second buff, on both, each time.
  st.effects.buffs.clear();
  // With skip_hidden set, the hung buffs no longer reach hidden units.
  sel.filter.skip_hidden = true;
  const Spell laser{Team::Blue, b.row("Lightning"), 11, 0, 0, StrikesMotion{kAt, 1000, 0, 0, {}}, 0, 0};
  // Two lasers over two units leave four buff entries. A count above limits[0] moves to the next
  // buff in `buffs`.
  spell::laser(pass, laser, d, sel);
  spell::laser(pass, laser, d, sel);
  ASSERT_EQ(st.effects.buffs.size(), 4u);
  for (const BuffHit& h : st.effects.buffs) {
    EXPECT_EQ(h.buff, 1);
    EXPECT_EQ(h.time_ms, 800);
    EXPECT_FALSE(h.reach_hidden);
  }
  // Three would need a third buff: nothing.
  b.put(Team::Red, "Knight", kAt);
  st.effects.buffs.clear();
  // Three units exceed both limits, which points at a third buff that `buffs` doesn't have.
  sel.limits = {1, 2};
  spell::laser(pass, laser, d, sel);
  EXPECT_TRUE(st.effects.buffs.empty());
}

}  // namespace spell_strike_test
}  // namespace kobrant
