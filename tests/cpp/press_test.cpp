// Ability buttons: the checks of a press in their order, what a press pays and schedules, the
// start of an ability (hold, route, recharge), the Status phase's pressed abilities (waiting,
// late starts, refunds) and the button entries unit creation makes.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "card_table_support.hpp"
#include "state/battle_state.hpp"

namespace kobrant {
namespace press_test {

using card_table_support::copy_named;
using card_table_support::push;

// Adds to the shared card table a map from each hero form's name to the base card that battle()
// puts on Blue's buttons, so a test can name the form ("BuffForm") and still set up the button.
struct Fixture : card_table_support::Table {
  std::map<std::string, CardRow> base;  // hero form name -> its base card
};

// Fields go to AbilityDef in order: cost, cast_ms, trigger_ms, keep_target, effect. The defaults
// are a 2-elixir ability with no cast, no trigger delay and the target dropped, which is the cost
// every press test expects to see paid.
AbilityDef ability(AbilityEffect e, std::int32_t cost = 2, std::int32_t cast_ms = 0, std::int32_t trigger_ms = 0,
                   bool keep_target = false) {
  return AbilityDef{cost, cast_ms, trigger_ms, keep_target, std::move(e)};
}

// Loads the shipped card table, appends every test card, and lists the appended rows the battle
// must run. With run_abilities false, the same rows are summarised as unrun, for the test that
// checks such a hero never reaches a button.
Fixture build(bool run_abilities) {
  auto loaded = CardDb::load();
  if (!loaded) internal_failure(loaded.error());
  CardDb db = std::move(*loaded);
  Fixture out;
  std::vector<CardRow> running;
  // A hero form per case, on a base card of its own; the form is a knight with the ability.
  auto hero = [&](const std::string& name, AbilityDef a, std::optional<DashDef> dash = std::nullopt) {
    // The base card is pushed before its form, so the form always takes the next row. Only the
    // form goes into running. The base card only names the button, through form_of and the
    // hero_form_index pair.
    const CardRow b = push(db, copy_named(db, "Knight", name));
    CardDef form = copy_named(db, "Knight", name + "Form");
    form.form_of = b;
    form.ability = std::move(a);
    form.dash = dash;
    const CardRow f = push(db, form);
    db.hero_form_index.emplace_back(b, f);
    out.base[name + "Form"] = b;
    running.push_back(f);
    return f;
  };
  hero("Buff", ability(effect::SelfBuff{}));
  hero("Dash", ability(effect::DashChain{}));
  hero("WarpBack", ability(effect::WarpBack{{}, 0, 0, 2, 5000}));
  hero("OneWarpBack", ability(effect::WarpBack{{}, 0, 0, 1, 5000}));
  hero("Slow", ability(effect::SelfBuff{}, 2, 0, 275));
  hero("SlowBack", ability(effect::WarpBack{{}, 0, 0, 2, 0}, 2, 0, 275));
  hero("Quick", ability(effect::SelfBuff{}, 2, 0, 0));
  hero("QuickBack", ability(effect::WarpBack{{}, 0, 0, 2, 0}, 2, 0, 0));
  hero("Cast", ability(effect::SelfBuff{}, 2, 500, 0));
  hero("CastKeep", ability(effect::SelfBuff{}, 2, 500, 0, true));
  hero("Deflect", ability(effect::Deflect{{}, 120, 0, 0}, 2, 130, 0));
  hero("Late", ability(effect::SelfBuff{}, 2, 0, 5000));
  hero("Level", ability(effect::LevelUp{{1}, 0, {}}));
  // The other abilities that fire at their floored trigger time, each on a form of its own; a
  // form that carries its ability only as the unit the ability names names itself.
  for (auto [name, e] : std::vector<std::pair<std::string, AbilityEffect>>{
           {"SlowDecoy", effect::DecoyWarp{}}, {"SlowSiege", effect::Siege{}}, {"SlowLane", effect::LaneSwitch{}},
           {"SlowSoul", effect::SoulSummon{}}, {"SlowFlag", effect::FlagSpawns{}}, {"SlowGuard", effect::Guard{}},
           {"SlowTether", effect::Tether{}}, {"SlowReroll", effect::ReRoll{}}, {"SlowDismount", effect::Dismount{}},
           {"SlowLevel", effect::LevelUp{{1}, 0, {}}}}) {
    // A pushed card's row is the table size before the push. The base card takes db.cards.size()
    // and the form the row after it, so own is the form's row. For example, with 200 cards, the
    // base is 200 and the form 201, which FlagSpawns, Tether and ReRoll then name.
    const auto own = static_cast<CardRow>(db.cards.size() + 1);  // after its base card
    if (auto* f = std::get_if<effect::FlagSpawns>(&e)) {
      f->flag = own;
      // The window is set far beyond any tick these tests reach, so this flag form's press never
      // runs out of time.
      f->window_ms = 1000000;
    }
    if (auto* t = std::get_if<effect::Tether>(&e)) t->unit = own;
    if (auto* r = std::get_if<effect::ReRoll>(&e)) r->unit = own;
    hero(name, ability(e, 2, 0, 275));
  }
  // Both dashing forms trigger after 5000 ms, so their press stays scheduled while the dash-end
  // filter is examined. One dash lasts a constant 500 ms, the other moves at speed 1000.
  DashDef timed;
  timed.constant_time_ms = 500;
  hero("Timed", ability(effect::SelfBuff{}, 2, 0, 5000), timed);
  DashDef fast;
  fast.speed = 1000;
  hero("Fast", ability(effect::SelfBuff{}, 2, 0, 5000), fast);
  effect::Warp warp;
  // The windows test shows this form ready 20 ticks after spawning and not at 19, which is 1000 ms
  // at the 50 ms ticks the other cases imply.
  warp.available_after_ms = 1000;
  hero("Warp", ability(warp));
  // A flag: its own row carries the ability that names it, and so does its hero form.
  const CardRow flag_row = static_cast<CardRow>(db.cards.size());
  effect::FlagSpawns flag;
  flag.flag = flag_row;
  // 2000 ms is 40 ticks: the windows test finds the press ready 39 ticks after the flag spawns and
  // gone at 40.
  flag.window_ms = 2000;
  flag.hide = BuffApply{0, 1000};
  CardDef flag_card = copy_named(db, "Knight", "TestFlag");
  flag_card.lifetime_ms = 30000;
  flag_card.ability = ability(flag);
  push(db, flag_card);
  running.push_back(flag_row);
  hero("Flag", ability(flag));
  // A tomb lays its passive monster; both monsters carry the tomb's ability.
  const CardRow passive = static_cast<CardRow>(db.cards.size());
  const CardRow active = passive + 1;
  effect::TombMonster tomb;
  tomb.passive = passive;
  tomb.active = active;
  // 1000 ms is the 20 ticks after tomb_gone in which the windows test can still press.
  tomb.window_ms = 1000;
  tomb.hide = BuffApply{0, 2000};
  for (const char* n : {"TestMonster", "TestMonsterAwake"}) {
    CardDef m = copy_named(db, "Knight", n);
    m.ability = ability(tomb);
    running.push_back(push(db, m));
  }
  running.push_back(hero("Tomb", ability(tomb)));
  CardDef ramp = copy_named(db, "Knight", "TestRamp");
  // A knight with a default ramp block. Creating one must open a RampRun and no button entry.
  ramp.ramp = RampDef{};
  running.push_back(push(db, ramp));

  // The table is frozen as shared const from here. A test that needs a changed card copies it, as
  // MidJumpByTheDistanceLeft does.
  out.db = std::make_shared<const CardDb>(std::move(db));
  out.cards = run_abilities ? card_table_support::summary_running(out.db, running)
                            : card_table_support::summary_unrun(out.db, running, "a mechanic under test");
  return out;
}

const Fixture& fixture() {
  // Built once and shared by every test that uses put() by name or battle()'s default, so no test
  // may change it.
  static const Fixture f = build(true);
  return f;
}

// A battle at tick 100, 10 elixir a side, with Blue's buttons the named hero forms.
std::unique_ptr<BattleState> battle(const std::vector<std::string>& forms, const Fixture& f = fixture(),
                                    void (*tweak)(Calib&) = nullptr) {
  // Each case gets a fresh battle on the fixture's table. The same deck goes to both sides, and
  // elixir is set in thousandths, so 10000 is ten elixir.
  const ResetObject o = card_table_support::every_row(f.cards);
  ResetArgs a = card_table_support::same_decks(*f.db, card_table_support::plain_deck());
  a.elixir_milli = std::vector<std::int64_t>{10000, 10000};
  auto st = try_new(o, a);
  if (!st) internal_failure("press test reset refused: " + st.error());
  // The tweak runs after reset and before any unit exists, so creation already sees the changed
  // calibration.
  if (tweak) tweak((*st)->calib);
  // Button b is forms[b]. base.at throws on a name the fixture never built.
  for (const std::string& n : forms) (*st)->players[0].heroes.push_back(f.base.at(n));
  return std::move(*st);
}

// A unit of the row set down for Blue now, made as a deploy makes it.
EntityId put(BattleState& st, CardRow row, Team team = Team::Blue, Vec2 at = {100000, 150000}) {
  auto id = st.spawn_now(team, row, 11, at.x, at.y, EntityKind::Troop, true);
  if (!id) internal_failure(id.error());
  st.ents.deploy_ms[id->index] = 0;
  return *id;
}

// Looks the name up in the shared fixture only, so it suits battles built on fixture() and not the
// unrun table.
EntityId put(BattleState& st, const std::string& name, Team team = Team::Blue) {
  return put(st, fixture().row(name), team);
}

// Mana is kept in units of mana_unit per elixir. elixir(st, 5) - 1 is one unit short of five
// elixir.
std::int64_t elixir(const BattleState& st, std::int64_t whole) { return whole * st.mana_unit; }

// Buttons are checked as deploy slots after the first four, so button 0 is slot 4, for player 0 at
// position 0, 0.
std::uint8_t press_reason(const BattleState& st, std::int64_t button = 0) {
  return st.check_deploy(0, 4 + button, 0, 0);
}

// These are the reason codes check_deploy and press return, as the cases below pair them.
constexpr std::uint8_t kOk = 0, kNotEnough = 4, kGameOver = 10, kEngine = 12, kTooEarly = 13, kNoHero = 15,
                       kNotReady = 16, kSpent = 17, kPending = 18;

// Each case builds its own battle, so no setup leaks into the next. The cases show the order: game
// over comes before everything else, and a one-elixir side with no hero gets not-enough rather
// than no-hero, so elixir is checked before the hero is looked for.
TEST(Press, ChecksRunInTheirOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> forms;
    std::function<void(BattleState&)> setup;
    std::uint8_t reason;
  };
  const std::vector<Case> cases = {
      {"tick 89 is in the lockout", {"BuffForm"}, [](BattleState& s) { put(s, "BuffForm"); s.tick = 89; }, kTooEarly},
      {"tick 90 passes", {"BuffForm"}, [](BattleState& s) { put(s, "BuffForm"); s.tick = 90; }, kOk},
      {"game over first", {"BuffForm"}, [](BattleState& s) { s.outcome = Outcome::Draw; }, kGameOver},
      {"past the end of an overtime that drains", {"BuffForm"},
       [](BattleState& s) {
         put(s, "BuffForm");
         s.calib.overtime_tiebreak = OvertimeTiebreak::ClientHpDrain;
         s.overtime = true;
         // Converts regular plus overtime seconds into ticks. With the draining tiebreak and
         // overtime on, that tick counts as game over even though outcome is still unset.
         s.tick = static_cast<std::uint32_t>((s.calib.regular_time_s + s.calib.overtime_s) * 1000 / s.calib.tick_ms);
       },
       kGameOver},
      {"no button card", {}, nullptr, kNoHero},
      {"no hero on the board", {"BuffForm"}, nullptr, kNoHero},
      {"elixir before the hero", {"BuffForm"}, [](BattleState& s) { s.players[0].mana = elixir(s, 1); }, kNotEnough},
      {"a dead hero", {"BuffForm"}, [](BattleState& s) { s.ents.remove(put(s, "BuffForm")); }, kNoHero},
      {"a red hero is not blue's", {"BuffForm"}, [](BattleState& s) { put(s, "BuffForm", Team::Red); }, kNoHero},
      {"ready", {"BuffForm"}, [](BattleState& s) { put(s, "BuffForm"); }, kOk},
      {"spent once-only", {"BuffForm"}, [](BattleState& s) { put(s, "BuffForm"); s.hero_units.back().spent = true; }, kSpent},
      {"spent dash", {"DashForm"}, [](BattleState& s) { put(s, "DashForm"); s.hero_units.back().spent = true; }, kNotReady},
      {"warp back with a charge left", {"WarpBackForm"},
       [](BattleState& s) {
         put(s, "WarpBackForm");
         // Marks the entry spent after one use of WarpBack's two charges. That reads as not ready,
         // while the next case, with both uses gone, reads as spent.
         s.hero_units.back() = HeroUnit{s.hero_units.back().id, true, false, 0, 1, false};
       },
       kNotReady},
      {"warp back out of charges", {"WarpBackForm"},
       [](BattleState& s) {
         put(s, "WarpBackForm");
         s.hero_units.back() = HeroUnit{s.hero_units.back().id, true, false, 0, 2, false};
       },
       kSpent},
      {"second button", {"DashForm", "BuffForm"}, [](BattleState& s) { put(s, "BuffForm"); }, kNoHero},
  };
  for (const Case& c : cases) {
    auto st = battle(c.forms);
    if (c.setup) c.setup(*st);
    EXPECT_EQ(press_reason(*st), c.reason) << c.name;
  }
  auto st = battle({"DashForm", "BuffForm"});
  put(*st, "BuffForm");
  EXPECT_EQ(press_reason(*st, 1), kOk);
  st->tick = 89;
  // check_press gives the typed errors: the tick and the first allowed tick, then the elixir held
  // and the cost.
  EXPECT_EQ(st->check_press(Team::Blue, 1).error(), DeployError::too_early(89, 90));
  st->tick = 90;
  st->players[0].mana = elixir(*st, 1);
  EXPECT_EQ(st->check_press(Team::Blue, 1).error(), DeployError::not_enough_elixir(1, 2));
}

TEST(Press, ACardTheBattleDoesNotRunPutsDownNoHeroToPress) {
  // Built once for this test, with the same cards left unrun.
  static const Fixture unrun = build(false);
  auto st = battle({"BuffForm"}, unrun);
  EXPECT_EQ(press_reason(*st), kNoHero);
  // Not even a loaded battle can hold its unit, so its button never finds a hero.
  auto id = st->spawn_now(Team::Blue, unrun.row("BuffForm"), 11, 100000, 150000, EntityKind::Troop, false);
  EXPECT_FALSE(id);
  EXPECT_EQ(press_reason(*st), kNoHero);
  // Elixir is still checked first, so a short side hears not-enough even with no hero possible.
  st->players[0].mana = elixir(*st, 1);
  EXPECT_EQ(press_reason(*st), kNotEnough);
}

TEST(Press, TheWindowsOfWarpFlagAndTomb) {
  {
    auto st = battle({"WarpForm"});
    const EntityId hero = put(*st, "WarpForm");
    // No enemy troop anywhere: not ready even once the wait is over.
    st->tick = st->ents.spawn_tick[hero.index] + 20;
    EXPECT_EQ(press_reason(*st), kNotReady);
    put(*st, fixture().row("Knight"), Team::Red, {100000, 400000});
    EXPECT_EQ(press_reason(*st), kOk);
    st->tick = st->ents.spawn_tick[hero.index] + 19;
    EXPECT_EQ(press_reason(*st), kNotReady);
  }
  {
    auto st = battle({"FlagForm"});
    // Putting the flag itself makes its button entry, so the FlagForm button finds it.
    const EntityId flag = put(*st, "TestFlag");
    st->tick = st->ents.spawn_tick[flag.index] + 39;
    EXPECT_EQ(press_reason(*st), kOk);
    st->tick += 1;
    EXPECT_EQ(press_reason(*st), kNoHero);
  }
  {
    auto st = battle({"TombForm"});
    put(*st, "TombForm");
    ASSERT_EQ(st->warps.tombs.size(), 1u);
    EXPECT_EQ(press_reason(*st), kOk);
    // Once the tomb is gone the monster may be called for 20 more ticks.
    st->warps.tombs[0].tomb_gone = st->tick;
    st->tick += 19;
    EXPECT_EQ(press_reason(*st), kOk);
    st->tick += 1;
    EXPECT_EQ(press_reason(*st), kNoHero);
  }
}

// Pays 2 elixir, marks the entry spent and schedules one AbilityAction holding the cost, not
// started and not late. The 275 ms trigger floors to 250: SelfBuff then fires a tick later (300,
// and 0 becomes 50), while WarpBack, LevelUp and the listed others fire at 250 or 0.
TEST(Press, APressPaysSpendsAndSchedules) {
  struct Case {
    const char* form;
    std::int32_t ms;
  };
  // 275 ms floors to 250; most abilities fire a tick later.
  for (const Case c : {Case{"SlowForm", 300}, Case{"SlowBackForm", 250}, Case{"QuickForm", 50}, Case{"QuickBackForm", 0},
                       Case{"LevelForm", 0}, Case{"BuffForm", 50}, Case{"SlowDecoyForm", 250}, Case{"SlowSiegeForm", 250},
                       Case{"SlowLaneForm", 250}, Case{"SlowSoulForm", 250}, Case{"SlowFlagForm", 250},
                       Case{"SlowGuardForm", 250}, Case{"SlowTetherForm", 250}, Case{"SlowRerollForm", 250},
                       Case{"SlowDismountForm", 250}, Case{"SlowLevelForm", 250}}) {
    auto st = battle({c.form});
    const EntityId hero = put(*st, c.form);
    const std::int64_t before = st->players[0].mana;
    auto r = st->press_button(Team::Blue, 0);
    ASSERT_TRUE(r) << c.form;
    EXPECT_EQ(*r, hero);
    EXPECT_EQ(st->players[0].mana, before - elixir(*st, 2)) << c.form;
    EXPECT_TRUE(st->hero_units.back().spent);
    ASSERT_EQ(st->scheduled.size(), 1u);
    EXPECT_EQ(st->scheduled[0], (Scheduled{c.ms, AbilityAction{hero, Team::Blue, 2, false, false}})) << c.form;
  }
  // A levelling hero's quest stops as it is pressed.
  auto st = battle({"LevelForm"});
  const EntityId hero = put(*st, "LevelForm");
  ASSERT_EQ(st->quests.size(), 1u);
  EXPECT_EQ(st->quests[0], (QuestRun{hero, st->tick, 0, 0, 0, false}));
  ASSERT_TRUE(st->press_button(Team::Blue, 0));
  EXPECT_TRUE(st->quests[0].stopped);
}

// With a 10-tick command delay, the press is queued instead of paid. Five elixir less a waiting
// 3-elixir play leaves exactly the 2 the press costs, so it passes.
TEST(Press, UnderACommandDelayAPressWaitsAndIsCheckedAgain) {
  auto st = battle({"BuffForm"});
  const EntityId hero = put(*st, "BuffForm");
  st->command_delay_ticks[0] = 10;
  st->players[0].mana = elixir(*st, 5);
  // A waiting 3-elixir play counts against the press.
  st->commands.push_back(PendingCommand{Team::Blue, st->tick, st->tick + 10, 3, DeployCommand{0, {}}});
  EXPECT_EQ(press_reason(*st), kOk);
  ASSERT_TRUE(st->press_button(Team::Blue, 0));
  EXPECT_EQ(st->players[0].mana, elixir(*st, 5));
  EXPECT_FALSE(st->hero_units.back().spent);
  ASSERT_EQ(st->commands.size(), 2u);
  EXPECT_EQ(st->commands[1], (PendingCommand{Team::Blue, st->tick, st->tick + 10, 2, AbilityCommand{0}}));
  // A queued press blocks a second one until it runs.
  EXPECT_EQ(press_reason(*st), kPending);
  st->commands.erase(st->commands.begin() + 1);
  // One unit below five elixir, the waiting 3 and the press's 2 no longer fit.
  st->players[0].mana = elixir(*st, 5) - 1;
  EXPECT_EQ(press_reason(*st), kNotEnough);
  // When it comes due it runs every check again, and then pays.
  st->running_delayed = true;
  auto r = st->press(Team::Blue, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::pair<std::int32_t, std::int32_t>{static_cast<std::int32_t>(hero.index),
                                                       static_cast<std::int32_t>(hero.generation)}));
  EXPECT_EQ(st->players[0].mana, elixir(*st, 3) - 1);
  st->ents.remove(hero);
  EXPECT_EQ(st->press(Team::Blue, 0).error(), kNoHero);
}

