/*
 * Checks the entity table, which keeps each field as a column indexed by slot. The declared
 * columns must match a fixed saved order and shape. Insert fills defaults and advances the team
 * and creation counters. Remove pushes the slot onto a free stack that is reused last-in
 * first-out, with its generation bumped. Reads past the end throw InternalError. held() must
 * combine stun with the least buff percentages, and enum names must round-trip. Each test builds
 * its own Entities, so nothing is shared but the unit() defaults.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "entity/entities.hpp"
#include "fixed_test_print.hpp"

namespace kobrant {
namespace entity_test {

// Later checks lean on these values: max_hp and hp 100, source copying card 7, last_plan_tick
// taking spawn_tick 3, and a reused slot getting hp back to 100.
NewEntity unit(Team team, Vec2 pos = {0, 0}) {
  NewEntity n;
  n.team = team;
  n.pos = pos;
  n.hp = 100;
  n.card = 7;
  n.level = 11;
  n.radius = 500;
  n.spawn_tick = 3;
  n.deploy_ms = 1000;
  return n;
}

TEST(EntityColumns, DeclaredOnceInSavedOrder) {
  // A column's index must equal its place in this list. Adding a column means changing this list,
  // both 108 counts and the visited count in the next test together.
  const std::vector<std::string_view> saved = {
      "generation", "alive", "free", "team_counter", "creation_counter", "team", "kind", "card", "level",
      "team_seq", "spawn_tick", "creation_seq", "pos", "hp", "max_hp", "shield", "damage", "death_damage",
      "radius", "mass", "speed", "flying", "target", "target_locked", "attack_phase", "attack_ms",
      "attack_load_ms", "deploy_ms", "stun_ms", "buffs", "retarget_on_resume", "retarget_wait",
      "target_doomed", "fired_at", "launched_beyond", "life_state", "life_ms", "life_target", "life_n",
      "reveal_from", "mana_ms", "attached_to", "attach_offset", "attack_seq", "enchant_state", "enchant_ms",
      "enchant_picks", "enchant", "parry_ms", "idle_back", "chase_dropped", "chase_inside", "chase_last_pos",
      "chase_lane_walk", "load_hold", "landed_at", "combo_ix", "spawn_lane", "lane_window_end", "stagger_ms",
      "death_slide_centre", "death_slide_radius", "death_slide_until", "death_slide_end", "kamikaze_from",
      "acquirable_from", "dash_state", "dash_mark", "dash_goal", "dash_target", "dash_blocked",
      "dash_immune_until", "special_ms", "special_on", "hooked_by", "drag_idle", "tunnel_dest", "grounded_ms",
      "cloned", "knock_rem", "push_applied", "push_neighbours", "knock_ms", "push_target", "push_speed",
      "push_active", "jumping", "hide", "hide_ms", "spawn_ms", "spawn_wave_left", "spawned_by", "source",
      "charge_progress", "charged", "move_frac", "route", "route_goal", "last_plan_tick", "seg_dir",
      "move_ticks", "stomp_clock", "facing", "avoid_offset", "stall_from", "stall_ticks", "stall_leaving",
      "stall_through"};
  ASSERT_EQ(kEntityColumnCount, 108u);
  ASSERT_EQ(saved.size(), 108u);
  for (std::size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(kEntityColumns[i].index, i);
    EXPECT_EQ(kEntityColumns[i].name, saved[i]) << i;
  }
  // Spot checks: free is the Stack, team_counter is PerTeam, creation_counter is the Counter,
  // buffs is the Quad, and enchant_picks, route and stall_through are Lists.
  EXPECT_EQ(kEntityColumns[2].shape, ColumnShape::Stack);
  EXPECT_EQ(kEntityColumns[3].shape, ColumnShape::PerTeam);
  EXPECT_EQ(kEntityColumns[4].shape, ColumnShape::Counter);
  EXPECT_EQ(kEntityColumns[29].shape, ColumnShape::Quad);
  EXPECT_EQ(kEntityColumns[46].shape, ColumnShape::List);
  EXPECT_EQ(kEntityColumns[96].shape, ColumnShape::List);
  EXPECT_EQ(kEntityColumns[107].shape, ColumnShape::List);
}

// Every per-slot column grows with every new slot (four elements for the buffs).
TEST(EntityColumns, EveryColumnHasOneElementPerSlot) {
  Entities e;
  e.insert(unit(Team::Blue));
  e.insert(unit(Team::Red));
  e.insert(unit(Team::Blue));
  // Freeing slot 1 and then inserting refills it, so three slots remain and the free stack ends
  // empty, which the Stack case below expects.
  e.remove({1, 0});
  e.insert(unit(Team::Red));  // reuses slot 1
  std::size_t visited = 0;
  e.for_each_column([&](const ColumnInfo& info, const auto& column) {
    ++visited;
    // Columns without size() and shapes not listed in the switch (PerTeam, Counter) are only
    // counted by visited.
    if constexpr (requires { column.size(); }) {
      switch (info.shape) {
        case ColumnShape::Slot:
        case ColumnShape::List: EXPECT_EQ(column.size(), 3u) << info.name; break;
        // With three slots and kBuffSlotsPerUnit buffs per slot, the buff column holds 3 ×
        // kBuffSlotsPerUnit elements.
        case ColumnShape::Quad: EXPECT_EQ(column.size(), 3 * kBuffSlotsPerUnit) << info.name; break;
        case ColumnShape::Stack: EXPECT_TRUE(column.empty()) << info.name; break;
        default: break;
      }
    }
  });
  EXPECT_EQ(visited, 108u);
}

TEST(Entities, FirstEntityAndInsertValues) {
  Entities e;
  EXPECT_EQ(e.slot_count(), 0u);
  NewEntity n = unit(Team::Blue, {900, 1800});
  n.mass = 6;
  n.flying = true;
  n.kind = EntityKind::Building;
  n.shield = 20;
  n.damage = 30;
  n.death_damage = 40;
  n.speed = 45;
  const EntityId id = e.insert(n);
  // The first insert takes slot 0 at generation 0.
  EXPECT_EQ(id, (EntityId{0, 0}));
  EXPECT_TRUE(e.is_live(id));
  EXPECT_EQ(e.team_seq[0], 0u);
  EXPECT_EQ(e.creation_seq[0], 0u);
  EXPECT_EQ(e.uid(0), 0u);
  // Only Blue's counter, index 0, moves on a Blue insert; creation_counter moves on every insert.
  EXPECT_EQ(e.team_counter, (std::array<std::uint32_t, 2>{1, 0}));
  EXPECT_EQ(e.creation_counter, 1u);
  EXPECT_EQ(e.kind[0], EntityKind::Building);
  EXPECT_EQ(e.card[0], 7);
  EXPECT_EQ(e.source[0], 7);
  EXPECT_EQ(e.level[0], 11);
  EXPECT_EQ(e.hp[0], 100);
  EXPECT_EQ(e.max_hp[0], 100);
  EXPECT_EQ(e.mass[0], 6);
  EXPECT_EQ(e.pos[0], (Vec2{900, 1800}));
  // chase_last_pos starts at the spawn position, just as last_plan_tick starts at spawn_tick.
  EXPECT_EQ(e.chase_last_pos[0], (Vec2{900, 1800}));
  EXPECT_EQ(e.last_plan_tick[0], 3u);
  EXPECT_EQ(e.spawn_tick[0], 3u);
  EXPECT_EQ(e.deploy_ms[0], 1000);
  EXPECT_EQ(e.attack_phase[0], AttackPhase::Idle);
  EXPECT_EQ(e.dash_state[0], DashState::None);
  EXPECT_EQ(e.hide[0], HideState::Up);
  EXPECT_FALSE(e.target[0].has_value());
  // Blue starts facing +y with length 256; Red faces -y (next test).
  EXPECT_EQ(e.facing[0], (Vec2{0, 256}));
  for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(e.buff(0, k).empty());
}

TEST(Entities, FacingBySide) {
  Entities e;
  e.insert(unit(Team::Blue));
  e.insert(unit(Team::Red));
  EXPECT_EQ(e.facing[0], (Vec2{0, 256}));
  EXPECT_EQ(e.facing[1], (Vec2{0, -256}));
}

TEST(Entities, UidsOfTheCrownTowersAndAfter) {
  Entities e;
  for (Team t : {Team::Blue, Team::Blue, Team::Blue, Team::Red, Team::Red, Team::Red}) e.insert(unit(t));
  // For these six inserts, three per team, Blue's slots get the even uids 0, 2, 4 and Red's the
  // odd 1, 3, 5. The two inserts after them take 6 and 7 in insertion order.
  const std::uint64_t expected[] = {0, 2, 4, 1, 3, 5};
  for (std::uint32_t s = 0; s < 6; ++s) EXPECT_EQ(e.uid(s), expected[s]) << s;
  const EntityId blue = e.insert(unit(Team::Blue));
  const EntityId red = e.insert(unit(Team::Red));
  EXPECT_EQ(e.uid(blue.index), 6u);
  EXPECT_EQ(e.uid(red.index), 7u);
}

TEST(Entities, RemoveAndReuse) {
  Entities e;
  const EntityId a = e.insert(unit(Team::Blue));
  const EntityId b = e.insert(unit(Team::Red));
  e.target[0] = b;
  e.route[0].push_back({1, 2});
  e.hp[0] = 42;
  EXPECT_TRUE(e.remove(a));
  EXPECT_FALSE(e.is_live(a));
  EXPECT_FALSE(e.alive[0]);
  // Remove clears the target and route but leaves hp stale. It pushes slot 0 onto free.
  EXPECT_FALSE(e.target[0].has_value());
  EXPECT_TRUE(e.route[0].empty());
  EXPECT_EQ(e.hp[0], 42);  // stale values stay until reuse
  EXPECT_EQ(e.free, (std::vector<std::uint32_t>{0}));

  // Removing twice changes nothing.
  EXPECT_FALSE(e.remove(a));
  EXPECT_EQ(e.free, (std::vector<std::uint32_t>{0}));

  // The freed slot's buff and enchant_picks are dirtied so that the insert below must be shown to
  // clear them.
  e.buff(0, 2).id = 5;
  e.enchant_picks[0].push_back(b);
  const EntityId c = e.insert(unit(Team::Blue));
  // Reuse bumps the generation to 1. creation_seq is 2 because two inserts came before; team_seq
  // is 1 because Blue had one entity before.
  EXPECT_EQ(c, (EntityId{0, 1}));
  EXPECT_FALSE(e.is_live(a));
  EXPECT_TRUE(e.is_live(c));
  EXPECT_EQ(e.creation_seq[0], 2u);
  EXPECT_EQ(e.team_seq[0], 1u);
  EXPECT_EQ(e.hp[0], 100);
  EXPECT_TRUE(e.buff(0, 2).empty());
  EXPECT_TRUE(e.enchant_picks[0].empty());
  EXPECT_TRUE(e.free.empty());
  EXPECT_EQ(e.slot_count(), 2u);
  int live = 0;
  for (bool is_alive : e.alive) live += is_alive ? 1 : 0;
  EXPECT_EQ(live, 2);
}

TEST(Entities, MostRecentlyFreedSlotIsReusedFirst) {
  Entities e;
  for (int i = 0; i < 4; ++i) e.insert(unit(Team::Blue));
  e.remove({1, 0});
  e.remove({3, 0});
  // Slot 3 was freed last, so it is taken first, then slot 1, then a new slot 4. creation_seq
  // keeps rising as 4, 5, 6 regardless of slot.
  EXPECT_EQ(e.insert(unit(Team::Red)), (EntityId{3, 1}));
  EXPECT_EQ(e.insert(unit(Team::Red)), (EntityId{1, 1}));
  EXPECT_EQ(e.insert(unit(Team::Red)), (EntityId{4, 0}));
  EXPECT_EQ(e.creation_seq[3], 4u);
  EXPECT_EQ(e.creation_seq[1], 5u);
  EXPECT_EQ(e.creation_seq[4], 6u);
}

TEST(Entities, LivenessOfForeignIds) {
  Entities e;
  e.insert(unit(Team::Blue));
  // An index past the end, a wrong generation and the largest index all answer not live rather
  // than throwing. Remove of such an id answers false.
  EXPECT_FALSE(e.is_live({1, 0}));
  EXPECT_FALSE(e.is_live({0, 1}));
  EXPECT_FALSE(e.is_live({std::numeric_limits<std::uint32_t>::max(), 0}));
  EXPECT_FALSE(e.remove({5, 0}));
}

TEST(Entities, GenerationWrapsOnReuse) {
  Entities e;
  e.insert(unit(Team::Blue));
  e.remove({0, 0});
  // A generation at u32 max wraps to 0 on reuse, so the new id equals the first one, {0, 0}.
  e.generation[0] = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(e.insert(unit(Team::Blue)), (EntityId{0, 0}));
}

TEST(Entities, CounterOverflowLeavesTheTableIntact) {
  Entities e;
  e.insert(unit(Team::Blue));
  // With a counter at its largest, insert throws before writing anything: no slot is added and
  // neither counter moves. The second case checks that team_counter[1] stays 0 when
  // creation_counter is the one that would overflow.
  e.team_counter[1] = std::numeric_limits<std::uint32_t>::max();
  EXPECT_THROW(e.insert(unit(Team::Red)), InternalError);
  EXPECT_EQ(e.slot_count(), 1u);
  EXPECT_EQ(e.creation_counter, 1u);
  e.team_counter[1] = 0;
  e.creation_counter = std::numeric_limits<std::uint32_t>::max();
  EXPECT_THROW(e.insert(unit(Team::Red)), InternalError);
  EXPECT_EQ(e.team_counter[1], 0u);
  EXPECT_EQ(e.slot_count(), 1u);
}

TEST(Entities, SlotPastTheEndIsAnInternalFailure) {
  Entities e;
  e.insert(unit(Team::Blue));
  // Column subscripts are bounds-checked too. mount_is_live is the exception: it answers false for
  // a slot past the end.
  EXPECT_THROW(e.in_air(1), InternalError);
  EXPECT_THROW((void)e.hp[1], InternalError);
  EXPECT_THROW(e.uid(9), InternalError);
  EXPECT_FALSE(e.mount_is_live(9));  // defined to answer false
}

TEST(Entities, MountIsLive) {
  Entities e;
  const EntityId mount = e.insert(unit(Team::Blue));
  const EntityId rider = e.insert(unit(Team::Blue));
  EXPECT_FALSE(e.mount_is_live(rider.index));
  e.attached_to[rider.index] = mount;
  EXPECT_TRUE(e.mount_is_live(rider.index));
  // Removing the mount leaves attached_to unchanged, but the stored id is no longer live, so the
  // answer turns false.
  e.remove(mount);
  EXPECT_FALSE(e.mount_is_live(rider.index));
}

TEST(Entities, InAir) {
  Entities e;
  NewEntity n = unit(Team::Red);
  n.flying = true;
  e.insert(n);
  e.insert(unit(Team::Red));
  // In the air means flying with grounded_ms at 0. Any positive grounded_ms grounds a flyer, and a
  // non-flyer never counts as in the air.
  EXPECT_TRUE(e.in_air(0));
  e.grounded_ms[0] = 1;
  EXPECT_FALSE(e.in_air(0));
  e.grounded_ms[0] = 0;
  EXPECT_TRUE(e.in_air(0));
  e.grounded_ms[1] = 0;
  EXPECT_FALSE(e.in_air(1));
}

// The smallest row held() reads. A buff's id selects a row, and each number in the table's
// comments is the id that selects it.
struct BuffRow {
  std::int32_t speed_pct = 0;
  std::int32_t hit_speed_pct = 0;
};

TEST(Entities, Held) {
  const std::vector<BuffRow> table = {
      {-100, 0},     // 1: freezes walking only
      {-99, -99},    // 2
      {150, 150},    // 3: rage
      {-100, -100},  // 4: full stop
      {0, -100},     // 5: stops attacks only
      {-150, -200},  // 6: beyond a full stop
  };
  struct Case {
    std::vector<std::uint16_t> ids;
    bool held;
    bool held_with_hit_speed;
  };
  // held takes the least speed_pct over the buffs and holds at -100 or below. For example, {1, 3}
  // gives min(-100, 150) = -100, so it holds, while {2, 2} gives -99, so it does not: percents are
  // not summed. Adding hit speed also needs the least hit_speed_pct at -100 or below. In {1, 5}
  // the two minimums come from different buffs.
  const Case cases[] = {
      {{}, false, false},
      {{1}, true, false},
      {{2}, false, false},
      {{1, 3}, true, false},
      {{4}, true, true},
      {{4, 3}, true, true},
      {{5}, false, false},
      {{1, 5}, true, true},
      {{6}, true, true},
      {{2, 2}, false, false},
      {{99}, false, false},  // rows beyond the table are skipped
  };
  for (const auto& c : cases) {
    Entities e;
    e.insert(unit(Team::Blue));
    for (std::size_t k = 0; k < c.ids.size(); ++k) e.buff(0, k).id = c.ids[k];
    std::string label;
    for (auto id : c.ids) label += std::to_string(id) + " ";
    EXPECT_EQ(e.held(table, 0, false), c.held) << label;
    EXPECT_EQ(e.held(table, 0, true), c.held_with_hit_speed) << label;
  }
}

TEST(Entities, StunHolds) {
  Entities e;
  e.insert(unit(Team::Blue));
  const std::vector<BuffRow> none;
  // With no buffs and no stun nothing holds, but any positive stun_ms holds in both modes.
  EXPECT_FALSE(e.held(none, 0, true));
  e.stun_ms[0] = 1;
  EXPECT_TRUE(e.held(none, 0, false));
  EXPECT_TRUE(e.held(none, 0, true));
}

TEST(Entities, LeastPercentIsAnInternalFailure) {
  Entities e;
  e.insert(unit(Team::Blue));
  // A least percent of INT32_MIN is refused with InternalError rather than answered.
  const std::vector<BuffRow> table = {{std::numeric_limits<std::int32_t>::min(), 0}};
  e.buff(0, 0).id = 1;
  EXPECT_THROW(e.held(table, 0, false), InternalError);
}

TEST(EntityEnums, VariantNames) {
  EXPECT_EQ(variant_name(Team::Red), "Red");
  EXPECT_EQ(variant_name(EntityKind::PrincessTower), "PrincessTower");
  EXPECT_EQ(variant_name(AttackPhase::Windup), "Windup");
  EXPECT_EQ(variant_name(DashState::Standing), "Standing");
  EXPECT_EQ(variant_name(HideState::Hidden), "Hidden");
  EXPECT_EQ(variant_from_name<EntityKind>("KingTower"), EntityKind::KingTower);
  // Name lookup is exact: a lowercase name or a trailing space finds nothing.
  EXPECT_EQ(variant_from_name<Team>("blue"), std::nullopt);
  EXPECT_EQ(variant_from_name<HideState>("Rising "), std::nullopt);
  EXPECT_EQ(variant_names<AttackPhase>().size(), 3u);
}

}  // namespace
}  // namespace kobrant
