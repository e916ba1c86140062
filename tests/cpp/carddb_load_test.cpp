#include <gtest/gtest.h>

#include <string>

#include "card/card_db.hpp"

namespace kobrant {
namespace {

TEST(CarddbLoad, EmbeddedTable) {
  auto db = CardDb::load();
  ASSERT_TRUE(db) << db.error();
  for (const auto& [name, reason] : db->refused) std::cout << name << ": " << reason << "\n";
  EXPECT_EQ(db->version, "kobrant-1");
}

}  // namespace
}  // namespace kobrant
