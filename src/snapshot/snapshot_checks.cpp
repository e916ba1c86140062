// The load's consistency checks: a snapshot is untrusted text, so before any of it becomes a
// battle every table is brought to the slot count, every handle and row is held against the
// table and the card database, and every later index read is known to land. The first fault
// refuses the whole snapshot with one message.
#include <algorithm>

#include "card/card_db.hpp"
#include "card/effect_block.hpp"
#include "snapshot/saved_walk.hpp"
#include "snapshot/snapshot.hpp"
#include "spawn/hero_register.hpp"
#include "state/row_mark.hpp"

namespace kobrant {
namespace snapshot_checks {
namespace {

constexpr std::string_view kInconsistent = "snapshot entity tables are inconsistent";

struct Fault {};

// A column of the wrong length, refused by name: a unit made later writes every column at its slot.
struct WrongLength {
  std::string message;
};

void require(bool ok) {
  if (!ok) throw Fault{};
}

void require_length(std::string_view name, std::size_t cells, std::size_t slots, std::size_t per_slot) {
  if (cells == slots * per_slot) return;
  std::string m = "snapshot: ents." + std::string(name) + " has " + std::to_string(cells) + " cells for " +
                  std::to_string(slots) + " slots";
  if (per_slot != 1) m += " of " + std::to_string(per_slot);
  throw WrongLength{std::move(m)};
}

// The stall columns came after those the load cuts to the slot count: a save of a build before
// them lacks them and is padded, but no build ever saved more cells than slots in them.
bool padded_never_cut(std::string_view name) {
  return name == "stall_from" || name == "stall_ticks" || name == "stall_leaving" || name == "stall_through";
}

// Every per-slot column exactly N cells (four per slot for the buffs); a longer column a
// snapshot may leave out is cut, except the chase positions, which the load never cuts, and the
// stall columns, refused by name as the required ones are.
void size_columns(Entities& e) {
  const std::size_t n = e.alive.size();
  e.for_each_column([&](const ColumnInfo& info, auto& col) {
    using C = std::remove_cvref_t<decltype(col)>;
    if constexpr (requires { col.resize(std::size_t{0}); col.find(std::size_t{0}); }) {
      if (info.shape == ColumnShape::Quad) {
        require_length(info.name, col.size(), n, kBuffSlotsPerUnit);
        return;
      }
      if (!info.may_miss) {
        require_length(info.name, col.size(), n, 1);
        return;
      }
      if (col.size() > n) {
        if (padded_never_cut(info.name)) require_length(info.name, col.size(), n, 1);
        require(info.name != "chase_last_pos");
        col.resize(n);
      }
    } else {
      (void)sizeof(C);
    }
  });
  e.pad_missing_columns();
}

// The free stack names dead slots, each once; live slots hold sequence numbers below their
// counters, and no two of one side share a uid.
void check_slots(const Entities& e) {
  const std::size_t n = e.alive.size();
  std::vector<std::uint8_t> freed(n, 0);
  for (std::uint32_t s : e.free) {
    require(s < n && !e.alive[s] && freed[s] == 0);
    freed[s] = 1;
  }
  std::array<std::vector<std::uint32_t>, 2> seqs;
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!e.alive[s]) continue;
    const std::uint32_t t = team_index(e.team[s]);
    require(e.team_seq[s] < e.team_counter[t] && e.creation_seq[s] < e.creation_counter);
    seqs[t].push_back(e.team_seq[s]);
  }
  for (auto& list : seqs) {
    std::sort(list.begin(), list.end());
    require(std::adjacent_find(list.begin(), list.end()) == list.end());
  }
}

// Every handle below the slot count, every marked row below its table.
struct RowWalk {
  std::size_t slots;
  std::size_t cards;
  std::size_t buffs;

  void enter(std::string_view, std::string_view) {}
  void leave() {}
  void entity(const EntityId& id, std::uint8_t) { require(id.index < slots); }
  template <class T>
  void scalar(const T& v, std::uint8_t mark) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
      const auto x = static_cast<std::uint64_t>(v);
      switch (mark) {
        case row_mark::kCard: require(x < cards); break;
        case row_mark::kCardOrNone: require(x < cards || x == kEmptyHandSlot); break;
        case row_mark::kBuff: require(x < buffs); break;
        case row_mark::kBuffPlusOne: require(x == 0 || x - 1 < buffs); break;
        default: break;
      }
    }
  }
};

bool is_mirror_or_variant(const CardDef& c) {
  return c.spell && (c.spell->shape.get<shape::Mirror>() || c.spell->shape.get<shape::Variant>());
}

struct Checks {
  Snapshot& s;
  const CardDb& db;
  std::size_t n;

  bool live(EntityId id) const { return s.ents.is_live(id); }
  const CardDef& card(std::uint16_t row) const { return db.card(row); }
  bool is_hero_form(std::uint16_t row) const {
    for (std::size_t r = 0; r < db.cards.size(); ++r) {
      const auto& a = db.cards[r].ability;
      if (!a) continue;
      if (hero_card_covers(db, static_cast<std::uint16_t>(r), row)) return true;
      // The form its ability turns the hero into (a siege form, an air form).
      const bool turns_into = std::visit(
          [&](const auto& e) {
            if constexpr (requires { e.unit == row; }) return e.unit == row;
            return false;
          },
          a->effect);
      if (turns_into) return true;
    }
    return false;
  }
  bool has_enchant(std::uint16_t row) const { return row < db.cards.size() && card(row).enchant.has_value(); }

