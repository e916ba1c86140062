#pragma once
// Reset: a new battle from a seed, two decks and the setup the caller asks for.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/battle_state.hpp"
#include "calib/calib_shipped.hpp"

namespace kobrant {

enum class ShuffleMode : std::uint8_t { None = 0, Independent = 1, Mirrored = 2 };

// What the Battle object holds that reset reads.
struct ResetObject {
  std::shared_ptr<const CoreCards> cards;
  std::vector<std::uint16_t> catalogue;  // catalogue id -> card row
  const Calib* own_calib = nullptr;
  CalibOptions options;
  std::int32_t card_level = 11;
  std::int32_t tower_level = 11;
  std::array<std::uint32_t, 2> command_delay_ticks{};
};

struct SetupSpawnArg {
  std::int64_t team = 0;
  std::int64_t card = 0;  // catalogue id
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t hp = -1;  // negative: the unit's own hitpoints
};

struct ResetArgs {
  std::uint64_t seed = 0;
  std::vector<std::vector<std::int64_t>> decks;
  std::uint8_t shuffle = 0;
  std::uint32_t start_tick = 0;
  std::optional<std::vector<std::int64_t>> elixir_milli;
  std::optional<std::vector<std::vector<std::int32_t>>> tower_hp;
  std::vector<SetupSpawnArg> spawns;
  std::optional<std::vector<std::vector<std::uint8_t>>> forms;
  std::optional<std::vector<std::vector<std::int32_t>>> levels;
  std::optional<std::vector<std::int32_t>> tower_levels;
};

struct SetupSpawn {
  std::string name;
  Vec2 pos;
  Team team = Team::Blue;
  std::optional<std::int32_t> hp;
  // The value passed when it asked for the unit's own hitpoints: the order compares it as passed.
  std::int32_t own_hp_asked = -1;
};

// A level the caller passes: far beyond every ladder is refused before any level arithmetic, so
// that "{what} {level} is outside ..." names it instead of an overflow.
inline constexpr std::int32_t kLevelLimit = 1'000'000;
std::expected<void, std::string> judge_level(std::string_view what, std::int64_t level);

// The room a saved tick stamp keeps past the later of its battle's tick and the end of overtime,
// and as much again for what is added to it: the count (below) keeps it past the battle's end.
inline constexpr std::uint64_t kTiebreakTicks = std::uint64_t{1} << 26;
inline constexpr std::uint64_t kLastTick = std::numeric_limits<std::uint32_t>::max();
// The exact draw of the hp-drain tie-break: the drain start (3350 ms) plus 4000 ms past the end of
// overtime.
inline constexpr std::int64_t kTiebreakExactDrawMs = 7350;
// The tick at which overtime ends under a calibration.
std::uint64_t overtime_end_tick(const Calib& c);

// The ticks the hp-drain tie-break takes to bring a tower of `hp` to none, counted so that they
// never grow as the hitpoints fall and fall by one with each step the tower's own hitpoints give.
// The exact count does not: 21 hitpoints drain in 12 ticks, 20 in 20.
std::uint64_t tiebreak_drain_ticks(std::int64_t hp);
// The room the count keeps for the tie-break until its exact draw: two ticks a drain step of six
// crown towers holding the most hitpoints an i32 holds fit inside it. A battle's start keeps it
// past the exact draw too, for heals that raise its towers again.
inline constexpr std::uint64_t kTiebreakRoom = std::uint64_t{1} << 29;
// What the count of the ticks a battle still needs reads of it, live or saved.
struct EndCountOf {
  const Calib& calib;
  std::uint64_t tick;
  bool overtime;
  bool decided;
  const TowerIds& towers;
  const Entities& ents;
  // Reset and the command delay judge a battle's start: past the exact draw it keeps the
  // tie-break's whole room, not the drain of its towers as they stand.
  bool start = false;
};
// The ticks the battle may still step before it is decided, and past them the stamps' room
// (kTiebreakTicks) or, up to the exact draw, the tie-break's whole room where that is more: none
// once it is decided, and at least one tick more while it is not. Each tick that heals no crown
// tower takes at least one off, so a battle whose tick, count and command delay fit 32 bits fits
// them at every later tick too; a heal may add to it, and the step that takes a battle past it is
// refused whole (`fits_to_end`).
std::uint64_t ticks_to_end(const EndCountOf& b);
// "{what} {tick} is beyond {bound}, the last tick from which a battle can count to its end", for a
// battle whose count and command delay are `left`.
std::string beyond_its_end(std::string_view what, std::uint64_t tick, std::uint64_t left);
// Whether the battle at its tick counts to its end with a command delay of `delay`.
bool fits_to_end(const EndCountOf& b, std::uint64_t delay);
// The most the count can be past the later of its tick and the exact draw, whatever heals raised:
// a step whose last tick, or the exact draw, plus this and the delay fits 32 bits cannot take the
// battle past its end.
inline constexpr std::uint64_t kLargestCount = 2 + kTiebreakRoom + kTiebreakTicks;
// The first tick at or past the exact draw's time.
std::uint64_t exact_draw_tick(const Calib& c);
// The least tick plus count any battle under the calibration starts with: the count of the battle
// that ends the soonest, worked as reset works it.
std::uint64_t earliest_end_tick(const Calib& c);

// The elixir unit (the least common multiple of the two regeneration periods) and the 1x and 2x
// rates in it that reset gives a battle under a validated calibration.
struct ElixirRates {
  std::int64_t unit = 0;
  std::array<std::int64_t, 2> rate{};
};
ElixirRates elixir_rates(const Calib& c);

// The whole reset; a refusal is its message and builds nothing.
std::expected<std::unique_ptr<BattleState>, std::string> try_new(const ResetObject& object, const ResetArgs& args);

// Reset's tower hitpoints, [team][k]: a value for each of the six towers, a princess tower at 0
// or less removed.
std::expected<void, std::string> apply_tower_hp(BattleState& state, const std::vector<std::vector<std::int32_t>>& tower_hp);

// The canonical order of setup spawns: team, own-frame y, own-frame x, name bytes, hp as passed.
bool setup_spawn_order(const SetupSpawn& a, const SetupSpawn& b, std::int32_t width, std::int32_t height);

// Creates the setup spawns (already deployed) or names the first refused entry and why.
std::expected<void, std::pair<std::size_t, std::string>> scenario_spawn_batch(BattleState& state,
                                                                                std::vector<SetupSpawn>& spawns);

}  // namespace kobrant
