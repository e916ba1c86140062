// Reset: every check in its order, the deal, the six crown towers, start tick, elixir, tower
// hitpoints and the setup spawns. Nothing of the new battle is visible until it is whole.
#include "state/reset.hpp"

#include <algorithm>
#include <numeric>

#include "arena/shipped_arena.hpp"
#include "card/card_db.hpp"
#include "card/level.hpp"
#include "state/records_text.hpp"
#include "deploy/setup_spawn.hpp"
#include "entity/enums_text.hpp"

namespace kobrant {

namespace {

// The deal's shuffle: for k = n down to 2, swap entries k-1 and below(k).
template <class T>
void shuffle_list(std::vector<T>& v, Rng& rng) {
  // Fisher–Yates from the top: each pass picks j in [0, k) and swaps it into slot k-1, which then
  // stays fixed. A list of size 0 or 1 draws nothing, so it leaves the generator untouched.
  for (std::size_t k = v.size(); k >= 2; --k) {
    const std::uint32_t j = rng.below(checked_cast<std::uint32_t>(k));
    std::swap(v[k - 1], v[j]);
  }
}

template <class T>
void permute(std::vector<T>& v, const std::vector<std::size_t>& perm) {
  // A list whose size differs from the permutation's is left as it is. Absent forms or levels are
  // empty, so a mirrored shuffle passes over them without a separate test.
  if (v.size() != perm.size()) return;
  std::vector<T> out;
  out.reserve(v.size());
  // Entry i of the result is old entry perm[i]. For example, perm {2,0,1} turns {a,b,c} into
  // {c,a,b}.
  for (const std::size_t i : perm) out.push_back(v[i]);
  v = std::move(out);
}

// This is Euclid's algorithm. With negative inputs the result can be negative, which is why
// elixir_rates takes its magnitude before dividing.
std::int64_t gcd64(std::int64_t a, std::int64_t b) {
  while (b != 0) {
    const std::int64_t t = checked_rem(a, b);
    a = b;
    b = t;
  }
  return a;
}

}  // namespace

std::expected<void, std::string> judge_level(std::string_view what, std::int64_t level) {
  // Both ends are inclusive, so exactly ±kLevelLimit passes.
  if (level >= -kLevelLimit && level <= kLevelLimit) return {};
  return std::unexpected(std::string(what) + " " + std::to_string(level) + " is outside " +
                         std::to_string(-kLevelLimit) + " to " + std::to_string(kLevelLimit));
}

std::uint64_t overtime_end_tick(const Calib& c) {
  // A negative total time clamps to 0 ms.
  const auto ms = static_cast<std::uint64_t>(std::max<std::int64_t>(
      0, (std::int64_t{c.regular_time_s} + std::int64_t{c.overtime_s}) * 1000));
  // A tick length below 1 is read as 1, so the division below cannot be by zero.
  const auto tick_ms = static_cast<std::uint64_t>(std::max(c.tick_ms, 1));
  // This divides rounding up, so the tick is the first at or past the end. For example, 300000 ms
  // at 33 ms a tick gives 9091, since 9090 ticks reach only 299970 ms.
  return (ms + tick_ms - 1) / tick_ms;
}

ElixirRates elixir_rates(const Calib& c) {
  const std::int64_t r1 = c.mana_regen_ms_1x;
  const std::int64_t r2 = c.mana_regen_ms_2x;
  // Both periods must be nonzero, or gcd64 would return 0 and the division below would fail.
  if (r1 == 0 || r2 == 0) internal_failure("elixir regeneration period of zero");
  const std::int64_t g = gcd64(r1, r2);
  ElixirRates out;
  // This is lcm = r2 · r1 / |g|. For example, r1 = 2800 and r2 = 1400 give g = 1400 and unit =
  // 2800.
  out.unit = checked_mul(r2, checked_div(r1, g < 0 ? checked_neg(g) : g));
  const std::int64_t per_tick = checked_mul(std::int64_t{c.tick_ms}, std::int64_t{c.max_mana});
  // Each rate is the elixir per tick expressed in the unit. It scales by how many periods fit in
  // the unit: with the numbers above, the 1x rate is per_tick·1 and the 2x rate is per_tick·2.
  out.rate = {checked_mul(per_tick, checked_div(out.unit, r1)), checked_mul(per_tick, checked_div(out.unit, r2))};
  return out;
}

bool setup_spawn_order(const SetupSpawn& a, const SetupSpawn& b, std::int32_t width, std::int32_t height) {
  // Every Blue spawn comes before every Red one.
  if (a.team != b.team) return a.team == Team::Blue;
  const auto own = [&](const SetupSpawn& s) {
    // Red points are mirrored through the arena's far corner so both sides compare in their own
    // frame. For example, Red at (1000, 30000) in a 18000×32000 arena becomes (17000, 2000).
    return s.team == Team::Red ? Vec2{checked_sub(width, s.pos.x), checked_sub(height, s.pos.y)} : s.pos;
  };
  const Vec2 pa = own(a);
  const Vec2 pb = own(b);
  if (pa.y != pb.y) return pa.y < pb.y;
  if (pa.x != pb.x) return pa.x < pb.x;
  if (a.name != b.name) return a.name < b.name;
  // When no hitpoints were asked, the negative value passed is compared instead. Such a spawn
  // therefore sorts before any with explicit hitpoints, and two defaults with different negatives
  // still order deterministically.
  return a.hp.value_or(a.own_hp_asked) < b.hp.value_or(b.own_hp_asked);
}

std::expected<void, std::pair<std::size_t, std::string>> scenario_spawn_batch(BattleState& st,
                                                                                std::vector<SetupSpawn>& spawns) {
  struct Checked {
    std::size_t index;
    std::uint16_t row;
    std::int32_t level;
  };
  // Every entry is checked before any is created. A refusal in this first loop returns the entry's
  // list index and leaves the state untouched.
  std::vector<Checked> ok;
  for (std::size_t i = 0; i < spawns.size(); ++i) {
    const SetupSpawn& s = spawns[i];
    const auto fail = [&](std::string why) { return std::unexpected(std::pair{i, std::move(why)}); };
    const auto row = playable_card_row(st.calib.spawn_pathfind, *st.cards, s.name);
    if (!row) return fail(debug_text(row.error()));
    const CoreCard& card = st.card_of(*row);
    const std::size_t t = side_index(s.team);
    // The level starts as the side's default card level. It is replaced by the deck level at the
    // first deck position holding the same name, if that side's deck levels cover that position.
    std::int32_t level = st.card_level[t];
    const auto& deck = st.decks[t];
    const auto at = std::find(deck.begin(), deck.end(), s.name);
    if (at != deck.end()) {
      const auto k = static_cast<std::size_t>(at - deck.begin());
      if (k < st.deck_levels[t].size()) level = st.deck_levels[t][k];
    }
    if (card.kind == CoreCardKind::Spell)
      return fail(fmt("UnsupportedCard(\"{}\", \"a spell is not a board unit; it cannot be a setup spawn\")",
                              s.name));
    // The arena edges themselves count as inside.
    if (s.pos.x < 0 || s.pos.y < 0 || s.pos.x > st.arena.width || s.pos.y > st.arena.height) return fail("OutOfArena");
    // Only units with no flying height are refused on water.
    if (card.flying_height < 1 && (st.arena.bits_at({s.pos.x, s.pos.y}) & st.arena.bit_water) != 0) return fail("Water");
    if (auto c = st.cards->check_levels_in(*row, level); !c) return fail(fmt("InvalidLevel(\"{}\")", c.error()));
    if (std::string why = st.cards->unbuilt_within(*row); !why.empty())
      return fail(fmt("UnsupportedCard(\"{}\", \"{} is not simulated\")", s.name, why));
    // A tunnelling card stands as what comes up: its building, or itself.
    std::uint16_t stands = *row;
    if (card.morph) {
      // The tunnelling card's level is converted to the level of the unit it surfaces as. That row
      // and level are what gets created.
      const auto l = unit_level(st.db(), *row, *card.morph, std::nullopt, level);
      if (!l) return fail(fmt("InvalidLevel(\"{}\")", l.error()));
      stands = *card.morph;
      level = *l;
    }
    const auto pct = st.cards->level_multiplier(stands, level);
    if (!pct) return fail(fmt("InvalidLevel(\"{}\")", pct.error()));
    ok.push_back(Checked{i, stands, level});
  }
  // A stable sort, so entries equal under the canonical order keep their list order.
  std::stable_sort(ok.begin(), ok.end(), [&](const Checked& a, const Checked& b) {
    return setup_spawn_order(spawns[a.index], spawns[b.index], st.arena.width, st.arena.height);
  });
  for (const Checked& c : ok) {
    const SetupSpawn& s = spawns[c.index];
    const CoreCard& card = st.card_of(c.row);
    const EntityKind kind = card.kind == CoreCardKind::Building ? EntityKind::Building : EntityKind::Troop;
    auto made = st.spawn_now(s.team, c.row, c.level, s.pos.x, s.pos.y, kind, true);
    if (!made) return std::unexpected(std::pair{c.index, fmt("InvalidLevel(\"{}\")", made.error())});
    // A setup spawn starts fully deployed: its deploy timer is zeroed before the deployed hook
    // runs.
    st.ents.deploy_ms[made->index] = 0;
    st.on_deployed(made->index);
    // Explicit hitpoints are written after creation and after the deployed hook, so they replace
    // whatever either set.
    if (s.hp) st.ents.hp[made->index] = *s.hp;
  }
  // The grid is rebuilt once, after the whole batch.
  st.rebuild_grid();
  return {};
}

std::expected<void, std::string> apply_tower_hp(BattleState& st, const std::vector<std::vector<std::int32_t>>& th) {
  using std::unexpected;
  // Exactly two teams of three values each are required; index 0 is the king tower.
  if (th.size() != 2 || th[0].size() != 3 || th[1].size() != 3) return unexpected("tower_hp must be [team][3]");
  for (std::size_t t = 0; t < 2; ++t) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::int32_t v = th[t][k];
      const std::optional<EntityId> tower = st.towers[t][k];
      if (!tower) return unexpected(fmt("no tower slot {}", k));
      if (!st.ents.is_live(*tower))
        return unexpected(fmt("tower {}/{} is already destroyed", dbg::text(t == 0 ? Team::Blue : Team::Red), k));
      const EntityId id = *tower;
      if (k == 0) {
        // The king tower must keep at least 1 hitpoint; princess towers may be given 0 or less.
        if (v < 1) return unexpected("a battle cannot start with a destroyed king tower");
        st.ents.hp[id.index] = v;
      } else if (v > 0) {
        st.ents.hp[id.index] = v;
      } else {
        // max_hp stays the level's.
        st.ents.remove(id);
        st.towers_down[t][k] = true;
        st.king_wake_ms[t] = st.calib.king_activate_time_ms;
        st.king_active[t] = true;
        st.count_crowns();
        st.rebuild_grid();
      }
    }
  }
  return {};
}

