// Riders on their mounts: created with the mount, carried by it each tick, deployed with it, and
// left to themselves when it is gone.
#include <gtest/gtest.h>

#include "deploy_support.hpp"
#include "formation/spawn_points.hpp"
#include "move/riders.hpp"

namespace kobrant {
namespace move_riders_test {

using namespace deploy_test;

struct Mounted {
  std::uint32_t mount = 0;
  std::vector<std::uint32_t> riders;
};

// A mount of the card made at the point, with the riders it came with.
Mounted mounted(BattleState& st, const char* card, Vec2 at) {
  auto id = st.spawn_now(Team::Blue, fixture().row(card), 11, at.x, at.y, EntityKind::Troop, true);
  if (!id) internal_failure(id.error());
  Mounted out{id->index, {}};
  for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
    if (st.ents.alive[s] && st.ents.attached_to[s] == *id) out.riders.push_back(s);
  return out;
}

TEST(Riders, OffsetTurnsIntoTheMountFrame) {
  struct Case {
    Vec2 offset, facing, want;
  };
  const Case cases[] = {
      {{0, -300}, {0, -256}, {0, 300}},  // 300 behind a mount facing -y stands along +y
      {{100, 200}, {0, 256}, {100, 200}},
      {{100, 200}, {256, 0}, {200, -100}},
      {{1, 1}, {181, 181}, {1, 0}},  // each axis truncates toward zero
      {{-1, -1}, {181, 181}, {-1, 0}},
      {{0, 0}, {181, 181}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(offset_in_mount_frame(c.offset, c.facing), c.want) << c.offset.x << "," << c.offset.y;
}

TEST(Riders, CarriedOnTheMountsPointWithTheirOffset) {
  auto st = battle({"Knight"});
  const Mounted m = mounted(*st, "GoblinMachine", {100000, 150000});
  ASSERT_EQ(m.riders.size(), 1u);
  const std::uint32_t r = m.riders[0];
  st->note_mount_facings();
  EXPECT_TRUE(st->scratch.mount_facings.empty());  // riders on the centre need no noted facing
  st->ents.pos[m.mount] = {120000, 160000};
  st->ents.facing[m.mount] = {0, -256};
  st->ents.attach_offset[r] = {0, -300};
  st->carry_riders();
  EXPECT_EQ(st->ents.pos[r], (Vec2{120000, 160300}));
  EXPECT_EQ(st->ents.facing[r], (Vec2{0, -256}));  // an idle rider turns with its mount
  st->ents.attach_offset[r] = {};
  st->carry_riders();
  EXPECT_EQ(st->ents.pos[r], (Vec2{120000, 160000}));

  // A rider in its windup keeps its own facing.
  st->ents.attack_phase[r] = AttackPhase::Windup;
  st->ents.facing[m.mount] = {256, 0};
  st->carry_riders();
  EXPECT_EQ(st->ents.facing[r], (Vec2{0, -256}));
}

TEST(Riders, AnArcMountUsesTheFacingTheTickBeganWith) {
  auto st = battle({"Knight"});
  const Mounted m = mounted(*st, "GoblinGiant", {100000, 150000});
  ASSERT_EQ(m.riders.size(), 2u);
  st->ents.facing[m.mount] = {0, 256};
  mounted(*st, "GoblinMachine", {200000, 150000});
  st->note_mount_facings();
  ASSERT_EQ(st->scratch.mount_facings.size(), 1u);  // one entry for the arc mount, not one per rider
  EXPECT_EQ(st->scratch.mount_facings[0].slot, m.mount);
  st->ents.facing[m.mount] = {256, 0};
  st->ents.pos[m.mount] = {110000, 150000};
  st->carry_riders();
  for (std::size_t k = 0; k < m.riders.size(); ++k) {
    const auto arc = st->rider_arc_offset(m.mount, st->ents.card[m.riders[k]], static_cast<std::int32_t>(k), {0, 256});
    ASSERT_TRUE(arc);
    EXPECT_EQ(st->ents.pos[m.riders[k]], Vec2::checked_add({110000, 150000}, *arc)) << k;
    EXPECT_EQ(st->ents.facing[m.riders[k]], (Vec2{256, 0})) << k;  // the current facing, not the noted one
  }
  EXPECT_NE(st->ents.pos[m.riders[0]], st->ents.pos[m.riders[1]]);
  // Behind the mount: the arc is laid opposite its heading.
  EXPECT_LT(st->ents.pos[m.riders[0]].y, 150000);
}

TEST(Riders, AGoneOrReplacedMountMovesNoRider) {
  for (const bool reused : {false, true}) {
    auto st = battle({"Knight"});
    const Mounted m = mounted(*st, "GoblinMachine", {100000, 150000});
    const std::uint32_t r = m.riders[0];
    const Vec2 stood = st->ents.pos[r];
    ASSERT_TRUE(st->ents.remove(st->ents.id_of(m.mount)));
    if (reused) {
      auto knight = st->spawn_now(Team::Blue, fixture().row("Knight"), 11, 90000, 90000, EntityKind::Troop, true);
      ASSERT_EQ(knight->index, m.mount);  // the slot comes back with another generation
    }
    st->note_mount_facings();
    st->carry_riders();
    EXPECT_EQ(st->ents.pos[r], stood) << reused;
  }
}

TEST(Riders, MadeInOrderOnTheirMountAndCreditedToItsSource) {
  auto st = battle({"Knight"});
  st->spawn_source = fixture().row("Knight");
  const Mounted m = mounted(*st, "GoblinGiant", {100000, 150000});
  ASSERT_EQ(m.riders.size(), 2u);
  const std::uint16_t rider = fixture().db->card(fixture().row("GoblinGiant")).attach->unit;
  for (std::size_t k = 0; k < 2; ++k) {
    const std::uint32_t r = m.riders[k];
    EXPECT_EQ(st->ents.card[r], rider);
    EXPECT_EQ(st->ents.team_seq[r], st->ents.team_seq[m.mount] + 1 + k);
    EXPECT_EQ(st->ents.source[r], fixture().row("Knight"));
    EXPECT_EQ(st->ents.attach_offset[r], Vec2{});
    const auto arc = st->rider_arc_offset(m.mount, rider, static_cast<std::int32_t>(k), st->ents.facing[m.mount]);
    ASSERT_TRUE(arc);
    EXPECT_EQ(st->ents.pos[r], Vec2::checked_add({100000, 150000}, *arc));
    // The offset the move step reads back is the one the rider was made with.
    EXPECT_EQ(st->offset_on_mount(r, m.mount, st->ents.facing[m.mount]), arc);
  }
  // Under the mount-centre law every rider stands on the mount's point.
  st->calib.rider_offset_law = RiderOffsetLaw::MountCentre;
  const Mounted centred = mounted(*st, "GoblinGiant", {60000, 120000});
  for (const std::uint32_t r : centred.riders) EXPECT_EQ(st->ents.pos[r], (Vec2{60000, 120000}));
}

TEST(Riders, DeployWithTheirMountUnderEachArm) {
  struct Case {
    RiderDeploy arm;
    // The rider's timer while its mount still deploys, after the rider's own timer was cut short.
    bool follows_mount;
  };
  for (const Case c : {Case{RiderDeploy::MirrorMount, true}, Case{RiderDeploy::OwnDeployTime, false}}) {
    auto st = battle({"GoblinGiant"});
    st->calib.rider_deploy = c.arm;
    st->players[0].mana = elixir(*st, 10);
    ASSERT_TRUE(st->deploy_slot(Team::Blue, 0, {120000, 200000}));
    ASSERT_EQ(st->spawn_queue.size(), 1u);  // the mount alone: its riders come with it
    const std::size_t before = st->ents.slot_count();
    st->phase_spawn();
    ASSERT_EQ(st->ents.slot_count(), before + 3);
    const std::uint32_t mount = static_cast<std::uint32_t>(before);
    const std::uint32_t r = mount + 1;
    ASSERT_TRUE(st->ents.mount_is_live(r));
    EXPECT_EQ(st->ents.deploy_ms[r], st->ents.deploy_ms[mount]);
    st->ents.deploy_ms[r] = 200;
    int mount_done = -1, rider_done = -1;
    for (int t = 0; t < 40 && (mount_done < 0 || rider_done < 0); ++t) {
      st->deploy_countdown();
      if (mount_done < 0 && st->ents.deploy_ms[mount] == 0) mount_done = t;
      if (rider_done < 0 && st->ents.deploy_ms[r] == 0) rider_done = t;
      if (c.follows_mount) { EXPECT_EQ(st->ents.deploy_ms[r], st->ents.deploy_ms[mount]) << t; }
    }
    ASSERT_GE(mount_done, 0);
    if (c.follows_mount) {
      EXPECT_EQ(rider_done, mount_done);
    } else {
      EXPECT_EQ(rider_done, 3);  // 200 ms at 50 a tick
      EXPECT_LT(rider_done, mount_done);
    }
  }
}

TEST(Riders, ARiderWithoutItsMountGoesOnAlone) {
  auto st = battle({"Knight"});
  const Mounted m = mounted(*st, "GoblinMachine", {100000, 150000});
  const std::uint32_t r = m.riders[0];
  st->ents.deploy_ms[m.mount] = 0;
  st->ents.deploy_ms[r] = 0;
  EXPECT_FALSE(st->effect_reaches(r, st->ents.generation[r], false));  // untouchable on its mount
  ASSERT_TRUE(st->ents.remove(st->ents.id_of(m.mount)));
  EXPECT_TRUE(st->effect_reaches(r, st->ents.generation[r], false));
  st->ents.deploy_ms[r] = 300;
  st->rider_deploy_lockstep();
  EXPECT_EQ(st->ents.deploy_ms[r], 300);  // no mount to follow
  st->ents.deploy_ms[r] = 0;
  const Vec2 stood = st->ents.pos[r];
  for (int t = 0; t < 20; ++t) st->tick_once();
  EXPECT_TRUE(st->ents.alive[r]);
  EXPECT_NE(st->ents.pos[r], stood);  // it walks on its own
}

TEST(Riders, TargetedOnlyOnceTheirMountIsGone) {
  for (const bool gone : {false, true}) {
    auto st = battle({"Knight"});
    const Mounted m = mounted(*st, "GoblinMachine", {100000, 150000});
    const std::uint32_t r = m.riders[0];
    const EntityId knight = *st->spawn_now(Team::Red, fixture().row("Knight"), 11, 100000, 175000, EntityKind::Troop, true);
    for (const std::uint32_t s : {m.mount, r, knight.index}) st->ents.deploy_ms[s] = 0;
    if (gone) { ASSERT_TRUE(st->ents.remove(st->ents.id_of(m.mount))); }
    for (int t = 0; t < 10; ++t) st->tick_once();
    const auto& target = st->ents.target[knight.index];
    ASSERT_TRUE(target) << gone;
    EXPECT_EQ(target->index, gone ? r : m.mount) << gone;
  }
}

}  // namespace move_riders_test
}  // namespace kobrant
