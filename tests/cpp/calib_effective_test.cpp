// The shipped calibration, the per-object options written over it, and overrides by key.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fixed/error.hpp"
#include "json/value.hpp"
#include "calib/calib_overrides.hpp"
#include "calib/calib_shipped.hpp"

namespace kobrant::embedded {
extern const std::string_view calibration_json;
}

namespace kobrant {
namespace calib_effective_test {

// Eight threads each take the address of shipped_calib() at the same time, and every address must
// match the first, so the shipped record is built once and then shared; shipped_calib_clone() must
// compare equal to that shared record.
TEST(CalibShippedOnce, SameRecordFromEveryThread) {
  std::vector<const Calib*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &shipped_calib(); });
  for (auto& t : threads) t.join();
  for (const Calib* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(shipped_calib_clone(), *seen[0]);
  EXPECT_EQ(territory_model(), "enemy_tower_no_deploy_rects");
}

// The shipped text is rejected with an InternalError, not an error value, and the whole inner
// message is quoted and escaped: the JSON string a\"b\n (quote and newline) comes back as a\"b\n
// written with backslashes inside the outer quotes.
TEST(CalibShippedOnce, BrokenTextIsAnInternalFailure) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{\"collision\": {\"PUSH_MODEL\": {\"value\": \"x\"}}}",
       "shipped calibration.json must parse: \"PUSH_MODEL x has no engine implementation\""},
      {"{\"collision\": {\"PUSH_MODEL\": {\"value\": \"a\\\"b\\n\"}}}",
       "shipped calibration.json must parse: \"PUSH_MODEL a\\\"b\\n has no engine "
       "implementation\""},
  };
  for (const auto& [text, message] : cases) {
    try {
      (void)build_shipped_calib(text);
      // Reached only when build_shipped_calib returns instead of throwing, which fails the case
      // and names its text.
      ADD_FAILURE() << text;
    } catch (const InternalError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // Text that is not JSON at all takes the same InternalError path; only the type is checked here.
  EXPECT_THROW((void)build_shipped_calib("{"), InternalError);
}

// The five options come in a fixed order: path search, ground y clamp, ground deploy point, death
// spawn pushback, tap snap.
TEST(CalibOptions, ParsedInOrderWithQuotedRefusals) {
  using O = std::optional<std::string_view>;
  auto all = parse_calib_options("trace_fitted_astar", "none", "none", "not_read",
                                 "client16402_tile_centre");
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(all->path_search, PathSearch::TraceFittedAstar);
  EXPECT_EQ(all->ground_y_clamp, FormationGroundYClamp::None);
  // Pins the underlying number of FormationGroundYClamp::None, so reordering that enum fails here.
  EXPECT_EQ(static_cast<int>(*all->ground_y_clamp), 2);
  EXPECT_EQ(all->ground_deploy_point, FormationGroundDeployPoint::None);
  EXPECT_EQ(all->death_spawn_pushback, DeathSpawnPushback::NotRead);
  EXPECT_EQ(all->tap_snap, PlacementTapSnap::TileCentre);
  // Five absent options parse to a record with every field empty, not to an error.
  auto none = parse_calib_options(O{}, O{}, O{}, O{}, O{});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->path_search || none->tap_snap);

  // Spellings are case-sensitive ("None" is refused where "none" is accepted), the empty string is
  // refused, a quote in the value is escaped in the message, and with two bad values only the
  // first in parameter order is reported.
  const std::pair<std::array<O, 5>, std::string_view> refused[] = {
      {{"astar", O{}, O{}, O{}, O{}}, "path_search \"astar\" has no engine implementation"},
      {{O{}, "None", O{}, O{}, O{}}, "ground_y_clamp \"None\" has no engine implementation"},
      {{O{}, O{}, "x\"y", O{}, O{}}, "ground_deploy_point \"x\\\"y\" has no engine implementation"},
      {{O{}, O{}, O{}, "ring", O{}}, "death_spawn_pushback \"ring\" has no engine implementation"},
      {{O{}, O{}, O{}, O{}, ""}, "tap_snap \"\" has no engine implementation"},
      {{"a", O{}, O{}, O{}, "b"}, "path_search \"a\" has no engine implementation"},
  };
  for (const auto& [o, message] : refused) {
    auto r = parse_calib_options(o[0], o[1], o[2], o[3], o[4]);
    ASSERT_FALSE(r) << message;
    EXPECT_EQ(r.error(), message);
  }
}

