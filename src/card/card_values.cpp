// Card-value overrides: the calibration's measured values of single cards, written over a copy of
// the loaded database when the calibration names this table's version.
#include "card/card_db.hpp"
#include "cardtable/text.hpp"
#include "json/found.hpp"
#include "fixed/checked.hpp"
#include "calib/calib.hpp"

namespace kobrant {

namespace {

// Writes one override into the copied database. The label names the card and column for every
// refusal, and a card name that is not loaded is refused before any column is examined.
std::expected<void, std::string> apply(CardDb& db, const CardValue& v) {
  const std::string label =
      text::fmt("cards.CLIENT16402_VALUES {}.{}", json::shown_text(v.card), kCardValueColumnNames.at(static_cast<std::size_t>(v.column)));
  auto row = db.find(v.card);
  if (!row) return std::unexpected(label + ": no card of that name is loaded");
  CardDef& c = db.card_mut(*row);
  switch (v.column) {
    case CardValueColumn::Hitpoints:
      if (c.kind == CardKind::Spell) return std::unexpected(label + ": a spell has no hitpoints");
      c.hitpoints = v.value;
      return {};
    case CardValueColumn::ProjectileDamage:
      if (!c.projectile) return std::unexpected(label + ": the card fires no projectile");
      c.damage = v.value;
      return {};
    case CardValueColumn::CrownTowerDamagePercent: {
      // The value is stored as an offset from 100, so an override of -25 becomes a share of 75.
      const std::int32_t pct = checked_add(v.value, std::int32_t{100});
      // A card without a spell takes the share on itself. A spell card takes it only on its
      // shape's hit, and its crown_tower_damage_percent stays unchanged.
      if (!c.spell) {
        c.crown_tower_damage_percent = pct;
        return {};
      }
      SpellShape& s = c.spell->shape;
      if (auto* p = s.get<shape::Projectile>()) {
        if (!p->hit) return std::unexpected(label + ": the spell deals no damage");
        p->hit->crown_pct = pct;
      } else if (auto* a = s.get<shape::AreaEffect>()) {
        a->hit.crown_pct = pct;
      } else if (auto* pa = s.get<shape::PulsingAreaEffect>()) {
        pa->hit.crown_pct = pct;
      } else if (auto* r = s.get<shape::Rolling>()) {
        r->hit.crown_pct = pct;
      } else if (auto* cr = s.get<shape::CaptureRoll>()) {
        cr->def->hit.crown_pct = pct;
      } else if (auto* st = s.get<shape::Strikes>()) {
        st->def->hit.crown_pct = pct;
        if (st->def->delivery)
          if (auto* dp = (*st->def->delivery)->get<shape::Projectile>(); dp && dp->hit) dp->hit->crown_pct = pct;
      } else if (s.get<shape::Echo>()) {
        return std::unexpected(label + ": an echoing area's crown-tower share is not replaced");
      } else {
        return std::unexpected(label + ": the spell's own object carries no crown-tower share");
      }
      return {};
    }
    case CardValueColumn::AreaHitSpeed: {
      auto* st = c.spell ? c.spell->shape.get<shape::Strikes>() : nullptr;
      if (!st) return std::unexpected(label + ": only a striking area's HitSpeed is replaced (Lightning)");
      if (v.value <= 0) return std::unexpected(text::fmt("{}: {} is not a HitSpeed", label, v.value));
      const std::int32_t life = st->def->life_ms;
      if (v.value > life)
        return std::unexpected(
            text::fmt("{}: a {} ms HitSpeed never strikes inside a {} ms LifeDuration", label, v.value, life));
      // The strike gaps are rebuilt as equal steps with the remainder dropped. For example, a life
      // of 1500 and a HitSpeed of 400 give three gaps of 400.
      st->def->gaps_ms.assign(static_cast<std::size_t>(life / v.value), v.value);
      return {};
    }
    case CardValueColumn::AreaBuffTime: {
      if (v.value <= 0) return std::unexpected(text::fmt("{}: {} is not a BuffTime", label, v.value));
      // A spell's own area wins. A card without a spell falls back to its death area effect.
      std::optional<SpellDef>& area = c.spell ? c.spell : c.death_area_effect;
      SpellHit* hit = nullptr;
      if (area) {
        if (auto* a = area->shape.get<shape::AreaEffect>()) hit = &a->hit;
        if (auto* pa = area->shape.get<shape::PulsingAreaEffect>()) hit = &pa->hit;
      }
      if (!hit || !hit->buff)
        return std::unexpected(label +
                               ": only an area that hangs a buff has a BuffTime (a spell's own area, or a death's)");
      hit->buff->time_ms = v.value;
      return {};
    }
  }
  // A column not handled above leaves the card unchanged and counts as applied.
  return {};
}

}  // namespace

std::expected<std::shared_ptr<const CardDb>, std::string> CardDb::with_values(const Calib& calib,
                                                                              std::shared_ptr<const CardDb> db) {
  // The shared database is returned as it is unless the calibration selects these values for this
  // exact table version.
  if (calib.card_values != CardValues::Client16402 || calib.card_values_table != db->version) return db;
  // The overrides go into a copy, so the original database never changes, and a failure part-way
  // discards every change made so far. Overrides are applied in list order, so a later one on the
  // same field wins.
  auto copy = std::make_shared<CardDb>(*db);
  for (const CardValue& v : calib.card_value_overrides)
    if (auto r = apply(*copy, v); !r) return std::unexpected(r.error());
  return std::shared_ptr<const CardDb>(std::move(copy));
}

}  // namespace kobrant