// Every fresh hero appends an entry, and a second hero of the same form marks the older entry
// superseded. hero_for_button returns an index into hero_units.
TEST(Press, ANewerHeroSupersedesTheOlderEntry) {
  auto st = battle({"BuffForm", "DashForm"});
  const EntityId dash = put(*st, "DashForm");
  const EntityId first = put(*st, "BuffForm");
  const EntityId second = put(*st, "BuffForm");
  ASSERT_EQ(st->hero_units.size(), 3u);
  EXPECT_EQ(st->hero_units[0], (HeroUnit{dash, false, false, 0, 0, false}));
  EXPECT_EQ(st->hero_units[1], (HeroUnit{first, false, false, 0, 0, true}));
  EXPECT_EQ(st->hero_units[2], (HeroUnit{second, false, false, 0, 0, false}));
  EXPECT_EQ(st->hero_for_button(Team::Blue, fixture().row("BuffForm")), 2u);
  // Of two entries neither superseded, the newest is the button's.
  st->hero_units[1].superseded = false;
  EXPECT_EQ(st->hero_for_button(Team::Blue, fixture().row("BuffForm")), 2u);
  st->hero_units[1].superseded = true;
  // There are three buttons.
  EXPECT_EQ(st->press(Team::Blue, 3).error(), kNoHero);
  // The older hero still stands, but its entry is never matched again.
  st->ents.remove(second);
  EXPECT_EQ(press_reason(*st), kNoHero);
  // Units made in place of another (not fresh) get no entry.
  ASSERT_TRUE(st->spawn_now(Team::Blue, fixture().row("BuffForm"), 11, 0, 0, EntityKind::Troop, false));
  EXPECT_EQ(st->hero_units.size(), 3u);
}

