// A play of an evolved army: its soldiers come down as any card's units, its general behind them
// at the block's offset in the placer's own frame, and both join one army group when made.
#include <gtest/gtest.h>

#include "card_table_support.hpp"
#include "state/battle_state.hpp"

namespace kobrant {
namespace deploy_army_test {

using card_table_support::push_evolved;
using card_table_support::Table;

constexpr std::int32_t kOffsetX = 500;   // millitiles
constexpr std::int32_t kOffsetY = 1000;

const Table& table() {
  static const Table t = [] {
    auto loaded = CardDb::load();
    if (!loaded) internal_failure(loaded.error());
    CardDb db = std::move(*loaded);
    std::vector<CardRow> made;
    const CardRow skeleton = card_table_support::row_named(db, "Skeleton");
    // The general is itself an evolved unit whose block names it general.
    const CardRow general = push_evolved(db, made, "Knight", "TestGeneral", EvoDef{});
    ArmyDef army;
    army.general.unit = general;
    army.general_offset_x = kOffsetX;
    army.general_offset_y = kOffsetY;
    army.spectral.unit = skeleton;
    db.card_mut(general).evo->army = army;
    EvoDef soldiers;
    soldiers.army = army;
    push_evolved(db, made, "Knight", "TestArmy", soldiers);
    Table out;
    out.db = std::make_shared<const CardDb>(std::move(db));
    out.cards = core_cards_of(out.db);
    return out;
  }();
  return t;
}

TEST(DeployArmy, APlayPutsDownTheSoldiersAndTheGeneralBehindThem) {
  const Table& t = table();
  for (const Team team : {Team::Blue, Team::Red}) {
    auto st = card_table_support::plain_battle(t);
    PlayerState& p = st->players[side_index(team)];
    p.hand[0] = t.row("TestArmy");
    p.mana = 10 * st->mana_unit;
    const Vec2 tap = team == Team::Blue ? Vec2{120000, 200000} : Vec2{120000, 380000};
    const auto at = st->deploy_slot(team, 0, tap);
    ASSERT_TRUE(at) << debug_text(at.error());
    ASSERT_EQ(st->spawn_queue.size(), 2u);
    EXPECT_EQ(st->spawn_queue[0].card, t.row("TestArmy"));
    const PendingSpawn& g = st->spawn_queue[1];
    EXPECT_EQ(g.card, t.row("TestGeneral"));
    EXPECT_EQ(g.source, t.row("TestArmy"));
    EXPECT_EQ(g.level, 11);
    EXPECT_EQ(g.team, team);
    // Behind the point in the placer's own frame: down the arena for Blue, up it for Red.
    const std::int32_t s = team == Team::Blue ? 1 : -1;
    EXPECT_EQ(g.pos, (Vec2{at->x - s * kOffsetX * 18, at->y - s * kOffsetY * 18}));

    st->tick_once();
    ASSERT_EQ(st->evo.armies.size(), 2u);
    const ArmyMember& soldier = st->evo.armies[0];
    const ArmyMember& general = st->evo.armies[1];
    EXPECT_EQ(soldier.role, ArmyRole::Soldier);
    EXPECT_EQ(general.role, ArmyRole::General);
    EXPECT_EQ(soldier.group, general.group);
    EXPECT_EQ(st->ents.card[general.id.index], t.row("TestGeneral"));
    EXPECT_EQ(st->ents.source[general.id.index], t.row("TestArmy"));
  }
}

}  // namespace deploy_army_test
}  // namespace kobrant
