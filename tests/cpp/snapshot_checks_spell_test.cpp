// The load's check of spells in flight: each must run a block its card really has, found the
// way the spell pass finds it, so that no later step reads past a card's chain of effects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/battle_object.hpp"
#include "json/parse.hpp"
#include "snapshot/snapshot.hpp"

namespace kobrant {
namespace snapshot_checks_spell_test {

BattleObject& object() {
  // The object is built and reset once, on first use, and shared by every test. A build or reset
  // error throws with its message, so the test fails.
  static BattleObject obj = [] {
    auto built = BattleObject::build(BattleBuildArgs{std::nullopt, {{{0, 1, 2}, {0, 1, 2}}}});
    if (!built) throw std::runtime_error(built.error().message);
    ResetArgs args;
    args.seed = 3;
    args.decks = {{0}, {0}};
    if (auto r = built->reset(args); !r) throw std::runtime_error(r.error());
    return std::move(*built);
  }();
  return obj;
}

// The shipped cards and two more: a chain of four links (an echo, a pulsing area with a child,
// a fuse, a striking area without a delivery) and a unit whose evolution has an impact area.
struct Db {
  std::shared_ptr<const CardDb> db;
  std::uint16_t chain = 0;
  std::uint16_t evolved = 0;
};

const Db& db() {
  static const Db d = [] {
    // The shipped table is copied, so the two cards added here leave the battle object's own db
    // unchanged.
    auto cards = std::make_shared<CardDb>(*object().db);
    CardDef chain{};
    chain.name = "Chain";
    chain.kind = CardKind::Spell;
    shape::Strikes strikes;
    // The chain is built from the inside out: strikes go inside the fuse, the fuse is the pulsing
    // area's child, and the pulsing area sits behind the echo. Depth 3 therefore reaches the
    // striking area, and depth 4 goes past it.
    shape::Fuse fuse{100, SpellShape(strikes)};
    shape::PulsingAreaEffect pulsing;
    pulsing.child = Box<SpellShape>(SpellShape(fuse));
    shape::Echo echo{SpellHit{}, SpellShape(pulsing)};
    chain.spell = SpellDef{echo, PlacementAnywhere{}};
    CardDef evolved{};
    evolved.name = "Evolved";
    evolved.evo = EvoDef{};
    // The cases below accept part 254 on this card as its attached area and reject 253 as one it
    // lacks.
    evolved.evo->impact_area = AttachedArea{};
    Db out;
    // Each new row takes the table's size just before its push_back, so chain and evolved are the
    // last two rows.
    out.chain = static_cast<std::uint16_t>(cards->cards.size());
    cards->cards.push_back(chain);
    out.evolved = static_cast<std::uint16_t>(cards->cards.size());
    cards->cards.push_back(evolved);
    out.db = std::move(cards);
    return out;
  }();
  return d;
}

// The row is found by name in the extended table. A name that is absent throws, which stops the
// test.
std::uint16_t row_of(std::string_view name) {
  const CardDb& cards = *db().db;
  for (std::uint16_t r = 0; r < cards.cards.size(); ++r)
    if (cards.cards[r].name == name) return r;
  throw std::runtime_error("no such card");
}

TEST(SnapshotChecksSpell, ASpellMustRunABlockItsCardHas) {
  auto base = json::from_text<Snapshot>(object().state->save());
  ASSERT_TRUE(base.has_value()) << base.error();
  // n is the slot count, so the parent slot n is one past the last slot.
  const auto n = static_cast<std::uint32_t>(base->ents.alive.size());
  // cards is one past the last row, which gives a card id outside the table.
  const auto cards = static_cast<std::uint16_t>(db().db->cards.size());
  const std::uint16_t chain = db().chain, evolved = db().evolved;
  const std::uint16_t tornado = row_of("Tornado"), fireball = row_of("Fireball"), knight = row_of("Knight");
  const auto flight = [](std::uint16_t card, std::uint8_t depth) {
    return Spell{Team::Blue, card, 11, 0, 0, FlightMotion{}, depth, 0};
  };
  const auto attached = [](std::uint16_t card, std::uint32_t parent, std::uint8_t part) {
    return Spell{Team::Red, card, 11, 0, 0, AttachedMotion{EntityId{parent, 0}, Vec2{}, part, 100, 0}, 0, 0};
  };
  const struct {
    const char* why;
    Spell spell;
    bool ok;
  } cases[] = {
      {"the first block", flight(fireball, 0), true},
      {"through an echo, a pulsing area and a fuse to a striking area", flight(chain, 3), true},
      {"past a striking area without a delivery", flight(chain, 4), false},
      {"past a pulsing area without a child", flight(tornado, 1), false},
      {"past a projectile", flight(fireball, 1), false},
      {"a card without an effect block", flight(knight, 0), false},
      {"a card past the table", flight(cards, 0), false},
      {"an attached area the evolution has", attached(evolved, 0, 254), true},
      {"an attached area the evolution lacks", attached(evolved, 0, 253), false},
      {"an attached area of a card without one", attached(knight, 0, 0), false},
      {"an attached area whose parent is past the slots", attached(evolved, n, 254), false},
  };
  for (const auto& c : cases) {
    Snapshot snap = *base;
    // Each case's spell follows a fireball at depth 0, which is known to pass, so any rejection
    // comes from the case's own spell.
    snap.spells = {flight(fireball, 0), c.spell};
    const auto r = check_snapshot_tables(snap, *db().db);
    EXPECT_EQ(r.has_value(), c.ok) << c.why;
    if (!r) {
      // Every rejection gives the same generic message, so the reason in c.why is the only way to
      // tell the cases apart.
      EXPECT_EQ(r.error(), "snapshot entity tables are inconsistent") << c.why;
    }
  }
}

}  // namespace snapshot_checks_spell_test
}  // namespace kobrant