TEST(Press, CreationStartsTheAbilitysRecords) {
  auto st = battle({"FlagForm", "TombForm"});
  const CardRow ramp = fixture().row("TestRamp");
  // The ramp's run records its unit and its spawn position, and a ramp adds no button entry.
  const EntityId r = put(*st, ramp);
  ASSERT_EQ(st->warps.ramps.size(), 1u);
  EXPECT_EQ(st->warps.ramps[0], (RampRun{r, 0, 0, Vec2{100000, 150000}}));
  EXPECT_TRUE(st->hero_units.empty());

  // The flag takes its form from the hero form that names it.
  const EntityId flag = put(*st, "TestFlag");
  ASSERT_EQ(st->warps.flags.size(), 1u);
  // The run names the FlagForm row, because that form's ability names this flag. It starts on the
  // current tick with no end yet.
  EXPECT_EQ(st->warps.flags[0], (FlagRun{flag, fixture().row("FlagForm"), st->tick, std::nullopt}));
  EXPECT_EQ(st->hero_units.back().id, flag);
  // It wears its hide buff and has taken its first tick of drain.
  const std::uint32_t f = flag.index;
  EXPECT_EQ(st->ents.buff(f, 0).id, 1);
  // Drain is counted in hundredths of hit points per tick: whole points come off hp and the rest
  // waits in lifetime_acc. For example, a drain of 250 takes 2 hp and keeps 50. Needing more than
  // 100 makes sure at least one point is taken.
  const std::int32_t drain = *st->lifetime_drain_per_tick(f);
  ASSERT_GT(drain, 100);
  EXPECT_EQ(st->ents.hp[f], st->ents.max_hp[f] - drain / 100);
  EXPECT_EQ(st->lifetime_acc[f], drain % 100);

  // The tomb itself carries no button; its monster does.
  const EntityId tomb = put(*st, "TombForm");
  ASSERT_EQ(st->warps.tombs.size(), 1u);
  const TombRun& run = st->warps.tombs[0];
  EXPECT_EQ(run.tomb, tomb);
  EXPECT_EQ(run.form, fixture().row("TombForm"));
  // The tomb lays the passive monster, which shares the tomb's source and wears the hide buff in
  // slot 0. The tomb wears none.
  EXPECT_EQ(st->ents.card[run.monster.index], fixture().row("TestMonster"));
  EXPECT_EQ(st->ents.source[run.monster.index], st->ents.source[tomb.index]);
  EXPECT_EQ(st->ents.buff(run.monster.index, 0).id, 1);
  EXPECT_EQ(st->ents.buff(tomb.index, 0).id, 0);
  EXPECT_EQ(st->hero_units.back().id, run.monster);
  EXPECT_EQ(st->hero_for_button(Team::Blue, fixture().row("TombForm")), st->hero_units.size() - 1);
}