TEST(CalibEffective, OptionsWriteOverTheirFields) {
  const Calib& base = shipped_calib();
  {
    // No own calibration and no options gives back the shipped record unchanged.
    auto c = effective_calib(nullptr, {});
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(*c, base);
  }
  {
    // The shipped knockback laws would be refused under the fixed-distance law; the forced
    // companions replace them together.
    CalibOptions o;
    // Choosing TraceFittedAstar also sets the four knockback and pushback fields checked below,
    // not just path_search.
    o.path_search = PathSearch::TraceFittedAstar;
    auto c = effective_calib(nullptr, o);
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(c->path_search, PathSearch::TraceFittedAstar);
    EXPECT_EQ(c->knock_law, KnockLaw::FixedDistance);
    EXPECT_EQ(c->knock_stacking, KnockStacking::VectorSum);
    EXPECT_EQ(c->knock_zero_vector, KnockZeroVector::CasterForward);
    EXPECT_EQ(c->attack_pushback, AttackPushback::None);
    EXPECT_EQ(base.knock_law, KnockLaw::Client16402);  // the base is untouched
  }
  {
    CalibOptions o;
    o.path_search = PathSearch::Client16402;
    o.ground_y_clamp = FormationGroundYClamp::DeployColumnRangeOwnFrame;
    o.ground_deploy_point = FormationGroundDeployPoint::None;
    o.death_spawn_pushback = DeathSpawnPushback::NotRead;
    o.tap_snap = PlacementTapSnap::None;
    auto c = effective_calib(nullptr, o);
    ASSERT_TRUE(c) << c.error();
    // The expected record starts from the base and never sets path_search, so Client16402 must
    // leave that field as shipped; the option names map to differently named fields
    // (ground_y_clamp to formation_ground_y_clamp, tap_snap to placement_tap_snap).
    Calib expected = base;
    expected.formation_ground_y_clamp = FormationGroundYClamp::DeployColumnRangeOwnFrame;
    expected.formation_ground_deploy_point = FormationGroundDeployPoint::None;
    expected.death_spawn_pushback = DeathSpawnPushback::NotRead;
    expected.placement_tap_snap = PlacementTapSnap::None;
    EXPECT_EQ(*c, expected);
  }
}

// A caller's own record replaces the shipped one as the base, and it is range-checked again: 40
// passes, while 0 fails with the JSON path and the allowed range 1 to 1000 in the message.
TEST(CalibEffective, OwnCalibrationIsTheBaseAndIsValidatedAgain) {
  Calib own = shipped_calib();
  own.tick_ms = 40;
  auto c = effective_calib(&own, {});
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->tick_ms, 40);
  own.tick_ms = 0;
  auto bad = effective_calib(&own, {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "time.TICK_MS.value = 0 is outside 1 to 1000");
}

// Applies overrides to the compiled-in registry text unless a test passes its own.
std::expected<OverriddenCalib, std::string> overridden(std::vector<CalibOverride> overrides,
                                                       std::string_view registry =
                                                           embedded::calibration_json) {
  return apply_calibration_overrides(registry, overrides);
}

