/*
 * Builds one card table for the hero attack tests. It starts from a stock table with the
 * AttackBuff buffs appended, then copies stock Archer, Knight and Musketeer cards under test
 * names, giving each an ability, a ramp or a custom first shot. Every added row is recorded and
 * passed to the running summary. The siege base and form are added last and paired in
 * hero_form_index. fixture() builds this table once and every test shares it; battle() and put()
 * wrap the card_table_support helpers with it.
 */
#include "hero_attack_support.hpp"

#include "fixed/error.hpp"

namespace kobrant::hero_attack_test {

namespace {

using card_table_support::copy_named;
using card_table_support::push;

// Ramp1 and Ramp2 set hit_speed_pct to 120 and 140, Strike sets speed_pct to 20, and Might sets
// damage to 150 percent with a crown share of 20, which the buff test reads back as damage * 150 /
// 100 and crown_pct 20. Count gets a default BuffDef.
BuffDef attack_buff(AttackBuff b) {
  BuffDef d;
  if (b == AttackBuff::Ramp1) d.hit_speed_pct = 120;
  if (b == AttackBuff::Ramp2) d.hit_speed_pct = 140;
  if (b == AttackBuff::Strike) d.speed_pct = 20;
  if (b == AttackBuff::Might) {
    d.damage_pct = 150;
    d.char_crown_pct = 20;
  }
  return d;
}

// Only keep_target varies between test cards; the caster tests use it to set apart a hero that
// keeps its target.
AbilityDef ability(AbilityEffect e, bool keep_target = false) { return AbilityDef{1, 0, 0, keep_target, std::move(e)}; }

// Every arrow hits ground units and only enemies; air is chosen per arrow. The tests read a speed
// of 800 back as 800 * 18 on the projectile.
PowerArrow arrow(std::int32_t speed, std::int32_t damage, std::int32_t crown, std::int32_t range, std::int32_t reach,
                 bool air) {
  PowerArrow a;
  a.speed = speed;
  a.damage = damage;
  a.crown_pct = crown;
  a.shot.range = range;
  a.shot.reach = reach;
  a.shot.hits_air = air;
  a.shot.hits_ground = true;
  a.shot.only_enemies = true;
  return a;
}

Fixture build() {
  Fixture out;
  // This call sets out.first_buff, which buff() reads, so buff() gives valid rows only after it.
  CardDb db = card_table_support::table_with_buffs<AttackBuff>("AttackBuff", attack_buff, out.first_buff);
  const auto buff = [&](AttackBuff b) { return static_cast<BuffRow>(out.buff(b)); };
  std::vector<CardRow> made;
  // Each row added here is also kept in made, which feeds the summary built at the end.
  const auto add = [&](CardDef c) {
    const CardRow row = push(db, std::move(c));
    made.push_back(row);
    return row;
  };
  const CardRow knight = card_table_support::row_named(db, "Knight");

  // The middle arrow: speed 800, damage 100, crown 50, range 100000, reach 1000, hits air. The
  // side arrows: speed 700, damage 60, crown 30, range 90000, reach 800, ground only. kSideCount
  // arrows are laid kSideDistance apart.
  CardDef power = copy_named(db, "Archer", "TestPowerHero");
  power.projectile_start_radius = 1000;
  effect::DecoyWarp decoy;
  decoy.decoy = knight;
  decoy.power.middle = arrow(800, 100, 50, 100000, 1000, true);
  decoy.power.side = arrow(700, 60, 30, 90000, 800, false);
  decoy.power.count = kSideCount;
  decoy.power.distance = kSideDistance;
  power.ability = ability(decoy);
  add(power);
  // The fan copies the whole power hero, ability included, so the power shot becomes three middle
  // arrows followed by the two side arrows.
  CardDef fan = power;
  fan.name = "TestPowerFan";
  fan.multiple_projectiles = 3;
  add(fan);
  // A middle arrow that stops on what it hits, side arrows that hit both sides.
  CardDef sticky = power;
  sticky.name = "TestPowerSticky";
  effect::DecoyWarp sticky_decoy = decoy;
  sticky_decoy.power.middle.shot.check_collisions = true;
  sticky_decoy.power.side.shot.only_enemies = false;
  sticky_decoy.power.side.shot.knockback = KnockbackDef{700, true};
  sticky.ability = ability(sticky_decoy);
  add(sticky);
  CardDef custom = power;
  custom.name = "TestPowerCustom";
  // With the custom first shot read, the launch test expects a single shot of speed 500 * 18 in
  // place of the power volley.
  custom.custom_first_projectile = CustomShotDef{500, 90, 0, true, true, 100};
  add(custom);
  // The same hero whose form gave no power shot.
  CardDef plain = copy_named(db, "Archer", "TestDecoyNoPower");
  // An empty DecoyWarp gives no power shot, so the launch test expects the Archer's plain shot.
  plain.ability = ability(effect::DecoyWarp{});
  add(plain);

  CardDef lift = copy_named(db, "Knight", "TestLift");
  // With 3000 total and 500 transition, 2500 ms at 50 ms a tick puts the lift's descent 50 ticks
  // after its run starts.
  lift.ability = ability(effect::GroundToAir{knight, 500, 3000, BuffApply{}, 0});
  add(lift);
  CardDef quest = copy_named(db, "Knight", "TestQuest");
  effect::LevelUp level_up;
  level_up.levels = {1, 2, 3};
  // The quest test expects each landed hit to raise filled_ms by 100.
  level_up.quest = QuestDef{1000, 500, 100, 2};
  quest.ability = ability(level_up);
  add(quest);
  CardDef warp = copy_named(db, "Archer", "TestWarp");
  effect::Warp w;
  // The strike's damage of 500 is scaled by level. The strike shot takes crown 40, and later shots
  // take crown 70 once the 250 ms delay (five ticks) has run.
  w.strike = BuffApply{buff(AttackBuff::Strike), 1000};
  w.strike_damage = 500;
  w.strike_crown_pct = 40;
  w.after_crown_pct = 70;
  w.after_delay_ms = 250;
  warp.ability = ability(w);
  add(warp);
  CardDef champion = copy_named(db, "Knight", "TestChainChampion");
  effect::DashChain chain;
  // The hold test adds the target's radius to this reach and expects the edge itself to still
  // hold.
  chain.radius = kChainReach;
  chain.second_range = 72000;
  chain.count = 3;
  chain.speed = 600;
  chain.damage = 200;
  chain.pending_speed_pct = 50;
  champion.ability = ability(chain);
  add(champion);
  CardDef ramp = copy_named(db, "Knight", "TestRamp");
  // The ramp test expects grace_ms to be reset to 200. Stage 1 carries Ramp1 and stage 2 carries
  // Ramp2.
  ramp.ramp = RampDef{200, {RampLevel{1, 2, BuffApply{buff(AttackBuff::Ramp1), 1000}},
                            RampLevel{2, std::nullopt, BuffApply{buff(AttackBuff::Ramp2), 1000}}}};
  add(ramp);
  CardDef caster = copy_named(db, "Knight", "TestCaster");
  // The two casters differ only in keep_target; only the one that keeps its target is skipped
  // while it is casting and stunned.
  caster.ability = ability(effect::SelfBuff{BuffApply{buff(AttackBuff::Ramp1), 1000}}, true);
  add(caster);
  CardDef loose = copy_named(db, "Knight", "TestLooseCaster");
  loose.ability = ability(effect::SelfBuff{BuffApply{buff(AttackBuff::Ramp1), 1000}}, false);
  add(loose);

  // The hero forms come last: their rows and the units their abilities turn into close the table.
  const CardRow base = add(copy_named(db, "Knight", "TestSiegeBase"));
  // The form's ability names the unit's row, which is added after the form, so the ability is set
  // through card_mut once unit_row exists.
  const CardRow form = add(copy_named(db, "Knight", "TestSiegeForm"));
  CardDef unit = copy_named(db, "Musketeer", "TestSiegeUnit");
  // The far entry shoots from kFarStart; the near entry, taken when the target is within
  // kNearRange, shoots from kNearStart.
  unit.projectile_start_radius = kFarStart;
  unit.projectile_y_offset = 600;
  const CardRow unit_row = add(unit);
  effect::Siege siege;
  siege.unit = unit_row;
  siege.near_range = kNearRange;
  siege.near_start = kNearStart;
  siege.buff = BuffApply{buff(AttackBuff::Ramp1), 4000};
  siege.reset_target_ms = 500;
  db.card_mut(form).ability = ability(siege);
  db.hero_form_index.emplace_back(base, form);

  // The table is frozen as a shared const before the summary is built over the recorded rows.
  out.db = std::make_shared<const CardDb>(std::move(db));
  out.cards = card_table_support::summary_running(out.db, made);
  return out;
}

}  // namespace

// A function-local static, so the table is built on the first call and reused by every test after
// it.
const Fixture& fixture() {
  static const Fixture f = build();
  return f;
}

std::unique_ptr<BattleState> battle(bool with_towers) {
  auto st = card_table_support::battle_at_50ms(fixture(), "hero attack tests");
  // Only live towers are removed, and the grid is rebuilt afterwards so that spatial lookups match
  // the units left.
  if (!with_towers) {
    for (auto& side : st->towers)
      for (auto& t : side)
        if (t && st->ents.is_live(*t)) st->ents.remove(*t);
    st->rebuild_grid();
  }
  return st;
}

std::uint32_t put(BattleState& st, const std::string& card, Team team, Vec2 at) {
  return card_table_support::put_deployed(st, fixture(), card, team, at);
}

}  // namespace kobrant::hero_attack_test
