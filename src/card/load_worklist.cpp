// The load's worklist: every use a loaded row names, worked off breadth-first. Object uses are
// converted into their owner at once; unit uses load or reuse a card row and bind it.
#include <algorithm>

#include "card/block_builders.hpp"
#include "card/convert_unit.hpp"
#include "card/convert_unit_helpers.hpp"
#include "card/load_state.hpp"
#include "card/loader_rules.hpp"
#include "cardtable/raw_spell_projectile.hpp"
#include "cardtable/text.hpp"
#include "card/unit_links.hpp"
#include "card/units_row.hpp"
#include "fixed/checked.hpp"
#include "fixed/error.hpp"

namespace kobrant {

namespace {

// Units more than this many levels below a played card are refused.
constexpr std::uint8_t kMaxDepth = 4;

// The message gives the number of area records in the file.
std::string missing_area(std::size_t rows) {
  return text::fmt("no area_effect_objects record in cards.json (the file lists {})", rows);
}

// A count below 2 counts as one member, and the second summon's count is added on top. A count of
// 3 with a second summon of 2 gives 5, and a count of 0 gives 1.
std::int32_t member_count(const CardDef& d) {
  std::int32_t n = d.count < 2 ? 1 : d.count;
  if (d.formation.second_summon) n = checked_add(n, d.formation.second_summon->count);
  return n;
}

}  // namespace

// True when any spell-object block is present; the flag adds the idle area and the deploy spawn
// area to the check.
bool carries_spell_object(const CardDef& d, bool count_idle_and_deploy_spawn) {
  return d.spell || d.death_area_effect || d.deploy_projectile || d.death_projectile || d.deploy_area_effect ||
         d.spawn_area_effect || (count_idle_and_deploy_spawn && (d.idle_area || d.deploy_spawn_area));
}

// A linear scan of failed, which can hold several entries for the same row.
bool Loader::has_failed(CardRow row) const {
  return std::any_of(failed.begin(), failed.end(), [&](const auto& f) { return f.first == row; });
}

// Each split use becomes a pending use of this row. Each of its buffs that names a death-spawn
// unit also adds a BuffDeathSpawn use, indexed by the buff row.
void Loader::collect_uses(CardRow row, std::vector<NamedUse> uses) {
  for (auto& [use, name] : split_uses(std::move(uses))) pending.push_back(PendingUse{use, row, std::move(name)});
  for (BuffRow b : buffs_of(db.card(row))) {
    // A buff row that lies past the table's spawn names is treated as an internal failure.
    if (b >= table.spawn_names.size()) internal_failure("buff row outside the buff table");
    if (table.spawn_names[b]) pending.push_back(PendingUse{UnitUse::indexed(UnitUse::BuffDeathSpawn, b), row, *table.spawn_names[b]});
  }
}

// Places the uses at the owner's depth, just before the first deeper entry and in their given
// order. This keeps the queue sorted by depth. For example, with depths [0,0,1,1], two uses at
// depth 0 go into positions 2 and 3, ahead of the 1s.
void Loader::insert_uses(const std::vector<NamedUse>& uses, CardRow owner, std::uint8_t depth) {
  auto at = std::find_if(worklist.begin(), worklist.end(), [&](const WorklistEntry& e) { return e.depth > depth; });
  for (const auto& [use, name] : uses) {
    at = worklist.insert(at, WorklistEntry{name, use, owner, depth});
    // Moving past each inserted entry keeps the next use after it, so the uses keep their order.
    ++at;
  }
}

// The uses go to the back at one level deeper. The 0xFF guard stops the uint8_t depth from
// wrapping to 0.
void Loader::queue_uses(const std::vector<NamedUse>& uses, CardRow owner, std::uint8_t depth) {
  if (depth == 0xFF) internal_failure("worklist depth overflow");
  for (const auto& [use, name] : split_uses(uses))
    worklist.push_back(WorklistEntry{name, use, owner, static_cast<std::uint8_t>(depth + 1)});
}

// Variant uses are set aside for bind_variants, and all other pending uses start at depth 0.
// Entries are handled from the front until the queue is empty, including any that handle adds
// along the way.
void Loader::run_worklist() {
  for (auto& p : pending) {
    if (p.use.kind == UnitUse::VariantForm)
      variants.push_back(p);
    else
      worklist.push_back(WorklistEntry{p.name, p.use, p.owner, 0});
  }
  pending.clear();
  while (!worklist.empty()) {
    WorklistEntry e = std::move(worklist.front());
    worklist.pop_front();
    // Once an owner has failed, its remaining uses are dropped without being handled.
    if (has_failed(e.owner)) continue;
    handle(e);
  }
}

// Object uses are converted straight into the owner, and the uses they name are inserted at the
// owner's depth. Unit uses, and a summon without a bottle, fall through to the memoized unit load
// and are then bound by apply_unit.
void Loader::handle(const WorklistEntry& e) {
  CardDef& o = db.card_mut(e.owner);
  const auto& areas = *tables.area_effect_objects;
  switch (e.use.kind) {
    case UnitUse::DeathAreaEffect:
    case UnitUse::ProjectileArea: {
      const char* label = e.use.kind == UnitUse::DeathAreaEffect ? "death area effect" : "projectile area";
      auto it = areas.find(e.name);
      if (it == areas.end()) return fail(e.owner, text::fmt("{} {}: {}", label, e.name, missing_area(areas.size())));
      auto conv = convert_area_effect(it->second, table, tables);
      if (!conv) return fail(e.owner, text::fmt("{} {}: {}", label, e.name, conv.error()));
      SpellDef spell{std::move(conv->shape), PlacementAnywhere{}};
      CardDef& owner = db.card_mut(e.owner);
      (e.use.kind == UnitUse::DeathAreaEffect ? owner.death_area_effect : owner.projectile_area) = std::move(spell);
      insert_uses(conv->uses, e.owner, e.depth);
      return;
    }
    case UnitUse::DeathProjectile:
    case UnitUse::DeployAreaEffect:
    case UnitUse::SpawnAreaEffect:
    case UnitUse::IdleArea: {
      const char* label = e.use.kind == UnitUse::DeathProjectile    ? "death projectile"
                          : e.use.kind == UnitUse::DeployAreaEffect ? "deploy area effect"
                          : e.use.kind == UnitUse::SpawnAreaEffect  ? "spawn area effect"
                                                                    : "idle buff area";
      auto refuse = [&](const std::string& reason) { fail(e.owner, text::fmt("{} {}: {}", label, e.name, reason)); };
      // Members are counted before the checks, because a deploy area effect depends on the count.
      const std::int32_t members = member_count(o);
      // A card carries only one spell object. This check also counts an idle area or a deploy
      // spawn area that an earlier use already set.
      if (carries_spell_object(o, true))
        return refuse("the card already carries a spell, an area or a projectile, and one spell object names one");
      SpellConversion result;
      if (e.use.kind == UnitUse::DeathProjectile) {
        auto it = tables.projectiles->find(e.name);
        if (it == tables.projectiles->end())
          return refuse(text::fmt("no projectiles record in cards.json (the file lists {})", tables.projectiles->size()));
        json::Value copy = it->second;
        auto raw = RawSpellProjectile::deserialize_value(std::move(copy));
        if (!raw) return refuse(raw.error());
        auto conv = death_projectile_of(*raw, table, tables);
        if (!conv) return refuse(conv.error());
        result = std::move(*conv);
      } else {
        // Deploy area effects are refused on cards with two or more members.
        if (e.use.kind == UnitUse::DeployAreaEffect && members >= 2)
          return refuse(text::fmt("a deploy area effect on a card of {} members is not simulated", members));
        auto it = areas.find(e.name);
        if (it == areas.end()) return refuse(missing_area(areas.size()));
        auto conv = e.use.kind == UnitUse::DeployAreaEffect ? deploy_area_effect_of(it->second, o.unit_name, table, tables)
                    : e.use.kind == UnitUse::SpawnAreaEffect ? spawn_area_effect_of(it->second, table, tables)
                                                             : idle_buff_area_of(it->second, table, tables);
        if (!conv) return refuse(conv.error());
        result = SpellConversion{SpellDef{std::move(conv->shape), PlacementAnywhere{}}, std::move(conv->uses)};
      }
      CardDef& owner = db.card_mut(e.owner);
      switch (e.use.kind) {
        case UnitUse::DeathProjectile: owner.death_projectile = std::move(result.spell); break;
        case UnitUse::DeployAreaEffect: owner.deploy_area_effect = std::move(result.spell); break;
        case UnitUse::SpawnAreaEffect: owner.spawn_area_effect = std::move(result.spell); break;
        // The remaining kind is IdleArea.
        default: owner.idle_area = std::move(result.spell); break;
      }
      insert_uses(result.uses, e.owner, e.depth);
      return;
    }
    case UnitUse::SpellSummon: {
      // A summon that names a bottle replaces the owner's spell shape with a Fuse that wraps the
      // bottle's area with its deploy time, and binds no unit. A summon without a bottle is
      // handled as a unit use.
      if (auto bottle = summoned_bottle_of(tables, e.name)) {
        auto it = areas.find(bottle->area);
        if (it == areas.end())
          return fail(e.owner, text::fmt("summon {}: {}", e.name, text::fmt("{} has no area_effect_objects record", bottle->area)));
        auto conv = convert_area_effect(it->second, table, tables);
        if (!conv) return fail(e.owner, text::fmt("summon {}: {}", e.name, conv.error()));
        CardDef& owner = db.card_mut(e.owner);
        // If the owner has no spell, the converted area is not used.
        if (owner.spell) owner.spell->shape = SpellShape(shape::Fuse{bottle->deploy_time_ms, Box<SpellShape>(std::move(conv->shape))});
        return;
      }
      break;  // no bottle: a unit use
    }
    case UnitUse::DeploySpawnArea:
      return deploy_spawn_area(e);
    case UnitUse::VariantForm:
      // run_worklist moves every variant use aside, so one arriving here is treated as an internal
      // failure.
      internal_failure("a variant form reached the worklist");
    default:
      break;
  }
  // Each name is loaded only once. Later entries with the same name reuse that first outcome, row
  // or error, whatever their owner, use or depth. The first entry's use kind and depth therefore
  // decide which load_unit checks and adjustments apply.
  auto it = memo.find(e.name);
  if (it == memo.end()) it = memo.emplace(e.name, load_unit(e)).first;
  apply_unit(e, it->second);
}

// Reuses a played card whose unit is this name. Otherwise it reads and converts the units row and
// folds in its own death projectile and projectile area. After the checks, it pushes the unit as a
// summon-only row and queues the row's remaining uses one level deeper.
std::expected<CardRow, std::string> Loader::load_unit(const WorklistEntry& e) {
  const std::string& n = e.name;
  bool renamed = false;
  if (auto c = db.find(n)) {
    const CardDef& card = db.card(*c);
    // A name found on a spell or summon-only row is refused instead of being reused.
    if (card.spell || card.summon_only) return std::unexpected(text::fmt("spawned unit {} collides with a card name", n));
    // A played troop or building whose unit name is n is reused as it is. A card found under n
    // whose unit name is different leads to a separate row named "units." plus n.
    if (card.unit_name == n) {
      if (card.spawn_pathfind)
        return std::unexpected(text::fmt("spawned unit {} is a card that travels underground; only a played one is simulated", n));
      return *c;
    }
    renamed = true;
  }
  auto raw = read_units_row(tables, n);
  if (!raw) return std::unexpected(raw.error());
  // Units that travel underground, by morph or by speed, are refused here.
  if (raw->spawn_pathfind && (raw->spawn_pathfind->morph || raw->spawn_pathfind->speed))
    return std::unexpected(text::fmt("units.{} travels underground; only a played card is simulated doing that", n));
  std::optional<std::vector<std::string>> ignore = raw->ignore_buffs;
  auto conv = convert_unit(std::move(*raw), table, tables);
  if (!conv) return std::unexpected(text::fmt("units.{}: {}", n, conv.error()));
  CardDef& d = conv->def;
  // A spawned unit that hangs a buff with a death spawn is refused; at() fails on a buff row that
  // is out of range.
  for (BuffRow b : buffs_of(d))
    if (table.defs.at(b).death_spawn)
      return std::unexpected(text::fmt(
          "units.{} hangs buff {}, whose carrier releases a unit when it dies; a spawned unit's buff death spawn is not simulated",
          n, table.joined_names(b)));
  // The unit's own death projectile and projectile area are converted here; other uses stay.
  std::vector<NamedUse> remaining;
  for (auto& [use, name] : conv->uses) {
    if (use.kind == UnitUse::DeathProjectile) {
      auto it = tables.projectiles->find(name);
      if (it == tables.projectiles->end())
        return std::unexpected(text::fmt("units.{}: its death projectile {} has no projectiles record", n, name));
      json::Value copy = it->second;
      auto rp = RawSpellProjectile::deserialize_value(std::move(copy));
      if (!rp) return std::unexpected(text::fmt("units.{}: death projectile {}: {}", n, name, rp.error()));
      auto p = death_projectile_of(*rp, table, tables);
      if (!p) return std::unexpected(text::fmt("units.{}: death projectile {}: {}", n, name, p.error()));
      // A death projectile that names further uses is left for the worklist, which converts it
      // with its uses. One without further uses is folded in here.
      if (!p->uses.empty()) {
        remaining.emplace_back(use, name);
        continue;
      }
      // The one-spell-object rule applies here too, with the projectile area counted.
      if (carries_spell_object(d, false) || d.projectile_area)
        return std::unexpected(text::fmt(
            "units.{}: death projectile {}: the unit already carries a spell, an area or a projectile, and one spell object names one",
            n, name));
      d.death_projectile = std::move(p->spell);
    } else if (use.kind == UnitUse::ProjectileArea) {
      auto it = tables.area_effect_objects->find(name);
      if (it == tables.area_effect_objects->end())
        return std::unexpected(text::fmt("units.{}: its projectile area {} has no area_effect_objects record", n, name));
      auto a = convert_area_effect(it->second, table, tables);
      if (!a) return std::unexpected(text::fmt("units.{}: projectile area {}: {}", n, name, a.error()));
      d.projectile_area = SpellDef{std::move(a->shape), PlacementAnywhere{}};
    } else {
      remaining.emplace_back(use, name);
    }
  }
  auto remains = [&](UnitUse::Kind k) {
    return std::any_of(remaining.begin(), remaining.end(), [&](const NamedUse& u) { return u.first.kind == k; });
  };
  // For a rider, any remaining use other than a death spawn counts against the shape check.
  if (e.use.kind == UnitUse::Attach) {
    const bool other = std::any_of(remaining.begin(), remaining.end(),
                                   [](const NamedUse& u) { return u.first.kind != UnitUse::DeathSpawn; });
    if (auto r = rider_shape(d, other, n)) return std::unexpected(*r);
  }
  if (e.use.kind == UnitUse::Transform) {
    // The first feature listed, in this order, names the reason a row cannot be a transformation
    // target.
    const char* phrase = d.hide                  ? "a hide"
                         : d.spawner             ? "a periodic spawner"
                         : d.life_state          ? "a life-state controller"
                         : d.charge              ? "a charge"
                         : d.jump                ? "a jump"
                         : d.dash                ? "a dash"
                         : d.special             ? "a special"
                         : d.invisible_when_idle ? "an idle invisibility"
                         : d.idle_buff           ? "an idle buff"
                         : d.deploy_projectile   ? "a deploy projectile"
                         : remains(UnitUse::DeployAreaEffect) ? "a deploy area effect"
                         : remains(UnitUse::SpawnAreaEffect)  ? "a spawn area effect"
                         : d.transform_at_hp     ? "a transformation of its own"
                         : d.parry               ? "a counter"
                         : d.attach              ? "attached riders"
                         : d.mana                ? "an elixir payout"
                         : d.enchant             ? "an enchant"
                                                 : nullptr;
    if (phrase) return std::unexpected(text::fmt("units.{}: a transformation into a row with {} is not simulated", n, phrase));
  }
  // Only a unit that still has uses is held to the limit. A unit at depth 4 with remaining uses is
  // refused, and the message reports 5 levels; units at depths 0 to 3 can still queue deeper ones.
  if (!remaining.empty() && e.depth >= kMaxDepth)
    return std::unexpected(text::fmt("units.{} itself spawns units ({}) {} levels below a card, deeper than the {} this loader follows",
                                     n, remaining.front().second, e.depth + 1, kMaxDepth));
  // A guard unit loses its dash, and a unit released by a death projectile gets speed 0.
  if (e.use.kind == UnitUse::GuardUnit) d.dash.reset();
  if (e.use.kind == UnitUse::DeathProjectileRelease) d.speed = 0;
  // A troop with a nonzero lifetime is refused unless it is the target of a transformation.
  if (e.use.kind != UnitUse::Transform && d.kind == CardKind::Troop && d.lifetime_ms && *d.lifetime_ms != 0)
    return std::unexpected(text::fmt("units.{} is a troop with a LifeTime; not simulated", n));
  if (std::none_of(db.rarities.begin(), db.rarities.end(), [&](const RarityRow& r) { return r.name == d.rarity; }))
    return std::unexpected(text::fmt("units.{}: rarity {} not in rarities.csv", n, d.rarity));
  // Every loaded unit is summon-only. A renamed unit takes the "units." prefix so that it does not
  // clash with the card that shares its name.
  d.summon_only = true;
  if (renamed) d.name = "units." + n;
  auto row = CardDb::push_card(db, std::move(d), std::nullopt);
  if (!row) return std::unexpected(row.error());
  if (ignore && !ignore->empty()) ignore_lists.emplace_back(*row, std::move(*ignore));
  // The remaining uses are owned by the new row and sit one level below the entry.
  queue_uses(remaining, *row, e.depth);
  return *row;
}

// The first switch checks that the loaded row fits the way it is used. The second switch binds the
// row into the owner's block that matches the use kind.
void Loader::apply_unit(const WorklistEntry& e, const std::expected<CardRow, std::string>& outcome) {
  if (!outcome) return fail(e.owner, outcome.error());
  const CardRow r = *outcome;
  const CardDef& unit = db.card(r);
  const std::string& n = e.name;
  switch (e.use.kind) {
    case UnitUse::Attach: {
      // A rider counts as having another duty when it carries a death area, a death projectile or
      // a spawn area, or when it has any link that is not a death spawn.
      bool other = unit.death_area_effect || unit.death_projectile || unit.spawn_area_effect;
      for (const auto& link : units_of(db, r))
        if (link.kind != UnitLink::DeathSpawn) other = true;
      if (auto refusal = rider_shape(unit, other, n)) return fail(e.owner, *refusal);
      break;
    }
    case UnitUse::LaneSwitchBomb:
      // A lane-switch drop has to be a death bomb.
      if (!(unit.summon_only && unit.spell))
        return fail(e.owner, text::fmt("units.{}: a lane switch's drop that is not a death bomb is not simulated", n));
      break;
    case UnitUse::Morph:
      // A morph target has to be a building that is not a death bomb.
      if (unit.kind != CardKind::Building || (unit.summon_only && unit.spell))
        return fail(e.owner,
                    text::fmt("units.{}: an underground morph into anything but a building with hitpoints is not simulated", n));
      break;
    case UnitUse::Transform:
      if (!unit.summon_only)
        return fail(e.owner, text::fmt("units.{}: a transformation into a playable card is not simulated", n));
      break;
    case UnitUse::DeploySpawn: {
      // The matching entry is the one deploy_spawn_area recorded for this owner and index. The
      // unit has to be a played card whose deploy area is the very area that the entry makes.
      auto entry = std::find_if(deploy_spawns.begin(), deploy_spawns.end(), [&](const DeploySpawnEntry& d) {
        return d.owner == e.owner && d.index == e.use.value;
      });
      auto area = deploy_area_of.find(unit.name);
      if (entry == deploy_spawns.end() || unit.summon_only || area == deploy_area_of.end() || area->second != entry->area)
        return fail(e.owner, text::fmt("units.{}: a deploy spawn area's entry whose unit is not a card deploying through "
                                       "the area the entry makes is not simulated",
                                       n));
      break;
    }
    default:
      break;
  }
  CardDef& o = db.card_mut(e.owner);
  // A use whose block is missing from its owner is treated as an internal failure.
  auto missing = [&](const char* block) -> void {
    internal_failure(text::fmt("{} names {} for a block its owner lacks ({})", o.name, n, block));
  };
  switch (e.use.kind) {
    case UnitUse::Spell:
      if (o.spell)
        if (auto* spawn = released_spawn(o.spell->shape); spawn && *spawn) (*spawn)->unit = r;
      break;
    case UnitUse::Spawner:
      if (!o.spawner) missing("spawner");
      o.spawner->unit = r;
      break;
    case UnitUse::DeathSpawn:
      if (!o.death_spawn) missing("death_spawn");
      o.death_spawn->unit = r;
      break;
    case UnitUse::SecondSummon:
      if (!o.formation.second_summon) missing("second_summon");
      o.formation.second_summon->unit = r;
      break;
    case UnitUse::DeathProjectileRelease:
      if (o.death_projectile)
        if (auto* p = o.death_projectile->shape.get<shape::Projectile>(); p && p->spawn) p->spawn->unit = r;
      break;
    case UnitUse::SpellSummon:
      if (o.spell)
        if (auto* s = o.spell->shape.get<shape::Summon>()) s->unit = r;
      break;
    case UnitUse::LifeState:
      if (!o.life_state) missing("life_state");
      o.life_state->unit = r;
      break;
    case UnitUse::Morph:
      if (!o.spawn_pathfind) missing("spawn_pathfind");
      o.spawn_pathfind->morph = r;
      break;
    case UnitUse::Attach:
      if (!o.attach) missing("attach");
      o.attach->unit = r;
      break;
    case UnitUse::GuardUnit:
      if (o.ability)
        if (auto* g = std::get_if<effect::Guard>(&o.ability->effect)) g->unit = r;
      break;
    case UnitUse::LaneSwitchBomb:
      if (o.ability)
        if (auto* l = std::get_if<effect::LaneSwitch>(&o.ability->effect)) {
          l->bomb = r;
          // The dropped row is marked as dropped by an ability.
          db.card_mut(r).dropped_by_ability = true;
        }
      break;
    case UnitUse::SoulUnit:
      if (o.ability)
        if (auto* s = std::get_if<effect::SoulSummon>(&o.ability->effect)) s->unit = r;
      break;
    case UnitUse::SummonMember:
      if (!o.summon_members || e.use.value >= o.summon_members->size()) missing("summon_members");
      (*o.summon_members)[e.use.value].unit = r;
      break;
    case UnitUse::BuffDeathSpawn:
      // The unit is bound in the shared buff table, so every carrier of that buff gets the same
      // unit.
      if (e.use.value < table.defs.size() && table.defs[e.use.value].death_spawn)
        table.defs[e.use.value].death_spawn->unit = r;
      break;
    case UnitUse::Transform:
      if (!o.transform_at_hp) missing("transform_at_hp");
      o.transform_at_hp->unit = r;
      break;
    case UnitUse::Scheduled: {
      // Takes the first of spell, death area and projectile area whose schedule has an unresolved
      // entry at this index. The kUnresolved test lets different blocks share an index without
      // binding the same entry twice.
      for (auto* effect : {&o.spell, &o.death_area_effect, &o.projectile_area}) {
        if (!*effect) continue;
        auto* sched = scheduled_entries_of((*effect)->shape);
        if (sched && e.use.value < sched->size() && (*sched)[e.use.value].unit == kUnresolved) {
          (*sched)[e.use.value].unit = r;
          break;
        }
      }
      break;
    }
    case UnitUse::DeploySpawn: {
      auto* sched = o.deploy_spawn_area ? scheduled_entries_of(o.deploy_spawn_area->shape) : nullptr;
      if (!sched || e.use.value >= sched->size()) missing("deploy_spawn_area");
      (*sched)[e.use.value].unit = r;
      break;
    }
    default:
      // Object uses return earlier, so any other kind arriving here is treated as an internal
      // failure.
      internal_failure(text::fmt("an object use {} reached the unit branch", e.use.variant_name()));
  }
}

// Builds the owner's deploy spawn area as a ScheduledArea. The card's own unit is put down every
// interval, and each schedule action adds an entry whose character is queued as a DeploySpawn use
// at the owner's depth. The area has to be a pure spawner, and any check that fails refuses the
// owner.
void Loader::deploy_spawn_area(const WorklistEntry& e) {
  constexpr std::size_t kMaxSpawns = 32;
  auto refuse = [&](const std::string& text) { fail(e.owner, text::fmt("deploy spawn area {}: {}", e.name, text)); };
  const CardDef& o = db.card(e.owner);
  if (carries_spell_object(o, true) || o.projectile_area)
    return refuse("the card already carries a spell, an area or a projectile, and one spell object names one");
  const auto& areas = *tables.area_effect_objects;
  auto it = areas.find(e.name);
  if (it == areas.end()) return refuse(missing_area(areas.size()));
  const RawAreaEffect& area = it->second;
  const std::string a = area.name.value_or("");
  auto wrapped = [&](const std::string& text) { refuse(text::fmt("area effect {}: {}; not simulated", a, text)); };
  // An area that damages, buffs, pushes, targets, fires or spawns its own object is refused.
  if (area.hits_ground.value_or(false) || area.hits_air.value_or(false) || area.damage || area.buff ||
      area.pushback_milli || (area.projectile && !area.projectile->is_null()) || area.maximum_targets ||
      area.spawn_area_effect_object || area.hit_speed_ms.value_or(0) > 0 || area.hit_biggest_targets.value_or(false) ||
      area.on_hit)
    return wrapped("an area that puts a card's units down also lands something of its own");
  if (area.life_duration_ms.value_or(0) < 1) return wrapped("no LifeDuration");
  const std::int32_t life = *area.life_duration_ms;
  // The area's spawn character has to be the card's own unit.
  if (area.spawn_character != std::optional<std::string>(o.unit_name))
    return wrapped(text::fmt("its SpawnCharacter {} is not the card's own unit {}", text::opt(area.spawn_character),
                             o.unit_name));
  if (area.spawn_max_count || area.spawn_initial_delay_ms) return wrapped("it sets SpawnInitialDelay or SpawnMaxCount");
  const std::int32_t t = area.spawn_time_ms.value_or(0);
  if (t < 0) return wrapped(text::fmt("a negative SpawnTime {}", t));
  // The interval has to be greater than the spawn time, so the first due time is positive.
  if (!area.spawn_interval_ms || *area.spawn_interval_ms <= t)
    return wrapped("its SpawnInterval is blank or not above its SpawnTime");
  const std::int32_t interval = *area.spawn_interval_ms;

  shape::ScheduledArea scheduled{life, {}};
  // The first spawn is due at interval minus t, and each later one an interval after that, while
  // it stays below the area's life. With a life of 5000, an interval of 2000 and t of 500, spawns
  // are due at 1500 and 3500.
  for (std::int32_t due = checked_sub(interval, t); due < life; due = checked_add(due, interval)) {
    // The cap of 32 covers the own spawns and the action entries together.
    if (scheduled.schedule.size() == kMaxSpawns) return wrapped(text::fmt("more than {} spawns", kMaxSpawns));
    scheduled.schedule.push_back(ScheduledSpawn{due, e.owner, t, SpawnOffsetRelative{0, 0}, SpawnVia::OwnSpawn});
  }
  std::vector<NamedUse> uses;
  std::vector<DeploySpawnEntry> entries;
  if (!area.schedule) {
    if (area.action_graph) return wrapped("its action graph is not read");
  } else {
    if (!graph_within_schedule(area, *area.schedule)) return wrapped("its action graph runs more than its schedule");
    for (const RawScheduleEntry& entry : area.schedule->entries) {
      // Cosmetic entries do not put anything down and are skipped.
      if (entry.cosmetic.value_or(false)) continue;
      const std::string l = entry.action.value_or("(inline)");
      if (entry.class_ != std::optional<std::string>("ActionSpawnToLocation") ||
          entry.spawn_type != std::optional<std::string>("AreaEffectType") || !entry.unread.empty())
        return wrapped(text::fmt("its action {} is not an ActionSpawnToLocation of an area read whole", l));
      const std::int32_t delay = entry.delay_ms.value_or(0);
      // An action has to be due within the area's life, from 0 up to but not including the life.
      if (delay < 0 || delay >= life)
        return wrapped(text::fmt("its action {} is due at {} ms, outside the area's life of {}", l, delay, life));
      // Only a RelativeX offset is accepted as a placement.
      if (entry.x || entry.y || (entry.relative && entry.relative->y.value_or(0) != 0))
        return wrapped(text::fmt("its action {} places its area by anything but a RelativeX", l));
      if (!entry.spawn) return wrapped(text::fmt("its action {} names no area", l));
      auto dropped = areas.find(*entry.spawn);
      if (dropped == areas.end())
        return refuse(text::fmt("area effect {}: its action {} makes {}, which has no area_effect_objects record", a, l,
                                *entry.spawn));
      const auto& graph = dropped->second.action_graph;
      constexpr std::string_view kPrefix = "CharacterType:";
      // The dropped area's graph has to be one ActionSpawn of a single "CharacterType:" spawn. The
      // character name after the prefix becomes the unit use.
      if (!graph || graph->class_types != std::vector<std::string>{"ActionSpawn"} || graph->spawns.size() != 1 ||
          !graph->spawns[0].starts_with(kPrefix))
        return wrapped(text::fmt("its action {} makes {}, which does not put one character down", l, *entry.spawn));
      if (scheduled.schedule.size() == kMaxSpawns) return wrapped(text::fmt("more than {} spawns", kMaxSpawns));
      const std::int32_t x = entry.relative ? entry.relative->x.value_or(0) : 0;
      // The index is the entry's position in the schedule. The use and the DeploySpawnEntry share
      // it, which lets apply_unit find both the entry and the slot.
      const auto index = static_cast<std::uint16_t>(scheduled.schedule.size());
      scheduled.schedule.push_back(ScheduledSpawn{delay, kUnresolved, std::nullopt, SpawnOffsetRelative{x, 0}, SpawnVia::DeployArea});
      uses.emplace_back(UnitUse::indexed(UnitUse::DeploySpawn, index), graph->spawns[0].substr(kPrefix.size()));
      entries.push_back(DeploySpawnEntry{e.owner, index, *entry.spawn});
    }
  }
  // The area is stored only after every action has passed, so a refusal leaves the owner's block
  // unset.
  db.card_mut(e.owner).deploy_spawn_area = SpellDef{SpellShape(std::move(scheduled)), PlacementAnywhere{}};
  deploy_spawns.insert(deploy_spawns.end(), entries.begin(), entries.end());
  // Entry units are inserted at the owner's depth, like any other object use.
  insert_uses(uses, e.owner, e.depth);
}

}  // namespace kobrant
