/*
 * Checks how ability_of turns a champion button block into an ability with one effect, adding any
 * buffs that effect needs to the shared BuffTable. Each test builds the block from a JSON head and
 * an effect through button. It then either unpacks the effect variant and compares it field by
 * field, or reads the refusal text. Lengths given in milli come back multiplied by 18, while
 * times, counts and warp_y are kept as read. The tests also pin the order of checks: the card kind
 * comes before the effect, timing comes before an unknown kind, and a guard's hold buff is
 * registered before a later field is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "card/block_builders.hpp"
#include "carddb_block_support.hpp"

namespace kobrant {
namespace carddb_block_ability_test {

using testing::refusal;
using testing::with;

// A button named B with the given head columns (after the name) and effect.
std::optional<RawAbility> button(const std::string& head, const std::string& effect) {
  // The head columns are spliced right after the name and the effect inside the effect object, so
  // head must start with a column and carry no leading comma. keep_current_target is always set
  // here, which Guard reads back as keep_target.
  return testing::block<RawAbility>(R"({"name":"B",)" + head + R"(,"keep_current_target":true,"effect":{)" + effect +
                                    "}}");
}
// One charge, no cooldown column, zero cost times and cost 1: the head that every effect except
// warp back accepts, since they refuse anything but one charge with no cooldown.
const std::string kOne = R"("mana_cost":1,"max_charges":1,"cast_ms":0,"trigger_delay_ms":0)";
// Still one charge, but cost 2, cast 500 ms and trigger delay 250 ms; Guard accepts these, while a
// dash chain refuses any cast or trigger time.
const std::string kTimed = R"("mana_cost":2,"max_charges":1,"cast_ms":500,"trigger_delay_ms":250)";

// Every column here is required, and Refusals drops or zeroes them one at a time.
// push_radius_milli 2000 and push_milli 1500 become 36000 and 27000.
const std::string kGuard =
    R"("kind":"guard","unit":"Guardian","hold_ms":2000,"spawn_delay_ms":0,"push_radius_milli":2000,"push_milli":1500,"push_damage":80)";
// crown_damage 0 passes while -1 is refused, so zero counts as present here; width_milli 1000
// becomes 18000.
const std::string kTether =
    R"("kind":"tether","duration_ms":4000,"width_milli":1000,"damage":50,"crown_damage":0,"every_ms":500)";
// The buff and time_ms become the applied buff, and the effect also registers a second "stay" buff
// of its own in the table.
const std::string kDeflect =
    R"("kind":"deflect","buff":{"name":"Shield","damage_reduction":50},"time_ms":3000,"active_ms":3000,"radius_milli":1500)";
const std::string kSelf = R"("kind":"self_buff","buff":{"name":"Fast","speed_multiplier_raw":35},"time_ms":4000)";
// warp_y_milli is negative and kept unscaled. Unlike the other effects, warp back needs a head
// with more than one charge and a cooldown.
const std::string kWarp =
    R"("kind":"warp_back","buff":{"name":"Hidden","invisible":true},"buff_ms":1000,"warp_y_milli":-2500,"warp_delay_ms":300)";
// unit_deploy_ms must be exactly 0: a missing column and a value of 100 are both refused.
const std::string kLane = R"("kind":"lane_switch","unit":"Bomb","unit_deploy_ms":0,"speed":90)";
// Both ring radii of 1000 become 18000 and radius_milli 5000 becomes 90000. max_count may not drop
// below count or pass 256.
const std::string kSoul =
    R"("kind":"soul_summon","unit":"Soul","count":2,"max_count":2,"min_radius_milli":1000,"max_radius_milli":1000,)"
    R"("spawn_delay_ms":0,"every_ms":1000,"unit_deploy_ms":0,"radius_milli":5000,"duration_ms":8000)";
// Only this selection with once_per_target and wait_for_target, and only these three filter flags
// given as literal true, are accepted.
const std::string kChain =
    R"("kind":"dash_chain","selection":"Closest","once_per_target":true,"wait_for_target":true,)"
    R"("filter":{"MatchTeamEnemy":true,"MatchTypeCharacters":true,"FilterFlying":true},)"
    R"("radius_milli":5500,"count":10,"speed":500,"damage":150,"secondary_range_milli":2500)";

TEST(CarddbBlockAbility, NoButtonAndKind) {
  BuffTable table;
  // With no button there is no ability at all, not a refusal.
  EXPECT_EQ(ability_of(std::nullopt, CardKind::Troop, table), std::nullopt);
  // The kind is judged before the effect is looked at.
  EXPECT_EQ(refusal(ability_of(button(kOne, R"("kind":"nothing")"), CardKind::Building, table)),
            "ability B: a champion button on a Building card is not simulated");
  // Guard is an accepted effect, so this Spell refusal comes from the card kind alone.
  EXPECT_EQ(refusal(ability_of(button(kOne, kGuard), CardKind::Spell, table)),
            "ability B: a champion button on a Spell card is not simulated");
}

TEST(CarddbBlockAbility, Guard) {
  BuffTable table;
  // kTimed supplies cost 2, cast 500 and trigger 250, which land in cost, cast_ms and trigger_ms
  // unchanged.
  auto a = ability_of(button(kTimed, kGuard), CardKind::Troop, table);
  ASSERT_TRUE(a && *a) << refusal(a);
  EXPECT_EQ((*a)->cost, 2);
  EXPECT_EQ((*a)->cast_ms, 500);
  EXPECT_EQ((*a)->trigger_ms, 250);
  EXPECT_TRUE((*a)->keep_target);
  const auto& g = std::get<effect::Guard>((*a)->effect);
  // Trace: hold is BuffApply{0, 2000}, the first table slot held for hold_ms. The unit stays
  // kUnresolved. Then come spawn delay 0, push radius 2000*18 = 36000, push 1500*18 = 27000 and
  // push damage 80.
  EXPECT_EQ(g, (effect::Guard{BuffApply{0, 2000}, kUnresolved, 0, 2000 * 18, 1500 * 18, 80}));
  ASSERT_EQ(table.size(), 1u);
  // The hold buff stops movement outright with speed -100 and zeroes the crown and building
  // percentages; its name joins the ability name with "hold".
  BuffDef hold;
  hold.speed_pct = -100;
  hold.crown_pct = 0;
  hold.building_pct = 0;
  EXPECT_EQ(table.defs[0], hold);
  EXPECT_EQ(table.joined_names(0), "ability B hold");
  // Equal guards still get a hold buff each.
  auto again = ability_of(button(kTimed, kGuard), CardKind::Troop, table);
  ASSERT_TRUE(again && *again);
  // No sharing by value: the second guard's hold goes to slot 1, after the first guard's slot 0.
  EXPECT_EQ(std::get<effect::Guard>((*again)->effect).hold.buff, 1);
}

// One table is shared by every effect in this test, so buff indices keep growing from call to
// call. For that reason d.buff.buff and d.stay are read back through the table rather than
// compared with fixed slots.
TEST(CarddbBlockAbility, OtherEffects) {
  BuffTable table;
  auto tether = ability_of(button(kOne, kTether), CardKind::Troop, table);
  ASSERT_TRUE(tether && *tether) << refusal(tether);
  EXPECT_EQ(std::get<effect::Tether>((*tether)->effect),
            (effect::Tether{kUnresolved, kUnresolved, 4000, 18000, 50, 0, 500}));

  auto deflect = ability_of(button(kOne, kDeflect), CardKind::Troop, table);
  ASSERT_TRUE(deflect && *deflect) << refusal(deflect);
  const auto& d = std::get<effect::Deflect>((*deflect)->effect);
  EXPECT_EQ(d.buff.time_ms, 3000);
  EXPECT_EQ(table.defs[d.buff.buff].damage_reduction, 50);
  EXPECT_EQ(d.active_ms, 3000);
  EXPECT_EQ(d.radius, 1500 * 18);
  // The stay buff keeps the unit from being pushed by either side and leaves its speed unchanged
  // at 0.
  EXPECT_TRUE(table.defs[d.stay].no_pushed_by_ally && table.defs[d.stay].no_pushed_by_enemy);
  EXPECT_EQ(table.defs[d.stay].speed_pct, 0);
  EXPECT_EQ(table.joined_names(d.stay), "ability B deflect stay");

  auto self = ability_of(button(kOne, kSelf), CardKind::Troop, table);
  ASSERT_TRUE(self && *self) << refusal(self);
  EXPECT_EQ(std::get<effect::SelfBuff>((*self)->effect).buff.time_ms, 4000);

  // Warp back is the one effect here that takes two charges and a 3000 ms cooldown, and it carries
  // both into charges and cooldown_ms.
  auto warp = ability_of(button(R"("mana_cost":1,"max_charges":2,"cooldown_ms":3000,"cast_ms":0,"trigger_delay_ms":0)", kWarp),
                         CardKind::Troop, table);
  ASSERT_TRUE(warp && *warp) << refusal(warp);
  const auto& w = std::get<effect::WarpBack>((*warp)->effect);
  EXPECT_EQ(w.buff.time_ms, 1000);
  EXPECT_EQ(w.warp_delay_ms, 300);
  EXPECT_EQ(w.warp_y, -2500);  // millitiles, as read
  EXPECT_EQ(w.charges, 2);
  EXPECT_EQ(w.cooldown_ms, 3000);

  auto lane = ability_of(button(kOne, kLane), CardKind::Troop, table);
  ASSERT_TRUE(lane && *lane) << refusal(lane);
  // The bomb unit stays kUnresolved and the underground speed 90 is kept as read.
  EXPECT_EQ(std::get<effect::LaneSwitch>((*lane)->effect), (effect::LaneSwitch{kUnresolved, 90}));

  auto soul = ability_of(button(kOne, kSoul), CardKind::Troop, table);
  ASSERT_TRUE(soul && *soul) << refusal(soul);
  // Trace: the unit is kUnresolved, count and limit are both 2, both ring radii are 1000*18 =
  // 18000, the area is 5000*18 = 90000, and the times 0, 1000, 0 and 8000 are kept as read.
  EXPECT_EQ(std::get<effect::SoulSummon>((*soul)->effect),
            (effect::SoulSummon{kUnresolved, 2, 2, 0, 1000, 0, 18000, 18000, 90000, 8000}));
  // A run keeps each soul's place as one byte: 256 souls is the most it can lay.
  auto most = ability_of(button(kOne, with(kSoul, R"("max_count":2)", R"("max_count":256)")), CardKind::Troop, table);
  ASSERT_TRUE(most && *most) << refusal(most);
  // Refusals shows that 257 is refused, so 256 is the exact edge.
  EXPECT_EQ(std::get<effect::SoulSummon>((*most)->effect).limit, 256);

  // A chain refuses any cast or trigger time, so it is built on kOne, and cast_ms comes back 0.
  auto chain = ability_of(button(kOne, kChain), CardKind::Troop, table);
  ASSERT_TRUE(chain && *chain) << refusal(chain);
  EXPECT_EQ((*chain)->cast_ms, 0);
  // Radii 5500 and 2500 scale to 99000 and 45000. With no immune_ms column the immunity is nullopt
  // and the pending speed defaults to 100.
  EXPECT_EQ(std::get<effect::DashChain>((*chain)->effect),
            (effect::DashChain{5500 * 18, 10, 500, 150, 2500 * 18, std::nullopt, 100}));
  // The two optional columns appended after the chain fill immune_ms and pending_speed_pct as
  // read.
  auto timed_chain = ability_of(button(kOne, kChain + R"(,"immune_ms":200,"pending_speed_multiplier":60)"),
                                CardKind::Troop, table);
  ASSERT_TRUE(timed_chain && *timed_chain) << refusal(timed_chain);
  EXPECT_EQ(std::get<effect::DashChain>((*timed_chain)->effect).immune_ms, 200);
  EXPECT_EQ(std::get<effect::DashChain>((*timed_chain)->effect).pending_speed_pct, 60);
}

// Each case takes a good block and either swaps the head or uses with to drop or alter one column,
// then expects the exact refusal text.
TEST(CarddbBlockAbility, Refusals) {
  // These heads break the one-charge, no-cooldown rule in turn: two charges, a 100 ms cooldown,
  // and a negative cost. warp_head is the two-charge, cooldown head that warp back needs.
  const std::string two = R"("mana_cost":1,"max_charges":2,"cast_ms":0,"trigger_delay_ms":0)";
  const std::string cooled = R"("mana_cost":1,"max_charges":1,"cooldown_ms":100,"cast_ms":0,"trigger_delay_ms":0)";
  const std::string cheap = R"("mana_cost":-1,"max_charges":1,"cast_ms":0,"trigger_delay_ms":0)";
  const std::string warp_head = R"("mana_cost":1,"max_charges":2,"cooldown_ms":3000,"cast_ms":0,"trigger_delay_ms":0)";
  struct Case {
    std::string head;
    std::string effect;
    const char* want;
  };
  // Some outcomes are worth noting. A negative cost on a guard gets the charge message. With kOne,
  // taunt is refused as an unknown effect, but with kTimed the chain's timing check answers first.
  // MatchTeamEnemy given as 1 rather than true is refused. A ring maximum of 999 against a minimum
  // of 1000 runs backwards, while equal radii pass.
  const Case cases[] = {
      {two, kGuard, "ability B: a guard other than one charge with no cooldown is not simulated"},
      {cheap, kGuard, "ability B: a guard other than one charge with no cooldown is not simulated"},
      {kOne, with(kGuard, R"("hold_ms":2000)", R"("hold_ms":0)"), "ability B: a guard with no hold"},
      {kOne, with(kGuard, R"("spawn_delay_ms":0,)", ""), "ability B: a guard with no delay"},
      {kOne, with(kGuard, R"("push_radius_milli":2000)", R"("push_radius_milli":0)"), "ability B: a guard with no push radius"},
      {kOne, with(kGuard, R"("push_milli":1500,)", ""), "ability B: a guard with no push"},
      {kOne, with(kGuard, R"("push_damage":80)", R"("push_damage":0)"), "ability B: a guard with no push damage"},
      {kOne, with(kGuard, R"("unit":"Guardian",)", ""), "ability B: a guard with no unit"},
      {cooled, kTether, "ability B: a tether other than one charge with no cooldown is not simulated"},
      {kOne, with(kTether, R"("duration_ms":4000,)", ""), "ability B: a tether with no duration"},
      {kOne, with(kTether, R"("width_milli":1000)", R"("width_milli":0)"), "ability B: a tether with no width"},
      {kOne, with(kTether, R"("damage":50,)", ""), "ability B: a tether with no damage"},
      {kOne, with(kTether, R"("crown_damage":0)", R"("crown_damage":-1)"), "ability B: a tether with no crown damage"},
      {kOne, with(kTether, R"(,"every_ms":500)", ""), "ability B: a tether with no hit interval"},
      {two, kDeflect, "ability B: a deflect other than one charge with no cooldown is not simulated"},
      {kOne, R"("kind":"deflect","time_ms":1,"active_ms":1,"radius_milli":1)", "ability B: a deflect with no buff"},
      {kOne, with(kDeflect, R"("time_ms":3000,)", ""), "ability B: buff Shield without BuffTime"},
      {kOne, with(kDeflect, R"("active_ms":3000,)", ""), "ability B: a deflect with no active time"},
      {kOne, with(kDeflect, R"(,"radius_milli":1500)", ""), "ability B: a deflect with no area radius"},
      {two, kSelf, "ability B: a self buff other than one charge with no cooldown is not simulated"},
      {kOne, R"("kind":"self_buff","time_ms":1)", "ability B: a self buff with no buff"},
      {R"("mana_cost":1,"max_charges":9,"cooldown_ms":3000,"cast_ms":0,"trigger_delay_ms":0)", kWarp,
       "ability B: a warp back with Some(9) charges"},
      {R"("mana_cost":1,"cooldown_ms":3000,"cast_ms":0,"trigger_delay_ms":0)", kWarp,
       "ability B: a warp back with None charges"},
      {R"("mana_cost":1,"max_charges":2,"cast_ms":0,"trigger_delay_ms":0)", kWarp, "ability B: a warp back with no cooldown"},
      {R"("mana_cost":1,"max_charges":2,"cooldown_ms":3000,"cast_ms":-1,"trigger_delay_ms":0)", kWarp,
       "ability B: a negative cost or time"},
      {warp_head, R"("kind":"warp_back","warp_y_milli":1)", "ability B: a warp back with no buff"},
      {warp_head, with(kWarp, R"("invisible":true)", R"("speed_multiplier_raw":10)"),
       "ability B: buff Hidden is not an Invisible marker alone; not simulated"},
      {warp_head, with(kWarp, R"("warp_y_milli":-2500)", R"("warp_y_milli":0)"), "ability B: a warp of nothing"},
      {warp_head, with(kWarp, R"(,"warp_delay_ms":300)", ""), "ability B: a warp with no delay"},
      {two, kLane, "ability B: a lane switch other than one charge with no cooldown is not simulated"},
      {kOne, with(kLane, R"("unit_deploy_ms":0,)", ""),
       "ability B: a lane switch's bomb put down with a deploy time (None) is not simulated"},
      {kOne, with(kLane, R"("unit_deploy_ms":0)", R"("unit_deploy_ms":100)"),
       "ability B: a lane switch's bomb put down with a deploy time (Some(100)) is not simulated"},
      {kOne, with(kLane, R"(,"speed":90)", ""), "ability B: a lane switch with no pace under ground"},
      {kOne, with(kLane, R"("unit":"Bomb",)", ""), "ability B: a lane switch with no bomb"},
      {two, kSoul, "ability B: a soul summon other than one charge with no cooldown is not simulated"},
      {kOne, with(kSoul, R"("count":2)", R"("count":0)"), "ability B: a soul summon with no base count"},
      {kOne, with(kSoul, R"("max_count":2)", R"("max_count":1)"), "ability B: a soul summon whose limit is below its base"},
      {kOne, with(kSoul, R"("min_radius_milli":1000,)", ""), "ability B: a soul summon with no ring"},
      {kOne, with(kSoul, R"("max_radius_milli":1000)", R"("max_radius_milli":0)"), "ability B: a soul summon with no ring"},
      {kOne, with(kSoul, R"("max_radius_milli":1000)", R"("max_radius_milli":999)"),
       "ability B: a soul summon's ring runs backwards"},
      {kOne, with(kSoul, R"("unit":"Soul",)", ""), "ability B: a soul summon with no unit"},
      {kOne, with(kSoul, R"("spawn_delay_ms":0)", R"("spawn_delay_ms":-1)"), "ability B: a soul summon with no first delay"},
      {kOne, with(kSoul, R"("every_ms":1000,)", ""), "ability B: a soul summon with no interval"},
      {kOne, with(kSoul, R"("unit_deploy_ms":0,)", ""), "ability B: a soul summon with no deploy time"},
      {kOne, with(kSoul, R"("radius_milli":5000,)", ""), "ability B: a soul summon with no area radius"},
      {kOne, with(kSoul, R"(,"duration_ms":8000)", ""), "ability B: a soul summon with no life"},
      {kOne, with(kSoul, R"("max_count":2)", R"("max_count":257)"),
       "ability B: a soul summon of more than 256 souls is not simulated"},
      {two, kChain,
       "ability B: Some(2) charges and cooldown None; one charge, the cooldown from the ledger, is simulated"},
      {cooled, kChain,
       "ability B: Some(1) charges and cooldown Some(100); one charge, the cooldown from the ledger, is simulated"},
      {kTimed, kChain, "ability B: a cost below 0, or a CastTime or TriggerDelay, is not simulated on a chain"},
      {R"("mana_cost":1,"max_charges":1,"cast_ms":500,"trigger_delay_ms":0)", kChain,
       "ability B: a cost below 0, or a CastTime or TriggerDelay, is not simulated on a chain"},
      {kOne, R"("kind":"taunt")", "ability B: effect taunt is not simulated on a champion"},
      {kTimed, R"("kind":"taunt")", "ability B: a cost below 0, or a CastTime or TriggerDelay, is not simulated on a chain"},
      {kOne, with(kChain, R"("Closest")", R"("Farthest")"),
       "ability B: a chain other than closest, once per target, waiting for one, is not simulated"},
      {kOne, with(kChain, R"("wait_for_target":true)", R"("wait_for_target":false)"),
       "ability B: a chain other than closest, once per target, waiting for one, is not simulated"},
      {kOne, with(kChain, R"(,"FilterFlying":true)", ""),
       "ability B: a target filter other than enemy ground characters is not simulated"},
      {kOne, with(kChain, R"("MatchTeamEnemy":true)", R"("MatchTeamEnemy":1)"),
       "ability B: a target filter other than enemy ground characters is not simulated"},
      {kOne, with(kChain, R"("radius_milli":5500,)", ""), "ability B: no positive radius_milli"},
      {kOne, with(kChain, R"("count":10)", R"("count":0)"), "ability B: no positive DashCount"},
      {kOne, with(kChain, R"("speed":500,)", ""), "ability B: no positive JumpSpeed"},
      {kOne, with(kChain, R"("damage":150,)", ""), "ability B: no positive DashDamage"},
      {kOne, with(kChain, R"(,"secondary_range_milli":2500)", ""), "ability B: no positive DashSecondaryRange"},
  };
  // A fresh table per case keeps buffs from one case out of the next, and streaming c.effect names
  // the failing block.
  for (const auto& c : cases) {
    BuffTable table;
    EXPECT_EQ(refusal(ability_of(button(c.head, c.effect), CardKind::Troop, table)), c.want) << c.effect;
  }
}

// Refusing a guard for its missing spawn delay still leaves its hold buff in the table, so the
// hold is registered before that check. The reflected attack reader differs: its refused buffs add
// nothing.
TEST(CarddbBlockAbility, BuffsBeforeARefusalStay) {
  BuffTable table;
  auto a = ability_of(button(kOne, with(kGuard, R"("spawn_delay_ms":0,)", "")), CardKind::Troop, table);
  ASSERT_FALSE(a);
  EXPECT_EQ(table.size(), 1u);
}

}  // namespace
}  // namespace kobrant