  void run() {
    const std::size_t cards = db.cards.size();
    // 1.
    require(s.lifetime_acc.size() <= n && s.lifetime_ms.size() <= n);
    // 2.
    for (std::uint16_t c : s.ents.card) require(c < cards);
    // 3: every spell in flight runs a block its card has: an attached area's numbered area, any
    // other the block its chain depth reaches from the card's first effect block.
    for (const Spell& sp : s.spells) {
      if (const auto* a = std::get_if<AttachedMotion>(&sp.motion)) {
        require(a->parent.index < n && effect_block(db, sp.card, a->part) != nullptr);
      } else {
        require(sp.card < cards && block_at_depth(card(sp.card), sp.depth) != nullptr);
      }
    }
    // 4: a hero turned into its other form (a walker, a siege or air form, a tomb's monster) keeps its
    // entry though that row carries no ability: the battle saves such states itself.
    for (const HeroUnit& h : s.hero_units) {
      require(h.id.index < n);
      if (live(h.id)) {
        const std::uint16_t c = s.ents.card[h.id.index];
        require(c < cards && (card(c).ability.has_value() || is_hero_form(c)));
      }
    }
    // 5.
    for (const PlayerState& p : s.players) {
      for (std::uint16_t row : p.heroes) {
        require(std::any_of(db.hero_form_index.begin(), db.hero_form_index.end(),
                            [&](const auto& e) { return e.first == row; }));
      }
    }
    // 6.
    for (const PendingSpawn& p : s.spawn_queue) require(p.card < cards);
    // 7 to 9.
    for (std::uint16_t c : s.ents.card) require(!is_mirror_or_variant(card(c)));
    for (const Spell& sp : s.spells) require(!is_mirror_or_variant(card(sp.card)));
    for (const PendingSpawn& p : s.spawn_queue) require(!is_mirror_or_variant(card(p.card)));
    // 10.
    for (const PlayerState& p : s.players) {
      if (p.last_played) require(*p.last_played < cards && !is_mirror_or_variant(card(*p.last_played)));
    }
    // 11: the first evolved form of the counter's card is the counter's form.
    for (const PlayerState& p : s.players) {
      for (const EvoCounter& e : p.evo) {
        const auto it = std::find_if(db.evolved_rows.begin(), db.evolved_rows.end(),
                                     [&](CardRow r) { return card(r).form_of == e.card; });
        require(it != db.evolved_rows.end() && *it == e.form);
      }
    }
    // 12 to 15.
    for (const auto& en : s.ents.enchant) {
      if (en) require(has_enchant(en->card));
    }
    for (const Projectile& p : s.projectiles) {
      if (p.enchant) require(has_enchant(p.enchant->card));
    }
    for (const EnchantOn& e : s.effects.enchants) require(has_enchant(e.second.card));
    const std::size_t picks = std::min(s.ents.card.size(), s.ents.enchant_picks.size());
    for (std::uint32_t slot = 0; slot < picks; ++slot) {
      if (!s.ents.enchant_picks[slot].empty()) require(has_enchant(s.ents.card[slot]));
    }
    // 16.
    for (const Scheduled& sc : s.scheduled) {
      if (const auto* t = std::get_if<TransformAction>(&sc.action)) {
        require(t->entity.index < n && t->into < cards);
        if (live(t->entity)) {
          const std::uint16_t c = s.ents.card[t->entity.index];
          require(c < cards && card(c).transform_at_hp && card(c).transform_at_hp->unit == t->into);
        }
      } else if (const auto* b = std::get_if<BuffAction>(&sc.action)) {
        require(b->target.index < n && b->buff < db.buffs.size());
      }
    }
    // A slap has four phases, and a spin cannot have begun after the saved tick.
    for (const SlapRun& r : s.slaps.runs) require(r.phase <= 3);
    for (const SpinRun& r : s.spins) require(!r.began || *r.began <= s.tick);
  }
};

}  // namespace
}  // namespace snapshot_checks

std::expected<void, std::string> check_snapshot_tables(Snapshot& snap, const CardDb& db) {
  using namespace snapshot_checks;
  try {
    // The models the battle runs are its calibration copy's; a tiny bucket cell would make a
    // few bytes of snapshot demand gigabytes of grid.
    require(snap.path_model.value == snap.calib.path_model && snap.push_model.value == snap.calib.push_model &&
            snap.footprint_model == snap.calib.footprint_model && snap.bucket_subtiles >= 9000);
    size_columns(snap.ents);
    check_slots(snap.ents);
    RowWalk rows{snap.ents.alive.size(), db.cards.size(), db.buffs.size()};
    saved_walk::walk_state(rows, snap);
    for (const auto& forms : snap.forms) {
      for (std::uint8_t f : forms) require(f <= 2);
    }
    Checks{snap, db, snap.ents.alive.size()}.run();
    // The lifetime lists may stop short of the table (a unit's entry is made with it); past
    // their end they read as no lifetime and no carry, so padding them changes no hash and
    // leaves every later slot writable.
    snap.lifetime_ms.resize(snap.ents.alive.size());
    snap.lifetime_acc.resize(snap.ents.alive.size());
  } catch (const Fault&) {
    return std::unexpected(std::string(kInconsistent));
  } catch (const WrongLength& w) {
    return std::unexpected(w.message);
  }
  return {};
}

}  // namespace kobrant
