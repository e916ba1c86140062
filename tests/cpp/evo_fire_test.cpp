// The fire of evolved forms: the stage and far-shot damages, the spear shot, the reach of a snipe
// or a spear throw, the far shot's pick at its moments and the stage record's mark.
#include <gtest/gtest.h>

#include "card/level.hpp"
#include "combat/combat.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace evo_fire_test {

using combat_test::board;
using combat_test::card;
using combat_test::CalibEdit;
using combat_test::CardEdit;

// The evolved unit's card: the decks of the test battles hold the knight, and a deck's card may
// not be an evolved form.
constexpr const char* kUnit = "MiniPekka";

// A value of the unit's card at level 11.
std::int32_t at11(const combat_test::Board& b, std::int32_t v) {
  return v * *level_multiplier(*b.db, b.row(kUnit), 11) / 100;
}

// An evolved form of a card, made in the test: its base is the card itself.
void evolve(CardDb& db, const char* name, EvoDef e) {
  e.base = *db.find(name);
  card(db, name).evo = std::move(e);
}

// A unit of an evolved form facing an enemy knight, with the battle's judge letting it down.
struct Duel {
  combat_test::Board b;
  EntityId a, t;
  std::vector<std::uint32_t> victims;
  Duel(const char* attacker, Vec2 at, Vec2 target_at, const CardEdit& cards = {}, const CalibEdit& calib = {})
      : b(board(cards, calib)) {
    b.st->cards = combat_test::let_through(*b.st, b.row(attacker));
    b.clear_towers();
    a = b.put(Team::Blue, attacker, at);
    t = b.put(Team::Red, "Knight", target_at);
    b.st->ents.target[a.index] = t;
  }
  BattleState& st() { return *b.st; }
  void fire_now() {
    BattleState& s = st();
    CombatCtx ctx{s.ents, s.grid, *b.db, s.calib, s.dmg, s.effects, victims, s.tick, s.projectiles};
    fire(ctx, a.index, t, {}, s.rng, s.client_rng);
  }
};

EvoDef staged() {
  EvoDef e;
  e.stages = StagesDef{{100, 200, 300, 400}, {2, 4, 6}, 6, 2000};
  return e;
}

TEST(EvoFire, TheStageCounterPicksTheDamage) {
  struct Case {
    std::uint8_t count;
    std::int32_t damage;
  };
  for (const Case& c : {Case{0, 100}, Case{1, 100}, Case{2, 200}, Case{3, 200}, Case{4, 300}, Case{5, 300},
                        Case{6, 400}, Case{255, 400}}) {
    Duel d(kUnit, {90000, 90000}, {90000, 100000}, [](CardDb& db) { evolve(db, kUnit, staged()); });
    d.st().ents.combo_ix[d.a.index] = c.count;
    d.fire_now();
    ASSERT_EQ(d.st().dmg.hits.size(), 1u);
    EXPECT_EQ(d.st().dmg.hits[0].amount, at11(d.b, c.damage)) << int{c.count};
  }
  // Thresholds out of order: the stage is the first threshold the count is below.
  Duel d(kUnit, {90000, 90000}, {90000, 100000}, [](CardDb& db) {
    EvoDef e = staged();
    e.stages->below = {3, 2, 5};
    evolve(db, kUnit, e);
  });
  d.st().ents.combo_ix[d.a.index] = 4;
  d.fire_now();
  EXPECT_EQ(d.st().dmg.hits.at(0).amount, at11(d.b, 300));
}

TEST(EvoFire, AFarShotReplacesTheDamageOfItsEntry) {
  struct Case {
    std::uint8_t seq;
    bool charged;
    std::int32_t damage;  // before the level
  };
  // The far shot's damage replaces even a charge's; buffs still apply after it.
  for (const Case& c : {Case{0, false, 0}, Case{1, false, 700}, Case{1, true, 700}, Case{0, true, 900}}) {
    Duel d(kUnit, {90000, 90000}, {90000, 100000}, [](CardDb& db) {
      EvoDef e;
      e.far_shot = FarShotDef{3000, 700};
      evolve(db, kUnit, e);
      ChargeDef charge;
      charge.damage_special = 900;
      card(db, kUnit).charge = charge;
    });
    BattleState& st = d.st();
    st.ents.damage[d.a.index] = 100;
    st.ents.attack_seq[d.a.index] = c.seq;
    st.ents.charged[d.a.index] = c.charged;
    d.fire_now();
    ASSERT_EQ(st.dmg.hits.size(), 1u);
    EXPECT_EQ(st.dmg.hits[0].amount, c.damage == 0 ? 100 : at11(d.b, c.damage)) << int{c.seq} << c.charged;
  }
}

