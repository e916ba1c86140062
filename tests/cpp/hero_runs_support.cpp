/*
 * Builds, once per test binary, a card table with one buff row for each RunBuff and made-up Knight
 * copies, each carrying a single ability together with the units, logs and mounts that ability
 * points at. fixture() keeps the result in a function-local static, so every test reads the same
 * rows and buff numbers. battle() starts a 50 ms battle from that table. put() deploys a named
 * card in it and returns the slot, so each test sets its runs down by hand.
 */
#include "hero_runs_support.hpp"

#include "card_table_support.hpp"

namespace kobrant::hero_runs_test {

namespace {

using card_table_support::copy_named;
using card_table_support::push;

// Gives each RunBuff the speed or hit-speed change the status tests tell apart. Stop and SpeedStop
// differ only in which speed they zero, which decides whether a ramp is lost. Count adds an empty
// definition.
BuffDef run_buff(RunBuff b) {
  BuffDef d;
  switch (b) {
    case RunBuff::Plain: d.speed_pct = -10; break;
    case RunBuff::Stop: d.hit_speed_pct = -100; break;
    case RunBuff::SpeedStop: d.speed_pct = -100; break;
    case RunBuff::Ramp1: d.hit_speed_pct = 20; break;
    case RunBuff::Ramp2: d.hit_speed_pct = 40; break;
    case RunBuff::Hide: d.speed_pct = -5; break;
    case RunBuff::Count: break;
  }
  return d;
}

AbilityDef ability(AbilityEffect e) { return AbilityDef{1, 0, 0, false, std::move(e)}; }

Fixture build() {
  Fixture out;
  // table_with_buffs writes the row of the first added buff into first_buff, so RunBuff b sits at
  // first_buff + b.
  CardDb db = card_table_support::table_with_buffs<RunBuff>("RunBuff", run_buff, out.first_buff);
  const auto buff = [&](RunBuff b) { return static_cast<BuffRow>(out.first_buff + static_cast<std::uint16_t>(b)); };
  std::vector<CardRow> made;
  // Every row pushed through add is recorded, and summary_running receives that list at the end of
  // build.
  const auto add = [&](CardDef c) {
    const CardRow row = push(db, std::move(c));
    made.push_back(row);
    return row;
  };

  // The units the abilities turn into or put down.
  CardDef air = copy_named(db, "Knight", "TestLiftAir");
  air.flying_height = 1000;
  const CardRow air_row = add(air);
  const CardRow siege_unit = add(copy_named(db, "Knight", "TestSiegeUnit"));
  const CardRow decoy = add(copy_named(db, "Knight", "TestDecoy"));
  const CardRow knight = card_table_support::row_named(db, "Knight");
  // The reroll test's roll reads this log: v = 10 x the speed unit, and the reach is 1000 - v.
  CardDef log = copy_named(db, "Knight", "TestLog");
  shape::Rolling roll;
  roll.speed = 10;
  roll.range = 1000;
  log.spell = SpellDef{};
  log.spell->shape = roll;
  const CardRow log_row = add(log);
  // TestMount's deploy projectile, with 200 damage, is the blow the dismount test expects.
  // TestStillMount has none, so it never blows.
  CardDef mount = copy_named(db, "Knight", "TestMount");
  shape::Projectile blow;
  blow.hit = SpellHit{};
  blow.hit->damage = 200;
  mount.deploy_projectile = SpellDef{};
  mount.deploy_projectile->shape = blow;
  const CardRow mount_row = add(mount);
  const CardRow still_mount = add(copy_named(db, "Knight", "TestStillMount"));

  const auto hero = [&](const std::string& name, AbilityEffect e) {
    CardDef c = copy_named(db, "Knight", name);
    c.ability = ability(std::move(e));
    return add(c);
  };
  hero("TestLift", effect::GroundToAir{air_row, 500, 3000, BuffApply{}, 0});
  effect::LevelUp level_up;
  level_up.levels = {1, 2, 3};
  level_up.quest = QuestDef{1000, 500, 100, 2};
  hero("TestQuest", level_up);
  effect::Siege siege;
  siege.buff = BuffApply{buff(RunBuff::Plain), 4000};
  siege.reset_target_ms = 500;
  siege.unit = siege_unit;
  hero("TestSiege", siege);
  effect::DecoyWarp decoy_warp;
  decoy_warp.buff = BuffApply{buff(RunBuff::Plain), 1000};
  decoy_warp.buff_delay_ms = 200;
  decoy_warp.warp_delay_ms = 400;
  decoy_warp.decoy = decoy;
  decoy_warp.decoy_life_ms = 1000;
  decoy_warp.power_ms = 600;
  decoy_warp.stay = buff(RunBuff::Hide);
  hero("TestDecoyWarp", decoy_warp);
  effect::WarpBack back;
  back.warp_delay_ms = 500;
  hero("TestWarpBack", back);
  hero("TestLane", effect::LaneSwitch{knight, 0});
  effect::ReRoll reroll;
  reroll.unit = knight;
  reroll.log = log_row;
  reroll.hide = BuffApply{buff(RunBuff::Hide), 5000};
  reroll.offset = 400;
  reroll.spawn_delay_ms = 200;
  reroll.deploy_ms = 700;
  reroll.heal_missing_pct = 50;
  hero("TestReroll", reroll);
  effect::Dismount dismount;
  dismount.walker = knight;
  dismount.mount = mount_row;
  dismount.no_collide_ms = 500;
  dismount.hop_ms = 100;
  dismount.hops = 3;
  dismount.mount_hold_ms = 200;
  dismount.blow_ms = 300;
  hero("TestDismount", dismount);
  // The second hero reuses the same Dismount, switched to the still mount and a 1500 ms
  // no-collide, which keeps its run 30 ticks instead of 10.
  dismount.mount = still_mount;
  dismount.no_collide_ms = 1500;
  hero("TestDismountStill", dismount);
  effect::TombMonster tomb;
  tomb.window_ms = 1000;
  tomb.fade_ms = 520;
  hero("TestTomb", tomb);
  hero("TestTether", effect::Tether{knight, knight, 1000, 500, 100, 40, 300});
  hero("TestTetherFast", effect::Tether{knight, knight, 200, 500, 100, 40, 20});
  effect::FlagSpawns flag;
  flag.window_ms = 1000;
  flag.fade_ms = 500;
  flag.kill_ms = 400;
  flag.spawns = {FlagSpawn{knight, 0, 0, 0}, FlagSpawn{knight, 1000, 0, 100}};
  hero("TestFlag", flag);
  CardDef ramp = copy_named(db, "Knight", "TestRampHero");
  // The first ramp level gives Ramp1 and the second gives Ramp2, each for 1000 ms. The ramp test
  // puts both on its hero by hand.
  ramp.ramp = RampDef{200, {RampLevel{1, 2, BuffApply{buff(RunBuff::Ramp1), 1000}},
                            RampLevel{2, std::nullopt, BuffApply{buff(RunBuff::Ramp2), 1000}}}};
  add(ramp);

  out.db = std::make_shared<const CardDb>(std::move(db));
  out.cards = card_table_support::summary_running(out.db, made);
  return out;
}

}  // namespace

// A function-local static is built on the first call and shared by every later test.
const Fixture& fixture() {
  static const Fixture f = build();
  return f;
}

std::unique_ptr<BattleState> battle() {
  return card_table_support::battle_at_50ms(fixture(), "hero run tests");
}

std::uint32_t put(BattleState& st, const std::string& card, Team team, Vec2 at) {
  return card_table_support::put_deployed(st, fixture(), card, team, at);
}

}  // namespace kobrant::hero_runs_test
