// The per-mechanic lists a viewer reads beside the state view: which live entities each one lists,
// in slot order, and what each row carries.
#include <gtest/gtest.h>

#include "battle/state_lists.hpp"
#include "status_support.hpp"

namespace kobrant {
namespace battle_lists_test {

using status_test::battle;
using status_test::put;

// The id a list row carries for a slot: twice the slot's per-team sequence plus the team's numeric
// value, so two teams never share an id; e.g. sequence 3 with team value 1 gives 7.
std::int64_t uid(const BattleState& st, std::uint32_t s) {
  return 2 * static_cast<std::int64_t>(st.ents.team_seq[s]) + static_cast<std::int64_t>(st.ents.team[s]);
}

// Fills a fresh MechanicLists for one mechanic, so each expectation reads only the field that this
// mechanic's call writes.
MechanicLists list(const BattleState& st, MechanicList which) {
  MechanicLists out;
  mechanic_list(st, which, out);
  return out;
}

using Row3 = std::array<std::int64_t, 3>;
using Row4 = std::array<std::int64_t, 4>;

TEST(MechanicLists, RowsCarryEachMechanicsOwnState) {
  auto st = battle();
  BattleState& s = *st;
  Entities& e = s.ents;

  // Two hiding buildings: one under ground, one rising with 700 ms to go.
  const std::uint32_t under = put(s, "Tesla");
  e.hide[under] = HideState::Hidden;
  e.hide_ms[under] = 0;
  const std::uint32_t rising = put(s, "Tesla", Team::Red, Vec2{160000, 400000});
  e.hide[rising] = HideState::Rising;
  e.hide_ms[rising] = 700;

  // An enchanter with two picks waiting, and the friends it and a fallen one enchanted.
  const std::uint32_t giver = put(s, "GiantBuffer");
  e.enchant_state[giver] = 2;
  e.enchant_ms[giver] = 150;
  const std::uint32_t fallen = put(s, "GiantBuffer", Team::Blue, Vec2{100000, 150000});
  e.enchant_state[fallen] = 1;
  e.enchant_ms[fallen] = 5000;
  const std::uint32_t kept = put(s, "Knight");
  e.enchant[kept] = EnchantSlot{e.id_of(giver), e.card[giver], 11, 3, -1};
  const std::uint32_t orphan = put(s, "Knight", Team::Blue, Vec2{120000, 150000});
  e.enchant[orphan] = EnchantSlot{e.id_of(fallen), e.card[fallen], 11, 2, 900};
  e.enchant_picks[giver].push_back(e.id_of(kept));
  e.enchant_picks[giver].push_back(e.id_of(orphan));

  // A copy and a flier held down.
  const std::uint32_t copy = put(s, "Knight", Team::Red, Vec2{160000, 420000});
  e.cloned[copy] = true;
  const std::uint32_t held = put(s, "Minions", Team::Red, Vec2{170000, 420000});
  e.grounded_ms[held] = 400;

  // A spawner still deploying and a charger part way through its run-up.
  const std::uint32_t tomb = put(s, "Tombstone");
  e.spawn_ms[tomb] = -50;
  e.spawn_wave_left[tomb] = 2;
  const std::uint32_t prince = put(s, "Prince");
  e.charged[prince] = true;
  e.charge_progress[prince] = 1234;

  const std::int64_t giver_uid = uid(s, giver);
  // Removing the fallen enchanter is what turns the orphan's giver into -1 below and drops the
  // fallen one's own timer row, so only the living giver stays in the timer list.
  ASSERT_TRUE(e.remove(e.id_of(fallen)));

  // Only the slot in the Hidden state is listed here; the rising Tesla is still hiding but no
  // longer counts as hidden.
  EXPECT_EQ(list(s, MechanicList::Hidden).hidden, (std::vector<std::int64_t>{uid(s, under)}));
  // Hide rows are uid, state code and milliseconds left: Hidden reads 1 and Rising reads 2, in
  // slot order.
  EXPECT_EQ(list(s, MechanicList::Hide).hides,
            (std::vector<Row3>{{uid(s, under), 1, 0}, {uid(s, rising), 2, 700}}));
  // The giver named while it lives; -1 once it has fallen.
  EXPECT_EQ(list(s, MechanicList::Enchant).enchants,
            (std::vector<Row4>{{uid(s, kept), giver_uid, 3, -1}, {uid(s, orphan), -1, 2, 900}}));
  EXPECT_EQ(list(s, MechanicList::EnchantTimer).enchant_timers, (std::vector<Row4>{{giver_uid, 2, 150, 2}}));
  // Clone rows hold the cloned flag as 0 or 1 and the grounded milliseconds, so a held flier that
  // is not a copy is listed too, with flag 0.
  EXPECT_EQ(list(s, MechanicList::Clone).clones, (std::vector<Row3>{{uid(s, copy), 1, 0}, {uid(s, held), 0, 400}}));
  // The spawn timer is carried as stored, negative included, beside the waves left.
  EXPECT_EQ(list(s, MechanicList::Spawner).spawners, (std::vector<Row3>{{uid(s, tomb), -50, 2}}));
  EXPECT_EQ(list(s, MechanicList::Charge).charges, (std::vector<Row3>{{uid(s, prince), 1, 1234}}));
}

TEST(MechanicLists, ARiderIsListedWithItsMountWhileTheMountLives) {
  auto st = battle();
  Entities& e = st->ents;
  const std::uint32_t mount = put(*st, "Giant");
  const std::uint32_t rider = put(*st, "Archer");
  e.attached_to[rider] = e.id_of(mount);
  EXPECT_EQ(list(*st, MechanicList::Rider).riders,
            (std::vector<std::array<std::int64_t, 2>>{{uid(*st, rider), uid(*st, mount)}}));
  // The rider's attached_to still names the mount after this removal; the row goes only because
  // the list checks that the mount is live.
  ASSERT_TRUE(e.remove(e.id_of(mount)));
  EXPECT_TRUE(list(*st, MechanicList::Rider).riders.empty());
}

TEST(DebugRows, TroopsOnlyWithRouteCellsAndContactState) {
  auto st = battle();
  BattleState& s = *st;
  Entities& e = s.ents;
  // The route cells expected below assume cells 9000 units wide.
  ASSERT_EQ(s.arena.cell, 9000);
  const std::uint32_t tesla = put(s, "Tesla");
  const std::uint32_t knight = put(s, "Knight", Team::Blue, Vec2{123000, 145000});
  e.deploy_ms[knight] = 250;
  e.speed[knight] = 60;
  // A slow is applied so the speed check below can show that the row ignores the slowed speed.
  s.apply_buff(knight, status_test::buff_hit(s, knight, status_test::TestBuff::Slow, 2000));
  // Points sit just past cell edges: 17999 falls one short of 2 × 9000, and -1 and -9001 fall just
  // below 0 and -9000, which checks floor division rather than truncation toward zero.
  e.route[knight] = {Vec2{17999, 9000}, Vec2{-1, -9001}, Vec2{9000, 0}};
  e.avoid_offset[knight] = -40;
  e.seg_dir[knight] = Vec2{0, 256};
  e.facing[knight] = Vec2{181, 181};

  std::vector<std::int64_t> uids;
  for (const DebugUnit& u : debug_units(s)) uids.push_back(u.uid);
  // A building such as the Tesla has no debug row at all.
  EXPECT_EQ(std::count(uids.begin(), uids.end(), uid(s, tesla)), 0);
  const auto units = debug_units(s);
  const auto it = std::find_if(units.begin(), units.end(), [&](const DebugUnit& u) { return u.uid == uid(s, knight); });
  ASSERT_NE(it, units.end());
  EXPECT_EQ(it->name, "Knight");
  EXPECT_EQ(std::pair(it->x, it->y), std::pair(123000, 145000));
  EXPECT_EQ(it->deploy_ms, 250);
  // The speed column, not the slowed speed.
  EXPECT_EQ(it->speed, 60);
  // Cells by floor division: 17999 is cell 1, -1 cell -1, -9001 cell -2.
  EXPECT_EQ(it->route_cells, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}, {-1, -2}, {1, 0}}));

  const auto contact = debug_contact(s);
  const auto c = std::find_if(contact.begin(), contact.end(), [&](const auto& r) { return r[0] == uid(s, knight); });
  ASSERT_NE(c, contact.end());
  EXPECT_EQ(*c, (std::array<std::int64_t, 6>{uid(s, knight), -40, 0, 256, 181, 181}));
  // Contact rows and debug rows match one for one, so the contact list also covers troops only.
  EXPECT_EQ(contact.size(), units.size());
}

}  // namespace battle_lists_test
}  // namespace kobrant