EvoDef spear() {
  EvoDef e;
  e.spear = SpearDef{36000, 108000, 600, 40, 150, 30, 1500, 100, 200};
  return e;
}

TEST(EvoFire, TheSpearShotCarriesItsOwnLoad) {
  Duel d(kUnit, {90000, 90000}, {90000, 190000}, [](CardDb& db) {
    evolve(db, kUnit, spear());
    // What the spear does not take: the card's hit buff, and the enchant of a hit.
    card(db, kUnit).attack_buff = BuffApply{0, 1000};
    card(db, kUnit).attack_buff_first = true;
    EnchantDef en;
    en.period = 1;
    en.added = 40;
    card(db, "Archer").enchant = en;
  });
  BattleState& st = d.st();
  st.ents.attack_seq[d.a.index] = 1;
  st.ents.enchant[d.a.index] = EnchantSlot{d.t, d.b.row("Archer"), 11, 1, 0};
  d.fire_now();
  EXPECT_TRUE(st.dmg.hits.empty());
  ASSERT_EQ(st.projectiles.size(), 1u);
  const Projectile& p = st.projectiles[0];
  const CardDef& knight = d.b.db->card(d.b.row(kUnit));
  // 600 subtiles out along the aim, truncated to whole millitiles (33 x 18).
  EXPECT_EQ(p.pos, (Vec2{90000, 90594}));
  EXPECT_TRUE(p.fresh);
  EXPECT_EQ(p.aim, (Vec2{90000, 190000}));
  EXPECT_EQ(p.target, d.t);
  EXPECT_EQ(p.firer, d.a);
  EXPECT_EQ(p.speed, 40 * 18);
  EXPECT_EQ(p.damage, at11(d.b, 150));
  EXPECT_EQ(p.crown_pct, 30);
  EXPECT_EQ(p.splash, 0);
  EXPECT_EQ(p.pulse, 0);
  EXPECT_EQ(p.bonus, 0);
  EXPECT_EQ(p.bonus_crown, 0);
  EXPECT_FALSE(p.buff);
  EXPECT_FALSE(p.buff_first);
  EXPECT_FALSE(p.fixed);
  EXPECT_EQ(p.hits_air, knight.attacks_air);
  EXPECT_EQ(p.hits_ground, knight.attacks_ground);
  EXPECT_EQ(p.trail, (SpearTrail{d.b.row(kUnit), 11, 0, 0}));
  EXPECT_FALSE(p.release);
  EXPECT_FALSE(p.straight || p.chain || p.bounce || p.carrier);

  // Out of spear mode the same unit strikes; with a shot spawn its spear releases at the landing.
  Duel m(kUnit, {90000, 90000}, {90000, 100000}, [](CardDb& db) { evolve(db, kUnit, spear()); });
  m.fire_now();
  EXPECT_EQ(m.st().dmg.hits.size(), 1u);
  EXPECT_TRUE(m.st().projectiles.empty());
  Duel r(kUnit, {90000, 90000}, {90000, 190000}, [](CardDb& db) {
    EvoDef e = spear();
    e.shot_spawn = ShotSpawnDef{FormUnit{*db.find("Knight")}, 0};
    evolve(db, kUnit, e);
  });
  r.st().ents.attack_seq[r.a.index] = 1;
  r.fire_now();
  ASSERT_EQ(r.st().projectiles.size(), 1u);
  EXPECT_EQ(r.st().projectiles[0].release, (std::pair<std::uint16_t, std::int32_t>{r.b.row(kUnit), 11}));
}

TEST(EvoFire, ABouncingShotStartsItsBounceWhereItIsBorn) {
  // A plain shot of a far-shot form: the far shot's damage, with the bounce starting empty.
  for (const int seq : {0, 1}) {
    Duel d("Musketeer", {90000, 90000}, {90000, 190000}, [](CardDb& db) {
      EvoDef e;
      e.far_shot = FarShotDef{36000, 500};
      e.bounce = BounceDef{3, 54000};
      e.base = *db.find("Musketeer");
      card(db, "Musketeer").evo = e;
    });
    BattleState& st = d.st();
    st.ents.attack_seq[d.a.index] = static_cast<std::uint8_t>(seq);
    d.fire_now();
    ASSERT_EQ(st.projectiles.size(), 1u);
    const Projectile& p = st.projectiles[0];
    ASSERT_TRUE(p.bounce);
    EXPECT_EQ(*p.bounce, (BounceHop{3, 54000, p.pos, {}}));
    EXPECT_FALSE(p.trail);
    const std::int32_t plain = st.ents.damage[d.a.index];
    const std::int32_t far = 500 * *level_multiplier(*d.b.db, d.b.row("Musketeer"), 11) / 100;
    EXPECT_EQ(p.damage, seq == 1 ? far : plain) << seq;
  }
}