// 5000 ms is 100 ticks, so a start on tick 400 recharges at 500. Upkeep on tick 499 still leaves
// the button not ready.
TEST(Press, StartingHoldsRechargesAndReplans) {
  // A 5000 ms cooldown started on tick 400 is back from tick 500.
  {
    auto st = battle({"WarpBackForm"});
    const EntityId hero = put(*st, "WarpBackForm");
    ASSERT_TRUE(st->press_button(Team::Blue, 0));
    EXPECT_EQ(press_reason(*st), kNotReady);
    st->tick = 400;
    st->start_ability(hero.index, hero.generation);
    EXPECT_EQ(st->hero_units.back().recharge_at, 500u);
    st->tick = 499;
    st->hero_button_upkeep();
    EXPECT_EQ(press_reason(*st), kNotReady);
    st->tick = 500;
    st->hero_button_upkeep();
    EXPECT_EQ(press_reason(*st), kOk);
    ASSERT_TRUE(st->press_button(Team::Blue, 0));
    EXPECT_EQ(st->hero_units.back().uses, 2);
    // The last charge sets no recharge.
    st->hero_units.back().recharge_at = 0;
    st->start_ability(hero.index, hero.generation);
    EXPECT_EQ(st->hero_units.back().recharge_at, 0u);
    EXPECT_EQ(press_reason(*st), kSpent);
  }
  {
    auto st = battle({"OneWarpBackForm"});
    put(*st, "OneWarpBackForm");
    ASSERT_TRUE(st->press_button(Team::Blue, 0));
    EXPECT_EQ(press_reason(*st), kSpent);
  }
  // The hold: cast_ms floored to ticks (130 to 100), a deflect's active time (120) floored and
  // added less a tick.
  struct Hold {
    const char* form;
    std::int32_t stun;
    bool casting;
    bool attack_kept;
  };
  // Each hero starts with a stun of 20, a locked target and a windup of 300/200 ms. A hold that
  // drops the attack zeroes these, while BuffForm, with no hold, leaves the 20 and the attack as
  // they were.
  for (const Hold h : {Hold{"BuffForm", 20, false, true}, Hold{"CastForm", 500, true, false},
                       Hold{"CastKeepForm", 500, true, true}, Hold{"DeflectForm", 100 + 100 - 50, true, false}}) {
    auto st = battle({h.form});
    const EntityId hero = put(*st, h.form);
    const std::uint32_t s = hero.index;
    st->ents.stun_ms[s] = 20;
    st->ents.target_locked[s] = true;
    st->ents.attack_phase[s] = AttackPhase::Windup;
    st->ents.attack_ms[s] = 300;
    st->ents.attack_load_ms[s] = 200;
    st->start_ability(s, hero.generation);
    EXPECT_EQ(st->ents.stun_ms[s], std::max(h.stun, 20)) << h.form;
    EXPECT_EQ(st->hero_units.back().casting, h.casting) << h.form;
    EXPECT_EQ(st->ents.target_locked[s], h.attack_kept) << h.form;
    EXPECT_EQ(st->ents.attack_phase[s], h.attack_kept ? AttackPhase::Windup : AttackPhase::Idle) << h.form;
    EXPECT_EQ(st->ents.attack_ms[s], h.attack_kept ? 300 : 0) << h.form;
    EXPECT_EQ(st->ents.attack_load_ms[s], h.attack_kept ? 200 : 0) << h.form;
  }
}

