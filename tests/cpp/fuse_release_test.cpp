// A container that falls and bursts: the point its units come out around, how they are laid and
// slide, and when the Projectile phase hands them on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "combat_support.hpp"
#include "formation/spawn_points.hpp"
#include "spawn/burst_point.hpp"

namespace kobrant {
namespace fuse_release_test {

using combat_test::board;
using combat_test::Board;

// Builds a board with the given card and calibration edits, then clears the towers so the only
// bodies near a fall point are the ones each test puts there.
Board field(const combat_test::CardEdit& cards = {}, const combat_test::CalibEdit& calib = {}) {
  Board b = board(cards, calib);
  b.clear_towers();
  return b;
}

// Tests that expect the burst point to move pass this as their calibration edit; without it the
// point comes back unchanged, as the second ContainerBurstPoint test checks.
void contact_push(Calib& c) { c.container_burst_push = ContainerBurstPush::Client15535ContactPush; }

// The fall point is off the 18-subtile grid; native (10000, 20000).
constexpr Vec2 kFall{180005, 360007};
// kFall divided by 18 with truncation: 180005 / 18 = 10000 remainder 5 and 360007 / 18 = 20000
// remainder 7.
constexpr Vec2 kNative{10000, 20000};

// Only ever yields points on the 18-subtile grid, so subtiles(kNative) is (180000, 360000), not
// kFall; a case with no push compares against kFall itself, and any pushed case against a grid
// point.
Vec2 subtiles(Vec2 native) { return Vec2{native.x * 18, native.y * 18}; }

// A body covering the fall point: its card, its centre's offset from the point (native) and what
// the case changes on it.
struct Body {
  const char* card;
  Vec2 from_point;
  // Left empty for bodies that keep the values put gives them; the loop skips an empty edit.
  std::function<void(Board&, std::uint32_t)> edit = {};
};

// nullopt, like 0 in the cases below, leaves the burst to derive a mass from the body's radius.
void mass(Board& b, std::uint32_t s, std::optional<std::int32_t> m) { b.st->ents.mass[s] = m; }

TEST(ContainerBurstPoint, ContactPushByTheBodiesCoveringThePoint) {
  struct Case {
    const char* name;
    Team team;
    std::vector<Body> bodies;
    std::optional<Vec2> push;  // native; none: the point comes back exactly as given
  };
  // Captures m by value, so each body's edit keeps its own mass after with_mass returns.
  const auto with_mass = [](std::optional<std::int32_t> m) {
    return [m](Board& b, std::uint32_t s) { mass(b, s, m); };
  };
  const Case cases[] = {
      {"no body", Team::Blue, {}, std::nullopt},
      {"a body just short of the point", Team::Blue, {{"Knight", {501, 0}}}, std::nullopt},
      // Touching at the rim: no overlap, the push of 1 along the offset.
      {"rim", Team::Blue, {{"Knight", {500, 0}}}, Vec2{1, 0}},
      // A point on a centre goes back along y for its own side; 300 capped to 150.
      {"centre, Blue", Team::Blue, {{"Knight", {0, 0}, with_mass(6)}}, Vec2{0, -150}},
      {"centre, Red", Team::Red, {{"Knight", {0, 0}, with_mass(6)}}, Vec2{0, 150}},
      // Overlap 10: the body's own mass, else one from its radius (500 gives 8), clamped to 20.
      {"own mass", Team::Blue, {{"Knight", {0, 490}, with_mass(6)}}, Vec2{0, 61}},
      {"radius mass", Team::Blue, {{"Knight", {0, 490}, with_mass(std::nullopt)}}, Vec2{0, 81}},
      {"zero mass is none", Team::Blue, {{"Knight", {0, 490}, with_mass(0)}}, Vec2{0, 81}},
      {"heavy mass clamped", Team::Blue, {{"Knight", {0, 490}, with_mass(50)}}, Vec2{0, 150}},
      // Two light bodies: (51, 0) and (0, 51), their mean truncated.
      {"mean", Team::Blue, {{"Skeleton", {250, 0}, with_mass(1)}, {"Skeleton", {0, 250}, with_mass(1)}}, Vec2{25, 25}},
      // Overlap 28 at mass 6: 169, longer than 150 and cut to it.
      {"just past the cap", Team::Blue, {{"Knight", {0, 472}, with_mass(6)}}, Vec2{0, 150}},
      // A push at its cap of 300 against one of 99: their mean, (300 - 99) / 2.
      {"capped against light", Team::Blue, {{"Knight", {10, 0}, with_mass(6)}, {"Knight", {-402, 0}, with_mass(1)}},
       Vec2{100, 0}},
      // (212, 212) is longer than 150 and scaled down onto it.
      {"diagonal cap", Team::Blue, {{"Knight", {100, 100}, with_mass(6)}}, Vec2{106, 106}},
      {"flying", Team::Blue, {{"Knight", {0, 0}, [](Board& b, std::uint32_t s) { b.st->ents.flying[s] = true; }}},
       std::nullopt},
      {"jumping", Team::Blue, {{"Knight", {0, 0}, [](Board& b, std::uint32_t s) { b.st->ents.jumping[s] = true; }}},
       std::nullopt},
      {"hooked", Team::Blue,
       {{"Knight", {0, 0}, [](Board& b, std::uint32_t s) { b.st->ents.hooked_by[s] = EntityId{0, 0}; }}},
       std::nullopt},
      {"riding a live mount", Team::Blue,
       {{"Knight", {0, 0},
         [](Board& b, std::uint32_t s) { b.st->ents.attached_to[s] = b.put(Team::Blue, "Giant", {90000, 90000}); }}},
       std::nullopt},
      {"its mount gone", Team::Blue,
       {{"Knight", {0, 0},
         [](Board& b, std::uint32_t s) {
           // The mount is put and then removed, so attached_to names a dead entity and the body
           // covers the point again, pushing like "centre, Blue".
           const EntityId mount = b.put(Team::Blue, "Giant", {90000, 90000});
           b.st->ents.attached_to[s] = mount;
           b.st->ents.remove(mount);
           b.st->ents.mass[s] = 6;
         }}},
       Vec2{0, -150}},
      {"radius below 18", Team::Blue, {{"Knight", {0, 0}, [](Board& b, std::uint32_t s) { b.st->ents.radius[s] = 17; }}},
       std::nullopt},
  };
  // A fresh board per case, so bodies from one case never cover the point in the next.
  for (const Case& c : cases) {
    Board b = field({}, contact_push);
    for (const Body& body : c.bodies) {
      // The body's centre is the point minus from_point, so from_point runs from the centre to the
      // point; {500, 0} puts the centre at native (9500, 20000), 500 west of it.
      const Vec2 at = subtiles(Vec2{kNative.x - body.from_point.x, kNative.y - body.from_point.y});
      // Every body is Blue whatever c.team is; c.team is only the burst's side, which picks the
      // direction of a push from a body centred on the point.
      const EntityId id = b.put(Team::Blue, body.card, at);
      // Runs after put, so the edit overrides what put set, such as the radius or the mass.
      if (body.edit) body.edit(b, id.index);
    }
    // A push is added at native resolution and scaled back up; "centre, Blue" expects
    // subtiles(10000, 19850) = (180000, 357300).
    const Vec2 want = c.push ? subtiles(Vec2{kNative.x + c.push->x, kNative.y + c.push->y}) : kFall;
    EXPECT_EQ(container_burst_point(*b.st, c.team, kFall), want) << c.name;
  }
}

TEST(ContainerBurstPoint, LeavesThePointAloneWithoutThePushAndNeverLeavesTheArena) {
  Board plain = field();
  plain.put(Team::Blue, "Knight", subtiles(kNative));
  // Without the contact-push calibration even a Knight right on the point leaves kFall as given,
  // sub-grid remainder included.
  EXPECT_EQ(container_burst_point(*plain.st, Team::Blue, kFall), kFall);

  // A point 50 native from the left edge pushed 150 toward it stops on the edge.
  Board edge = field({}, contact_push);
  // A body of mass 6 at native x 150 sits 100 east of the point at native x 50, so the point is
  // pushed its full 150 west.
  const EntityId k = edge.put(Team::Blue, "Knight", subtiles(Vec2{150, 20000}));
  edge.st->ents.mass[k.index] = 6;
  // 50 - 150 would be -100 native; the result is clamped onto the left edge at x 0, while y stays
  // at 20000 * 18 = 360000.
  EXPECT_EQ(container_burst_point(*edge.st, Team::Blue, subtiles(Vec2{50, 20000})), (Vec2{0, 360000}));
}

// --- the members ---------------------------------------------------------------------------

FuseRelease release_of(const Board& b, Team team, Vec2 at) {
  // The leading 11 comes back as each member's level in the first FuseReleases test.
  return FuseRelease{11, at, b.row("SkeletonContainer"), team};
}

// Truncates each coordinate to native before subtracting, which is why the tests below allow a few
// native units of slack; the squares are taken in 64 bits.
std::int64_t native_len2(Vec2 a, Vec2 b) {
  const std::int64_t dx = a.x / 18 - b.x / 18, dy = a.y / 18 - b.y / 18;
  return dx * dx + dy * dy;
}

TEST(FuseReleases, MembersAreBornAStepOutAndSlideToTheRingForFourTicks) {
  Board b = field();
  BattleState& st = *b.st;
  const Vec2 at{200000, 400000};  // dry land, right half of Blue's own frame
  st.apply_fuse_releases(std::vector<FuseRelease>{release_of(b, Team::Blue, at)});
  // SkeletonContainer releases seven Skeletons, each checked field by field below.
  ASSERT_EQ(st.released.size(), 7u);
  for (std::size_t k = 0; k < 7; ++k) {
    const PendingSpawn& p = st.released[k];
    EXPECT_EQ(p.card, b.row("Skeleton")) << k;
    EXPECT_EQ(p.source, b.row("SkeletonContainer")) << k;
    EXPECT_EQ(p.team, Team::Blue) << k;
    EXPECT_EQ(p.level, 11) << k;
    EXPECT_EQ(p.deploy_ms, std::optional<std::int32_t>{0}) << k;
    EXPECT_TRUE(p.acquire_delay) << k;
    EXPECT_FALSE(p.first_update) << k;  // the container sets its death-spawn pushback
    EXPECT_FALSE(p.facing) << k;
    EXPECT_EQ(p.slide_centre, at) << k;
    // The ring is 1500 native, 27000 subtiles, around the fall point.
    EXPECT_EQ(p.slide_radius, 1500 * 18) << k;
    EXPECT_EQ(p.slide_ticks, 4) << k;
    // Born one slide step (250) out, toward an end on the 1500 ring.
    const std::int64_t born = native_len2(p.pos, at), end = native_len2(p.slide_end, at);
    // 250 is the step out; the bounds of 248 to 251 absorb the truncation in native_len2.
    EXPECT_TRUE(born >= 248 * 248 && born <= 251 * 251) << k << " " << born;
    EXPECT_TRUE(end >= 1498 * 1498 && end <= 1501 * 1501) << k << " " << end;
    const Vec2 out{p.pos.x / 18 - at.x / 18, p.pos.y / 18 - at.y / 18};
    const Vec2 to_end{p.slide_end.x / 18 - at.x / 18, p.slide_end.y / 18 - at.y / 18};
    // The step out and the end lie on the same ray: 1500 / 250 = 6, so six steps out should reach
    // the end, within 18 native for rounding.
    EXPECT_LE(std::abs(out.x * 6 - to_end.x), 18) << k;
    EXPECT_LE(std::abs(out.y * 6 - to_end.y), 18) << k;
  }
  // The last member's end lies straight along x, on the far side from the centre line.
  EXPECT_EQ(st.released[6].slide_end, (Vec2{at.x + 1500 * 18, at.y}));
}

TEST(FuseReleases, RedMembersStandOnBluesRingReflectedThroughTheCentre) {
  Board b = field();
  BattleState& st = *b.st;
  const std::int32_t w = st.arena.width, h = st.arena.height;
  const Vec2 at{200000, 400000};
  st.apply_fuse_releases(std::vector<FuseRelease>{release_of(b, Team::Blue, at)});
  const std::vector<PendingSpawn> blue = st.released;
  st.released.clear();
  // The Red release falls at Blue's point reflected through the arena's centre; the loop then
  // checks each member against Blue's, in the same order, reflected the same way.
  st.apply_fuse_releases(std::vector<FuseRelease>{release_of(b, Team::Red, Vec2{w - at.x, h - at.y})});
  ASSERT_EQ(st.released.size(), blue.size());
  for (std::size_t k = 0; k < blue.size(); ++k) {
    EXPECT_EQ(st.released[k].pos, (Vec2{w - blue[k].pos.x, h - blue[k].pos.y})) << k;
    EXPECT_EQ(st.released[k].slide_end, (Vec2{w - blue[k].slide_end.x, h - blue[k].slide_end.y})) << k;
    EXPECT_EQ(st.released[k].team, Team::Red) << k;
  }
}

TEST(FuseReleases, SlidesOnlyForAWideRingOfTroopsFromAPushingContainer) {
  struct Case {
    const char* name;
    std::int32_t radius;  // subtiles
    bool pushback;
    bool troop;
    bool ring_slide;
    bool slides;
  };
  // Only a radius above 4500 slides, and only when the flag is set, the member is a troop and the
  // calibration reads the flag.
  const Case cases[] = {
      {"radius 4500", 4500, true, true, true, false},
      {"radius 4501", 4501, true, true, true, true},
      {"no pushback flag", 27000, false, true, true, false},
      {"a building member", 27000, true, false, true, false},
      {"pushback not read", 27000, true, true, false, false},
  };
  for (const Case& c : cases) {
    Board b = field(
        [&](CardDb& db) {
          CardDef& box = combat_test::card(db, "SkeletonContainer");
          box.death_spawn->radius = c.radius;
          box.death_spawn_pushback = c.pushback;
          // Swapping the member for a Tombstone makes it a building, which never slides.
          if (!c.troop) box.death_spawn->unit = *db.find("Tombstone");
        },
        [&](Calib& k) {
          if (!c.ring_slide) k.death_spawn_pushback = DeathSpawnPushback::NotRead;
        });
    BattleState& st = *b.st;
    const Vec2 at{200000, 400000};
    st.apply_fuse_releases(std::vector<FuseRelease>{release_of(b, Team::Blue, at)});
    ASSERT_EQ(st.released.size(), 7u) << c.name;
    for (const PendingSpawn& p : st.released) {
      EXPECT_EQ(p.slide_radius, c.slides ? c.radius : 0) << c.name;
      EXPECT_EQ(p.slide_ticks, c.slides ? 4 : 0) << c.name;
      EXPECT_EQ(p.slide_centre, c.slides ? at : Vec2{}) << c.name;
      EXPECT_EQ(p.slide_end == Vec2{}, !c.slides) << c.name;
      // first_update is set exactly when the container has no pushback flag, whether or not the
      // calibration reads that flag for the slide.
      EXPECT_EQ(p.first_update, !c.pushback) << c.name;
    }
  }
}

TEST(SpreadPoints, OneEndPerMemberOnlyForASlideToFixedEnds) {
  struct Case {
    const char* name;
    std::int32_t radius;
    bool slide;
    DeathSlideAim aim;
    std::size_t ends;
  };
  const Case cases[] = {
      {"slide", 27000, true, DeathSlideAim::FixedEndPoint, 7},
      {"no radius", 0, true, DeathSlideAim::FixedEndPoint, 0},
      {"no slide", 27000, false, DeathSlideAim::FixedEndPoint, 0},
      {"current ray", 27000, true, DeathSlideAim::CurrentRay, 0},
  };
  for (const Case& c : cases) {
    Board b = field({}, [&](Calib& k) { k.death_slide_aim = c.aim; });
    const DeathSpawnShape shape{Vec2{}, 7, 5400, 0, c.radius, false, c.slide, true};
    // Ends come back one per member only when the radius is nonzero, the slide flag is set and the
    // aim is FixedEndPoint; every other case gets an empty list.
    EXPECT_EQ(b.st->spread_points(Team::Blue, {200000, 400000}, shape, c.radius).size(), c.ends) << c.name;
  }
}

TEST(FuseReleases, DeployTimeFromTheBlockOrTheCalibration) {
  struct Case {
    std::optional<std::int32_t> block;
    DeathSpawnDeployDefault fallback;
    std::optional<std::int32_t> deploy;
  };
  // The block's deploy time wins; without one, Zero gives 0 and UnitOwnDeployTime leaves deploy_ms
  // unset.
  const Case cases[] = {
      {700, DeathSpawnDeployDefault::UnitOwnDeployTime, 700},
      {std::nullopt, DeathSpawnDeployDefault::Zero, 0},
      {std::nullopt, DeathSpawnDeployDefault::UnitOwnDeployTime, std::nullopt},
  };
  for (const Case& c : cases) {
    Board b = field([&](CardDb& db) { combat_test::card(db, "SkeletonContainer").death_spawn->deploy_time_ms = c.block; },
                    [&](Calib& k) { k.death_spawn_deploy_default = c.fallback; });
    b.st->apply_fuse_releases(std::vector<FuseRelease>{release_of(b, Team::Blue, {200000, 400000})});
    ASSERT_FALSE(b.st->released.empty());
    EXPECT_EQ(b.st->released[0].deploy_ms, c.deploy) << static_cast<int>(c.fallback);
  }
}

TEST(FuseReleases, APushedBurstMovesTheMembersButNotWhereTheySlideTo) {
  const Vec2 at{200000, 400000};
  const auto members = [&](bool knight) {
    Board b = field({}, contact_push);
    // A Red Knight of mass 6 centred on the fall point; a Blue burst on a covering centre is
    // pushed 150 back along y, as in "centre, Blue".
    if (knight) b.st->ents.mass[b.put(Team::Red, "Knight", at).index] = 6;
    b.st->apply_fuse_releases(std::vector<FuseRelease>{release_of(b, Team::Blue, at)});
    return b.st->released;
  };
  const std::vector<PendingSpawn> open = members(false), pushed = members(true);
  ASSERT_EQ(open.size(), pushed.size());
  for (std::size_t k = 0; k < open.size(); ++k) {
    // The centre, on the native grid (199998, 399996), went 150 toward Blue's side; the ring and
    // its step keep their shape.
    EXPECT_EQ(pushed[k].pos, (Vec2{open[k].pos.x - 2, open[k].pos.y - 4 - 150 * 18})) << k;
    EXPECT_EQ(pushed[k].slide_end, open[k].slide_end) << k;
    EXPECT_EQ(pushed[k].slide_centre, at) << k;
  }
}

TEST(FuseReleases, TheProjectilePhaseQueuesThemAfterTheLandings) {
  // NextSpawnPhase makes the Projectile phase hand releases to the spawn queue instead of leaving
  // them in released.
  Board b = field({}, [](Calib& c) { c.release_timing = ReleaseTiming::NextSpawnPhase; });
  BattleState& st = *b.st;
  PhaseOutcomes& out = st.scratch.outcomes;
  out.fuse_releases.push_back(release_of(b, Team::Red, {150000, 300000}));
  out.landing_spawns.push_back(
      LandingSpawn{0, 11, {100000, 300000}, 1, b.row("Goblin_Stab"), b.row("GoblinBarrel"), Team::Blue});
  st.phase_projectile();
  EXPECT_TRUE(out.fuse_releases.empty());
  EXPECT_TRUE(st.released.empty());
  // One landing spawn first, then the seven members: eight entries, with released left empty and
  // the phase's release list drained.
  ASSERT_EQ(st.spawn_queue.size(), 8u);
  EXPECT_EQ(st.spawn_queue[0].card, b.row("Goblin_Stab"));
  for (std::size_t k = 1; k < 8; ++k) EXPECT_EQ(st.spawn_queue[k].card, b.row("Skeleton")) << k;
}

}  // namespace fuse_release_test
}  // namespace kobrant
