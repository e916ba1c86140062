// What evolved forms add to shots in flight: fireworks where a line ends or a carrier lands, the
// freeze volley's area and the dart's poison where a shot comes down, the areas those casts
// leave with no unit to carry them, and the units a poison hit takes.
#include <gtest/gtest.h>

#include <variant>

#include "combat/combat.hpp"
#include "combat_support.hpp"

namespace kobrant {
namespace flight_evo_test {

using combat_test::card;
using combat_test::CardEdit;

constexpr Vec2 kAt{90000, 90000};

// An area of 60 on enemy ground units within 1500, applied at once; `stay` keeps it when the
// unit carrying it is gone.
AttachedArea burst(std::int32_t damage, bool stay) {
  AttachedArea a;
  a.hit.damage = damage;
  a.hit.radius = 1500;
  a.hit.hits_ground = true;
  a.hit.only_enemies = true;
  a.level_scaled = false;
  a.life_ms = 100;
  a.stay = stay;
  return a;
}

EvoDef with_fireworks(bool stay) {
  EvoDef evo;
  evo.fireworks = FireworksDef{burst(60, stay), burst(30, stay)};
  return evo;
}

// A battle without towers whose Musketeer may carry an evolved form.
struct Field {
  combat_test::Board b;
  std::vector<Projectile> made;
  std::vector<std::uint32_t> victims;
  explicit Field(const CardEdit& cards = {}) : b(combat_test::board(cards)) { b.clear_towers(); }
  CombatCtx ctx() {
    BattleState& st = *b.st;
    return CombatCtx{st.ents, st.grid, *b.db, st.calib, st.dmg, st.effects, victims, st.tick, made,
                     &st.scratch.outcomes, {}};
  }
  const std::vector<ReleasedArea>& casts() const { return b.st->scratch.outcomes.released_areas; }
  // A Blue shot of the Musketeer at level 9 with a line part.
  Projectile line(Vec2 pos, Vec2 aim) {
    Projectile p;
    p.team = Team::Blue;
    p.pos = pos;
    p.aim = aim;
    p.speed = 18 * 18;  // 18 millitiles a tick
    p.damage = 100;
    p.hits_ground = true;
    p.firer_card = b.row("Musketeer");
    p.src_level = 9;
    Straight s;
    s.origin = pos;
    s.reach = 100;
    s.only_enemies = true;
    p.straight = s;
    return p;
  }
  // A Blue shot on the Red unit, landing on its next step.
  Projectile arriving(EntityId enemy) const {
    Projectile p;
    p.team = Team::Blue;
    p.target = enemy;
    p.aim = b.st->ents.pos[enemy.index];
    p.pos = p.aim;
    p.speed = 18 * 18;
    return p;
  }
  // The hits the battle's damage buffer holds on the unit.
  std::int32_t hit_on(EntityId u) const {
    std::int32_t sum = 0;
    for (const Hit& h : b.st->dmg.hits) sum += h.target == u ? h.amount : 0;
    return sum;
  }
};

TEST(FlightEvo, ALineShotBurstsWhereItsLineEnds) {
  struct Case {
    const char* what;
    bool evolved;
    bool firer_card;
    Vec2 aim;
    bool stop_on_hit;
    std::int32_t period;  // an out-and-back throw at the end of its period when above 0
    bool ends;
    Vec2 burst_at;
  };
  const Vec2 far{90000, 99000};
  const Case cases[] = {
      {"the step that would reach the aim", true, true, {90000, 90100}, false, 0, true, kAt},
      {"a stop on its first hit", true, true, far, true, 0, true, {90000, 90324}},
      {"a pass through a unit", true, true, far, false, 0, false, {}},
      {"a throw come home", true, true, far, false, 2, true, kAt},
      {"a form without fireworks", false, true, {90000, 90100}, false, 0, true, {}},
      {"a shot of no card", true, false, {90000, 90100}, false, 0, true, {}},
  };
  for (const Case& c : cases) {
    Field f([&](CardDb& db) {
      if (c.evolved) card(db, "Musketeer").evo = with_fireworks(true);
    });
    f.b.put(Team::Red, "Knight", {90000, 90324});
    Projectile p = f.line(kAt, c.aim);
    p.straight->stop_on_hit = c.stop_on_hit;
    if (c.period > 0) {
      p.straight->period = c.period;
      p.straight->t = c.period;
    }
    if (!c.firer_card) p.firer_card.reset();
    CombatCtx ctx = f.ctx();
    EXPECT_EQ(step_projectile(ctx, p), !c.ends) << c.what;
    const bool bursts = c.ends && c.evolved && c.firer_card;
    ASSERT_EQ(f.casts().size(), bursts ? 1u : 0u) << c.what;
    if (!bursts) continue;
    const ReleasedArea& r = f.casts()[0];
    EXPECT_EQ(r.at, c.burst_at) << c.what;
    EXPECT_EQ(r.code, std::optional<std::uint8_t>{252}) << c.what;
    EXPECT_EQ(r.card, f.b.row("Musketeer")) << c.what;
    EXPECT_EQ(r.level, 9) << c.what;
    EXPECT_EQ(r.team, Team::Blue) << c.what;
    EXPECT_FALSE(r.source.has_value()) << c.what;
  }
}

// The area a unitless cast leaves: carried by no unit, it lands where the shot came down when
// its block stays, and ends unapplied when it does not.
TEST(FlightEvo, ACarrierBurstsWhereItLandsAndItsAreaStaysOnlyWhenItsBlockSays) {
  for (const bool stay : {true, false}) {
    Field f([&](CardDb& db) { card(db, "Musketeer").evo = with_fireworks(stay); });
    BattleState& st = *f.b.st;
    const EntityId enemy = f.b.put(Team::Red, "Knight", {90000, 93240});
    Projectile p = f.arriving(enemy);
    p.src_level = 7;
    p.carrier = Carrier{kAt, f.b.row("Musketeer"), 50, 0, 0};
    st.projectiles = {p};
    st.spells.clear();
    st.phase_projectile();
    EXPECT_TRUE(st.projectiles.empty());
    ASSERT_EQ(st.spells.size(), 1u) << stay;
    const Spell& sp = st.spells[0];
    const auto* m = std::get_if<AttachedMotion>(&sp.motion);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->part, 253);
    EXPECT_EQ(m->pos, p.aim);
    EXPECT_FALSE(st.ents.is_live(m->parent));
    EXPECT_LT(m->parent.index, st.ents.slot_count());  // a saved battle keeps it
    EXPECT_EQ(sp.level, 7);
    EXPECT_EQ(sp.card, f.b.row("Musketeer"));
    EXPECT_EQ(sp.damage, 60);
    st.dmg.hits.clear();
    ++st.tick;
    st.phase_projectile();
    EXPECT_EQ(f.hit_on(enemy), stay ? 60 : 0) << stay;
    EXPECT_TRUE(st.spells.empty()) << stay;
  }
}

TEST(FlightEvo, ASingleShotCastsTheFormsPoisonAndReleasesItsFreezeArea) {
  Field f([](CardDb& db) {
    EvoDef evo;
    DartPoisonDef dart;
    dart.checks = {1, 3, 5};
    dart.damages = {10, 20, 30};
    dart.radius = 500;
    dart.interval_ms = 1000;
    dart.hits_ground = true;
    evo.dart_poison = dart;
    FreezeVolleyDef volley;
    volley.area = burst(40, true);
    evo.freeze_volley = volley;
    card(db, "Musketeer").evo = evo;
  });
  BattleState& st = *f.b.st;
  const EntityId enemy = f.b.put(Team::Red, "Knight", {90000, 93240});
  Projectile p = f.arriving(enemy);
  p.damage = 100;
  p.firer_card = f.b.row("Musketeer");
  p.src_level = 9;
  p.release = std::pair<std::uint16_t, std::int32_t>{f.b.row("Musketeer"), 11};
  CombatCtx ctx = f.ctx();
  EXPECT_FALSE(step_projectile(ctx, p));
  ASSERT_EQ(f.casts().size(), 2u);
  const ReleasedArea& dart = f.casts()[0];
  EXPECT_EQ(dart.source, std::optional<EntityId>{enemy});
  EXPECT_EQ(dart.code, std::optional<std::uint8_t>{250});
  EXPECT_EQ(dart.level, 9);
  EXPECT_EQ(dart.at, p.aim);
  const ReleasedArea& volley = f.casts()[1];
  EXPECT_FALSE(volley.source.has_value());
  EXPECT_EQ(volley.code, std::optional<std::uint8_t>{251});
  EXPECT_EQ(volley.level, 11);
  EXPECT_EQ(volley.at, p.aim);

  st.spells.clear();
  apply_released_areas(st, f.casts());
  ASSERT_EQ(st.evo.poisons.size(), 1u);
  EXPECT_EQ(st.evo.poisons[0].target, enemy);
  EXPECT_EQ(st.evo.poisons[0].stacks, 1u);
  ASSERT_EQ(st.spells.size(), 1u);
  const auto* m = std::get_if<AttachedMotion>(&st.spells[0].motion);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->part, 251);
  EXPECT_EQ(st.spells[0].level, 11);
  EXPECT_FALSE(st.ents.is_live(m->parent));
}