// Sets the target `gap` subtiles beyond the edge of the attacker's body, on the attacker's aim.
void place(Duel& d, std::int32_t gap) {
  BattleState& st = d.st();
  const std::int32_t edge = st.ents.radius[d.a.index] + st.ents.radius[d.t.index];
  st.ents.pos[d.a.index] = Vec2{90000, 90000};
  st.ents.pos[d.t.index] = Vec2{90000, 90000 + edge + gap};
  st.ents.target[d.a.index] = d.t;
  st.rebuild_grid();
}

constexpr std::int32_t kSnipeReach = 162000;

TEST(EvoAttack, TheSelectedEntryGivesTheReach) {
  struct Case {
    bool snipe, spear;
    std::uint8_t seq;
    std::int32_t gap;  // beyond the entry's reach when positive
    std::int32_t reach;  // 0: the card's range
    bool swings;
  };
  const std::int32_t max = spear().spear->max;
  const Case cases[] = {
      {false, true, 0, 0, 0, true},           {false, true, 0, 1, 0, false},
      {false, true, 1, 0, max, true},         {false, true, 1, 1, max, false},
      {true, false, 1, 0, kSnipeReach, true}, {true, false, 1, 1, kSnipeReach, false},
      {true, true, 1, 0, kSnipeReach, true},  {true, false, 0, 1, 0, false},
      {false, false, 1, 1, 0, false},
  };
  for (const Case& c : cases) {
    Duel d(kUnit, {90000, 90000}, {90000, 100000}, [&](CardDb& db) {
      EvoDef e;
      if (c.snipe) e.snipe = SnipeDef{3, 0, 0, 0, 0, false, false, kSnipeReach, 40, 100, 100};
      if (c.spear) e.spear = spear().spear;
      evolve(db, kUnit, e);
    });
    BattleState& st = d.st();
    const std::int32_t reach = c.reach != 0 ? c.reach : d.b.db->card(d.b.row(kUnit)).range;
    place(d, reach + c.gap);
    st.ents.attack_seq[d.a.index] = c.seq;
    // One pass: the target stands in reach of the entry or not.
    st.phase_attack();
    EXPECT_EQ(st.ents.attack_phase[d.a.index] != AttackPhase::Idle, c.swings)
        << c.snipe << c.spear << int{c.seq} << " gap " << c.gap;
  }
}

TEST(EvoAttack, ASpearThrowIsAShot) {
  for (const int seq : {0, 1}) {
    Duel d(kUnit, {90000, 90000}, {90000, 100000}, [](CardDb& db) { evolve(db, kUnit, spear()); });
    BattleState& st = d.st();
    // A target in both reaches, so that either entry swings at it.
    place(d, 500);
    st.ents.attack_seq[d.a.index] = static_cast<std::uint8_t>(seq);
    bool fired = false;
    for (int i = 0; i < 40 && !fired; ++i) {
      st.projectiles.clear();
      st.dmg.hits.clear();
      st.phase_attack();
      fired = st.ents.attack_phase[d.a.index] == AttackPhase::Cooldown;
    }
    ASSERT_TRUE(fired) << seq;
    EXPECT_EQ(st.projectiles.size(), seq == 1 ? 1u : 0u);
    EXPECT_EQ(st.dmg.hits.size(), seq == 1 ? 0u : 1u);
    // A shot notes the unit it was fired at and whether it flew beyond the card's own reach.
    EXPECT_EQ(st.ents.fired_at[d.a.index] == std::optional<EntityId>{d.t}, seq == 1);
    EXPECT_FALSE(st.ents.launched_beyond[d.a.index]);
  }
}

