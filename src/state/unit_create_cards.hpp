#pragma once
// The battle's card summary: the card facts that reset, unit creation and the Reap phase read,
// by card row, with the level lookups they call. Built from the loaded card database, whose
// rows it mirrors one for one and whose lookups it forwards; tests may assemble one by hand,
// and then its own ladders answer the lookups.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixed/vec2.hpp"

namespace kobrant {

struct CardDb;

enum class CoreCardKind : std::uint8_t { Troop = 0, Building = 1, Spell = 2 };

struct CoreMana {
  std::int32_t on_death = 0;
  std::int32_t on_death_for_opponent = 0;
  std::optional<std::int32_t> generate_time_ms;  // the collect entry's period
};

struct CoreSpawner {
  std::optional<std::int32_t> start_time_ms;
  std::int32_t pause_time_ms = 0;
  bool action_interval = false;  // built from the card's action-interval spawner
};

struct CoreCard {
  std::string name;
  CoreCardKind kind = CoreCardKind::Troop;
  // Level scaling: the rarity's bounds and ladder, the card's own table and base.
  std::string rarity = "Common";
  std::int32_t relative_level = 0;
  std::int32_t level_count = 16;
  std::vector<std::int32_t> ladder;  // the rarity's percents from its second level on
  std::optional<std::vector<std::int32_t>> level_table;
  std::optional<std::int32_t> level_base;

  std::int32_t hitpoints = 0;
  std::int32_t damage = 0;
  std::int32_t shield_hitpoints = 0;
  std::int32_t death_damage = 0;
  std::int32_t collision_radius = 0;
  std::optional<std::int32_t> mass;
  std::int32_t speed = 0;
  std::int32_t stop_movement_after_ms = 0;
  std::int32_t wait_ms = 0;
  std::int32_t deploy_time_ms = 0;
  std::int32_t flying_height = 0;
  std::optional<std::int32_t> lifetime_ms;
  std::int32_t load_time_ms = 0;
  bool load_first_hit = false;
  bool starts_visible = false;
  bool summon_only = false;
  bool omit_from_starting_hand = false;
  bool ignore_resurrect = false;
  std::optional<Vec2> no_deploy_size;
  std::optional<CoreMana> mana;
  bool spawn_pathfind = false;  // travels underground
  std::int32_t tunnel_speed = 0;  // millitiles a tick under ground; 0 comes up at once
  std::optional<std::uint16_t> morph;  // the building it comes up as
  bool drill = false;  // its evolution drills: a building of it keeps a drill run
  bool fall = false;          // its evolution falls: a unit of it keeps a fall run
  bool ring_on_start = false;  // its evolution's ring starts with the unit
  bool ghost_pair = false;     // a unit of some evolution's ghost pair
  std::optional<std::int32_t> hide_up_time_ms;  // a building that hides while idle
  std::int32_t hide_time_ms = 0;                // its idle time before it hides
  std::optional<CoreSpawner> spawner;
  bool attach = false;          // carries riders
  bool attach_on_arc = false;   // lays its riders on an arc behind it
  struct Rider {
    std::uint16_t card = 0;
    std::int32_t count = 0;
  };
  std::optional<Rider> rider;   // the riders it is created with
  std::optional<std::int32_t> life_state_action_delay_ms;

  // Forms: whether this row is itself an evolved or hero form, and the forms of a base card
  // (or the reason the table refused them, which reset quotes).
  bool is_evolved_form = false;
  bool is_hero_form = false;
  std::optional<std::uint16_t> evolution;
  std::string evolution_refusal;
  std::optional<std::uint8_t> evolution_cycles;
  std::optional<std::uint16_t> hero_form;
  std::string hero_form_refusal;
  bool champion = false;
  // A soul-collecting hero: the most souls it holds (its ability's limit less its base).
  std::optional<std::int32_t> soul_cap;  // its ability puts an ability button beside the heroes

  // A mechanic of the card that the battle core cannot run (a value it would loop or fail on);
  // empty when none.
  std::string unbuilt;
  // Every other row the card can put down, however deep, first met first; a card plays whole,
  // so each of them is judged with it.
  std::vector<std::uint16_t> puts_down;
};

struct CoreCards {
  std::vector<CoreCard> cards;
  // When built from the card database, the level lookups are the database's own.
  std::shared_ptr<const CardDb> db;
  // The card globals' CLONE_PRESERVE_SHIELD.
  bool clone_preserve_shield = false;
  std::map<std::string, std::uint16_t, std::less<>> names;

  // Appends a card under its name.
  std::uint16_t push(CoreCard card);
  std::optional<std::uint16_t> row_of(std::string_view name) const;
  // Inline: the per-slot passes look a row up for every slot of every tick.
  const CoreCard& card(std::uint16_t row) const {
    if (row >= cards.size()) [[unlikely]]
      row_outside();
    return cards[row];
  }
  [[noreturn]] static void row_outside();

  // The rows with their count read once, for a pass that looks a row up at every slot: the
  // vector's length is otherwise worked out (a division by the row's size) at every lookup.
  class Rows {
   public:
    explicit Rows(const std::vector<CoreCard>& rows) : data_(rows.data()), size_(rows.size()) {}
    const CoreCard& operator[](std::uint16_t row) const {
      if (row >= size_) [[unlikely]]
        row_outside();
      return data_[row];
    }

   private:
    const CoreCard* data_;
    std::size_t size_;
  };
  Rows rows() const { return Rows(cards); }

  // The first mechanic the battle cannot run of the card and the rows it puts down: the card's
  // own as it stands, a unit's as "its {unit}: {mechanic}"; empty when the card plays whole.
  std::string unbuilt_within(std::uint16_t row) const;

  // The card's level percent at a unified level, or the refusal.
  std::expected<std::int32_t, std::string> level_multiplier(std::uint16_t row, std::int32_t level) const;
  // The card and what it puts down at that level; a summary assembled by hand has no units to
  // follow.
  std::expected<void, std::string> check_levels_in(std::uint16_t row, std::int32_t level) const;
};

// The facts of every row of a loaded card database, its level lookups forwarded to it.
std::shared_ptr<const CoreCards> core_cards_of(std::shared_ptr<const CardDb> db);

// The shipped rarity ladders, from their second level on.
std::vector<std::int32_t> core_common_ladder();

}  // namespace kobrant