std::expected<std::unique_ptr<BattleState>, std::string> try_new(const ResetObject& obj, const ResetArgs& args) {
  using std::unexpected;
  const CoreCards& db = *obj.cards;
  // 1-4: the shapes of the arguments and the catalogue ids.
  if (args.decks.size() != 2) return unexpected("decks must be [blue, red]");
  if (args.forms && args.forms->size() != 2) return unexpected("forms must be [blue, red]");
  std::array<std::vector<std::string>, 2> deck_names;
  for (std::size_t t = 0; t < 2; ++t) {
    for (const std::int64_t id : args.decks[t]) {
      // Negative ids and ids past the catalogue are both refused; each valid id maps through the
      // catalogue to a card row, then to its name.
      if (id < 0 || static_cast<std::uint64_t>(id) >= obj.catalogue.size())
        return unexpected(fmt("unknown card id {}", id));
      deck_names[t].push_back(db.card(obj.catalogue[static_cast<std::size_t>(id)]).name);
    }
  }
  std::array<std::vector<std::int32_t>, 2> levels{};
  if (args.levels) {
    if (args.levels->size() != 2) return unexpected("levels must be [blue, red]");
    for (std::size_t t = 0; t < 2; ++t) {
      const auto& l = (*args.levels)[t];
      // Each side's levels are either empty, meaning the object's card level applies, or hold
      // exactly one level per deck card.
      if (!l.empty() && l.size() != deck_names[t].size())
        return unexpected(fmt("levels[{}] has {} entries for a deck of {}: one level per deck card, or none", t,
                                      l.size(), deck_names[t].size()));
      levels[t] = l;
    }
  }
  std::array<std::int32_t, 2> tower_levels{obj.tower_level, obj.tower_level};
  if (args.tower_levels) {
    if (args.tower_levels->size() != 2) return unexpected("tower_levels must be [blue, red]");
    tower_levels = {(*args.tower_levels)[0], (*args.tower_levels)[1]};
  }
  // 5: the effective calibration.
  auto calib = effective_calib(obj.own_calib, obj.options);
  if (!calib) return unexpected(std::move(calib.error()));
  // 6: the shuffle mode; mirrored decks are put in order here with a generator of their own.
  std::array<std::vector<std::uint8_t>, 2> forms{};
  if (args.forms) forms = {(*args.forms)[0], (*args.forms)[1]};
  // Only the three shuffle modes 0 to 2 are accepted.
  if (args.shuffle > 2) return unexpected(fmt("unknown shuffle mode {}", args.shuffle));
  const auto mode = static_cast<ShuffleMode>(args.shuffle);
  if (mode == ShuffleMode::Mirrored) {
    // Mirrored needs decks of equal size. It draws one permutation and applies it to both decks
    // and to their forms and levels, so matching positions stay matched.
    const std::size_t n = deck_names[0].size();
    if (deck_names[1].size() != n) return unexpected("MIRRORED shuffle needs equal deck sizes");
    std::vector<std::size_t> perm(n);
    std::iota(perm.begin(), perm.end(), std::size_t{0});
    // The mirror generator is seeded separately, so its draws do not advance the battle generator,
    // which is seeded from the same seed later.
    Rng mirror = Rng::from_seed(args.seed);
    shuffle_list(perm, mirror);
    for (std::size_t t = 0; t < 2; ++t) {
      permute(deck_names[t], perm);
      permute(forms[t], perm);
      permute(levels[t], perm);
    }
  }
  // 7: validated again.
  if (auto v = Calib::validate(*calib); !v) return unexpected(std::move(v.error()));
  // 8: the card-value overrides; a database with values applied gets its own card facts.
  std::shared_ptr<const CoreCards> battle_cards = obj.cards;
  if (obj.cards->db) {
    auto with = CardDb::with_values(*calib, obj.cards->db);
    if (!with) return unexpected(std::move(with.error()));
    // The battle's card facts are replaced only when applying the values changed the database;
    // otherwise the object's shared ones are kept.
    if (*with != obj.cards->db) battle_cards = core_cards_of(std::move(*with));
  }

  auto st = std::make_unique<BattleState>();
  st->calib = std::move(*calib);
  const Calib& c = st->calib;
  // 9.
  const ElixirRates elixir = elixir_rates(c);
  st->mana_unit = elixir.unit;
  st->mana_rate = elixir.rate;
  // 10.
  st->rng = Rng::from_seed(args.seed);

  // 11: each side's cards, Blue first.
  for (std::size_t t = 0; t < 2; ++t) {
    const auto& names = deck_names[t];
    if (!forms[t].empty() && forms[t].size() != names.size())
      return unexpected(fmt("forms[{}] has {} entries for a deck of {}", t, forms[t].size(), names.size()));
    PlayerState p;
    std::vector<std::uint16_t> dealt;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // An empty level list means the object's card level for every card.
      const std::int32_t level = levels[t].empty() ? obj.card_level : levels[t][i];
      const auto row = db.row_of(names[i]);
      if (!row) return unexpected(fmt("deck card {} unknown", names[i]));
      const CoreCard& card = db.card(*row);
      // Evolved and hero forms are refused as deck entries; they are only reachable through a base
      // card and its form mark.
      if (card.is_evolved_form)
        return unexpected(fmt("{} is an evolved form: put its base card in the deck and mark it in forms",
                                      card.name));
      if (auto ok = db.check_levels_in(*row, level); !ok) return unexpected(std::move(ok.error()));
      if (card.is_hero_form)
        return unexpected(fmt("{} is a hero form: name its base card, with form {}", card.name, 2));
      if (card.summon_only) return unexpected(fmt("{} is a spawned unit, not a playable card", card.name));
      const std::uint8_t form = forms[t].empty() ? 0 : forms[t][i];
      // Form 2 is hero, form 1 is evolution, 0 is the plain card, and anything else is refused.
      if (form == 2) {
        if (!card.hero_form)
          return unexpected(fmt("{} has no loadable hero form: {}", card.name,
                                        card.hero_form_refusal.empty() ? "the table carries none" : card.hero_form_refusal));
        if (auto ok = db.check_levels_in(*card.hero_form, level); !ok) return unexpected(std::move(ok.error()));
        // The same row marked hero twice in one deck is refused.
        if (std::find(p.heroes.begin(), p.heroes.end(), *row) != p.heroes.end())
          return unexpected(fmt("{} is marked a hero twice in one deck", card.name));
        p.heroes.push_back(*row);
      } else if (form == 1) {
        if (!card.evolution)
          return unexpected(fmt("{} has no evolution that loads{}", card.name,
                                        card.evolution_refusal.empty()
                                            ? std::string{}
                                            : fmt(" (refused: {})", card.evolution_refusal)));
        if (auto ok = db.check_levels_in(*card.evolution, level); !ok) return unexpected(std::move(ok.error()));
        const bool listed =
            std::any_of(p.evo.begin(), p.evo.end(), [&](const EvoCounter& e) { return e.card == *row; });
        // An evolution counter is added once per distinct card, with 2 cycles when the card gives
        // none.
        if (!listed) p.evo.push_back(EvoCounter{*row, *card.evolution, 0, card.evolution_cycles.value_or(2)});
      } else if (form != 0) {
        return unexpected(fmt("deck entry {} ({}): form {} is not simulated", i, card.name, form));
      }
      if (card.spawn_pathfind && c.spawn_pathfind == SpawnPathfind::NotModelled)
        return unexpected(fmt(
            "{} travels underground, which movement.SPAWN_PATHFIND_STATES = not_modelled does not run", card.name));
      // A card (or the form it plays in), or a unit it can put down, whose mechanic this engine
      // cannot run; judged on the cards the battle runs, values applied.
      for (const std::optional<std::uint16_t> r :
           {std::optional<std::uint16_t>{*row}, form == 2 ? card.hero_form : std::nullopt,
            form == 1 ? card.evolution : std::nullopt}) {
        if (!r) continue;
        if (std::string why = battle_cards->unbuilt_within(*r); !why.empty())
          return unexpected(fmt("{}: {} is not simulated", db.card(*r).name, why));
      }
      dealt.push_back(*row);
    }
    // Champions are counted per distinct row, so a repeated champion takes one ability button.
    for (const std::uint16_t row : dealt) {
      if (db.card(row).champion && std::find(p.champions.begin(), p.champions.end(), row) == p.champions.end())
        p.champions.push_back(row);
    }
    // Heroes and distinct champions together may take at most three ability buttons.
    if (p.heroes.size() + p.champions.size() > 3)
      return unexpected(fmt("forms[{}] marks {} heroes beside {} champions; a side has at most {} ability buttons",
                                    t, p.heroes.size(), p.champions.size(), 3));
    for (const std::uint16_t h : p.heroes) {
      if (std::count(dealt.begin(), dealt.end(), h) > 1)
        return unexpected(fmt("{} is marked a hero and is in the deck more than once", db.card(h).name));
    }
    if (mode == ShuffleMode::Independent) shuffle_list(dealt, st->rng);
    if (c.omit_from_starting_hand == OmitFromStartingHand::SwapWithFirstEligibleInQueue) {
      const std::size_t hand = std::min<std::size_t>(dealt.size(), kHandSize);
      // Each hand slot holding an omitted card swaps with the first queue card that is not
      // omitted. If none exists, the slot keeps its card. The displaced card lands in the queue,
      // where later scans skip it.
      for (std::size_t i = 0; i < hand; ++i) {
        if (!db.card(dealt[i]).omit_from_starting_hand) continue;
        for (std::size_t j = kHandSize; j < dealt.size(); ++j) {
          if (db.card(dealt[j]).omit_from_starting_hand) continue;
          std::swap(dealt[i], dealt[j]);
          break;
        }
      }
    }
    const std::size_t hand = std::min<std::size_t>(dealt.size(), kHandSize);
    // The first kHandSize cards, or the whole deck if shorter, become the hand and the rest the
    // queue.
    p.hand.assign(dealt.begin(), dealt.begin() + static_cast<std::ptrdiff_t>(hand));
    p.queue.assign(dealt.begin() + static_cast<std::ptrdiff_t>(hand), dealt.end());
    // Starting elixir is held in the elixir unit, so whole elixir times the unit.
    p.mana = checked_mul(std::int64_t{c.start_mana}, st->mana_unit);
    st->players[t] = std::move(p);
  }

  // 12: the rest of the state.
  st->arena = shipped_arena().clone();
  st->cards = battle_cards;
  st->decks = deck_names;
  st->forms = forms;
  st->deck_levels = levels;
  st->card_level = {obj.card_level, obj.card_level};
  st->tower_level = tower_levels;
  st->shuffle_decks = mode == ShuffleMode::Independent;
  // The bucket size matches the one the grid is built with.
  st->bucket_subtiles = 18000;
  st->command_delay_ticks = obj.command_delay_ticks;
  st->grid = BucketGrid(st->arena.width, st->arena.height, 18000);

  // 13: the crown towers; their creation order fixes creation_seq 0 to 5.
  const auto king = db.row_of("KingTower");
  if (!king) return unexpected("no KingTower card");
  const auto princess = db.row_of("PrincessTower");
  if (!princess) return unexpected("no PrincessTower card");
  for (const std::uint16_t r : {*king, *princess}) {
    // Both tower cards must carry a no-deploy size, since troop territory is derived from it.
    if (!db.card(r).no_deploy_size)
      return unexpected(fmt(
          "{} has no no_deploy_size_tiles: troop territory cannot be decided (regenerate cards.json)", db.card(r).name));
  }
  // The compound tower ladder multiplies once per level: a level far beyond every ladder is
  // refused before it counts there.
  if (args.tower_levels && c.tower_ladder == TowerLadder::GlobalsPercentPerLevelCompoundFloor)
    for (std::size_t t = 0; t < 2; ++t)
      if (auto ok = judge_level(fmt("tower_levels[{}]", t), tower_levels[t]); !ok) return unexpected(std::move(ok.error()));
  const Arena& a = st->arena;
  if (a.bridges.size() < 2 || a.king_blocks.size() < 2) internal_failure("the arena lacks bridges or king blocks");
  for (const auto& [team, k] : kTowerCreationOrder) {
    const bool red = team == Team::Red;
    Vec2 at;
    if (k == 0) {
      const auto kc = a.king_centre(red ? 1 : 0);
      at = Vec2{kc.x, kc.y};
    } else {
      // A princess stands at bridge k-1's x and 117000 from its own side's baseline; Red's y is
      // mirrored from the arena height.
      at = Vec2{a.bridges[k - 1].center_x, red ? checked_sub(a.height, 117000) : 117000};
    }
    auto id = st->spawn_now(team, k == 0 ? *king : *princess, tower_levels[side_index(team)], at.x, at.y,
                            k == 0 ? EntityKind::KingTower : EntityKind::PrincessTower, true);
    if (!id) return unexpected(std::move(id.error()));
    st->towers[side_index(team)][k] = *id;
  }
  // Every unit a tower puts down must level as the tower does, as the constructor judges its own
  // tower level.
  if (args.tower_levels)
    for (std::size_t t = 0; t < 2; ++t)
      for (const std::uint16_t r : {*king, *princess})
        if (auto ok = battle_cards->check_levels_in(r, tower_levels[t]); !ok)
          return unexpected(fmt("tower_levels[{}] {}: {}", t, tower_levels[t], ok.error()));
  st->rebuild_grid();

  // 14.
  if (args.start_tick != 0) {
    st->tick = args.start_tick;
    // Overtime starts from the first start tick whose time reaches the regular time, and only when
    // the calibration has overtime. For example, at 33 ms and 180 s, tick 5455 gives 180015 ms and
    // counts, while 5454 gives 179982 ms and does not.
    st->overtime = c.overtime_s > 0 && checked_mul(std::int64_t{args.start_tick}, std::int64_t{c.tick_ms}) >=
                                           checked_mul(std::int64_t{c.regular_time_s}, std::int64_t{1000});
  }
  // 15.
  if (args.elixir_milli) {
    // Two values are required, Blue's then Red's.
    if (args.elixir_milli->size() != 2) return unexpected("elixir_milli must have two entries");
    st->set_elixir(Team::Blue, (*args.elixir_milli)[0]);
    st->set_elixir(Team::Red, (*args.elixir_milli)[1]);
  }
  // 16.
  if (args.tower_hp)
    if (auto ok = apply_tower_hp(*st, *args.tower_hp); !ok) return unexpected(std::move(ok.error()));
  // 17: setup spawns in canonical order.
  std::vector<SetupSpawn> setup;
  for (const SetupSpawnArg& s : args.spawns) {
    if (s.team != 0 && s.team != 1) return unexpected(fmt("bad spawn team {}", s.team));
    if (s.card < 0 || static_cast<std::uint64_t>(s.card) >= obj.catalogue.size())
      return unexpected(fmt("unknown card id {}", s.card));
    // A negative hitpoint value gives no override, but the raw value is kept for ordering.
    setup.push_back(SetupSpawn{db.card(obj.catalogue[static_cast<std::size_t>(s.card)]).name, Vec2{s.x, s.y},
                               s.team == 0 ? Team::Blue : Team::Red,
                               s.hp >= 0 ? std::optional<std::int32_t>{s.hp} : std::nullopt, s.hp});
  }
  // Validated in list order; scenario_spawn_batch creates them in the canonical order.
  if (auto done = scenario_spawn_batch(*st, setup); !done) {
    const SetupSpawn& bad = setup[done.error().first];
    return unexpected(fmt("spawn {} at ({}, {}): {}", bad.name, bad.pos.x, bad.pos.y, done.error().second));
  }
  // The battle must count from its start to its end, and every command it takes on the way must
  // count to when it runs; it is judged once the towers stand as asked.
  const std::uint64_t left =
      ticks_to_end({c, st->tick, st->overtime, decided(st->outcome), st->towers, st->ents, true});
  // The start tick plus the ticks still needed must not pass kLastTick.
  if (left > kLastTick - st->tick)
    return unexpected(beyond_its_end("start_tick", args.start_tick, left));
  for (std::size_t t = 0; t < 2; ++t)
    if (const std::uint64_t room = kLastTick - st->tick - left; obj.command_delay_ticks[t] > room)
      return unexpected(fmt("{} command delay {} is beyond {}, the longest a battle from start_tick {} can count to "
                            "its end with",
                            t == 0 ? "blue" : "red", obj.command_delay_ticks[t], room, args.start_tick));
  return st;
}

}  // namespace kobrant
