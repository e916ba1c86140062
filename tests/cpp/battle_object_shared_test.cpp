// The Battles of a process share the one card table and what is read from it, and still keep
// their own catalogue and battle.
#include <gtest/gtest.h>

#include "battle/battle_object.hpp"

namespace kobrant {
namespace {

BattleObject built(std::optional<std::vector<std::string>> names) {
  auto b = BattleObject::build(BattleBuildArgs{std::move(names), {{{0, 1, 2}, {0, 1, 2}}}});
  if (!b) throw std::runtime_error(b.error().message);
  return std::move(*b);
}

TEST(BattleObjectShared, TwoObjectsReadOneTable) {
  BattleObject a = built(std::nullopt);
  BattleObject b = built(std::vector<std::string>{"Knight", "Archer"});
  EXPECT_EQ(a.db.get(), b.db.get());
  EXPECT_EQ(a.cards.get(), b.cards.get());
  EXPECT_EQ(a.unit_types.get(), b.unit_types.get());
  EXPECT_NE(a.catalogue, b.catalogue);
  EXPECT_EQ(b.catalogue.size(), 2u);
  ResetArgs args;
  args.decks = {{0, 1}, {1, 0}};
  ASSERT_TRUE(a.reset(args));
  ASSERT_TRUE(b.reset(args));
  EXPECT_NE(a.state.get(), b.state.get());
}

}  // namespace
}  // namespace kobrant