// An evolved form's impact area rides the unit the shot hit, not the landing point.
TEST(FlightEvo, AnImpactAreaIsBoundToTheUnitHit) {
  Field f([](CardDb& db) {
    EvoDef evo;
    evo.impact_area = burst(40, false);
    card(db, "Musketeer").evo = evo;
  });
  BattleState& st = *f.b.st;
  const EntityId enemy = f.b.put(Team::Red, "Knight", {90000, 93240});
  st.spells.clear();
  const ReleasedArea hit{enemy, 9, kAt, std::nullopt, f.b.row("Musketeer"), Team::Blue};
  apply_released_areas(st, std::span<const ReleasedArea>(&hit, 1));
  ASSERT_EQ(st.spells.size(), 1u);
  const auto* m = std::get_if<AttachedMotion>(&st.spells[0].motion);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->part, 254);
  EXPECT_EQ(m->parent, enemy);
}

// A spear's pulsing area lands without its first pulse: it waits one period less the tick it is made in.
TEST(FlightEvo, ASpearsPulsingAreaWaitsOutItsFirstPeriod) {
  Field f([](CardDb& db) {
    EvoDef evo;
    evo.spear = SpearDef{};
    CardDef& m = card(db, "Musketeer");
    m.evo = evo;
    m.projectile_area = SpellDef{shape::PulsingAreaEffect{SpellHit{}, 4000, 500, std::nullopt}};
  });
  BattleState& st = *f.b.st;
  st.spells.clear();
  const ReleasedArea landed{std::nullopt, 9, kAt, std::nullopt, f.b.row("Musketeer"), Team::Blue};
  apply_released_areas(st, std::span<const ReleasedArea>(&landed, 1));
  ASSERT_EQ(st.spells.size(), 1u);
  const auto* m = std::get_if<PulsingMotion>(&st.spells[0].motion);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->pulse.next_ms, 500 - st.calib.tick_ms);
}