// Each hero has a one-point route before starting, and the table decides whether starting empties
// it. Kept/Kept never empties. A replanned held route empties only a casting, non-flying hero. A
// replanned press route empties a hero that does not cast. DashForm is emptied only by the
// WithDash variant.
TEST(Press, TheRouteIsEmptiedByTheTable) {
  using P = PressRoute;
  using H = HeldPressRoute;
  struct Case {
    P press;
    H held;
    const char* form;
    bool flying;
    bool emptied;
  };
  const std::vector<Case> cases = {
      {P::Kept, H::Kept, "BuffForm", false, false},
      {P::Kept, H::Kept, "CastForm", false, false},
      {P::Kept, H::Client15535Replanned, "BuffForm", false, false},
      {P::Kept, H::Client15535Replanned, "CastForm", false, true},
      {P::Client15535Replanned, H::Kept, "BuffForm", false, true},
      {P::Client15535Replanned, H::Kept, "CastForm", false, false},
      {P::Client15535ReplannedWithDash, H::Kept, "BuffForm", false, true},
      {P::Client15535Replanned, H::Client15535Replanned, "BuffForm", false, true},
      {P::Client15535Replanned, H::Client15535Replanned, "CastForm", false, true},
      {P::Client15535Replanned, H::Client15535Replanned, "CastForm", true, false},
      {P::Client15535Replanned, H::Kept, "DashForm", false, false},
      {P::Client15535ReplannedWithDash, H::Kept, "DashForm", false, true},
  };
  for (const Case& c : cases) {
    auto st = battle({c.form});
    st->calib.press_route = c.press;
    st->calib.held_press_route = c.held;
    const EntityId hero = put(*st, c.form);
    st->ents.route[hero.index].push_back(Vec2{1, 2});
    st->ents.flying[hero.index] = c.flying;
    st->start_ability(hero.index, hero.generation);
    EXPECT_EQ(st->ents.route[hero.index].empty(), c.emptied)
        << static_cast<int>(c.press) << " " << static_cast<int>(c.held) << " " << c.form << " " << c.flying;
  }
}