TEST(CalibOverrides, ReplaceValuesInNameOrder) {
  // Overrides are given out of name order; applied lists them sorted by name (combat, match,
  // time), and each applied value is the parsed JSON, so "40" becomes an unsigned 64-bit number.
  auto r = overridden({{"match.TICK_ORDER", "\"client_sequential_strike\""},
                       {"combat.RETARGET_PROGRESS", "\"keep_when_dead\""},
                       {"time.TICK_MS", "40"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->calib.tick_order, TickOrder::ClientSequentialStrike);
  EXPECT_EQ(r->calib.retarget_progress, RetargetProgress::KeepWhenDead);
  EXPECT_EQ(r->calib.tick_ms, 40);
  ASSERT_EQ(r->applied.size(), 3u);
  EXPECT_EQ(r->applied[0].first, "combat.RETARGET_PROGRESS");
  EXPECT_EQ(r->applied[1].first, "match.TICK_ORDER");
  EXPECT_EQ(r->applied[2].first, "time.TICK_MS");
  EXPECT_EQ(r->applied[2].second, json::Value(std::uint64_t{40}));
  // The object value of a key is replaced whole.
  auto ring = overridden({{"spawner.DEATH_SPAWN_RING", "{\"arm\": \"none\", \"units\": []}"}});
  ASSERT_TRUE(ring) << ring.error();
  EXPECT_EQ(ring->calib.death_ring, DeathRing::None);
  EXPECT_TRUE(ring->calib.death_ring_units.empty());
}

// Names must be exactly section.KEY: one part is a naming error, while an unknown section, an
// unknown key, a deeper path ending in .value, or a "$comment" section is not a key. A bad value
// is refused either as text that is not JSON or as a ledger that then fails to load, including the
// cross-key check between ATTACK_CYCLE and VARIABLE_DAMAGE and a ring object replaced by a bare
// string.
TEST(CalibOverrides, Refusals) {
  // The expected message embeds the parser's own error text, so it follows whatever json::parse
  // reports.
  const auto not_json = json::parse("[1");
  ASSERT_FALSE(not_json);
  struct Case {
    std::vector<CalibOverride> overrides;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"combat", "1"}}, "\"combat\": an override is named `section.KEY`"},
      {{{"combat.NOPE", "1"}}, "\"combat.NOPE\" is not a key in the ledger, and an override cannot add one"},
      {{{"nope.TICK_MS", "1"}}, "\"nope.TICK_MS\" is not a key in the ledger, and an override cannot add one"},
      {{{"combat.ATTACK_CYCLE.value", "1"}},
       "\"combat.ATTACK_CYCLE.value\" is not a key in the ledger, and an override cannot add one"},
      {{{"$comment.X", "1"}}, "\"$comment.X\" is not a key in the ledger, and an override cannot add one"},
      {{{"combat.ATTACK_CYCLE", "[1"}},
       "\"combat.ATTACK_CYCLE\": \"[1\" is not JSON (" + not_json.error() +
           "); pass json.dumps(value)"},
      {{{"combat.ATTACK_CYCLE", "\"windup\""}},
       "the overridden ledger does not load: combat.ATTACK_CYCLE.value = windup has no engine "
       "implementation"},
      {{{"combat.ATTACK_CYCLE", "\"windup_load_time\""}},
       "the overridden ledger does not load: combat.VARIABLE_DAMAGE = "
       "client16402_attack_progress_stages has no engine implementation under combat.ATTACK_CYCLE "
       "other than progress_credit"},
      {{{"spawner.DEATH_SPAWN_RING", "\"none\""}},
       "the overridden ledger does not load: calibration.json: missing "
       "spawner.DEATH_SPAWN_RING.value.arm"},
      // The first bad override in name order is the one reported.
      {{{"time.X", "1"}, {"combat.Y", "1"}},
       "\"combat.Y\" is not a key in the ledger, and an override cannot add one"},
      {{{"time.TICK_MS", "{"}, {"combat", "1"}}, "\"combat\": an override is named `section.KEY`"},
  };
  for (const Case& c : cases) {
    auto r = overridden(c.overrides);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error(), c.message);
  }
}

// Faults in the registry itself: text that does not parse is reported under "the compiled-in
// ledger", an entry object without a value member cannot be overridden, and an entry that is not
// an object counts as no key at all.
TEST(CalibOverrides, RegistryFaults) {
  auto unparsable = overridden({{"time.TICK_MS", "40"}}, "{");
  ASSERT_FALSE(unparsable);
  EXPECT_EQ(unparsable.error(), "the compiled-in ledger: " + json::parse("{").error());
  auto no_value = overridden({{"time.TICK_MS", "40"}}, "{\"time\": {\"TICK_MS\": {\"v\": 1}}}");
  ASSERT_FALSE(no_value);
  EXPECT_EQ(no_value.error(), "\"time.TICK_MS\" has no `value` to override");
  auto not_object = overridden({{"time.TICK_MS", "40"}}, "{\"time\": {\"TICK_MS\": 1}}");
  ASSERT_FALSE(not_object);
  EXPECT_EQ(not_object.error(),
            "\"time.TICK_MS\" is not a key in the ledger, and an override cannot add one");
}

}  // namespace
}  // namespace kobrant
