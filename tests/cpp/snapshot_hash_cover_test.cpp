// Every field the state saves is fed to the hash or is one the layout names as left out: a state
// whose every list, optional and variant holds something, under the calibration and cards that
// switch every condition on, changes its hash when any one fed value changes and keeps it when a
// left-out one does. Then the same over random battles.
#include <gtest/gtest.h>

#include <random>

#include "snapshot_battle_support.hpp"
#include "battle/battle_object.hpp"
#include "snapshot_hash_support.hpp"

namespace kobrant {
namespace snapshot_hash_cover_test {

using namespace snapshot_hash_support;

void every_condition_on(Calib& c) {
  slot_conditions_on(c);
  c.spawned_unit_acquire_delay = SpawnedUnitAcquireDelay::Client8thFrame;
  c.spawned_first_step = SpawnedFirstStep::SameTick;
  c.death_spawn_layout = DeathSpawnLayout::FacingRingRounded;
  c.path_search = PathSearch::TraceFittedAstar;
}

// Every list one long, every optional set, variants on alternative `alt`; one live unit.
BattleState full_state(std::size_t alt) {
  BattleState st = bare_state();
  every_condition_on(st.calib);
  st.visit_saved_fields([&](std::string_view, auto& field) { grow(field, alt); });
  st.ents.buffs.resize(kBuffSlotsPerUnit);
  Fill fill;
  saved_walk::walk_state(fill, st);
  st.tick = 1;  // below every tick the fill gave
  // A mirror in hand brings in the last play.
  for (PlayerState& p : st.players) p.hand = {kMirror};
  return st;
}

struct Count {
  std::size_t leaves = 0;
  std::vector<std::string> names;
  std::set<std::string> seen;
};

Count names_of(BattleState& st) {
  Nudge walk;
  walk.collect = true;
  saved_walk::walk_state(walk, st);
  return Count{walk.n, walk.names, walk.seen};
}

std::uint64_t nudged_hash(const BattleState& st, std::size_t leaf, bool format3 = false) {
  BattleState copy = st;
  Nudge walk;
  walk.target = leaf;
  walk.cards = static_cast<std::uint16_t>(copy.cards->db->cards.size());
  saved_walk::walk_state(walk, copy);
  return copy.state_hash(format3);
}

TEST(SnapshotHashCover, EveryFieldIsFedOrNamedAsLeftOut) {
  std::set<std::string> fed_somewhere;
  std::set<std::string> seen;
  std::vector<std::string> faults;
  // Ten alternatives cover every variant of every saved enum.
  for (std::size_t alt = 0; alt < 10; ++alt) {
    BattleState st = full_state(alt);
    const std::uint64_t base = st.state_hash(false);
    const Count c = names_of(st);
    seen.insert(c.seen.begin(), c.seen.end());
    for (std::size_t leaf = 0; leaf < c.leaves; ++leaf) {
      const std::string& name = c.names[leaf];
      if (decides_only(name)) continue;
      const bool changed = nudged_hash(st, leaf) != base;
      if (not_fed().contains(name)) {
        if (changed) faults.push_back("fed although left out: " + name);
      } else if (!changed) {
        faults.push_back("not fed: " + name + " (alternative " + std::to_string(alt) + ")");
      } else {
        fed_somewhere.insert(name);
      }
    }
  }
  for (const std::string& f : faults) ADD_FAILURE() << f;
  // The walk reached every column of the entity table and every saved member but the copy of the
  // calibration and the deck names (texts, which hold no number).
  for (const ColumnInfo& col : kEntityColumns) {
    EXPECT_TRUE(seen.contains("Entities." + std::string(col.name))) << col.name;
  }
  for (std::string_view member : kBattleSavedFields) {
    if (member == "calib" || member == "decks") continue;
    EXPECT_TRUE(seen.contains("BattleState." + std::string(member))) << member;
  }
  EXPECT_GT(fed_somewhere.size(), 400u);
}

// The conditional rows, whose fields a random battle may hold without feeding them.
const std::set<std::string>& conditional() {
  static const std::set<std::string> names = {
      "Entities.retarget_wait", "Entities.target_doomed", "Entities.launched_beyond", "Entities.life_state",
      "Entities.life_ms", "Entities.life_target", "Entities.life_n", "Entities.reveal_from", "Entities.mana_ms",
      "Entities.attach_offset", "Entities.attack_seq", "Entities.enchant_state", "Entities.enchant_ms",
      "Entities.enchant_picks", "Entities.parry_ms", "Entities.idle_back", "Entities.chase_dropped",
      "Entities.chase_inside", "Entities.chase_last_pos", "Entities.chase_lane_walk", "Entities.load_hold",
      "Entities.landed_at", "Entities.spawn_lane", "Entities.lane_window_end", "Entities.fired_at",
      "Entities.stagger_ms", "Entities.death_slide_centre", "Entities.death_slide_until", "Entities.death_slide_end",
      "Entities.kamikaze_from", "Entities.acquirable_from", "Entities.dash_state", "Entities.dash_mark",
      "Entities.dash_goal", "Entities.dash_target", "Entities.dash_blocked", "Entities.dash_immune_until",
      "Entities.grounded_ms", "Entities.stall_from", "Entities.stall_ticks", "Entities.stall_leaving",
      "BuffSlot.src_level", "BuffSlot.crown_amount", "PlayerState.last_played",
      "Projectile.buff_first", "Projectile.src_level", "PendingSpawn.stagger_ms", "PendingSpawn.slide_centre",
      "PendingSpawn.slide_ticks", "PendingSpawn.slide_end", "PendingSpawn.acquire_delay", "PendingSpawn.first_update",
      "PendingSpawn.facing", "PendingSpawn.summon_x", "BattleState.lifetime_ms", "BattleState.lifetime_acc"};
  return names;
}

TEST(SnapshotHashCover, RandomBattlesChangeTheirHashWithAnyFedValue) {
  auto built = BattleObject::build(BattleBuildArgs{std::nullopt, {{{0, 1, 2}, {0, 1, 2}}}});
  ASSERT_TRUE(built.has_value());
  BattleObject& obj = *built;
  const auto cards = static_cast<std::uint16_t>(obj.db->cards.size());
  // The cards a reset accepts; a deck of others is refused.
  const std::vector<std::int64_t> playable = snapshot_battle_support::playable(obj);
  ASSERT_GE(playable.size(), 8u);
  std::mt19937_64 rng(20);
  std::size_t checked = 0;
  for (int battle = 0; battle < 12; ++battle) {
    ResetArgs args;
    args.seed = rng();
    args.decks.assign(2, {});
    for (auto& deck : args.decks) {
      while (deck.size() < 8) {
        const std::int64_t id = playable[rng() % playable.size()];
        if (std::find(deck.begin(), deck.end(), id) == deck.end()) deck.push_back(id);
      }
    }
    if (auto r = obj.reset(args); !r) {
      ADD_FAILURE() << r.error();
      continue;
    }
    const std::uint32_t ticks = 40 + static_cast<std::uint32_t>(rng() % 400);
    std::vector<StepCommandRun> log;
    for (std::uint32_t t = 0; t < ticks && !decided(obj.state->outcome); t += 10) {
      std::vector<StepCommand> cmds;
      for (std::int64_t team = 0; team < 2; ++team) {
        if (rng() % 3 != 0) continue;
        cmds.push_back(StepCommand{team, static_cast<std::int64_t>(rng() % 4),
                                   static_cast<std::int32_t>(18000 + rng() % 288000),
                                   static_cast<std::int32_t>(18000 + rng() % 540000)});
      }
      (void)obj.step_commands(cmds);
      obj.run_ticks(10, log);
    }
    BattleState& st = *obj.state;
    const std::uint64_t base = st.state_hash(false);
    Nudge names;
    names.collect = true;
    saved_walk::walk_state(names, st);
    // Which values stand in a live slot: the walk meets the columns cell by cell in slot order.
    std::vector<std::size_t> candidates;
    for (std::size_t leaf = 0; leaf < names.n; ++leaf) {
      const std::string& name = names.names[leaf];
      if (not_fed().contains(name) || decides_only(name) || conditional().contains(name)) continue;
      const bool table_counter =
          name == "Entities.free" || name == "Entities.team_counter" || name == "Entities.creation_counter";
      if (!table_counter && (name.rfind("Entities.", 0) == 0 || name.rfind("BuffSlot.", 0) == 0 ||
                             name.rfind("EnchantSlot.", 0) == 0))
        continue;  // a dead slot's cells are not fed: the table is nudged slot by slot below
      candidates.push_back(leaf);
    }
    for (int k = 0; k < 20 && !candidates.empty(); ++k) {
      const std::size_t leaf = candidates[rng() % candidates.size()];
      EXPECT_NE(nudged_hash(st, leaf), base) << names.names[leaf] << " in battle " << battle;
      ++checked;
    }
    // The entity table: a live slot's every fed column, one at a time.
    std::vector<std::uint32_t> live;
    for (std::uint32_t s = 0; s < st.ents.slot_count(); ++s)
      if (st.ents.alive[s]) live.push_back(s);
    ASSERT_FALSE(live.empty());
    const std::uint32_t s = live[rng() % live.size()];
    st.ents.for_each_column([&](const ColumnInfo& col, auto& column) {
      const std::string name = "Entities." + std::string(col.name);
      if (not_fed().contains(name) || conditional().contains(name)) return;
      if constexpr (requires { column.find(std::size_t{0}); }) {
        BattleState copy = st;
        Nudge walk;
        walk.target = 0;
        walk.cards = cards;
        copy.ents.for_each_column([&](const ColumnInfo& c2, auto& col2) {
          if constexpr (requires { col2.find(std::size_t{0}); }) {
            if (c2.index != col.index) return;
            const std::size_t at = c2.shape == ColumnShape::Quad ? std::size_t{s} * kBuffSlotsPerUnit : s;
            if (at < col2.size()) saved_walk::walk(walk, col2[at], json::column_row_mark(c2.name));
          }
        });
        if (walk.n == 0) return;  // an empty optional or list: nothing to nudge
        EXPECT_NE(copy.state_hash(false), base) << name << " of slot " << s << " in battle " << battle;
        ++checked;
      }
    });
  }
  EXPECT_GT(checked, 300u);
}

}  // namespace snapshot_hash_cover_test
}  // namespace kobrant