// A hero with a scheduled press, and the phase run once.
struct Pressed {
  std::unique_ptr<BattleState> st;
  EntityId hero;
};

// One-button battle with its hero placed and pressed, and with no phase run yet, so each test
// chooses what the Status phase sees first.
Pressed pressed(const char* form, void (*tweak)(Calib&) = nullptr) {
  Pressed p{battle({form}, fixture(), tweak), {}};
  p.hero = put(*p.st, form);
  if (!p.st->press_button(Team::Blue, 0)) internal_failure("the press was refused");
  return p;
}

// LevelForm's trigger is 0, so one Status phase starts it, counts it down and fires it.
TEST(PressStatus, ADueAbilityFires) {
  auto st = battle({"LevelForm"});
  const EntityId hero = put(*st, "LevelForm");
  const std::int32_t level = st->ents.level[hero.index];
  ASSERT_TRUE(st->press_button(Team::Blue, 0));
  st->phase_status();
  EXPECT_TRUE(st->scheduled.empty());
  EXPECT_EQ(st->ents.level[hero.index], level + 1);
}

// CastForm's press is scheduled at 50 ms. Under a stun, the Status phase neither starts it nor
// counts it down.
TEST(PressStatus, AStunnedHeroWaitsThenStartsAfterTheMove) {
  struct Case {
    WaitedPressCast arm;
    bool late;
  };
  for (const Case c : {Case{WaitedPressCast::AfterMove, true}, Case{WaitedPressCast::StatusStart, false}}) {
    Pressed p = pressed("CastForm");
    BattleState& st = *p.st;
    st.calib.waited_press_cast = c.arm;
    const std::uint32_t s = p.hero.index;
    st.ents.stun_ms[s] = 50;
    st.phase_status();
    // Neither started nor counted down.
    ASSERT_EQ(st.scheduled.size(), 1u);
    EXPECT_EQ(st.scheduled[0].ms, 50);
    EXPECT_EQ(std::get<AbilityAction>(st.scheduled[0].action), (AbilityAction{p.hero, Team::Blue, 2, false, c.late}));
    st.ents.stun_ms[s] = 0;
    st.phase_status();
    // Started, counted down and fired in the same phase.
    EXPECT_TRUE(st.scheduled.empty());
    // AfterMove holds the cast back to the Move phase through late_casts, while StatusStart casts
    // at once. Either way, after the move the hero casts under its 500 ms hold.
    EXPECT_EQ(st.hero_units.back().casting, !c.late);
    EXPECT_EQ(st.scratch.late_casts, c.late ? std::vector<EntityId>{p.hero} : std::vector<EntityId>{});
    st.phase_move();
    EXPECT_TRUE(st.scratch.late_casts.empty());
    EXPECT_TRUE(st.hero_units.back().casting);
    EXPECT_EQ(st.ents.stun_ms[s], 500);
  }
}

