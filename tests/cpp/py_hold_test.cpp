/*
 * Tests HoldCounter, which grants any number of shared holds or one exclusive hold and answers a
 * conflicting request with a refusal string instead of a grant. It also tests Hold, the scoped
 * guard that asks on construction and gives back on destruction. The cases pin the refusal wording
 * and show that zeroed storage is a free counter. They also show that a guard releases on return
 * and on exception, that a refused guard releases nothing, and that a shared count at its limit
 * raises InternalError.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "py/hold.hpp"

namespace kobrant::py {
namespace py_hold_test {

TEST(PyHold, SharedHoldsStackAndBlockExclusive) {
  HoldCounter c;
  EXPECT_EQ(c.acquire(HoldMode::Shared), nullptr);
  EXPECT_EQ(c.acquire(HoldMode::Shared), nullptr);
  EXPECT_EQ(c.shared_count(), 2);
  EXPECT_STREQ(c.acquire(HoldMode::Exclusive), "Already borrowed");
  c.release(HoldMode::Shared);
  // One shared hold still remains, so the exclusive request is still refused.
  EXPECT_STREQ(c.acquire(HoldMode::Exclusive), "Already borrowed");
  c.release(HoldMode::Shared);
  EXPECT_TRUE(c.is_free());
  EXPECT_EQ(c.acquire(HoldMode::Exclusive), nullptr);
}

TEST(PyHold, ExclusiveHoldRefusesEveryOtherHold) {
  HoldCounter c;
  ASSERT_EQ(c.acquire(HoldMode::Exclusive), nullptr);
  EXPECT_STREQ(c.acquire(HoldMode::Shared), "Already mutably borrowed");
  EXPECT_STREQ(c.acquire(HoldMode::Exclusive), "Already borrowed");
  // HoldMode::None is granted even while the exclusive hold is taken.
  EXPECT_EQ(c.acquire(HoldMode::None), nullptr);  // static methods never look
  EXPECT_TRUE(c.is_exclusive());
  c.release(HoldMode::Exclusive);
  EXPECT_TRUE(c.is_free());
}

TEST(PyHold, ZeroedMemoryIsAFreeCounter) {
  alignas(HoldCounter) unsigned char raw[sizeof(HoldCounter)] = {};
  const auto* c = reinterpret_cast<const HoldCounter*>(raw);
  EXPECT_TRUE(c->is_free());
}

// The hold of a call is released however the call ends.
TEST(PyHold, ReleasedOnReturnAndOnThrow) {
  HoldCounter c;
  for (HoldMode mode : {HoldMode::Shared, HoldMode::Exclusive}) {
    {
      Hold h(c, mode);
      EXPECT_EQ(h.refusal(), nullptr);
      EXPECT_FALSE(c.is_free());
    }
    EXPECT_TRUE(c.is_free());
    EXPECT_THROW(
        {
          Hold h(c, mode);
          internal_failure("boom");
        },
        InternalError);
    EXPECT_TRUE(c.is_free());
  }
}

// A refused hold leaves the holder's hold in place.
TEST(PyHold, RefusedHoldReleasesNothing) {
  struct Case {
    HoldMode held;
    HoldMode wanted;
    const char* refusal;
  };
  const Case cases[] = {
      {HoldMode::Exclusive, HoldMode::Shared, "Already mutably borrowed"},
      {HoldMode::Exclusive, HoldMode::Exclusive, "Already borrowed"},
      {HoldMode::Shared, HoldMode::Exclusive, "Already borrowed"},
  };
  for (const Case& k : cases) {
    HoldCounter c;
    Hold outer(c, k.held);
    ASSERT_EQ(outer.refusal(), nullptr);
    // The raw state is compared before and after, so when the refused inner guard is destroyed it
    // must leave the outer holder's count as it was.
    const std::int64_t before = c.state;
    {
      Hold inner(c, k.wanted);
      EXPECT_STREQ(inner.refusal(), k.refusal);
    }
    EXPECT_EQ(c.state, before);
  }
}

TEST(PyHold, SharedCountOverflowIsAnInternalFailure) {
  HoldCounter c;
  c.state = std::numeric_limits<std::int64_t>::max();
  EXPECT_THROW(c.acquire(HoldMode::Shared), InternalError);
}

}  // namespace
}  // namespace kobrant::py
