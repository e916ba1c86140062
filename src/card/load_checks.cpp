// After the worklist: tethers, buff death spawns, ignored buffs, death bombs, the spread of
// failures from a unit to every row that needs it, and the clean-up of failed rows.
#include <algorithm>
#include <set>

#include "card/load_state.hpp"
#include "cardtable/text.hpp"
#include "card/unit_links.hpp"

namespace kobrant {

namespace {

// A death bomb is a summon-only row that carries a spell.
bool is_death_bomb(const CardDef& d) { return d.summon_only && d.spell.has_value(); }

}  // namespace

// Resets each block that units_of reports a link for, then resets the spell-object blocks
// unconditionally, so a failed row references no other row. SpellSummon, VariantForm and
// ScheduledSpawn links drop the whole spell. A BuffDeathSpawn has no block on the card, because it
// lives in the buff table.
void drop_unit_refs(CardDb& db, CardRow row) {
  // The links are read from the row before anything in it is reset.
  const auto links = units_of(db, row);
  CardDef& d = db.card_mut(row);
  for (const UnitLink& link : links) {
    switch (link.kind) {
      case UnitLink::SpellRelease:
        if (d.spell)
          if (auto* spawn = released_spawn(d.spell->shape)) spawn->reset();
        break;
      case UnitLink::PeriodicSpawner: d.spawner.reset(); break;
      case UnitLink::DeathSpawn: d.death_spawn.reset(); break;
      case UnitLink::SecondSummon: d.formation.second_summon.reset(); break;
      case UnitLink::DeathProjectile: d.death_projectile.reset(); break;
      case UnitLink::SpellSummon:
      case UnitLink::VariantForm:
      case UnitLink::ScheduledSpawn: d.spell.reset(); break;
      case UnitLink::LifeState: d.life_state.reset(); break;
      case UnitLink::UndergroundMorph: d.spawn_pathfind.reset(); break;
      case UnitLink::AttachedRider: d.attach.reset(); break;
      case UnitLink::SummonMember: d.summon_members.reset(); break;
      case UnitLink::BuffDeathSpawn: break;
      case UnitLink::Transformation: d.transform_at_hp.reset(); break;
      case UnitLink::HeroAbility: d.ability.reset(); break;
      case UnitLink::EvolvedForm: d.evo.reset(); break;
      case UnitLink::DeploySpawnArea: d.deploy_spawn_area.reset(); break;
    }
  }
  d.death_area_effect.reset();
  d.death_projectile.reset();
  d.deploy_area_effect.reset();
  d.spawn_area_effect.reset();
  d.projectile_area.reset();
  d.deploy_spawn_area.reset();
}

// Each step that finds a problem appends to failed; step 7 then cleans up every failed row at
// once. The buff death spawn and ignore steps skip rows that have already failed, while steps 5
// and 6 do not.
void Loader::after_worklist() {
  const std::size_t count = db.cards.size();
  // 1. Tethers: the monster and its partner carry the same two rows.
  for (std::size_t i = 0; i < count; ++i) {
    CardDef& d = db.cards[i];
    // Skipped when the row has no ability or no second summon, or when the partner row never
    // resolved.
    if (!d.ability || !d.formation.second_summon || d.formation.second_summon->unit == kUnresolved) continue;
    auto* tether = std::get_if<effect::Tether>(&d.ability->effect);
    if (!tether) continue;
    const CardRow partner = d.formation.second_summon->unit;
    tether->unit = partner;
    tether->monster = static_cast<CardRow>(i);
    // The partner gets a copy of the ability with both rows filled in, so the two sides of a
    // tether name the same monster and unit.
    AbilityDef copy = *d.ability;
    db.card_mut(partner).ability = std::move(copy);
  }
  // 2. Buff death spawns that found no unit.
  for (std::size_t i = 0; i < count; ++i) {
    const auto row = static_cast<CardRow>(i);
    if (has_failed(row)) continue;
    for (BuffRow b : buffs_of(db.cards[i])) {
      // The bounds check keeps a buff row that lies outside the table from being read.
      if (b < table.defs.size() && table.defs[b].death_spawn && table.defs[b].death_spawn->unit == kUnresolved) {
        fail(row, text::fmt("buff {} releases a unit when its carrier dies, and that unit was not loaded for this card; "
                            "not simulated",
                            table.joined_names(b)));
        // One reason per row is enough, so the scan stops at the first unresolved death spawn.
        break;
      }
    }
  }
  // Once the carrier rows have failed, the unresolved death spawns are cleared from the shared
  // buff table, so no buff keeps an unresolved unit.
  for (auto& def : table.defs)
    if (def.death_spawn && def.death_spawn->unit == kUnresolved) def.death_spawn.reset();
  // 3. Ignored buffs, by name to rows.
  for (const auto& [row, list] : ignore_lists) {
    if (has_failed(row)) continue;
    std::optional<std::string> reason;
    std::vector<BuffRow> result;
    for (const auto& name : list) {
      // A name can match several buff rows, and each row whose names include it is taken.
      for (std::size_t b = 0; b < table.names.size(); ++b) {
        const auto& names = table.names[b];
        if (std::find(names.begin(), names.end(), name) == names.end()) continue;
        // A buff row has several names, and every one of them must be in the list. For example, if
        // a row is named {A, B} and the list is {A}, the card fails with "IgnoreBuff A shares its
        // row with B".
        for (const auto& other : names)
          if (std::find(list.begin(), list.end(), other) == list.end())
            reason = text::fmt("IgnoreBuff {} shares its row with {}; the immunity would be ambiguous", name, other);
        const auto br = static_cast<BuffRow>(b);
        // Each buff row is added only once, even when the list names it twice.
        if (std::find(result.begin(), result.end(), br) == result.end()) result.push_back(br);
      }
    }
    if (reason) {
      fail(row, *reason);
    } else {
      // The stored list is sorted and has no duplicates.
      std::sort(result.begin(), result.end());
      db.card_mut(row).ignore_buffs = std::move(result);
    }
  }
  // 4. The buffs so far.
  db.buffs = table.defs;
  // 5. Death bombs come down only through a death spawn.
  for (std::size_t i = 0; i < count; ++i) {
    const auto row = static_cast<CardRow>(i);
    for (const UnitLink& link : units_of(db, row)) {
      // Links that are death spawns, unresolved, or out of range are not checked here; unresolved
      // ones fail in step 6.
      if (link.kind == UnitLink::DeathSpawn || link.unit == kUnresolved || link.unit >= db.cards.size()) continue;
      const CardDef& unit = db.cards[link.unit];
      if (!is_death_bomb(unit)) continue;
      // A lane switch may drop its own bomb.
      const CardDef& d = db.cards[i];
      // A lane-switch ability is the one other way allowed to drop a death bomb.
      if (link.kind == UnitLink::HeroAbility && d.ability && std::holds_alternative<effect::LaneSwitch>(d.ability->effect))
        continue;
      fail(row, text::fmt("{} is a death bomb, which only a death spawn releases; {} cannot", unit.name,
                          link_phrase(link.kind)));
      break;
    }
  }
  // 6. Failures spread to every row that needs a failed or unresolved unit.
  std::set<CardRow> failed_set;
  for (const auto& f : failed) failed_set.insert(f.first);
  // The lookup always finds an entry, because every row in failed_set was put there alongside a
  // fail call.
  auto first_reason = [&](CardRow r) -> const std::string& {
    return std::find_if(failed.begin(), failed.end(), [&](const auto& f) { return f.first == r; })->second;
  };
  // Repeats until a pass adds no failure, so failures travel up a chain of any length. For
  // example, A needs B and B needs the failed C; when A comes before B, the first pass fails B,
  // the second fails A, and the third changes nothing.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < count; ++i) {
      const auto row = static_cast<CardRow>(i);
      if (failed_set.contains(row)) continue;
      for (const UnitLink& link : units_of(db, row)) {
        // Variant options are skipped here, because bind_variants checks them later.
        if (link.kind == UnitLink::VariantForm) continue;
        if (link.unit == kUnresolved) {
          fail(row, text::fmt("{} names a unit that never resolved", link_phrase(link.kind)));
        } else if (failed_set.contains(link.unit)) {
          // The reason includes the unit's name and its first reason, so a chain of failures
          // points back to where it started.
          fail(row, text::fmt("units.{}: {}", db.card(link.unit).unit_name, first_reason(link.unit)));
        } else {
          continue;
        }
        failed_set.insert(row);
        changed = true;
        break;
      }
    }
  }
  // 7. Clean-up: a failed row keeps its place but loses its names and unit references.
  for (const auto& [row, reason] : failed) {
    // A row keeps its index so that other rows' indices stay valid; removing its names stops later
    // lookups from reaching it. Summon-only rows are not added to refused.
    drop_unit_refs(db, row);
    std::erase_if(db.names, [&](const auto& entry) { return entry.second == row; });
    if (!db.card(row).summon_only) db.refused.emplace_back(db.card(row).name, reason);
  }
}

}  // namespace kobrant
