// Line shots: the launch of a straight volley (fans, holds, throws, the collision columns), the
// parts a plain shot carries at launch, the hit test of a line shot, and its flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "card/card_db.hpp"
#include "combat/combat.hpp"
#include "combat_support.hpp"
#include "arena/shipped_arena.hpp"
#include "fixed/geometry.hpp"

namespace kobrant {
namespace combat_line_test {

using combat_test::board;
using combat_test::card;
using combat_test::CalibEdit;
using combat_test::CardEdit;

// A tile is 18000 subtiles; a Knight's radius half of one.
constexpr std::int32_t kTile = 18000;
constexpr Vec2 kFrom{90000, 90000};
constexpr Vec2 kAt{90000, 90000 + 5 * kTile};
constexpr std::int32_t kRange = 7 * kTile;

RangeShotDef range_shot(std::int32_t range = kRange) {
  RangeShotDef s;
  s.range = range;
  s.reach = 900;
  s.hits_air = true;
  s.hits_ground = true;
  s.only_enemies = true;
  return s;
}

// A Musketeer at a Knight five tiles ahead. The card edit comes after they are put down, so
// that a mechanic the battle still refuses can be fired at will.
struct Volley {
  combat_test::Board b;
  EntityId a, t;
  std::vector<std::uint32_t> victims;
  std::vector<Projectile> fresh;
  Volley(const CardEdit& cards, const CalibEdit& calib = {}, Vec2 target_at = kAt) : b(board({}, calib)) {
    b.clear_towers();
    a = b.put(Team::Blue, "Musketeer", kFrom);
    t = b.put(Team::Red, "Knight", target_at);
    if (!cards) return;
    CardDb copy = *b.db;
    cards(copy);
    b.db = std::make_shared<const CardDb>(std::move(copy));
  }
  CombatCtx ctx(std::vector<Projectile>& out) {
    return CombatCtx{b.st->ents, b.st->grid, *b.db, b.st->calib, b.st->dmg, b.st->effects, victims, b.st->tick, out};
  }
  void fire_now() {
    CombatCtx c = ctx(b.st->projectiles);
    fire(c, a.index, t, {}, b.st->rng, b.st->client_rng);
  }
  bool step(Projectile& p) {
    CombatCtx c = ctx(fresh);
    return step_projectile(c, p);
  }
  const std::vector<Projectile>& shots() const { return b.st->projectiles; }
};

CardEdit line_card(std::int32_t fan, const std::function<void(RangeShotDef&)>& edit = {}) {
  return [fan, edit](CardDb& db) {
    CardDef& c = card(db, "Musketeer");
    c.range_shot = range_shot();
    if (edit) edit(*c.range_shot);
    c.multiple_projectiles = fan;
  };
}

TEST(CombatVolley, FansTurnBySevenDegreesAlternately) {
  struct Case {
    std::int32_t n;
    std::vector<std::int32_t> angles;
  };
  const Case cases[] = {{5, {0, 7, -7, 14, -14}}, {4, {0, 7, -7, 14}}, {1, {0}}};
  for (const Case& c : cases) {
    Volley v(line_card(c.n));
    v.fire_now();
    ASSERT_EQ(v.shots().size(), c.angles.size()) << c.n;
    const CardDef& def = v.b.db->card(v.b.row("Musketeer"));
    const Vec2 birth = bearing_point(kFrom, kAt, def.projectile_start_radius, 0, Team::Blue);
    for (std::size_t k = 0; k < c.angles.size(); ++k) {
      const Projectile& p = v.shots()[k];
      EXPECT_EQ(p.aim, bearing_point(kFrom, kAt, kRange, c.angles[k], Team::Blue)) << c.n << " pellet " << k;
      EXPECT_EQ(p.pos, birth);
      EXPECT_TRUE(p.fresh);
      EXPECT_FALSE(p.fixed);
      EXPECT_EQ(p.splash, 0);
      EXPECT_EQ(p.speed, def.projectile->speed * 18);
      ASSERT_TRUE(p.straight);
      EXPECT_EQ(p.straight->origin, kFrom);
      EXPECT_EQ(p.straight->reach, 900);
      EXPECT_EQ(p.straight->start, def.projectile_start_radius);
      EXPECT_EQ(p.straight->period, 0);
      EXPECT_FALSE(p.straight->thrower);
    }
  }
}

TEST(CombatVolley, ClientGeneratorDraws) {
  // Reference values of the 32-bit generator: 0 counts as all bits set, the shift right keeps
  // the sign.
  struct Case {
    std::uint32_t state, drawn;
  };
  const Case cases[] = {{1, 270369}, {0, 253983}, {0xFFFFFFFFu, 253983}, {0x80000001u, 2147737633u},
                        {0xDEADBEEFu, 1199382711}};
  for (const Case& c : cases) {
    std::optional<std::uint32_t> client = c.state;
    Rng rng = Rng::from_seed(9);
    const Rng before = rng;
    EXPECT_EQ(client_draw(client, rng), c.drawn) << c.state;
    EXPECT_EQ(client, c.drawn);
    EXPECT_EQ(rng.state, before.state);  // a seeded generator leaves the battle's alone
  }
  std::optional<std::uint32_t> client;
  Rng rng = Rng::from_seed(9);
  Rng seed = rng;
  const std::uint32_t first = seed.next_u32() | 1u;
  std::optional<std::uint32_t> manual = first;
  Rng unused = seed;
  EXPECT_EQ(client_draw(client, rng), client_draw(manual, unused));
  EXPECT_EQ(rng.state, seed.state);  // one battle step seeds it
}

TEST(CombatVolley, TheBattleStreamSeedsOnceAndDrawsTwiceButForTheLastPellet) {
  Volley v(line_card(3, [](RangeShotDef& s) { s.random_delay_ms = 1000; }));
  Rng rng = v.b.st->rng;
  std::optional<std::uint32_t> client;
  std::vector<std::int32_t> holds;
  for (int k = 0; k < 3; ++k) {
    const auto y = static_cast<std::int32_t>(client_draw(client, rng));
    const std::uint32_t mag = y < 0 ? 0u - static_cast<std::uint32_t>(y) : static_cast<std::uint32_t>(y);
    holds.push_back(static_cast<std::int32_t>((mag % 1000 + 49) / 50));
    if (k < 2) client_draw(client, rng);
  }
  v.fire_now();
  ASSERT_EQ(v.shots().size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(v.shots()[k].straight->hold, holds[k]) << k;
  EXPECT_EQ(v.b.st->client_rng, client);
  EXPECT_EQ(v.b.st->rng.state, rng.state);
  // A later volley draws on without the battle's generator.
  const Rng battle = v.b.st->rng;
  v.fire_now();
  EXPECT_EQ(v.b.st->rng.state, battle.state);
  EXPECT_NE(v.b.st->client_rng, client);
}

TEST(CombatVolley, HoldsByArm) {
  struct Case {
    const char* what;
    CalibEdit calib;
    std::int32_t n, delay;
    // The holds from the battle generator as it stood before the volley.
    std::function<std::vector<std::int32_t>(Rng&)> want;
  };
  const Case cases[] = {
      {"no delay", {}, 3, 0, [](Rng&) { return std::vector<std::int32_t>{0, 0, 0}; }},
      {"engine's own stream", [](Calib& c) { c.random_delay_stream = RandomDelayStream::EngineOwn; }, 3, 1000,
       [](Rng& r) {
         std::vector<std::int32_t> out;
         for (int k = 0; k < 3; ++k) out.push_back(static_cast<std::int32_t>((r.below(1000) + 49) / 50));
         return out;
       }},
      {"collisions not read, one shot", [](Calib& c) { c.projectile_collisions = ProjectileCollisions::NotRead; }, 1,
       1000, [](Rng&) { return std::vector<std::int32_t>{0}; }},
      {"collisions not read, a fan", [](Calib& c) { c.projectile_collisions = ProjectileCollisions::NotRead; }, 2, 0,
       [](Rng& r) {
         const std::int32_t a = static_cast<std::int32_t>(r.next_u32() % 4) + 1;
         const std::int32_t b = static_cast<std::int32_t>(r.next_u32() % 4) + 1;
         return std::vector<std::int32_t>{a, b};
       }},
  };
  for (const Case& c : cases) {
    const std::int32_t delay = c.delay;
    Volley v(line_card(c.n, [delay](RangeShotDef& s) { s.random_delay_ms = delay; }), c.calib);
    Rng r = v.b.st->rng;
    const std::vector<std::int32_t> want = c.want(r);
    v.fire_now();
    ASSERT_EQ(v.shots().size(), want.size()) << c.what;
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(v.shots()[k].straight->hold, want[k]) << c.what << " " << k;
    EXPECT_EQ(v.b.st->rng.state, r.state) << c.what;
    EXPECT_FALSE(v.b.st->client_rng) << c.what;
  }
  // The engine's own stream draws again on an output below (2^32 - bound) mod bound: a state
  // of 0 gives 0, and the next output, 2027067613 from this stream, gives 613 ms.
  Volley v(line_card(1, [](RangeShotDef& s) { s.random_delay_ms = 1000; }),
           [](Calib& c) { c.random_delay_stream = RandomDelayStream::EngineOwn; });
  const std::uint64_t inc = 0x9E3779B97F4A7C15ULL;
  v.b.st->rng = Rng{0, inc};
  v.fire_now();
  ASSERT_EQ(v.shots().size(), 1u);
  EXPECT_EQ(v.shots()[0].straight->hold, 13);
  EXPECT_EQ(v.b.st->rng.state, inc * 6364136223846793005ULL + inc);
}

TEST(CombatVolley, ShapeByArm) {
  struct Case {
    const char* what;
    CalibEdit calib;
    std::int32_t n;
    std::size_t shots;
    bool straight;
  };
  const Case cases[] = {
      {"a range shot stays straight", {}, 1, 1, true},
      {"to target makes it a plain shot", [](Calib& c) { c.range_projectile = RangeProjectile::ToTarget; }, 1, 1, false},
      {"to target keeps a fan straight", [](Calib& c) { c.range_projectile = RangeProjectile::ToTarget; }, 3, 3, true},
      {"one shot per volley", [](Calib& c) { c.multiple_projectiles = MultipleProjectiles::One; }, 3, 1, true},
      {"one shot to target", [](Calib& c) {
         c.multiple_projectiles = MultipleProjectiles::One;
         c.range_projectile = RangeProjectile::ToTarget;
       }, 3, 1, false},
  };
  for (const Case& c : cases) {
    Volley v(line_card(c.n), c.calib);
    v.fire_now();
    ASSERT_EQ(v.shots().size(), c.shots) << c.what;
    const Projectile& p = v.shots()[0];
    EXPECT_EQ(p.straight.has_value(), c.straight) << c.what;
    if (!c.straight) {
      EXPECT_EQ(p.aim, kAt) << c.what;
    }
  }
  // A custom first shot goes before the range shot, as a plain shot.
  Volley custom(
      [](CardDb& db) {
        line_card(3)(db);
        CustomShotDef first;
        first.speed = 500;
        first.damage = 10;
        first.hits_ground = true;
        first.crown_pct = 40;
        card(db, "Musketeer").custom_first_projectile = first;
        card(db, "Musketeer").attacks_ground = false;
        SparkDef s;
        s.damage = 100;
        card(db, "Musketeer").spark = s;
      });
  custom.fire_now();
  ASSERT_EQ(custom.shots().size(), 1u);
  const Projectile& first = custom.shots()[0];
  EXPECT_FALSE(first.straight);
  EXPECT_EQ(first.speed, 500 * 18);
  // Its own layers and crown percent, never a carrier though the card has sparks.
  EXPECT_FALSE(first.hits_air);
  EXPECT_TRUE(first.hits_ground);
  EXPECT_EQ(first.crown_pct, 40);
  EXPECT_FALSE(first.carrier);
}

TEST(CombatVolley, BirthAndTheCreationTickTest) {
  // The Knight stands at the birth point: the creation-tick test reaches it with start_extra.
  struct Case {
    const char* what;
    CalibEdit calib;
    bool check_collisions;
    std::int32_t extra;
    std::optional<std::int32_t> pingpong;
    std::size_t shots, hits;
    bool fresh, stop;
  };
  const auto same_tick = [](Calib& c) { c.projectile_launch = ProjectileLaunch::AttackerCentreSameTick; };
  const auto not_read = [](Calib& c) { c.projectile_collisions = ProjectileCollisions::NotRead; };
  const Case cases[] = {
      {"a pellet that hits at birth is gone", {}, true, 0, {}, 0, 1, true, true},
      {"without collisions it flies on", {}, false, 0, {}, 1, 1, true, false},
      {"collisions not read: kept, and no extra reach", not_read, true, 40000, {}, 1, 1, true, false},
      {"the extra reach of the birth tick", {}, false, 40000, {}, 1, 2, true, false},
      {"same tick: born on the attacker, untested", same_tick, true, 0, {}, 1, 0, false, true},
      {"a throw is never tested at birth", {}, true, 0, 400, 1, 0, true, true},
  };
  for (const Case& c : cases) {
    const CardEdit edit = line_card(1, [&c](RangeShotDef& s) {
      s.check_collisions = c.check_collisions;
      s.start_extra = c.extra;
      s.pingpong_ms = c.pingpong;
    });
    auto b0 = board(edit);
    const std::int32_t start = b0.db->card(b0.row("Musketeer")).projectile_start_radius;
    const Vec2 near = bearing_point(kFrom, kAt, start, 0, Team::Blue);
    Volley v(edit, c.calib, near);
    const Vec2 birth = bearing_point(kFrom, near, start, 0, Team::Blue);
    // A second unit out of the plain reach but inside the extra reach.
    v.b.put(Team::Red, "Knight", {birth.x + 30000, birth.y});
    v.fire_now();
    ASSERT_EQ(v.shots().size(), c.shots) << c.what;
    EXPECT_EQ(v.b.st->dmg.hits.size(), c.hits) << c.what;
    if (c.shots == 0) continue;
    const Projectile& p = v.shots()[0];
    EXPECT_EQ(p.fresh, c.fresh) << c.what;
    EXPECT_EQ(p.pos, c.fresh ? birth : kFrom) << c.what;
    EXPECT_EQ(p.straight->stop_on_hit, c.stop) << c.what;
    EXPECT_EQ(p.straight->reach, 900) << c.what;  // restored after the birth test
    EXPECT_EQ(p.straight->hit.size(), c.hits) << c.what;
    if (c.pingpong) {
      EXPECT_EQ(p.straight->period, 8) << c.what;
      EXPECT_EQ(p.straight->thrower, v.a) << c.what;
    }
  }
}

TEST(CombatVolley, EveryFieldOfAStraightShot) {
  // The row's layers and targets, the attack's damage, buff, pulse and enchant bonus, the
  // attacker's card and level; a one-way shot, so no thrower and no period.
  const auto cards = [](std::int32_t fan) {
    return [fan](CardDb& db) {
      BuffDef poison;
      poison.damage_per_second = 100;
      poison.hit_frequency_ms = 1000;
      db.buffs.push_back(poison);
      line_card(fan, [](RangeShotDef& s) {
        s.only_enemies = false;
        s.hits_air = false;
        s.hits_ground = false;
        s.pingpong_ms = 400;
      })(db);
      CardDef& c = card(db, "Musketeer");
      c.projectile_start_radius = 1500;
      c.crown_tower_damage_percent = 40;
      c.attack_buff = BuffApply{static_cast<std::uint16_t>(db.buffs.size() - 1), 2000};
      c.attack_buff_first = true;
      EnchantDef e;
      e.period = 1;
      e.added = 40;
      e.added_crown = 20;
      card(db, "Archer").enchant = e;
    };
  };
  const auto flat = [](Calib& c) { c.enchant_bonus_level = EnchantBonusLevel::Flat; };
  for (const std::int32_t fan : {3, 1}) {
    Volley v(cards(fan), flat);
    const std::uint16_t row = v.b.row("Musketeer");
    v.b.st->ents.damage[v.a.index] = 100;
    v.b.st->ents.enchant[v.a.index] = EnchantSlot{v.t, v.b.row("Archer"), 11, 1, 0};
    v.fire_now();
    ASSERT_EQ(v.shots().size(), static_cast<std::size_t>(fan)) << fan;
    const Projectile& p = v.shots()[0];
    EXPECT_EQ(p.team, Team::Blue);
    EXPECT_EQ(p.target, v.t);
    EXPECT_EQ(p.firer, v.a);
    EXPECT_EQ(p.firer_card, row);
    EXPECT_EQ(p.src_level, 11);
    EXPECT_EQ(p.damage, 100);
    EXPECT_EQ(p.crown_pct, 40);
    EXPECT_EQ(p.splash, 0);
    EXPECT_FALSE(p.hits_air);
    EXPECT_FALSE(p.hits_ground);
    ASSERT_TRUE(p.buff);
    EXPECT_EQ(p.buff->buff, v.b.db->buffs.size() - 1);
    EXPECT_EQ(p.pulse, scaled_by_level(*v.b.db, row, 11, 100));
    EXPECT_TRUE(p.buff_first);
    EXPECT_EQ(p.bonus, 40);
    EXPECT_EQ(p.bonus_crown, 20);
    EXPECT_FALSE(p.fixed || p.carrier || p.release || p.chain || p.bounce || p.trail || p.hook || p.enchant);
    ASSERT_TRUE(p.straight);
    const Straight& s = *p.straight;
    EXPECT_EQ(s.origin, kFrom) << "the attacker's position, not the birth point";
    EXPECT_NE(p.pos, kFrom);
    EXPECT_FALSE(s.only_enemies);
    EXPECT_EQ(s.start, 1500);
    // Only a volley of one is thrown out and back.
    EXPECT_EQ(s.thrower, fan == 1 ? std::optional(v.a) : std::nullopt) << fan;
    EXPECT_EQ(s.period, fan == 1 ? 400 / v.b.st->calib.tick_ms : 0) << fan;
  }
}

TEST(CombatVolley, BornAtTheStartRadiusAndAThrowOfAtLeastOneTick) {
  // A volley is born the whole start radius out, even past a nearer target.
  Volley v(line_card(1, [](RangeShotDef& s) { s.check_collisions = false; }), {}, {kFrom.x, kFrom.y + 10000});
  CardDb copy = *v.b.db;
  card(copy, "Musketeer").projectile_start_radius = 20000;
  v.b.db = std::make_shared<const CardDb>(std::move(copy));
  v.fire_now();
  ASSERT_EQ(v.shots().size(), 1u);
  EXPECT_EQ(v.shots()[0].pos, bearing_point(kFrom, {kFrom.x, kFrom.y + 10000}, 20000, 0, Team::Blue));
  EXPECT_EQ(v.shots()[0].pos, (Vec2{kFrom.x, kFrom.y + 20000 / 18 * 18}));
  // A pellet's push is its knockback's length, with its push-all flag.
  Volley k(line_card(1, [](RangeShotDef& s) {
    s.check_collisions = false;
    s.knockback = KnockbackDef{900, true};
  }), {}, {kFrom.x, kFrom.y + 90000});
  k.fire_now();
  ASSERT_EQ(k.shots().size(), 1u);
  EXPECT_EQ(k.shots()[0].straight->push, 900);
  EXPECT_TRUE(k.shots()[0].straight->push_all);
  // A throw shorter than a tick still takes one.
  Volley t(line_card(1, [](RangeShotDef& s) { s.pingpong_ms = 40; }));
  t.fire_now();
  ASSERT_EQ(t.shots().size(), 1u);
  EXPECT_EQ(t.shots()[0].straight->period, 1);
}

TEST(CombatLaunch, PlainShotParts) {
  struct Case {
    const char* what;
    CardEdit cards;
    CalibEdit calib;
    std::optional<std::uint8_t> left;
    bool carrier, fixed, release;
  };
  const auto chain = [](std::int32_t n) {
    return [n](CardDb& db) { card(db, "Musketeer").chain_hit = ChainHitDef{n, 4000}; };
  };
  const auto splash = [](CardDb& db) {
    CardDef& c = card(db, "Musketeer");
    c.area_damage_radius = 1500;
    c.projectile_homing = false;
  };
  const auto sparks = [splash](CardDb& db) {
    splash(db);
    SparkDef s;
    s.damage = 100;
    card(db, "Musketeer").spark = s;
  };
  const Case cases[] = {
      {"one hop", chain(1), {}, 0, false, false, false},
      {"two hops", chain(2), {}, 1, false, false, false},
      {"300 hops clamp to 255", chain(300), {}, 255, false, false, false},
      {"a non-homing splash shot is fixed", splash, {}, {}, false, true, false},
      {"a carrier is not", sparks, {}, {}, true, false, false},
      {"sparks not read", sparks, [](Calib& c) { c.spawn_projectile = SpawnProjectile::NotRead; }, {}, false, true,
       false},
      {"an area released where it lands", [](CardDb& db) { card(db, "Musketeer").projectile_area = SpellDef{}; }, {},
       {}, false, false, true},
      {"a non-homing single-target shot is not fixed",
       [](CardDb& db) {
         CardDef& c = card(db, "Musketeer");
         c.projectile_homing = false;
         c.projectile->radius = 0;
       },
       {}, {}, false, false, false},
  };
  for (const Case& c : cases) {
    Volley v(c.cards, c.calib);
    v.fire_now();
    ASSERT_EQ(v.shots().size(), 1u) << c.what;
    const Projectile& p = v.shots()[0];
    EXPECT_EQ(p.chain.has_value(), c.left.has_value()) << c.what;
    if (c.left) {
      EXPECT_EQ(p.chain->left, *c.left) << c.what;
      EXPECT_EQ(p.chain->radius, 4000) << c.what;
      EXPECT_EQ(p.chain->hit, std::vector<EntityId>{v.t}) << c.what;
      EXPECT_EQ(p.chain->wait, 0) << c.what;
    }
    EXPECT_EQ(p.carrier.has_value(), c.carrier) << c.what;
    if (c.carrier) {
      EXPECT_EQ(p.carrier->from, p.pos) << c.what;
      EXPECT_EQ(p.carrier->card, v.b.row("Musketeer")) << c.what;
      EXPECT_EQ(p.carrier->damage, scaled_by_level(*v.b.db, v.b.row("Musketeer"), 11, 100)) << c.what;
    }
    EXPECT_EQ(p.fixed, c.fixed) << c.what;
    EXPECT_EQ(p.release.has_value(), c.release) << c.what;
    if (c.release) {
      EXPECT_EQ(*p.release, (std::pair<std::uint16_t, std::int32_t>{v.b.row("Musketeer"), 11})) << c.what;
    }
  }
}

TEST(CombatLaunch, APlainShotsLaunchPoint) {
  // Born fresh off the attacker, or on its centre and not fresh under the same-tick launch.
  for (const bool same_tick : {false, true}) {
    Volley v([](CardDb& db) { card(db, "Musketeer").projectile_start_radius = 1500; },
             [same_tick](Calib& c) {
               if (same_tick) c.projectile_launch = ProjectileLaunch::AttackerCentreSameTick;
             });
    v.fire_now();
    ASSERT_EQ(v.shots().size(), 1u);
    EXPECT_EQ(v.shots()[0].fresh, !same_tick);
    EXPECT_EQ(v.shots()[0].pos == kFrom, same_tick);
  }
  // A card row from the first hero form's on forces its y offset where the calibration does not.
  std::optional<Vec2> plain;
  for (const bool form : {false, true}) {
    Volley v(
        [form](CardDb& db) {
          card(db, "Musketeer").projectile_y_offset = 2000;
          if (form) db.hero_form_index.emplace_back(*db.find("Archer"), *db.find("Musketeer"));
        },
        [](Calib& c) { c.projectile_y_offset = ProjectileYOffset::NotRead; });
    v.fire_now();
    ASSERT_EQ(v.shots().size(), 1u);
    if (!form) {
      plain = v.shots()[0].pos;
      continue;
    }
    EXPECT_EQ(v.shots()[0].pos, (Vec2{plain->x, plain->y + 2000}));
  }
}

TEST(CombatLaunch, TheEnchantShareRidesOnTheSparks) {
  Volley v([](CardDb& db) {
    SparkDef s;
    s.damage = 100;
    card(db, "Musketeer").spark = s;
    EnchantDef e;
    e.period = 1;
    e.added = 40;
    e.added_crown = 20;
    e.per_attacker = {{*db.find("Musketeer"), 500, 250}};
    card(db, "Archer").enchant = e;
  }, [](Calib& c) { c.enchant_bonus_level = EnchantBonusLevel::Flat; });
  v.b.st->ents.enchant[v.a.index] = EnchantSlot{v.t, v.b.row("Archer"), 11, 1, 0};
  v.fire_now();
  ASSERT_EQ(v.shots().size(), 1u);
  const Projectile& p = v.shots()[0];
  ASSERT_TRUE(p.carrier);
  EXPECT_EQ(p.bonus, 0);
  EXPECT_EQ(p.bonus_crown, 0);
  EXPECT_EQ(p.carrier->bonus, 10);
  EXPECT_EQ(p.carrier->bonus_crown, 5);
}

// A line shot fired at will: team Blue, at `pos`, toward `aim`.
Projectile line_shot(Vec2 pos, Vec2 aim, bool stop_on_hit) {
  Projectile p;
  p.team = Team::Blue;
  p.pos = pos;
  p.aim = aim;
  p.speed = 18 * 1000;  // a tile a tick
  p.damage = 100;
  p.crown_pct = 35;
  p.hits_air = true;
  p.hits_ground = true;
  Straight& s = p.straight.emplace();
  s.origin = pos;
  s.reach = 900;
  s.only_enemies = true;
  s.stop_on_hit = stop_on_hit;
  return p;
}

TEST(CombatStraightHits, TwoPelletsOfOneVolley) {
  // The first pellet's hit covers the front unit's hitpoints: the second passes it and hits the
  // unit behind, unless a shield still stands.
  struct Case {
    std::int32_t shield;
    bool stop_on_hit;
    std::int32_t reduction;  // of the front unit's buff
    bool second_hits_front;
  };
  const Case cases[] = {{0, true, 0, false}, {10, true, 0, true}, {0, false, 0, true}, {0, true, 50, true}};
  for (const Case& c : cases) {
    Volley v([&c](CardDb& db) {
      BuffDef d;
      d.damage_reduction = c.reduction;
      db.buffs.push_back(d);
    });
    const EntityId front = v.t;
    const EntityId behind = v.b.put(Team::Red, "Knight", {kAt.x, kAt.y + 12000});
    v.b.st->ents.hp[front.index] = 100;
    v.b.st->ents.shield[front.index] = c.shield;
    if (c.reduction > 0) v.b.st->ents.buff(front.index, 0).id = static_cast<std::uint16_t>(v.b.db->buffs.size());
    Projectile one = line_shot(kAt, {kAt.x, kAt.y + 18000}, c.stop_on_hit);
    Projectile two = one;
    one.straight->reach = 100;  // reaches only the front unit
    two.straight->reach = 5000;
    CombatCtx ctx = v.ctx(v.fresh);
    EXPECT_TRUE(straight_hits(ctx, one, kAt));
    ASSERT_EQ(v.b.st->dmg.hits.size(), 1u);
    EXPECT_TRUE(straight_hits(ctx, two, kAt));
    const bool front_again = std::find(two.straight->hit.begin(), two.straight->hit.end(), front) != two.straight->hit.end();
    EXPECT_EQ(front_again, c.second_hits_front) << c.shield << c.stop_on_hit << c.reduction;
    EXPECT_NE(std::find(two.straight->hit.begin(), two.straight->hit.end(), behind), two.straight->hit.end());
  }
}

TEST(CombatStraightHits, WhoIsHitAndWhatItTakes) {
  Volley v({});
  const EntityId friend_ = v.b.put(Team::Blue, "Knight", {kAt.x + 200, kAt.y});
  Projectile p = line_shot(kAt, {kAt.x, kAt.y + 18000}, false);
  p.bonus = 7;
  p.buff = BuffApply{0, 1000};
  p.pulse = 3;
  p.straight->push = 900;
  CombatCtx ctx = v.ctx(v.fresh);
  p.src_level = 4;
  p.buff_first = true;
  p.straight->origin = kFrom;
  EXPECT_TRUE(straight_hits(ctx, p, kAt));
  ASSERT_EQ(v.b.st->dmg.hits.size(), 1u);  // the friend is spared: only enemies
  EXPECT_EQ(v.b.st->dmg.hits[0], (Hit{v.t, 107, false, false}));
  EXPECT_EQ(v.b.st->effects.buffs, (std::vector<BuffHit>{{v.t, 0, 1000, 3, std::nullopt, std::nullopt, 4, true, 0, false}}));
  // Pushed away from the test point, in millitiles, its first step on the next tick.
  EXPECT_EQ(v.b.st->effects.knocks, (std::vector<Knock>{KnockPush{v.t, {kAt.x / 18, kAt.y / 18}, 900 / 18, Team::Blue, false}}));
  // Once hit, never again by this shot.
  EXPECT_FALSE(straight_hits(ctx, p, kAt));
  // A shot that hits both sides takes the friend too; its hit list stays sorted.
  p.straight->only_enemies = false;
  p.straight->hit.clear();
  EXPECT_TRUE(straight_hits(ctx, p, kAt));
  ASSERT_EQ(p.straight->hit.size(), 2u);
  EXPECT_LT(p.straight->hit[0].index, p.straight->hit[1].index);
  (void)friend_;
}

TEST(CombatStraightHits, WhomALineShotPassesOverAndWhatItGives) {
  struct Case {
    const char* what;
    std::function<void(BattleState&, EntityId, EntityId)> edit;  // the Knight, a mount
    bool hit;
  };
  const auto none = [](BattleState&, EntityId, EntityId) {};
  const Case cases[] = {
      {"plain", none, true},
      {"a rider on a live mount", [](BattleState& st, EntityId k, EntityId m) { st.ents.attached_to[k.index] = m; }, false},
      {"a rider whose mount is gone",
       [](BattleState& st, EntityId k, EntityId m) {
         st.ents.attached_to[k.index] = m;
         st.ents.remove(m);
       },
       true},
      {"under ground", [](BattleState& st, EntityId k, EntityId) { st.ents.tunnel_dest[k.index] = Vec2{1, 1}; }, false},
      {"hidden", [](BattleState& st, EntityId k, EntityId) { st.ents.hide[k.index] = HideState::Hidden; }, false},
      {"no hitpoints left", [](BattleState& st, EntityId k, EntityId) { st.ents.hp[k.index] = 0; }, false},
  };
  for (const Case& c : cases) {
    Volley v({});
    const EntityId mount = v.b.put(Team::Red, "Knight", {kAt.x + 50000, kAt.y});
    c.edit(*v.b.st, v.t, mount);
    Projectile p = line_shot(kAt, {kAt.x, kAt.y + 18000}, false);
    CombatCtx ctx = v.ctx(v.fresh);
    EXPECT_EQ(straight_hits(ctx, p, kAt), c.hit) << c.what;
  }
  // A crown tower takes the crown share plus the crown bonus; a push of 1 pushes a troop.
  for (const bool tower : {true, false}) {
    Volley v({});
    if (tower) v.b.st->ents.kind[v.t.index] = EntityKind::PrincessTower;
    Projectile p = line_shot(kAt, {kAt.x, kAt.y + 18000}, false);
    p.bonus = 7;
    p.bonus_crown = 3;
    p.straight->push = 1;
    CombatCtx ctx = v.ctx(v.fresh);
    EXPECT_TRUE(straight_hits(ctx, p, kAt));
    EXPECT_EQ(v.b.st->dmg.hits, (std::vector<Hit>{Hit{v.t, tower ? 35 + 3 : 100 + 7, false, false}}));
    EXPECT_EQ(v.b.st->effects.knocks.size(), tower ? 0u : 1u);
  }
}

TEST(CombatStraightHits, AirAndGroundByTheShotsFlags) {
  // A flier on the ground is a ground unit.
  struct Case {
    bool flying;
    std::int32_t grounded_ms;
    bool air, ground, hit;
  };
  const Case cases[] = {{true, 0, true, false, true},   {true, 0, false, true, false}, {true, 50, false, true, true},
                        {true, 50, true, false, false}, {false, 0, true, false, false}, {false, 0, false, true, true}};
  for (const Case& c : cases) {
    Volley v({});
    v.b.st->ents.flying[v.t.index] = c.flying;
    v.b.st->ents.grounded_ms[v.t.index] = c.grounded_ms;
    Projectile p = line_shot(kAt, {kAt.x, kAt.y + 18000}, false);
    p.hits_air = c.air;
    p.hits_ground = c.ground;
    CombatCtx ctx = v.ctx(v.fresh);
    EXPECT_EQ(straight_hits(ctx, p, kAt), c.hit) << c.flying << c.grounded_ms << c.air << c.ground;
  }
}

TEST(CombatStraightHits, APushAllShotPushesAUnitThatIgnoresPushes) {
  for (const bool all : {true, false}) {
    Volley v([](CardDb& db) { card(db, "Knight").ignore_pushback = true; });
    Projectile p = line_shot(kAt, {kAt.x, kAt.y + 18000}, false);
    p.straight->push = 900;
    p.straight->push_all = all;
    CombatCtx ctx = v.ctx(v.fresh);
    EXPECT_TRUE(straight_hits(ctx, p, kAt));
    EXPECT_EQ(v.b.st->effects.knocks.size(), all ? 1u : 0u) << all;
  }
}

TEST(CombatStraightHits, TheLookAheadCountsWhatWillLand) {
  // A stopping pellet passes a unit the buffered hits already kill (100 hp, half reduction).
  struct Case {
    const char* what;
    std::vector<Hit> due;  // the front unit's slot, its generation added
    std::uint32_t dash_immune_until;  // from now
    bool hit;
  };
  const Case cases[] = {
      {"killed by a whole own hit", {{{}, 100, false, true}}, 0, false},
      {"a reduced hit leaves it standing", {{{}, 100, false, false}}, 0, true},
      {"reduced hits that add up", {{{}, 100, false, false}, {{}, 100, false, false}}, 0, false},
      {"a hit below 1 takes nothing off", {{{}, 100, false, true}, {{}, -50, false, true}}, 0, false},
      {"a hit for another unit of the slot is not counted", {{{0, 1}, 100, false, true}}, 0, true},
      {"a dasher still immune", {{{}, 100, false, true}}, 1, true},
      {"a dasher on its immunity's last tick", {{{}, 100, false, true}}, 0, false},
  };
  for (const Case& c : cases) {
    Volley v([](CardDb& db) {
      BuffDef halve;
      halve.damage_reduction = 50;
      db.buffs.push_back(halve);
    });
    auto& e = v.b.st->ents;
    e.hp[v.t.index] = 100;
    e.buff(v.t.index, 0).id = static_cast<std::uint16_t>(v.b.db->buffs.size());
    e.dash_immune_until[v.t.index] = v.b.st->tick + c.dash_immune_until;
    v.b.st->dmg.hits = c.due;
    for (Hit& h : v.b.st->dmg.hits)
      h.target = EntityId{v.t.index, v.t.generation + h.target.generation};
    Projectile p = line_shot(kAt, {kAt.x, kAt.y + 18000}, true);
    CombatCtx ctx = v.ctx(v.fresh);
    EXPECT_EQ(straight_hits(ctx, p, kAt), c.hit) << c.what;
  }
}

TEST(CombatStraightHits, TheRoundedSquareIsForBuildingsAndWidensTheSearch) {
  // A stopping shot at a point diagonal to the body, 600 beyond its radius on both axes: inside
  // a building's rounded square (600^2 x 2 < 900^2) though its centre lies farther than the
  // reach and the widest radius; a troop's circle there is out of reach.
  for (const bool building : {true, false}) {
    Volley v({});
    v.b.st->ents.remove(v.t);
    const EntityId body = v.b.put(Team::Red, building ? "BombTower" : "Knight", {90000, 150000});
    const std::int32_t r = v.b.st->ents.radius[body.index];
    v.b.st->rebuild_grid();
    const Vec2 at{90000 - r - 600, 150000 - r - 600};
    Projectile p = line_shot(at, {0, 0}, true);
    CombatCtx ctx = v.ctx(v.fresh);
    EXPECT_EQ(straight_hits(ctx, p, at), building) << building;
  }
}

TEST(CombatStraightHits, BuildingsUnderTheRoundedSquare) {
  // Reach against a building's square edge is strict for a stopping shot; a troop's circle is not.
  struct Case {
    bool stop_on_hit;
    CalibEdit calib;
    std::int32_t gap;  // from the building's edge
    bool hit;
  };
  const auto circle = [](Calib& c) { c.straight_shot_building_reach = StraightShotBuildingReach::Circle; };
  const Case cases[] = {{true, {}, 900, false}, {true, {}, 899, true}, {false, {}, 900, true},
                        {true, circle, 900, true}, {true, circle, 901, false}};
  for (const Case& c : cases) {
    Volley v({}, c.calib);
    v.b.st->ents.remove(v.t);
    const EntityId tower = v.b.put(Team::Red, "BombTower", {90000, 150000});
    const std::int32_t r = v.b.st->ents.radius[tower.index];
    const Vec2 at{90000, 150000 - r - c.gap};
    Projectile p = line_shot(at, {90000, 200000}, c.stop_on_hit);
    CombatCtx ctx = v.ctx(v.fresh);
    EXPECT_EQ(straight_hits(ctx, p, at), c.hit) << c.stop_on_hit << " " << c.gap;
  }
}

TEST(CombatLineShot, OneWayFlightUnderEitherStepLaw) {
  // Three tiles to the end of the line at a tile a tick; a unit at the second stop. Along an axis
  // both laws stop on the same points.
  const CalibEdit arms[] = {{}, [](Calib& c) { c.projectile_step = ProjectileStep::FractionCarry; }};
  for (const CalibEdit& arm : arms) {
    Volley v({}, arm, {90000, 90000 + 2 * kTile});
    Projectile p = line_shot(kFrom, {90000, 90000 + 3 * kTile}, false);
    p.straight->hold = 1;
    EXPECT_TRUE(v.step(p));  // stands and is tested where it stands
    EXPECT_EQ(p.pos, kFrom);
    EXPECT_EQ(p.straight->hold, 0);
    EXPECT_TRUE(v.step(p));
    EXPECT_TRUE(v.b.st->dmg.hits.empty());
    EXPECT_TRUE(v.step(p));
    EXPECT_EQ(v.b.st->dmg.hits.size(), 1u);
    EXPECT_EQ(p.pos, (Vec2{90000, 90000 + 2 * kTile}));
    EXPECT_EQ(p.frac, Vec2{});
    // The step that would reach the aim ends it unmoved, and nothing there is tested.
    v.b.put(Team::Red, "Knight", p.aim);
    EXPECT_FALSE(v.step(p));
    EXPECT_EQ(p.pos, (Vec2{90000, 90000 + 2 * kTile}));
    EXPECT_EQ(v.b.st->dmg.hits.size(), 1u);
  }
}

TEST(CombatLineShot, StopOnHitAndHeldPellets) {
  struct Case {
    const char* what;
    CalibEdit calib;
    std::int32_t hold;
    bool kept;
    std::size_t hits;
  };
  const auto untested = [](Calib& c) { c.held_shot_test = HeldShotTest::Client15535Untested; };
  const Case cases[] = {
      {"a standing pellet is consumed where it stands", {}, 2, false, 1},
      {"untested while it stands", untested, 2, true, 0},
      {"a flying pellet ends on its hit", {}, 0, false, 1},
      {"untested only while it stands", untested, 0, false, 1},
  };
  for (const Case& c : cases) {
    Volley v({}, c.calib, c.hold > 0 ? Vec2{kFrom.x, kFrom.y + 100} : Vec2{90000, 90000 + kTile});
    Projectile p = line_shot(kFrom, {90000, 90000 + 5 * kTile}, true);
    p.straight->hold = c.hold;
    EXPECT_EQ(v.step(p), c.kept) << c.what;
    EXPECT_EQ(v.b.st->dmg.hits.size(), c.hits) << c.what;
  }
}

TEST(CombatLineShot, OutAndBackThrow) {
  // Out 5000 millitiles from a start of 500 and back over an even period of 8: the distance
  // holds around the turn (ticks 3 to 5), and a unit at 4500 hit on the way out is hit again on
  // the way back, once the turn has emptied the hit list.
  Volley v({}, {}, {90000, 90000 + 18 * 4500});
  Projectile p = line_shot(kFrom, {90000, 90000 + 18 * 5000}, false);
  p.straight->period = 8;
  p.straight->start = 18 * 500;
  p.straight->thrower = v.a;
  std::vector<std::int32_t> dist;
  while (v.step(p)) dist.push_back((p.pos.y - kFrom.y) / 18);
  EXPECT_EQ(p.straight->t, 9);
  const auto r = [](std::int64_t k) { return static_cast<std::int32_t>(500 + 4500 * sin_fixed(k, 8) / kSinOne); };
  const std::vector<std::int32_t> want{r(1), r(2), r(3), r(3), r(5), r(6), r(7), r(8)};
  EXPECT_EQ(dist, want);
  EXPECT_EQ(r(3), r(5));
  EXPECT_EQ(r(8), 500);
  ASSERT_EQ(v.b.st->dmg.hits.size(), 2u);
  EXPECT_EQ(v.b.st->dmg.hits[0].target, v.t);
  EXPECT_EQ(v.b.st->dmg.hits[1].target, v.t);
  // A throw at its own origin stays there.
  Projectile still = line_shot(kFrom, kFrom, false);
  still.straight->period = 4;
  while (v.step(still)) EXPECT_EQ(still.pos, kFrom);
}

TEST(CombatLineShot, MirroredThrowsStayMirrored) {
  // Off the millitile grid each side rounds its own way, so a Red throw mirrored through the
  // arena's centre takes the mirrored points of the Blue one.
  Volley v({});
  const Vec2 far{v.b.st->arena.width, v.b.st->arena.height};
  const Vec2 from{90001, 100003}, to{90001 + 18 * 3000 + 5, 100003 + 18 * 4000 + 7};
  Projectile blue = line_shot(from, to, false);
  blue.straight->period = 6;
  blue.straight->start = 18 * 500 + 11;
  Projectile red = blue;
  red.team = Team::Red;
  red.pos = red.straight->origin = Vec2::checked_sub(far, from);
  red.aim = Vec2::checked_sub(far, to);
  for (int k = 0; k < 6; ++k) {
    ASSERT_TRUE(v.step(blue));
    ASSERT_TRUE(v.step(red));
    EXPECT_EQ(red.pos, Vec2::checked_sub(far, blue.pos)) << k;
  }
}

TEST(CombatStraightHits, TheNearZoneOfAnEvolvedThrow) {
  // Around the live thrower (else the origin) the hit is the strong one, scaled by level, and it
  // pushes while the throw is on its way out.
  struct Case {
    const char* what;
    bool thrower_lives;
    std::int32_t t;
    Vec2 unit_at;
    bool strong, pushed;
  };
  const Vec2 origin{kFrom.x + 3 * kTile, kFrom.y};
  const Case cases[] = {
      {"near the thrower, on the way out", true, 2, {kFrom.x, kFrom.y + 12000}, true, true},
      {"near the thrower, on the way back", true, 3, {kFrom.x, kFrom.y + 12000}, true, false},
      {"beyond the near reach", true, 2, {kFrom.x, kFrom.y + 2 * kTile}, false, false},
      {"a dead thrower's zone is at the origin", false, 2, {origin.x, origin.y + 12000}, true, true},
  };
  for (const Case& c : cases) {
    Volley v(
        [](CardDb& db) {
          EvoDef evo;
          evo.axe = AxeDef{300, 2000, 1800};
          card(db, "Musketeer").evo = evo;
        },
        {}, c.unit_at);
    Projectile p = line_shot(c.unit_at, c.unit_at, false);
    p.firer_card = v.b.row("Musketeer");
    p.src_level = 11;
    p.straight->origin = origin;
    p.straight->thrower = v.a;
    p.straight->period = 4;
    p.straight->t = c.t;
    if (!c.thrower_lives) v.b.st->ents.remove(v.a);
    CombatCtx ctx = v.ctx(v.fresh);
    ASSERT_TRUE(straight_hits(ctx, p, c.unit_at)) << c.what;
    const std::int32_t strong = scaled_by_level(*v.b.db, v.b.row("Musketeer"), 11, 300);
    EXPECT_EQ(v.b.st->dmg.hits.at(0).amount, c.strong ? strong : 100) << c.what;
    EXPECT_EQ(v.b.st->effects.knocks.size(), c.pushed ? 1u : 0u) << c.what;
  }
  // The near reach is the thrower's radius plus the strong range; its edge is inclusive.
  for (const std::int32_t gap : {0, 1}) {
    Volley v([](CardDb& db) {
      EvoDef evo;
      evo.axe = AxeDef{300, 2000, 1800};
      card(db, "Musketeer").evo = evo;
    });
    auto& e = v.b.st->ents;
    const Vec2 at{kFrom.x, kFrom.y + e.radius[v.a.index] + e.radius[v.t.index] + 2000 + gap};
    e.pos[v.t.index] = at;
    v.b.st->rebuild_grid();
    Projectile p = line_shot(at, at, false);
    p.firer_card = v.b.row("Musketeer");
    p.src_level = 11;
    p.straight->thrower = v.a;
    CombatCtx ctx = v.ctx(v.fresh);
    ASSERT_TRUE(straight_hits(ctx, p, at)) << gap;
    const std::int32_t strong = scaled_by_level(*v.b.db, v.b.row("Musketeer"), 11, 300);
    EXPECT_EQ(v.b.st->dmg.hits.at(0).amount, gap == 0 ? strong : 100) << gap;
  }
}

TEST(CombatFire, ComboStagePushes) {
  struct Case {
    CalibEdit calib;
    std::uint8_t ix;
    std::size_t knocks;
  };
  const auto not_read = [](Calib& c) { c.combo_pushback = ComboPushback::NotRead; };
  const auto armed = [](Calib& c) { c.combo_pushback = ComboPushback::Client15535LadderArmedAtHit; };
  const Case cases[] = {{{}, 0, 0}, {{}, 1, 1}, {armed, 1, 1}, {not_read, 1, 0}};
  for (const Case& c : cases) {
    Volley v(
        [](CardDb& db) {
          ComboDef combo;
          combo.len = 2;
          combo.order = {0, 1};
          combo.stages[1] = ComboStage{50, 1800, false};
          card(db, "Knight").combo = combo;
        },
        c.calib);
    const EntityId k = v.b.put(Team::Blue, "Knight", {kAt.x, kAt.y - 1000});
    v.b.st->ents.combo_ix[k.index] = c.ix;
    CombatCtx ctx = v.ctx(v.b.st->projectiles);
    fire(ctx, k.index, v.t, {}, v.b.st->rng, v.b.st->client_rng);
    ASSERT_EQ(v.b.st->effects.knocks.size(), c.knocks) << int{c.ix};
    if (c.knocks == 1) {
      const auto* push = std::get_if<KnockPush>(&v.b.st->effects.knocks[0]);
      ASSERT_NE(push, nullptr);
      EXPECT_TRUE(push->now);
      EXPECT_EQ(push->id, v.t);
    }
  }
}

// Fans with random holds that stop on their first hit, and out-and-back throws that push, on
// both sides: a battle saved and loaded at a random tick continues with the same hashes.
TEST(CombatLineBattle, SavedAndLoadedMidFlightContinueAlike) {
  const CardEdit cards = [](CardDb& db) {
    CardDef& fan = card(db, "Musketeer");
    fan.range_shot = range_shot();
    fan.range_shot->random_delay_ms = 300;
    fan.range_shot->check_collisions = true;
    fan.range_shot->start_extra = 900;
    fan.multiple_projectiles = 3;
    CardDef& thrower = card(db, "Archer");
    thrower.range_shot = range_shot(5 * kTile);
    thrower.range_shot->pingpong_ms = 800;
    thrower.range_shot->knockback = KnockbackDef{1800, false};
    thrower.multiple_projectiles = 1;
  };
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    auto b = board(cards);
    const char* const shooters[] = {"Musketeer", "Archer"};
    for (int i = 0; i < 4; ++i) {
      const std::int32_t x = 60000 + 50000 * i;
      b.put(Team::Blue, shooters[i % 2], {x, 200000});
      b.put(Team::Red, shooters[(i + 1) % 2], {x + 9000, 376000});
      b.put(Team::Blue, "Knight", {x + 20000, 240000});
      b.put(Team::Red, "Knight", {x - 20000, 336000});
    }
    std::mt19937_64 pick(seed);
    const int at = 40 + static_cast<int>(pick() % 160);
    bool straight_seen = false;
    for (int t = 0; t < at; ++t) {
      b.st->tick_once();
      for (const Projectile& p : b.st->projectiles) straight_seen = straight_seen || p.straight.has_value();
    }
    EXPECT_TRUE(straight_seen) << seed;
    auto loaded = BattleState::load(b.st->save(), b.db, shipped_arena().clone());
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_EQ(loaded->state_hash(false), b.st->state_hash(false)) << seed;
    for (int t = 0; t < 80; ++t) {
      b.st->tick_once();
      loaded->tick_once();
      ASSERT_EQ(loaded->state_hash(false), b.st->state_hash(false)) << seed << " tick " << at + t;
    }
  }
}

}  // namespace combat_line_test
}  // namespace kobrant