TEST(EvoAttack, AFarShotPicksByDistance) {
  struct Case {
    AttackSelectRange rule;
    std::int32_t gap;  // from the far-shot range, by the rule's own measure
    std::uint8_t seq;
  };
  const Case cases[] = {{AttackSelectRange::RangePlusBothRadii, 0, 0},
                        {AttackSelectRange::RangePlusBothRadii, 1, 1},
                        {AttackSelectRange::CentreDistance, 0, 0},
                        {AttackSelectRange::CentreDistance, 1, 1}};
  for (const Case& c : cases) {
    std::int32_t far = 0;
    Duel d(kUnit, {90000, 90000}, {90000, 100000}, [&](CardDb& db) {
      far = card(db, kUnit).range / 2;
      EvoDef e;
      e.far_shot = FarShotDef{far, 700};
      evolve(db, kUnit, e);
    }, [&](Calib& k) { k.attack_select_range = c.rule; });
    BattleState& st = d.st();
    const std::int32_t edge = st.ents.radius[d.a.index] + st.ents.radius[d.t.index];
    place(d, far + c.gap - (c.rule == AttackSelectRange::CentreDistance ? edge : 0));
    st.phase_attack();
    ASSERT_NE(st.ents.attack_phase[d.a.index], AttackPhase::Idle);
    EXPECT_EQ(st.ents.attack_seq[d.a.index], c.seq) << int(c.rule) << " " << c.gap;
  }
}

TEST(EvoAttack, AFarShotPicksAtItsMoment) {
  // Hit speed 1000, load 400: the swing's load starts where its progress reaches 600, on the
  // fourth pass of a fresh swing (450, 500, 550, 600); the hits come on the twelfth (1000) and
  // the 32nd (2000), the next load start on the 24th (1600).
  struct Case {
    FarShotSelectMoment moment;
    AttackSelectMoment select;
    int first;  // the pass on which the far shot is picked
    int again;  // the pass on which a target come near is picked again
  };
  const Case cases[] = {
      {FarShotSelectMoment::AsAttackSelect, AttackSelectMoment::AtSwingStart, 1, 32},
      {FarShotSelectMoment::AsAttackSelect, AttackSelectMoment::AtFire, 12, 32},
      {FarShotSelectMoment::Client15535AtLoadStart, AttackSelectMoment::AtSwingStart, 4, 24},
      {FarShotSelectMoment::Client15535AtLoadStart, AttackSelectMoment::AtFire, 4, 24},
  };
  for (const Case& c : cases) {
    std::int32_t far = 0;
    Duel d(kUnit, {90000, 90000}, {90000, 100000}, [&](CardDb& db) {
      CardDef& k = card(db, kUnit);
      k.hit_speed_ms = 1000;
      k.load_time_ms = 400;
      far = k.range / 2;
      EvoDef e;
      e.far_shot = FarShotDef{far, 700};
      evolve(db, kUnit, e);
    }, [&](Calib& k) {
      k.far_shot_select_moment = c.moment;
      k.attack_select_moment = c.select;
    });
    BattleState& st = d.st();
    st.ents.attack_load_ms[d.a.index] = 0;
    place(d, far + 1000);
    int first = 0, again = 0;
    for (int pass = 1; pass <= 40; ++pass) {
      st.phase_attack();
      const std::uint8_t seq = st.ents.attack_seq[d.a.index];
      if (first == 0 && seq == 1) first = pass;
      if (first != 0 && again == 0 && seq == 0) again = pass;
      // Once the first hit is in, the target steps near.
      if (pass == 12) place(d, far - 1000);
    }
    EXPECT_EQ(first, c.first) << int(c.moment) << int(c.select);
    EXPECT_EQ(again, c.again) << int(c.moment) << int(c.select);
  }
}

TEST(EvoAttack, AStageRecordIsMarkedWhenASwingStarts) {
  Duel d(kUnit, {90000, 90000}, {90000, 100000}, [](CardDb& db) { evolve(db, kUnit, staged()); });
  BattleState& st = d.st();
  const EntityId other = d.b.put(Team::Blue, kUnit, {30000, 30000});
  st.evo.stages = {IdU32{other, 7}, IdU32{d.a, 3}};
  place(d, 1000000);  // out of reach: no swing
  st.tick = 40;
  st.phase_attack();
  EXPECT_EQ(st.evo.stages[1].second, 3u);
  place(d, 0);
  st.tick = 41;
  st.phase_attack();
  ASSERT_NE(st.ents.attack_phase[d.a.index], AttackPhase::Idle);
  EXPECT_EQ(st.evo.stages, (std::vector<IdU32>{{other, 7}, {d.a, 41}}));
  // A swing under way marks nothing.
  st.tick = 42;
  st.phase_attack();
  EXPECT_EQ(st.evo.stages[1].second, 41u);
}

}  // namespace evo_fire_test
}  // namespace kobrant