// Deploying, stunned, jumping without a route, dashing, standing in a dash, or wearing a buff that
// stops all movement keeps the hero from starting, while a mere slow does not. A started press
// counts down one 50 ms tick, from 5050 to 5000.
TEST(PressStatus, WhatKeepsAHeroFromStarting) {
  struct Case {
    const char* name;
    std::function<void(BattleState&, std::uint32_t)> setup;
    bool starts;
  };
  const std::vector<Case> cases = {
      {"free", nullptr, true},
      {"deploying", [](BattleState& s, std::uint32_t h) { s.ents.deploy_ms[h] = 1; }, false},
      {"stunned", [](BattleState& s, std::uint32_t h) { s.ents.stun_ms[h] = 1; }, false},
      {"jumping with no route", [](BattleState& s, std::uint32_t h) { s.ents.jumping[h] = true; }, false},
      {"dashing", [](BattleState& s, std::uint32_t h) { s.ents.dash_state[h] = DashState::Dashing; }, false},
      {"standing in a dash", [](BattleState& s, std::uint32_t h) { s.ents.dash_state[h] = DashState::Standing; }, false},
      {"held still by a buff",
       [](BattleState& s, std::uint32_t h) {
         for (std::size_t b = 0; b < s.db().buffs.size(); ++b) {
           if (s.db().buffs[b].speed_pct <= -100) {
             // A buff id stores the table index plus one.
             s.ents.buff(h, 2).id = static_cast<std::uint16_t>(b + 1);
             return;
           }
         }
         FAIL() << "the table has no stopping buff";
       },
       false},
      {"a buff that only slows",
       [](BattleState& s, std::uint32_t h) {
         for (std::size_t b = 0; b < s.db().buffs.size(); ++b) {
           if (s.db().buffs[b].speed_pct > -100 && s.db().buffs[b].speed_pct < 0) {
             s.ents.buff(h, 0).id = static_cast<std::uint16_t>(b + 1);
             return;
           }
         }
       },
       true},
  };
  for (const Case& c : cases) {
    Pressed p = pressed("LateForm");
    if (c.setup) c.setup(*p.st, p.hero.index);
    p.st->phase_status();
    ASSERT_EQ(p.st->scheduled.size(), 1u) << c.name;
    const auto& a = std::get<AbilityAction>(p.st->scheduled[0].action);
    EXPECT_EQ(a.started, c.starts) << c.name;
    EXPECT_EQ(p.st->scheduled[0].ms, c.starts ? 5000 : 5050) << c.name;
  }
}

// A jumping hero is mid-jump while its landing is more than two jump steps away (one step
// beyond its speed), in millitiles.
TEST(PressStatus, MidJumpByTheDistanceLeft) {
  auto st = battle({"LateForm"});
  const std::uint32_t h = put(*st, "LateForm").index;
  // The jump block goes on a copy of the card table, which core_cards_of then installs in the
  // battle in place of the shared one.
  auto cards = std::make_shared<CardDb>(st->db());
  cards->card_mut(fixture().row("LateForm")).jump = JumpDef{100, 0};
  st->cards = core_cards_of(cards);
  st->ents.jumping[h] = true;
  const Vec2 at = st->ents.pos[h];
  // With jump speed 100, 300 native units left still counts as mid-jump and 299 does not.
  for (const auto& [left, mid] : {std::pair{300, true}, std::pair{299, false}}) {
    st->ents.route[h].assign(1, Vec2{at.x, at.y + left * 18});
    EXPECT_EQ(st->mid_jump(h), mid) << left;
  }
}

TEST(PressStatus, AHeroGoneBeforeTheFireGivesTheCostBack) {
  struct Case {
    std::int64_t mana;
    bool started;
    std::int64_t after;
  };
  // Each case is mana before removal, whether the hero had started, and mana after. The 2-elixir
  // cost comes back whether or not the ability started, but not beyond ten: 3 becomes 5, 9 becomes
  // 10, and 10 stays 10.
  for (const Case c : {Case{3, false, 5}, Case{3, true, 5}, Case{9, true, 10}, Case{10, false, 10}}) {
    Pressed p = pressed("LateForm");
    BattleState& st = *p.st;
    // One Status phase here starts the hero before it is removed.
    if (c.started) st.phase_status();
    st.players[0].mana = elixir(st, c.mana);
    st.ents.remove(p.hero);
    st.phase_status();
    EXPECT_TRUE(st.scheduled.empty());
    EXPECT_EQ(st.players[0].mana, elixir(st, c.after)) << c.mana << " " << c.started;
  }
}