TEST(FlightEvo, PoisonVictims) {
  struct Case {
    const char* what;
    std::optional<std::int32_t> past_edge;  // subtiles beyond touching the circle; none: on its centre
    bool flying;
    std::int32_t grounded_ms;
    bool own;
    std::int32_t hp;
    bool hits_air;
    bool hits_ground;
    bool taken;
  };
  // The poison's circle is 1000 around kAt.
  const Case cases[] = {
      {"a ground unit in the circle", std::nullopt, false, 0, false, 100, false, true, true},
      {"a ground unit to a poison of air only", std::nullopt, false, 0, false, 100, true, false, false},
      {"a flier to a poison of ground only", std::nullopt, true, 0, false, 100, false, true, false},
      {"a grounded flier to a poison of ground only", std::nullopt, true, 1, false, 100, false, true, true},
      {"a flier to a poison of air", std::nullopt, true, 0, false, 100, true, false, true},
      {"touching the circle with its edge", 0, false, 0, false, 100, false, true, true},
      {"one subtile beyond it", 1, false, 0, false, 100, false, true, false},
      {"a unit of the poison's side", std::nullopt, false, 0, true, 100, false, true, false},
      {"a unit at no hitpoints", std::nullopt, false, 0, false, 0, false, true, false},
  };
  for (const Case& c : cases) {
    Field f;
    Entities& e = f.b.st->ents;
    const EntityId u = f.b.put(c.own ? Team::Blue : Team::Red, "Knight", kAt);
    if (c.past_edge) e.pos[u.index].x = kAt.x + 1000 + e.radius[u.index] + *c.past_edge;
    e.flying[u.index] = c.flying;
    e.grounded_ms[u.index] = c.grounded_ms;
    e.hp[u.index] = c.hp;
    std::uint32_t from = 0;
    const auto v = poison_victims(e, from, Team::Blue, kAt, 1000, c.hits_air, c.hits_ground);
    EXPECT_EQ(v.has_value(), c.taken) << c.what;
    if (v) {
      EXPECT_EQ(*v, u) << c.what;
    }
  }
}

TEST(FlightEvo, PoisonVictimsGoOnWhereTheyLeftOff) {
  Field f;
  const EntityId a = f.b.put(Team::Red, "Knight", kAt);
  f.b.put(Team::Red, "Knight", {kAt.x, kAt.y + 30000});  // out of reach
  const EntityId c = f.b.put(Team::Red, "Knight", {kAt.x + 300, kAt.y});
  const Entities& e = f.b.st->ents;
  std::uint32_t from = 0;
  std::vector<EntityId> got;
  while (const auto v = poison_victims(e, from, Team::Blue, kAt, 1000, false, true)) got.push_back(*v);
  std::vector<EntityId> want{a, c};
  if (c.index < a.index) std::swap(want[0], want[1]);
  EXPECT_EQ(got, want);
  EXPECT_EQ(from, e.slot_count());
}

}  // namespace flight_evo_test
}  // namespace kobrant
