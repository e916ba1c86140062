/*
 * Tests how a reset builds the starting battle from ResetArgs: how hands and queues are dealt
 * under each shuffle mode, starting-hand omission, the six crown towers and their fixed slot
 * order, starting elixir, overtime, tower hitpoints and the level ladder, setup spawns, heroes,
 * evolutions and champions, and the ordered refusals with their exact messages. Most tests edit
 * one field of plain_args and build through reset_or_die or try_new. The helpers below replay the
 * shuffle on their own generator seeded 42, so a test can predict the dealt order and the battle
 * stream's final state without reading the reset code.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "battle_support.hpp"

namespace kobrant {
namespace battle_reset_test {
using namespace battle_test;

// Two generators match only when both state and increment agree; the tests use this to tell
// whether a reset drew from the battle stream at all.
bool same(const Rng& a, const Rng& b) { return a.state == b.state && a.inc == b.inc; }

// Narrows int64 card ids to the uint16 rows held in hands and queues, so the two can be compared
// directly.
std::vector<std::uint16_t> rows(std::vector<std::int64_t> ids) { return {ids.begin(), ids.end()}; }

// The whole deck in dealt order: the hand first, then the queue.
std::vector<std::uint16_t> dealt(const PlayerState& p) {
  std::vector<std::uint16_t> out = p.hand;
  out.insert(out.end(), p.queue.begin(), p.queue.end());
  return out;
}

// Shuffles from the back, swapping each position k-1 with one drawn below k, for k from the size
// down to 2. The tests expect the reset to make the same draws in the same order. Vectors of size
// 0 or 1 draw nothing.
template <class T>
void shuffled(std::vector<T>& v, Rng& rng) {
  for (std::size_t k = v.size(); k >= 2; --k) std::swap(v[k - 1], v[rng.below(static_cast<std::uint32_t>(k))]);
}

TEST(BattleReset, ShuffleNoneDealsInListOrderAndDrawsNothing) {
  // With no shuffle the first four cards form the hand and the next four the queue, in list order.
  const auto st = reset_or_die(plain_args());
  const auto a = plain_args();
  EXPECT_EQ(st->players[0].hand, rows({2, 3, 4, 5}));
  EXPECT_EQ(st->players[0].queue, rows({6, 7, 8, 9}));
  EXPECT_EQ(st->players[1].hand, rows({9, 8, 7, 6}));
  // A stream still equal to a fresh seed-42 generator shows that dealing drew nothing.
  EXPECT_TRUE(same(st->rng, Rng::from_seed(42)));
  EXPECT_FALSE(st->shuffle_decks);
  EXPECT_EQ(st->decks[0][0], "Knight");
}

TEST(BattleReset, IndependentShuffleRunsBlueThenRedOnTheBattleStream) {
  auto a = plain_args();
  a.shuffle = 1;
  const auto st = reset_or_die(a);
  Rng rng = Rng::from_seed(42);
  auto blue = rows(a.decks[0]);
  auto red = rows(a.decks[1]);
  // Blue is shuffled first and Red continues on the same stream, so Red's order depends on how
  // many draws Blue made; the battle's generator must end where this replay ends.
  shuffled(blue, rng);
  shuffled(red, rng);
  EXPECT_EQ(dealt(st->players[0]), blue);
  EXPECT_EQ(dealt(st->players[1]), red);
  EXPECT_TRUE(same(st->rng, rng));
  EXPECT_TRUE(st->shuffle_decks);
  // Checks that the seed really moves Blue's deck; without it, an unshuffled deal would pass the
  // checks above.
  EXPECT_NE(blue, rows(a.decks[0]));
}

// Mirrored mode draws one permutation from a separate seed-42 generator and applies it to both
// decks. Levels and forms are given for Blue only, so the test can watch them move with their
// cards.
TEST(BattleReset, MirroredShuffleRearrangesBothDecksAlikeWithoutTouchingTheBattleStream) {
  auto a = plain_args();
  a.shuffle = 2;
  a.levels = std::vector<std::vector<std::int32_t>>{{1, 2, 3, 4, 5, 6, 7, 8}, {}};
  a.forms = std::vector<std::vector<std::uint8_t>>{{2, 0, 0, 0, 0, 0, 0, 0}, {}};
  const auto st = reset_or_die(a);
  auto ind = plain_args();
  ind.shuffle = 1;
  const auto independent = reset_or_die(ind);
  // Blue's order equals the independent mode's, since both start from the seed's stream.
  EXPECT_EQ(dealt(st->players[0]), dealt(independent->players[0]));
  // The permutation of the eight deck positions, drawn just as the reset would draw it.
  std::vector<std::size_t> perm(8);
  std::iota(perm.begin(), perm.end(), 0u);
  Rng rng = Rng::from_seed(42);
  shuffled(perm, rng);
  for (std::size_t i = 0; i < 8; ++i) {
    // Red's i-th dealt card is the deck card at perm[i]. Blue's levels 1..8 mean that the level at
    // i is perm[i] + 1, and the form 2 marked on the first card follows that card to its new
    // place.
    EXPECT_EQ(dealt(st->players[1])[i], a.decks[1][perm[i]]);
    EXPECT_EQ(st->deck_levels[0][i], static_cast<std::int32_t>(perm[i] + 1));
    EXPECT_EQ(st->forms[0][i], perm[i] == 0 ? 2 : 0);
  }
  // The battle's own stream is left at seed 42, and shuffle_decks stays false, as in the
  // no-shuffle mode.
  EXPECT_TRUE(same(st->rng, Rng::from_seed(42)));
  EXPECT_FALSE(st->shuffle_decks);
}

TEST(BattleReset, ShortAndEmptyDecks) {
  auto a = plain_args();
  // A three-card deck fills only part of the hand and leaves the queue empty; an empty deck deals
  // nothing.
  a.decks = {{2, 3, 4}, {}};
  const auto st = reset_or_die(a);
  EXPECT_EQ(st->players[0].hand, rows({2, 3, 4}));
  EXPECT_TRUE(st->players[0].queue.empty());
  EXPECT_TRUE(st->players[1].hand.empty());
}

TEST(BattleReset, StartingHandOmission) {
  auto a = plain_args();
  // Card 17 is marked to be kept out of the starting hand. In Blue's deck it swaps with the fifth
  // card: hand {5, 2, 3, 4}, queue {17, 6}. In Red's deck the fifth card is also 17 and nothing
  // follows it, so the first card stays.
  a.decks = {{17, 2, 3, 4, 5, 6}, {17, 2, 3, 4, 17}};
  const auto st = reset_or_die(a);
  EXPECT_EQ(st->players[0].hand, rows({5, 2, 3, 4}));
  EXPECT_EQ(st->players[0].queue, rows({17, 6}));
  // Every card from the fifth on is marked: the first stays.
  EXPECT_EQ(st->players[1].hand, rows({17, 2, 3, 4}));
  // A marked fifth card is passed over for the first unmarked one after it.
  a.decks[0] = {17, 2, 3, 4, 17, 6};
  EXPECT_EQ(reset_or_die(a)->players[0].hand, rows({6, 2, 3, 4}));
  // With omission set to not modelled, the marked card stays in the hand where the deck puts it.
  Calib off = shipped_calib_clone();
  off.omit_from_starting_hand = OmitFromStartingHand::NotModelled;
  const auto kept = reset_or_die(a, &off);
  EXPECT_EQ(kept->players[0].hand, rows({17, 2, 3, 4}));
}

// Tower slots 0 to 5 in order: Blue king, Blue princess 1, Blue princess 2, Red king, Red princess
// 2, Red princess 1. Uids interleave the teams, even for Blue and odd for Red, as 2 × sequence +
// team gives.
TEST(BattleReset, SixCrownTowersInCreationOrder) {
  const auto st = reset_or_die(plain_args());
  EXPECT_EQ(st->bucket_subtiles, 18000u);
  const Entities& e = st->ents;
  ASSERT_EQ(e.slot_count(), 6u);
  struct Want {
    Team team;
    std::size_t k;
    std::uint64_t uid;
    EntityKind kind;
  };
  const Want want[] = {{Team::Blue, 0, 0, EntityKind::KingTower},    {Team::Blue, 1, 2, EntityKind::PrincessTower},
                       {Team::Blue, 2, 4, EntityKind::PrincessTower}, {Team::Red, 0, 1, EntityKind::KingTower},
                       {Team::Red, 2, 3, EntityKind::PrincessTower},  {Team::Red, 1, 5, EntityKind::PrincessTower}};
  const Arena& a = st->arena;
  for (std::uint32_t i = 0; i < 6; ++i) {
    const EntityId id = *st->towers[side_index(want[i].team)][want[i].k];
    EXPECT_EQ(id.index, i);
    EXPECT_EQ(e.creation_seq[i], i);
    EXPECT_EQ(e.uid(i), want[i].uid);
    EXPECT_EQ(e.kind[i], want[i].kind);
    EXPECT_EQ(e.team[i], want[i].team);
    // A king starts at 2400 hitpoints and each princess at 1400.
    EXPECT_EQ(e.hp[i], want[i].k == 0 ? 2400 : 1400);
  }
  // The king stands at the centre of its block; the princesses stand at a bridge's x, 117000 in
  // from their own side, with Red's slot 4 on the second bridge and slot 5 on the first.
  EXPECT_EQ(e.pos[0], (Vec2{(a.king_blocks[0].min.x + a.king_blocks[0].max.x) / 2,
                            (a.king_blocks[0].min.y + a.king_blocks[0].max.y) / 2}));
  EXPECT_EQ(e.pos[1], (Vec2{a.bridges[0].center_x, 117000}));
  EXPECT_EQ(e.pos[2], (Vec2{a.bridges[1].center_x, 117000}));
  EXPECT_EQ(e.pos[4], (Vec2{a.bridges[1].center_x, a.height - 117000}));
  EXPECT_EQ(e.pos[5], (Vec2{a.bridges[0].center_x, a.height - 117000}));
  EXPECT_EQ(st->tick, 0u);
  EXPECT_EQ(st->outcome, Outcome::Undecided);
  EXPECT_EQ(st->spawn_source, kNoCard);
}

// One elixir is 28000 mana units, so the default start of 6 elixir is 168000.
TEST(BattleReset, ElixirUnitRatesAndStart) {
  const auto st = reset_or_die(plain_args());
  EXPECT_EQ(st->mana_unit, 28000);
  EXPECT_EQ(st->mana_rate[0], 500);
  EXPECT_EQ(st->mana_rate[1], 1000);
  EXPECT_EQ(st->players[0].mana, 6 * 28000);
  auto a = plain_args();
  // elixir_milli is in thousandths of an elixir: -5 is raised to 0 and 12500 is capped at 10
  // elixir.
  a.elixir_milli = std::vector<std::int64_t>{-5, 12500};
  const auto set = reset_or_die(a);
  EXPECT_EQ(set->players[0].mana, 0);
  EXPECT_EQ(set->players[1].mana, 10 * 28000);
  a.elixir_milli = std::vector<std::int64_t>{2500, 0};
  // 2500 milli is 2.5 elixir, and 2.5 × 28000 gives 70000.
  EXPECT_EQ(reset_or_die(a)->players[0].mana, 70000);
}

TEST(BattleReset, StartTickAndOvertime) {
  auto a = plain_args();
  // Overtime begins at tick 3600: 3599 is still regular time.
  a.start_tick = 3599;
  EXPECT_FALSE(reset_or_die(a)->overtime);
  a.start_tick = 3600;
  const auto st = reset_or_die(a);
  EXPECT_EQ(st->tick, 3600u);
  EXPECT_TRUE(st->overtime);
  Calib no_ot = shipped_calib_clone();
  // With overtime_s at 0, even tick 3600 is not overtime.
  no_ot.overtime_s = 0;
  EXPECT_FALSE(reset_or_die(a, &no_ot)->overtime);
}

TEST(BattleReset, TowerHitpoints) {
  auto a = plain_args();
  // Blue's princess 1 at 0 hitpoints is removed, marked down and credited to Red as a crown. Red's
  // right princess at 5000 keeps that hp above its 1400 maximum, which does not change.
  a.tower_hp = std::vector<std::vector<std::int32_t>>{{2000, 0, 1000}, {2000, 1000, 5000}};
  const auto st = reset_or_die(a);
  EXPECT_FALSE(st->ents.is_live(*st->towers[0][1]));
  EXPECT_TRUE(st->towers_down[0][1]);
  EXPECT_EQ(st->crowns[1], 1);
  EXPECT_EQ(st->crowns[0], 0);
  // A fallen princess wakes Blue's king: it is active, with its wake timer set, while Red's king,
  // whose towers all stand, stays asleep.
  EXPECT_EQ(st->king_wake_ms[0], 3550);
  EXPECT_TRUE(st->king_active[0]);
  EXPECT_FALSE(st->king_active[1]);
  const std::uint32_t red_right = st->towers[1][2]->index;
  EXPECT_EQ(st->ents.hp[red_right], 5000);
  EXPECT_EQ(st->ents.max_hp[red_right], 1400);
  // A king at one hitpoint still stands.
  a.tower_hp = std::vector<std::vector<std::int32_t>>{{1, 1, 1}, {1, 1, 1}};
  const auto low = reset_or_die(a);
  EXPECT_EQ(low->ents.hp[low->towers[0][0]->index], 1);
}

TEST(BattleReset, ACardIdOnePastTheCatalogueIsUnknown) {
  // Card ids run from 0 to n-1, so n is the first id that cannot be known.
  const auto n = static_cast<std::int64_t>(object().catalogue.size());
  ResetArgs a = plain_args();
  a.decks[1][2] = n;
  const auto r = try_new(object(), a);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "unknown card id " + std::to_string(n));
}

// apply_tower_hp refuses a slot that holds no tower, and a tower already removed, naming its team
// and slot.
TEST(BattleReset, TowerHitpointsOnAnEmptyOrFallenSlot) {
  const std::vector<std::vector<std::int32_t>> hp{{2000, 1000, 1000}, {2000, 1000, 1000}};
  auto st = reset_or_die(plain_args());
  st->towers[1][2].reset();
  EXPECT_EQ(apply_tower_hp(*st, hp).error(), "no tower slot 2");
  st = reset_or_die(plain_args());
  st->ents.remove(*st->towers[1][1]);
  EXPECT_EQ(apply_tower_hp(*st, hp).error(), "tower Red/1 is already destroyed");
}

// Blue at level 3 climbs two steps: the king at 10% goes 100 → 110 → 121, and a princess at 8%
// goes 100 → 108 → 116, with integer division at each step. A damage rate of 0 leaves tower damage
// at the card's value.
TEST(BattleReset, TowerLadder) {
  Calib c = shipped_calib_clone();
  auto a = plain_args();
  a.tower_levels = std::vector<std::int32_t>{3, 11};
  c.tower_hp_pct = TowerPercents{10, 8, 5};
  c.tower_dmg_pct = TowerPercents{0, 0, 0};
  c.tower_ladder_cap_level = 9;
  const auto st = reset_or_die(a, &c);
  EXPECT_EQ(st->ents.hp[0], 2400 * 121 / 100);  // 100 -> 110 -> 121
  EXPECT_EQ(st->ents.damage[0], st->card_of(st->ents.card[0]).damage);  // the damage ladder's own rates
  EXPECT_EQ(st->ents.hp[1], 1400 * 116 / 100);  // 100 -> 108 -> 116
  // Red at 11: eight levels at the king rate up to the cap, then two at the after-cap rate.
  std::int64_t p = 100;
  // Recomputes Red's king percentage the way the ladder does it: steps for levels up to the cap of
  // 9 add 10%, later steps add 5%, and each step is truncated.
  for (int w = 2; w <= 11; ++w) p = p * (100 + (w > 9 ? 5 : 10)) / 100;
  EXPECT_EQ(st->ents.hp[3], 2400 * p / 100);
  // Level 1 is the base 100%. Level 0 is refused, and level 600 overflows the multiplier, and so
  // does a level far enough out to pass 64 bits, with the same message.
  EXPECT_EQ(st->tower_ladder_percent(EntityKind::KingTower, 1, c.tower_hp_pct), 100);
  EXPECT_EQ(st->tower_ladder_percent(EntityKind::KingTower, 0, c.tower_hp_pct).error(), "tower level 0 is not a level");
  EXPECT_EQ(st->tower_ladder_percent(EntityKind::KingTower, 600, c.tower_hp_pct).error(),
            "tower level 600: multiplier overflow");
  // Far enough that the product passes 64 bits: still the same refusal, not an overflow.
  EXPECT_EQ(st->tower_ladder_percent(EntityKind::KingTower, 1'000'000, c.tower_hp_pct).error(),
            "tower level 1000000: multiplier overflow");
  // Under the Common card ladder, level 3 also comes to 121.
  c.tower_ladder = TowerLadder::CommonCardLadder;
  EXPECT_EQ(reset_or_die(a, &c)->ents.hp[0], 2400 * 121 / 100);  // the Common ladder's 121 at level 3
}

// Each spawn is team, card, x, y and hp; a negative hp asks for the unit's own. The spawns take
// slots 6 to 10, after the six towers, in the canonical order checked below, whatever order they
// are passed in.
TEST(BattleReset, SetupSpawnsInCanonicalOrder) {
  auto a = plain_args();
  const std::int32_t h = 576000;
  a.spawns = {{1, 2, 9000, h - 9000, -1}, {1, 2, 9000, h - 5000, -1}, {0, 3, 20000, 30000, 250},
              {0, 2, 20000, 30000, 100}, {0, 2, 20000, 30000, -1}};
  const auto st = reset_or_die(a);
  const Entities& e = st->ents;
  ASSERT_EQ(e.slot_count(), 11u);
  // Blue first; at one point Archer before Knight, Knight by hp as passed (the -1 that asks for
  // its own 600 before 100); Red by own-frame y (5000, 9000).
  EXPECT_EQ(e.card[6], 3);
  EXPECT_EQ(e.hp[6], 250);
  EXPECT_EQ(e.card[7], 2);
  EXPECT_EQ(e.hp[7], 600);
  EXPECT_EQ(e.hp[8], 100);
  EXPECT_EQ(e.pos[9].y, h - 5000);
  EXPECT_EQ(e.pos[10].y, h - 9000);
  // Setup spawns start fully deployed, with no deploy timer.
  for (std::uint32_t s = 6; s < 11; ++s) EXPECT_EQ(e.deploy_ms[s], 0);
  // An hp of 0 is taken as given; only a negative one asks for the unit's own.
  a.spawns = {{0, 2, 20000, 30000, 0}};
  // An hp of 0 is kept as given, not replaced by the unit's own.
  EXPECT_EQ(reset_or_die(a)->ents.hp[6], 0);
  // A spawn of a card in its side's deck takes that card's deck level, not the side's.
  a.spawns = {{0, 2, 20000, 30000, -1}};
  // Card 2 is Blue's first deck card, so its level of 3 applies to the spawn and raises its hp
  // above the level-1 600.
  a.levels = std::vector<std::vector<std::int32_t>>{{3, 1, 1, 1, 1, 1, 1, 1}, {}};
  const auto high = reset_or_die(a);
  EXPECT_EQ(high->ents.level[6], 3);
  EXPECT_GT(high->ents.hp[6], 600);
}

// One refusal case: a label for failure output, an edit applied to fresh plain arguments, and the
// exact expected message.
struct Refusal {
  const char* name;
  void (*edit)(ResetArgs&);
  const char* message;
};

TEST(BattleReset, RefusalsInOrder) {
  // The order of the cases mirrors the order of the checks; the paired cases pin that deck shape
  // and deck cards are judged before tower levels, and tower levels before the start tick.
  const Refusal cases[] = {
      {"decks", [](ResetArgs& a) { a.decks.pop_back(); }, "decks must be [blue, red]"},
      {"forms", [](ResetArgs& a) { a.forms = std::vector<std::vector<std::uint8_t>>{{}}; }, "forms must be [blue, red]"},
      {"card id", [](ResetArgs& a) { a.decks[1][2] = 99; }, "unknown card id 99"},
      {"levels", [](ResetArgs& a) { a.levels = std::vector<std::vector<std::int32_t>>{{}}; },
       "levels must be [blue, red]"},
      {"levels length", [](ResetArgs& a) { a.levels = std::vector<std::vector<std::int32_t>>{{}, {1}}; },
       "levels[1] has 1 entries for a deck of 8: one level per deck card, or none"},
      {"tower levels", [](ResetArgs& a) { a.tower_levels = std::vector<std::int32_t>{1}; },
       "tower_levels must be [blue, red]"},
      {"shuffle", [](ResetArgs& a) { a.shuffle = 3; }, "unknown shuffle mode 3"},
      {"mirrored", [](ResetArgs& a) { a.shuffle = 2; a.decks[1].pop_back(); }, "MIRRORED shuffle needs equal deck sizes"},
      {"forms length", [](ResetArgs& a) { a.forms = std::vector<std::vector<std::uint8_t>>{{}, {0}}; },
       "forms[1] has 1 entries for a deck of 8"},
      {"evolved", [](ResetArgs& a) { a.decks[0][0] = 13; },
       "EvoKnight is an evolved form: put its base card in the deck and mark it in forms"},
      {"level", [](ResetArgs& a) { a.levels = std::vector<std::vector<std::int32_t>>{{17, 1, 1, 1, 1, 1, 1, 1}, {}}; },
       "Knight (Common) has no level 17 (local 17, valid 1..=16)"},
      {"legendary", [](ResetArgs& a) { a.decks[0][0] = 19; }, "Legend (Legendary) has no level 1 (local -7, valid 1..=8)"},
      {"hero form", [](ResetArgs& a) { a.decks[0][0] = 14; }, "HeroKnight is a hero form: name its base card, with form 2"},
      {"spawned", [](ResetArgs& a) { a.decks[0][0] = 15; }, "Bat is a spawned unit, not a playable card"},
      {"no hero", [](ResetArgs& a) { a.forms = std::vector<std::vector<std::uint8_t>>{{0, 2}, {}}; a.decks[0] = {2, 3}; },
       "Archer has no loadable hero form: the table carries none"},
      {"hero twice", [](ResetArgs& a) { a.forms = std::vector<std::vector<std::uint8_t>>{{2, 2}, {}}; a.decks[0] = {2, 2}; },
       "Knight is marked a hero twice in one deck"},
      {"no evolution", [](ResetArgs& a) { a.forms = std::vector<std::vector<std::uint8_t>>{{0, 1}, {}}; a.decks[0] = {2, 3}; },
       "Archer has no evolution that loads (refused: no engine)"},
      {"no evolution plain", [](ResetArgs& a) { a.forms = std::vector<std::vector<std::uint8_t>>{{1}, {}}; a.decks[0] = {4}; },
       "Goblins has no evolution that loads"},
      {"form 3", [](ResetArgs& a) { a.forms = std::vector<std::vector<std::uint8_t>>{{0, 3}, {}}; a.decks[0] = {2, 3}; },
       "deck entry 1 (Archer): form 3 is not simulated"},
      {"unbuilt", [](ResetArgs& a) { a.decks[0][1] = 18; }, "Hut: a unit spawner is not simulated"},
      {"hero in deck twice", [](ResetArgs& a) { a.forms = std::vector<std::vector<std::uint8_t>>{{2, 0}, {}}; a.decks[0] = {2, 2}; },
       "Knight is marked a hero and is in the deck more than once"},
      {"decks before tower levels",
       [](ResetArgs& a) { a.decks.pop_back(); a.tower_levels = std::vector<std::int32_t>{0, 0}; },
       "decks must be [blue, red]"},
      {"deck cards before tower levels",
       [](ResetArgs& a) { a.decks[0][0] = 15; a.tower_levels = std::vector<std::int32_t>{0, 0}; },
       "Bat is a spawned unit, not a playable card"},
      {"tower level", [](ResetArgs& a) { a.tower_levels = std::vector<std::int32_t>{11, 0}; }, "tower level 0 is not a level"},
      {"tower level far off", [](ResetArgs& a) { a.tower_levels = std::vector<std::int32_t>{11, 1'000'001}; },
       "tower_levels[1] 1000001 is outside -1000000 to 1000000"},
      {"start tick", [](ResetArgs& a) { a.start_tick = 0xFFFFFFFF; },
       "start_tick 4294967295 is beyond 3758096382, the last tick from which a battle can count to its end"},
      {"towers before start tick", [](ResetArgs& a) { a.start_tick = 0xFFFFFFFF; a.tower_levels = std::vector<std::int32_t>{0, 0}; },
       "tower level 0 is not a level"},
      {"elixir", [](ResetArgs& a) { a.elixir_milli = std::vector<std::int64_t>{1}; }, "elixir_milli must have two entries"},
      {"tower hp shape", [](ResetArgs& a) { a.tower_hp = std::vector<std::vector<std::int32_t>>{{1, 1, 1}, {1, 1}}; },
       "tower_hp must be [team][3]"},
      {"king down", [](ResetArgs& a) { a.tower_hp = std::vector<std::vector<std::int32_t>>{{0, 100, 100}, {1, 1, 1}}; },
       "a battle cannot start with a destroyed king tower"},
      {"spawn team", [](ResetArgs& a) { a.spawns = {{2, 2, 0, 0, -1}}; }, "bad spawn team 2"},
      {"spawn card", [](ResetArgs& a) { a.spawns = {{0, 40, 0, 0, -1}}; }, "unknown card id 40"},
      {"spawn spell", [](ResetArgs& a) { a.spawns = {{0, 10, 9000, 9000, -1}}; },
       "spawn Fireball at (9000, 9000): UnsupportedCard(\"Fireball\", \"a spell is not a board unit; it cannot be a "
       "setup spawn\")"},
      {"spawn outside", [](ResetArgs& a) { a.spawns = {{0, 2, -1, 9000, -1}}; }, "spawn Knight at (-1, 9000): OutOfArena"},
      {"spawn unbuilt", [](ResetArgs& a) { a.spawns = {{1, 18, 9000, 500000, -1}}; },
       "spawn Hut at (9000, 500000): UnsupportedCard(\"Hut\", \"a unit spawner is not simulated\")"},
      {"spawn water", [](ResetArgs& a) { a.spawns = {{0, 2, 162000, 288000, -1}}; },
       "spawn Knight at (162000, 288000): Water"},
  };
  for (const Refusal& c : cases) {
    // Each case starts from fresh plain arguments, so only its own edit can cause the refusal.
    ResetArgs a = plain_args();
    c.edit(a);
    const auto r = try_new(object(), a);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
  }
  // Flying units may stand over water.
  ResetArgs a = plain_args();
  // Card 15 flies, so the same water point that refuses a Knight accepts it.
  a.spawns = {{0, 15, 162000, 288000, -1}};
  EXPECT_TRUE(try_new(object(), a).has_value());
}

TEST(BattleReset, HeroesAndEvolutions) {
  auto a = plain_args();
  // Form 2 marks a hero and form 1 an evolution. Blue's first card, 2, becomes a hero. Red's last
  // card gets an evolution counter naming base 2 with row 13, the evolved Knight that the refusals
  // reject as a deck entry.
  a.forms = std::vector<std::vector<std::uint8_t>>{{2, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1}};
  const auto st = reset_or_die(a);
  EXPECT_EQ(st->players[0].heroes, std::vector<std::uint16_t>{2});
  ASSERT_EQ(st->players[1].evo.size(), 1u);
  EXPECT_EQ(st->players[1].evo[0], (EvoCounter{2, 13, 0, 2}));
  EXPECT_EQ(st->forms[1][7], 1);
  // A card in the deck twice, marked twice, has one counter.
  a.decks[1][6] = a.decks[1][7];
  a.forms = std::vector<std::vector<std::uint8_t>>{{}, {0, 0, 0, 0, 0, 0, 1, 1}};
  EXPECT_EQ(reset_or_die(a)->players[1].evo, (std::vector<EvoCounter>{EvoCounter{2, 13, 0, 2}}));
}

// A champion in the deck twice is one button; heroes and champions together have three.
TEST(BattleReset, ChampionsAndAbilityButtons) {
  // The shared card table is copied, so marking champions here cannot leak into other tests.
  auto cards = std::make_shared<CoreCards>(*battle_test::cards());
  for (const std::size_t r : {3u, 4u, 5u, 6u}) cards->cards[r].champion = true;
  ResetObject o = object();
  o.cards = cards;
  ResetArgs a = plain_args();
  // Blue holds rows 3, 4 and 5, with row 3 twice, so it has three distinct champions; the
  // duplicate adds no button.
  a.decks = {{3, 7, 3, 4, 8, 5, 9, 2}, {2, 7, 8, 9, 2, 7, 8, 9}};
  const auto three = try_new(o, a);
  ASSERT_TRUE(three) << three.error();
  EXPECT_EQ((*three)->players[0].champions, (std::vector<std::uint16_t>{3, 4, 5}));
  // Marking a hero on top of three champions would need four ability buttons, and the reset
  // refuses it.
  a.forms = std::vector<std::vector<std::uint8_t>>{{0, 0, 0, 0, 0, 0, 0, 2}, {}};
  const auto four = try_new(o, a);
  ASSERT_FALSE(four);
  EXPECT_EQ(four.error(), "forms[0] marks 1 heroes beside 3 champions; a side has at most 3 ability buttons");
}

// A card table without its crown towers, or without their no-deploy sizes, cannot reset.
TEST(BattleReset, CrownTowerCards) {
  struct Case {
    const char* name;
    void (*edit)(CoreCards&);
    const char* message;
  };
  // Removing either crown tower's name, or the princess's no-deploy size, stops the reset with its
  // own message.
  const Case cases[] = {
      {"no king", [](CoreCards& c) { c.names.erase("KingTower"); }, "no KingTower card"},
      {"no princess", [](CoreCards& c) { c.names.erase("PrincessTower"); }, "no PrincessTower card"},
      {"no size", [](CoreCards& c) { c.cards[1].no_deploy_size.reset(); },
       "PrincessTower has no no_deploy_size_tiles: troop territory cannot be decided (regenerate cards.json)"},
  };
  for (const Case& c : cases) {
    auto cards = std::make_shared<CoreCards>(*battle_test::cards());
    c.edit(*cards);
    ResetObject o = object();
    o.cards = cards;
    const auto r = try_new(o, plain_args());
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
  }
}

TEST(BattleReset, TunnellingNeedsItsLaw) {
  auto a = plain_args();
  // Card 16 travels underground and needs spawn pathfinding, so a calibration with that law off
  // refuses the deck.
  a.decks[0][0] = 16;
  Calib c = shipped_calib_clone();
  c.spawn_pathfind = SpawnPathfind::NotModelled;
  EXPECT_EQ(try_new(object(&c), a).error(),
            "Miner travels underground, which movement.SPAWN_PATHFIND_STATES = not_modelled does not run");
}

// The saved field list is fixed at 48 names with these positions; adding, removing or reordering a
// field changes what these checks read.
TEST(BattleState, SavedFieldsInOrder) {
  const std::vector<std::string_view> names(std::begin(kBattleSavedFields), std::end(kBattleSavedFields));
  ASSERT_EQ(names.size(), 48u);
  EXPECT_EQ(names.front(), "calib");
  EXPECT_EQ(names[8], "ents");
  EXPECT_EQ(names[17], "tick");
  EXPECT_EQ(names.back(), "commands");
}

}  // namespace
}  // namespace kobrant