TEST(PressStatus, ADashCountsAsEndedNearItsGoal) {
  {
    // Without a dash block a dash never counts as ended.
    Pressed p = pressed("LateForm");
    p.st->ents.dash_state[p.hero.index] = DashState::Dashing;
    EXPECT_TRUE(p.st->scheduled_ability_filter().empty());
  }
  {
    // A dash of constant time: over 500 ms (10 ticks) and 4 ticks after its mark.
    Pressed p = pressed("TimedForm");
    BattleState& st = *p.st;
    st.ents.dash_state[p.hero.index] = DashState::Dashing;
    st.ents.dash_mark[p.hero.index] = st.tick - 13;
    EXPECT_TRUE(st.scheduled_ability_filter().empty());
    st.ents.dash_mark[p.hero.index] = st.tick - 14;
    EXPECT_EQ(st.scheduled_ability_filter(), std::vector<EntityId>{p.hero});
    st.phase_status();
    EXPECT_TRUE(std::get<AbilityAction>(st.scheduled[0].action).started);
  }
  // Otherwise: ended without a live target, or with its goal or its target within two steps of
  // half its speed (500 native units each).
  struct Case {
    const char* name;
    std::int32_t goal_native;  // ahead of the hero along y
    std::int32_t target_native;
    // Distance ahead along y of the red knight used as the dash target, in the same native units.
    bool target;
    bool ended;
  };
  // Fast dashes at 1000, so each step is 500 native units. A goal at 1000 counts as ended and one
  // at 1001 does not.
  for (const Case c : {Case{"no target", 5000, 5000, false, true}, Case{"goal in one step", 400, 9000, true, true},
                       Case{"goal in two steps", 1000, 9000, true, true}, Case{"goal past two steps", 1001, 9000, true, false},
                       Case{"target in reach after a step", 3000, 1200, true, true},
                       Case{"target out of reach", 3000, 9000, true, false}}) {
    Pressed p = pressed("FastForm");
    BattleState& st = *p.st;
    const std::uint32_t s = p.hero.index;
    const Vec2 at = st.ents.pos[s];
    st.ents.dash_state[s] = DashState::Dashing;
    st.ents.dash_goal[s] = Vec2{at.x, at.y + c.goal_native * 18};
    if (c.target) st.ents.dash_target[s] = put(st, fixture().row("Knight"), Team::Red, {at.x, at.y + c.target_native * 18});
    EXPECT_EQ(st.scheduled_ability_filter().size(), c.ended ? 1u : 0u) << c.name;
  }
}

// Presses whenever a button is ready, for the ticks from..to, noting the hash after each tick.
std::size_t run_pressing(BattleState& st, std::uint32_t ticks, std::vector<std::uint64_t>& hashes) {
  std::size_t presses = 0;
  for (std::uint32_t i = 0; i < ticks && !decided(st.outcome); ++i) {
    // Three buttons, matching the three forms
    // PressedBattlesSavedAndLoadedContinueWithTheSameHashes places. A missing button fails the
    // check and is skipped.
    for (std::size_t b = 0; b < 3; ++b) {
      if (!st.check_press(Team::Blue, b)) continue;
      EXPECT_TRUE(st.press_button(Team::Blue, b)) << "a checked press was refused";
      ++presses;
    }
    st.tick_once();
    hashes.push_back(st.state_hash(false));
  }
  return presses;
}

TEST(PressBattle, PressedBattlesSavedAndLoadedContinueWithTheSameHashes) {
  // Even seeds queue presses under a 3-tick delay, and odd seeds press at once. Each seed places
  // its heroes on a different x.
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    auto st = battle({"WarpBackForm", "CastForm", "LateForm"});
    st->command_delay_ticks[0] = seed % 2 == 0 ? 3 : 0;
    const std::int32_t x = static_cast<std::int32_t>(60000 + seed * 30000);
    put(*st, fixture().row("WarpBackForm"), Team::Blue, {x, 150000});
    put(*st, fixture().row("CastForm"), Team::Blue, {x, 160000});
    put(*st, fixture().row("LateForm"), Team::Blue, {x, 170000});
    put(*st, fixture().row("Knight"), Team::Red, {x, 260000});
    // Parsed as 7 + ((seed * 23) % 60), so seeds 1 to 4 save at ticks 30, 53, 16 and 39.
    const std::uint32_t save_at = 7 + seed * 23 % 60;
    std::vector<std::uint64_t> before;
    run_pressing(*st, save_at, before);
    const std::string text = st->save();
    std::vector<std::uint64_t> kept;
    // The presses counted after the save prove the continuation actually pressed buttons.
    EXPECT_GT(run_pressing(*st, 120, kept), 0u);
    auto loaded = BattleState::load(text, fixture().db, st->arena);
    ASSERT_TRUE(loaded) << loaded.error();
    // The loaded battle takes the running battle's card view before it steps, so both continue on
    // the same cards.
    loaded->cards = st->cards;
    std::vector<std::uint64_t> again;
    run_pressing(*loaded, 120, again);
    EXPECT_EQ(again, kept) << "seed " << seed << " saved at " << save_at;
  }
}

}  // namespace press_test
}  // namespace kobrant
