// The deploy check: which card a hand slot plays now, and whether it may go down at the tap.
// Nothing here changes the battle.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/effect_block.hpp"
#include "card/level.hpp"
#include "fixed/geometry.hpp"
#include "state/battle_state.hpp"
#include "state/records_text.hpp"
#include "deploy/deploy_rules.hpp"

namespace kobrant {

namespace {

// True only for a troop-territory placement that does not reach onto buildings.
bool troop_territory_off_buildings(const Placement& p) {
  const auto* t = std::get_if<PlacementTroopTerritory>(&p);
  return t != nullptr && !t->on_buildings;
}

}  // namespace

// Such a spell takes the troop tap relocation only under the TroopRelocation mode.
bool places_as_troop(const Calib& calib, const CardDef& card) {
  return card.kind == CardKind::Spell && card.spell && troop_territory_off_buildings(card.spell->placement) &&
         calib.placement_spell_as_deploy_taps == PlacementSpellAsDeployTaps::TroopRelocation;
}

// A troop lays a line only with a nonzero summon width, no usable second summon, at least two
// units, no summon members and no flying height. check_deploy_slot then relocates its tap with the
// last flag off.
bool lays_a_line(const CardDef& card) {
  const auto& second = card.formation.second_summon;
  const bool usable_second = second && second->unit != kUnresolved && second->count > 0;
  return card.kind == CardKind::Troop && card.formation.summon_width != 0 && !usable_second && card.count >= 2 &&
         !card.summon_members && card.flying_height <= 0;
}

// Any one of the three calib modes is enough to turn on tap relocation.
bool relocates_taps(const Calib& calib) {
  return calib.placement_troop_tower_taps == PlacementTroopTowerTaps::HalfOpenRelocate ||
         calib.placement_troop_building_taps == PlacementTroopBuildingTaps::AsTowerTap ||
         calib.placement_live_bottle_taps == PlacementLiveBottleTaps::Client16402Relocate;
}

const CardDb& BattleState::db() const {
  if (!cards || !cards->db) internal_failure("the deploy path needs the card database");
  return *cards->db;
}

const CardDef& BattleState::def_of(std::uint16_t row) const { return db().card(row); }

// Uses the first deck entry whose row matches. That entry's own level is used if deck_levels
// reaches it, else the side's card_level. A card not in the deck also gets card_level.
std::int32_t BattleState::deck_level(Team team, std::uint16_t card) const {
  const std::size_t t = side_index(team);
  const auto& deck = decks[t];
  for (std::size_t k = 0; k < deck.size(); ++k) {
    if (cards->row_of(deck[k]) != card) continue;
    return k < deck_levels[t].size() ? deck_levels[t][k] : card_level[t];
  }
  return card_level[t];
}

// Under ClientHpDrain the game also ends once overtime runs past both periods. For example, 180 s
// plus 120 s ends at 300000 ms.
bool BattleState::play_game_over() const {
  if (decided(outcome)) return true;
  if (calib.overtime_tiebreak != OvertimeTiebreak::ClientHpDrain || !overtime) return false;
  const std::int64_t end =
      checked_mul(checked_add(std::int64_t{calib.regular_time_s}, std::int64_t{calib.overtime_s}), std::int64_t{1000});
  return now_ms() >= end;
}

// Team 0 is Blue and 1 is Red. Slots 4 to 6 go to check_press as 0 to 2. Every other slot goes to
// the slot check, where resolve_play refuses anything above 3.
std::uint8_t BattleState::check_deploy(std::uint64_t team, std::int64_t slot, std::int32_t x, std::int32_t y) const {
  if (decided(outcome)) return kReasonGameOver;
  if (team > 1) return kReasonBadTeam;
  if (slot < 0) return kReasonBadSlot;
  const Team side = team == 0 ? Team::Blue : Team::Red;
  if (slot >= 4 && slot <= 6) {
    auto r = check_press(side, static_cast<std::size_t>(slot - 4));
    return r ? kReasonOk : reason_code(r.error());
  }
  auto r = check_deploy_slot(side, static_cast<std::size_t>(slot), Vec2{x, y});
  return r ? kReasonOk : reason_code(r.error());
}

// The forms are tried in this order: variant, evolution, hero, then mirror. The first three return
// at once, so a variant card is never evolved or mirrored here.
std::expected<PlayResolution, DeployError> BattleState::resolve_play(Team team, std::size_t slot) const {
  if (slot > 3) return std::unexpected(DeployError::of(DeployErrorKind::BadSlot));
  const PlayerState& p = players[side_index(team)];
  if (slot >= p.hand.size() || p.hand[slot] == kEmptyHandSlot)
    return std::unexpected(DeployError::of(DeployErrorKind::EmptySlot));
  const std::uint16_t c = p.hand[slot];
  const CardDef& def = def_of(c);
  PlayResolution out{deck_level(team, c), def.elixir, c, c};

  // The first option whose trigger is met wins, and the last option is the fallback. Both sides
  // are scaled to mana × 1000 in 128 bits to avoid overflow. An exact tie counts only under
  // AtLeast.
  if (const auto* variant = spell_shape<shape::Variant>(def)) {
    if (variant->options.empty()) internal_failure("the loader refuses a variant card with no option");
    const VariantOption* chosen = &variant->options.back();
    const i128 held = checked_mul128(i128{p.mana}, i128{1000});
    for (const VariantOption& o : variant->options) {
      const i128 trigger = checked_mul128(i128{o.trigger_milli}, i128{mana_unit});
      const bool met = calib.variant_trigger_compare == VariantTriggerCompare::AtLeast ? held >= trigger : held > trigger;
      if (met) {
        chosen = &o;
        break;
      }
    }
    out.card = chosen->card;
    out.cost = def_of(chosen->card).elixir;
    return out;
  }
  // An evolution counter for this card that has reached its cycles plays the evolved form at the
  // card's own cost.
  for (const EvoCounter& e : p.evo) {
    if (e.card == c && e.plays >= e.cycles) {
      out.card = e.form;
      return out;
    }
  }
  // A hero card plays its hero form and that form's cost. The form must be listed in
  // hero_form_index.
  if (std::find(p.heroes.begin(), p.heroes.end(), c) != p.heroes.end()) {
    const auto& hero_forms = db().hero_form_index;
    const auto it = std::find_if(hero_forms.begin(), hero_forms.end(), [&](const auto& f) { return f.first == c; });
    if (it == hero_forms.end()) internal_failure("try_new admits form 2 only on a card with a hero form");
    out.card = it->second;
    out.cost = def_of(it->second).elixir;
    return out;
  }
  // Mirror replays the last played card at this card's level plus the offset. It costs that card's
  // elixir plus the mirror's own. It is refused when nothing was played or the level fails
  // check_levels.
  if (spell_shape<shape::Mirror>(def) != nullptr) {
    if (!p.last_played) return std::unexpected(DeployError::of(DeployErrorKind::NothingToMirror));
    const auto offset = db().globals.mirror_level_offset;
    if (!offset) internal_failure("the loader refuses a Mirror without MIRROR_LEVEL_OFFSET");
    const std::int32_t level = checked_add(out.level, *offset);
    if (auto ok = check_levels(db(), *p.last_played, level); !ok)
      return std::unexpected(DeployError::invalid_level(std::move(ok.error())));
    out.level = level;
    out.card = *p.last_played;
    out.cost = checked_add(def_of(*p.last_played).elixir, def.elixir);
  }
  return out;
}

// Slots that do not resolve (empty, or a mirror with nothing to copy) stay at -1.
std::array<std::int32_t, 4> BattleState::hand_costs(Team team) const {
  std::array<std::int32_t, 4> out{-1, -1, -1, -1};
  for (std::size_t s = 0; s < out.size(); ++s) {
    if (auto r = resolve_play(team, s)) out[s] = r->cost;
  }
  return out;
}

// Each live enemy tower with a no_deploy_size gives a rectangle centred on it. For example, a
// width of 6000 at x 10000 spans 7000 to 13000.
std::vector<Rect> BattleState::enemy_tower_rects(Team team) const {
  std::vector<Rect> out;
  for (const auto& handle : towers[side_index(other_side(team))]) {
    if (!handle || !ents.is_live(*handle)) continue;
    const auto& size = card_of(ents.card[handle->index]).no_deploy_size;
    if (!size) continue;
    const Vec2 at = ents.pos[handle->index];
    out.push_back(Rect{{checked_sub(at.x, size->x / 2), checked_sub(at.y, size->y / 2)},
                       {checked_add(at.x, size->x / 2), checked_add(at.y, size->y / 2)}});
  }
  return out;
}

// The rules are checked in order. A spawn-pathfind card allowed on the enemy side goes anywhere
// but water, whatever its kind.
DeployRule BattleState::deploy_rule(std::uint16_t card) const {
  const CardDef& c = def_of(card);
  if (c.spawn_pathfind && c.can_deploy_on_enemy_side) return {Territory::AnywhereButWater, true};
  if (c.kind == CardKind::Troop)
    return {Territory::EnemyTowerRects, c.spell ? troop_territory_off_buildings(c.spell->placement) : true};
  if (c.kind == CardKind::Building) return {Territory::OwnHalf, false};
  if (!c.spell) return {Territory::Anywhere, true};
  const Placement& p = c.spell->placement;
  if (std::holds_alternative<PlacementAnywhere>(p)) return {Territory::Anywhere, false};
  if (std::holds_alternative<PlacementTroopTerritory>(p))
    return {Territory::EnemyTowerRects, troop_territory_off_buildings(p)};
  return {calib.spawning_spell_water == SpawningSpellWater::RefuseTouchingWater ? Territory::AnywhereButWater
                                                                                 : Territory::Anywhere,
          false};
}

namespace {

// A tile centre the edge searches may take: inside the arena and legal under the rule.
bool candidate_taken(const BattleState& st, Vec2 p, const DeployRule& rule, Team team, std::span<const Rect> rects) {
  const Arena& a = st.arena;
  // Arena edges themselves are never taken; the point must lie strictly inside.
  if (!(p.y > 0 && p.x > 0 && p.x < a.width && p.y < a.height)) return false;
  if (rule.territory == Territory::Anywhere) return true;
  const std::uint8_t bits = a.bits_at(p);
  if ((bits & a.bit_water) != 0) return false;
  if (rule.territory == Territory::AnywhereButWater) return true;
  if ((bits & a.bit_no_deploy) != 0) return false;
  // territory_zone true means the point lies in a forbidden zone for this team.
  return !territory_zone(a, p, team == Team::Red, rule.territory, rects);
}

}  // namespace

// Works in the team's own frame with tiles two cells wide. It walks from the tap's row down to row
// 0 in the tap's column and returns the first tile centre that is legal. For example, with tile
// 1000 and own y 7300 it tries y 7500, 6500, …, 500.
std::optional<Vec2> BattleState::clamp_to_legal_edge(Team team, std::uint16_t card, Vec2 tap) const {
  const DeployRule rule = deploy_rule(card);
  const std::vector<Rect> rects = enemy_tower_rects(team);
  const bool red = team == Team::Red;
  const std::int32_t tile = checked_mul(arena.cell, 2);
  const Vec2 own = Arena::own_frame(arena.width, arena.height, red, tap);
  const std::int32_t column = div_euclid(own.x, tile);
  const std::int32_t row = div_euclid(own.y, tile);
  for (std::int32_t r = row; r >= 0; --r) {
    const Vec2 c{checked_add(checked_mul(column, tile), tile / 2), checked_add(checked_mul(r, tile), tile / 2)};
    const Vec2 abs = Arena::own_frame(arena.width, arena.height, red, c);
    if (candidate_taken(*this, abs, rule, team, rects)) return abs;
  }
  return std::nullopt;
}

// Applies only to a tap inside the water band that is in the arena and not on water itself. It
// probes the tile centre in the same column just past water_y_max and reports whether that probe
// is legal.
bool BattleState::bridge_into_open_lane(Team team, std::uint16_t card, Vec2 tap) const {
  const bool red = team == Team::Red;
  const Vec2 own = Arena::own_frame(arena.width, arena.height, red, tap);
  if (!(arena.water_y_min <= own.y && own.y < arena.water_y_max)) return false;
  if (tap.x < 0 || tap.y < 0 || tap.x > arena.width || tap.y > arena.height) return false;
  if ((arena.bits_at(tap) & arena.bit_water) != 0) return false;
  const std::int32_t tile = checked_mul(arena.cell, 2);
  const Vec2 probe_own{checked_add(checked_mul(div_euclid(own.x, tile), tile), tile / 2),
                       checked_add(arena.water_y_max, tile / 2)};
  const Vec2 probe = Arena::own_frame(arena.width, arena.height, red, probe_own);
  if (!(probe.x > 0 && probe.x < arena.width && probe.y > 0 && probe.y < arena.height)) return false;
  const std::vector<Rect> rects = enemy_tower_rects(team);
  return candidate_taken(*this, probe, deploy_rule(card), team, rects);
}

namespace {

// The no-deploy test under the half-open tower taps: the king blocks' own cells are left to the
// relocation, so only the other no-deploy cells the tap touches count.
bool half_open_no_deploy(const Arena& a, Vec2 p) {
  // A tap with no no-deploy bit passes. A tap inside a king block counts as blocked at once.
  if ((a.bits_at(p) & a.bit_no_deploy) == 0) return false;
  for (const Rect& k : a.king_blocks) {
    if (k.min.x <= p.x && p.x < k.max.x && k.min.y <= p.y && p.y < k.max.y) return true;
  }
  const auto span = [&](std::int32_t v, std::int32_t count) {
    std::int32_t hi = div_euclid(v, a.cell);
    // A coordinate exactly on a cell boundary touches both neighbouring cells. With cell 500, v
    // 1000 gives cells 1..2, and v 1200 gives 2..2. The span is clamped to the grid.
    std::int32_t lo = v % a.cell == 0 ? hi - 1 : hi;
    return std::pair{std::max(lo, 0), std::min(hi, count - 1)};
  };
  const auto [c0, c1] = span(p.x, a.cols);
  const auto [r0, r1] = span(p.y, a.rows);
  std::uint8_t bits = 0;
  for (std::int32_t r = r0; r <= r1; ++r) {
    for (std::int32_t c = c0; c <= c1; ++c) {
      const Vec2 centre = Arena::cell_centre(a.cell, c, r);
      const bool in_king = std::any_of(a.king_blocks.begin(), a.king_blocks.end(),
                                       [&](const Rect& k) { return k.contains(centre); });
      // Cells whose centre lies in a king block add no bits.
      if (!in_king) bits |= a.cell_at(c, r);
    }
  }
  return (bits & a.bit_no_deploy) != 0;
}

}  // namespace

// Checks run in this order: lockout, game over, resolving the play, pending commands, elixir, the
// arena bounds, water, no-deploy, territory, placement and building overlap, then unsupported
// cards.
std::expected<void, DeployError> BattleState::check_deploy_slot(Team team, std::size_t slot, Vec2 tap) const {
  const std::uint32_t lockout = static_cast<std::uint32_t>(std::max(calib.deploy_lockout_ticks, 0));
  // For example, a lockout of 3 refuses ticks 0, 1 and 2.
  if (tick < lockout) return std::unexpected(DeployError::too_early(tick, lockout));
  if (play_game_over()) return std::unexpected(DeployError::of(DeployErrorKind::GameOver));
  auto res = resolve_play(team, slot);
  if (!res) return std::unexpected(std::move(res.error()));

  std::int32_t pending = 0;
  // Skipped while delayed commands run. Otherwise the same hand card already queued for this team
  // is refused, and the costs of the team's queued commands add to what must be paid.
  if (!running_delayed) {
    for (const PendingCommand& c : commands) {
      if (c.team != team) continue;
      if (const auto* d = std::get_if<DeployCommand>(&c.kind); d && d->card == res->hand_card)
        return std::unexpected(DeployError::of(DeployErrorKind::CardPending));
    }
    for (const PendingCommand& c : commands)
      if (c.team == team) pending = checked_add(pending, c.cost);
  }
  const std::int32_t need = checked_add(res->cost, pending);
  const std::int64_t mana = players[side_index(team)].mana;
  // For example, a cost 4 card with 3 pending needs 7 × mana_unit. The refusal reports the whole
  // elixir held.
  if (mana < checked_mul(std::int64_t{need}, mana_unit))
    return std::unexpected(DeployError::not_enough_elixir(checked_cast<std::int32_t>(mana / mana_unit), need));

  const CardDef& card = def_of(res->card);
  const DeployRule rule = deploy_rule(res->card);
  const std::vector<Rect> rects = enemy_tower_rects(team);
  const bool red = team == Team::Red;

  // The tap must lie strictly inside the arena, edges excluded.
  if (!(tap.x > 0 && tap.x < arena.width && tap.y > 0 && tap.y < arena.height))
    return std::unexpected(DeployError::of(DeployErrorKind::OutOfArena));
  if (rule.territory != Territory::Anywhere) {
    const std::uint8_t bits = arena.bits_at(tap);
    if ((bits & arena.bit_water) != 0) return std::unexpected(DeployError::of(DeployErrorKind::Water));
    if (rule.territory != Territory::AnywhereButWater) {
      // Troops under HalfOpenRelocate use the king-block-aware no-deploy test.
      const bool half_open = card.kind == CardKind::Troop &&
                             calib.placement_troop_tower_taps == PlacementTroopTowerTaps::HalfOpenRelocate;
      const bool no_deploy = half_open ? half_open_no_deploy(arena, tap) : (bits & arena.bit_no_deploy) != 0;
      if (no_deploy) return std::unexpected(DeployError::of(DeployErrorKind::NoDeploy));
      // A tap out of territory is still accepted in these cases: a spell under ClampToLegalEdge
      // with some legal edge tile below it, or a troop not under Refuse that can cross a bridge or
      // clamp to an edge. Anything else is refused.
      if (territory_zone(arena, tap, red, rule.territory, rects)) {
        const auto refuse = std::unexpected(DeployError::of(DeployErrorKind::OutOfTerritory));
        if (card.kind == CardKind::Spell && calib.illegal_spell_tap == IllegalSpellTap::ClampToLegalEdge) {
          if (!clamp_to_legal_edge(team, res->card, tap)) return refuse;
        } else if (card.kind != CardKind::Troop || calib.illegal_troop_tap == IllegalTroopTap::Refuse) {
          return refuse;
        } else if (!bridge_into_open_lane(team, res->card, tap) && !clamp_to_legal_edge(team, res->card, tap)) {
          return refuse;
        }
      }
    }
  }

  // Buildings pass or fail on building_placement alone. Other cards are tested at their possibly
  // relocated point.
  if (card.kind == CardKind::Building) {
    if (!building_placement(team, res->card, tap)) return std::unexpected(DeployError::of(DeployErrorKind::Occupied));
  } else {
    Vec2 point = tap;
    // Only troops, and spells placed as troops, are relocated, and only under a relocating mode.
    // Line-laying troops pass false as the last flag.
    if ((card.kind == CardKind::Troop || places_as_troop(calib, card)) && relocates_taps(calib))
      point = resolve_point_with(team, res->card, tap, !lays_a_line(card));
    if (rule.blocked_by_buildings) {
      // Every live non-troop entity, towers included, is tested. King towers pass their side index
      // (0 or 1) and all others pass 2.
      for (std::uint32_t s = 0; s < ents.slot_count(); ++s) {
        if (!ents.alive[s] || ents.kind[s] == EntityKind::Troop) continue;
        const int king = ents.kind[s] == EntityKind::KingTower ? static_cast<int>(side_index(ents.team[s])) : 2;
        const Footprint fp = arena.building_footprint(calib.footprint_model, ents.pos[s], ents.radius[s], king);
        // With reach 0 inclusive, a point on a footprint's edge already counts as occupied.
        if (shape_within_reach_inclusive(fp, point, 0))
          return std::unexpected(DeployError::of(DeployErrorKind::Occupied));
      }
    }
  }
  // A play the battle cannot carry out is refused here, never half run: the units the card puts
  // down come later, in the middle of a tick, where a unit the battle cannot make would be an
  // internal failure.
  if (std::string why = cards->unbuilt_within(res->card); !why.empty())
    return std::unexpected(DeployError::unsupported_card(card.name, why + " is not simulated"));
  // Every check passed, so the play may go down at this tap.
  return {};
}

}  // namespace kobrant
