// Calib::from_json: the whole build, in the fixed order that decides which fault a document with
// several reports.
#include "calib/calib_build.hpp"

#include <algorithm>
#include <vector>

#include "arena/shipped_arena.hpp"
#include "fixed/error.hpp"
#include "json/value.hpp"
#include "calib/calib_keys.hpp"
#include "calib/calib_readers.hpp"
#include "calib/globals_csv.hpp"

namespace kobrant::embedded {
extern const std::string_view globals_csv;
}

namespace kobrant {
namespace {

// Evaluates the expression once and, when it holds an error, returns that error moved into
// std::unexpected; the do/while(0) wrapper lets it stand as a single statement, as it does after
// the unbraced `if` in the cell-size check.
#define CALIB_TRY(expr)                                                    \
  do {                                                                     \
    if (auto calib_try_ = (expr); !calib_try_)                             \
      return std::unexpected(std::move(calib_try_.error()));               \
  } while (0)

using Built = std::expected<Calib, std::string>;

// Keys read by hand rather than through a field's declared path.
constexpr std::string_view kHandReadKeys[] = {
    "collision.PUSH_MODEL",
    "collision.BUILDING_FOOTPRINT_MODEL",
    "pathfinding.ALGORITHM",
    "pathfinding.CELL_SIZE_NATIVE",
    "pathfinding.REPLAN_TRIGGERS",
    "pathfinding.REPATH_INTERVAL_TICKS",
    "match.MANA_SPEED_UP_WHEN_REMAINING_SECONDS",
    "match.HAND_REFILL_MS_1X",
    "match.HAND_REFILL_MS_2X",
    "match.HAND_REFILL_MS_3X",
    "arena.TERRITORY_MODEL",
    "targeting.LOGIC_PRESERVE_TARGET_IF_HIT_STARTED",
    "targeting.TOWER_CANCEL_HIT_FROM_LONG_DISTANCE_RANGE",
    "combat.DASH_CHAIN_COOLDOWN",
    "combat.KING_DAMAGE_PERCENT_PER_LEVEL",
    "spells.CLONE_HITPOINTS",
    "hide.HIDDEN_OCCLUDES_PATH",
};

// Fields the first block of the build has read already.
constexpr CalibField kReadEarly[] = {
    CalibField::push_model, CalibField::footprint_model, CalibField::path_model,
    CalibField::diag_num,   CalibField::diag_den,        CalibField::mana_speed_up_remaining_s,
    CalibField::territory_model,
};

// When refuse is set, the overflow becomes an ordinary refusal carrying the message; otherwise the
// same message goes to internal_failure.
CalibResult overflows_in_subtiles(std::string_view path, std::int32_t v, bool refuse) {
  std::string message = std::string(path) + " = " + std::to_string(v) + " millitiles overflows i32 in subtiles";
  if (refuse) return std::unexpected(std::move(message));
  internal_failure(message);
}

// Stores the key's integer multiplied by scale, with an overflow check: 2 at scale 1000 stores
// 2000. On any failure `out` keeps its previous, shipped value.
CalibResult read_i32(const json::Value& doc, std::string_view path, std::int32_t scale,
                     std::int32_t& out, bool refuse_overflow = false) {
  auto v = calib_i32_at(doc, path);
  if (!v) return std::unexpected(std::move(v.error()));
  std::int32_t stored = 0;
  if (__builtin_mul_overflow(*v, scale, &stored)) return overflows_in_subtiles(path, *v, refuse_overflow);
  out = stored;
  return {};
}

CalibResult read_bool(const json::Value& doc, std::string_view path, bool& out) {
  auto v = calib_bool_at(doc, path);
  if (!v) return std::unexpected(std::move(v.error()));
  out = *v;
  return {};
}

template <CalibEnumType E>
CalibResult read_option(const json::Value& doc, std::string_view path, E& out) {
  auto v = calib_option_at<E>(doc, path);
  if (!v) return std::unexpected(std::move(v.error()));
  out = *v;
  return {};
}

// Tower percentages come from the globals CSV text in the sources, not from the calibration
// document.
CalibResult read_tower_percent(std::string_view csv, std::string_view row, std::int32_t& out) {
  auto v = globals_number(csv, row);
  if (!v) return std::unexpected(std::move(v.error()));
  out = *v;
  return {};
}

// The fields whose readers are not the common ones.
CalibResult read_by_hand(CalibField field, const json::Value& doc, const CalibSources& src,
                         Calib& c) {
  // Reached from read_field's default case, that is, for every Decoded, Code, Unit and Value
  // field.
  switch (field) {
    case CalibField::preserve_target_if_hit_started:
      return read_preserve_target(doc, c.preserve_target_if_hit_started, c.preserve_target_scope);
    // Returns success without reading, because the case above fills both fields from one key.
    case CalibField::preserve_target_scope:  // read with the field before it, from the same key
      return {};
    case CalibField::repath_interval_ticks:
      return read_repath_interval(doc, c.repath_interval_ticks);
    // All three refill times must read before the field is assigned, so a failure leaves
    // hand_refill_ms whole at its shipped value; index 0, 1 and 2 hold the 1X, 2X and 3X keys.
    case CalibField::hand_refill_ms: {
      I32Triple ms{};
      CALIB_TRY(read_i32(doc, "match.HAND_REFILL_MS_1X.value", 1, ms[0]));
      CALIB_TRY(read_i32(doc, "match.HAND_REFILL_MS_2X.value", 1, ms[1]));
      CALIB_TRY(read_i32(doc, "match.HAND_REFILL_MS_3X.value", 1, ms[2]));
      c.hand_refill_ms = ms;
      return {};
    }
    case CalibField::card_value_overrides:
      return read_card_value_overrides(doc, c.card_value_overrides);
    case CalibField::card_values_table:
      return read_card_values_table(doc, c.card_values_table);
    case CalibField::tower_cancel_range:
      return read_tower_cancel_range(doc, c.tower_cancel_range);
    case CalibField::post_kill_wait_units:
      return read_unit_names(doc, "combat.POST_KILL_RETARGET_WAIT.value.units",
                             c.post_kill_wait_units);
    case CalibField::post_kill_wait_override_units:
      return read_unit_names(doc, "combat.POST_KILL_RETARGET_WAIT.value.attack_finish_override_units",
                             c.post_kill_wait_override_units);
    case CalibField::death_spawn_at_emission_units:
      return read_unit_names(doc, "spawner.DEATH_SPAWN_AT_EMISSION_POINT.value.units",
                             c.death_spawn_at_emission_units);
    case CalibField::death_ring_units:
      return read_unit_names(doc, "spawner.DEATH_SPAWN_RING.value.units", c.death_ring_units);
    case CalibField::dash_chain_cooldown_ms:
      return read_dash_chain_cooldown(doc, c.dash_chain_cooldown_ms);
    case CalibField::clone_hitpoints:
      return read_clone_hitpoints(doc, c.clone_hitpoints);
    case CalibField::tower_hp_pct: {
      TowerPercents p;
      CALIB_TRY(read_tower_percent(src.globals_csv, "HITPOINT_INCREASE_PERCENT_PER_KING_LEVEL", p.king));
      CALIB_TRY(read_tower_percent(src.globals_csv, "HITPOINT_INCREASE_PERCENT_PER_TOWER_LEVEL",
                                   p.princess));
      CALIB_TRY(read_tower_percent(src.globals_csv,
                                   "HITPOINT_INCREASE_PERCENT_PER_TOWER_LEVEL_AFTER_TOURNAMENTCAP",
                                   p.after_cap));
      c.tower_hp_pct = p;
      return {};
    }
    case CalibField::tower_dmg_pct: {
      // The king's damage rate is the registry's; the table's own king row is not read.
      TowerPercents p;
      CALIB_TRY(read_i32(doc, "combat.KING_DAMAGE_PERCENT_PER_LEVEL.value", 1, p.king));
      CALIB_TRY(read_tower_percent(src.globals_csv, "DAMAGE_INCREASE_PERCENT_PER_TOWER_LEVEL",
                                   p.princess));
      CALIB_TRY(read_tower_percent(src.globals_csv,
                                   "DAMAGE_INCREASE_PERCENT_PER_TOWER_LEVEL_AFTER_TOURNAMENTCAP",
                                   p.after_cap));
      c.tower_dmg_pct = p;
      return {};
    }
    // Reads the same CSV row that parse_lane_id_based_deploy_sequence reads, but from the sources
    // passed in.
    case CalibField::lane_id_based_deploy_sequence: {
      auto v = globals_boolean(src.globals_csv, "LOGIC_LANE_ID_BASED_DEPLOY_SEQUENCE");
      if (!v) return std::unexpected(std::move(v.error()));
      c.lane_id_based_deploy_sequence = *v;
      return {};
    }
    case CalibField::pulsing_area_offsets:
      return read_pulsing_offsets(doc, c.pulsing_area_offsets);
    // A field that reaches this point has no case of its own, which counts as an engine fault
    // rather than a refusal of the document.
    default:
      internal_failure("calibration field " +
                       std::string(kCalibFields[static_cast<std::size_t>(field)].name) +
                       " has no reader");
  }
}

CalibResult read_field(CalibField field, const json::Value& doc, const CalibSources& src,
                       Calib& c) {
  // The cases are generated from calib_fields.def: only I32, Bool and Option fields expand to a
  // case with their declared path, and every other kind expands to nothing and falls to the
  // default.
  switch (field) {
#define CALIB_I32(field_, path, scale, shipped) \
  case CalibField::field_:                      \
    return read_i32(doc, path, scale, c.field_, src.refuse_overflow);
#define CALIB_BOOL(field_, path, shipped) \
  case CalibField::field_:                \
    return read_bool(doc, path, c.field_);
#define CALIB_OPTION(field_, E, path, shipped, variants) \
  case CalibField::field_:                               \
    return read_option(doc, path, c.field_);
#define CALIB_ENUM(field_, E, shipped, variants)
#define CALIB_CODE(field_, E, shipped, variants)
#define CALIB_UNIT(field_, E, variants)
#define CALIB_VALUE(field_, Type, shipped)
#include "calib/calib_fields.def"
    default:
      return read_by_hand(field, doc, src, c);
  }
}

// Requires each kSingleLawKeys entry in [from, to) to hold its one accepted option; the build
// checks the table in three ranges so that these refusals fall at fixed points in the read order.
CalibResult single_laws(const json::Value& doc, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    CALIB_TRY(calib_require_option(doc, kSingleLawKeys[i].path, kSingleLawKeys[i].option));
  return {};
}

// The rows of the table that state the ladder's rate at and after the tournament cap must agree
// with the one rate the ladder reads.
CalibResult tournament_cap_agreement(std::string_view csv, const Calib& c) {
  // Six CSV rows must each equal the after_cap rate already read into tower_hp_pct or
  // tower_dmg_pct, so this check has to run after those two fields are read; the first row that
  // differs is refused by name, with both values.
  struct Row {
    std::string_view name;
    std::int32_t rate;
  };
  const Row rows[] = {
      {"HITPOINT_INCREASE_PERCENT_PER_KING_LEVEL_AFTER_TOURNAMENTCAP", c.tower_hp_pct.after_cap},
      {"HITPOINT_INCREASE_PERCENT_PER_TOWER_LEVEL_AT_TOURNAMENTCAP", c.tower_hp_pct.after_cap},
      {"HITPOINT_INCREASE_PERCENT_PER_KING_LEVEL_AT_TOURNAMENTCAP", c.tower_hp_pct.after_cap},
      {"DAMAGE_INCREASE_PERCENT_PER_KING_LEVEL_AFTER_TOURNAMENTCAP", c.tower_dmg_pct.after_cap},
      {"DAMAGE_INCREASE_PERCENT_PER_TOWER_LEVEL_AT_TOURNAMENTCAP", c.tower_dmg_pct.after_cap},
      {"DAMAGE_INCREASE_PERCENT_PER_KING_LEVEL_AT_TOURNAMENTCAP", c.tower_dmg_pct.after_cap},
  };
  for (const Row& row : rows) {
    auto v = globals_number(csv, row.name);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v != row.rate)
      return std::unexpected("globals.csv: " + std::string(row.name) + " = " + std::to_string(*v) +
                             " parts from the one AT/AFTER_TOURNAMENTCAP rate " +
                             std::to_string(row.rate) +
                             " the tower ladder reads (combat.TOWER_HITPOINT_LADDER)");
  }
  return {};
}

// Builds a compile-time permutation of all fields: declaration order, except that
// repath_interval_ticks is moved to just after flyer_goal_buildings, centre_lane_frame to just
// after attract_while_held, and the whole buff_speed_composition..stomp_schedule block to just
// after same_buff_reapply. Because a document with several faults reports the first field read,
// this order decides which refusal appears.
constexpr auto kReadOrder = [] {
  std::array<CalibField, kCalibFieldCount> order{};
  const auto late_first = static_cast<std::size_t>(CalibField::buff_speed_composition);
  const auto late_last = static_cast<std::size_t>(CalibField::stomp_schedule);
  std::size_t k = 0;
  for (std::size_t i = 0; i < kCalibFieldCount; ++i) {
    const auto f = static_cast<CalibField>(i);
    if (f == CalibField::repath_interval_ticks || f == CalibField::centre_lane_frame ||
        (i >= late_first && i <= late_last))
      continue;
    order[k++] = f;
    // Each anchor must occur once and lie outside the moved fields, or the array of
    // kCalibFieldCount slots would not receive each moved field exactly once.
    if (f == CalibField::flyer_goal_buildings) order[k++] = CalibField::repath_interval_ticks;
    if (f == CalibField::attract_while_held) order[k++] = CalibField::centre_lane_frame;
    if (f == CalibField::same_buff_reapply)
      for (std::size_t j = late_first; j <= late_last; ++j) order[k++] = static_cast<CalibField>(j);
  }
  return order;
}();

}  // namespace

// Calib::from_json always builds against these: the compiled-in globals CSV and the shipped
// arena's cell.
CalibSources shipped_calib_sources() { return {embedded::globals_csv, shipped_arena().cell}; }

std::array<CalibField, kCalibFieldCount> calib_read_order() { return kReadOrder; }

// The steps run in a fixed order: the early model and cell checks, the single laws, the read loop,
// then the cross-checks and validation. The first failing step's message is the one returned.
Built calib_from_json(std::string_view text, const CalibSources& src) {
  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected("calibration.json: " + parsed.error());
  const json::Value& doc = *parsed;
  // Starts from the shipped defaults, so a field that no step assigns keeps its shipped value.
  Calib c;

  {
    // The three model keys are matched by hand through option_code rather than read_option, so
    // that each refusal can carry its own wording.
    auto text_ = calib_str_at(doc, "collision.PUSH_MODEL.value");
    if (!text_) return std::unexpected(std::move(text_.error()));
    auto code = option_code<PushModel>(*text_);
    if (!code)
      return std::unexpected("PUSH_MODEL " + std::string(*text_) + " has no engine implementation");
    c.push_model = *code;
  }
  {
    auto text_ = calib_str_at(doc, "collision.BUILDING_FOOTPRINT_MODEL.value");
    if (!text_) return std::unexpected(std::move(text_.error()));
    auto code = option_code<FootprintModel>(*text_);
    if (!code) return std::unexpected("BUILDING_FOOTPRINT_MODEL " + std::string(*text_) + " unknown");
    c.footprint_model = *code;
  }
  {
    auto text_ = calib_str_at(doc, "pathfinding.ALGORITHM.value");
    if (!text_) return std::unexpected(std::move(text_.error()));
    auto code = option_code<PathModel>(*text_);
    if (!code)
      return std::unexpected("pathfinding.ALGORITHM " + std::string(*text_) +
                             " has no engine implementation");
    c.path_model = *code;
  }
  CALIB_TRY(read_i32(doc, "pathfinding.DIAGONAL_COST_RATIO.value.num", 1, c.diag_num));
  CALIB_TRY(read_i32(doc, "pathfinding.DIAGONAL_COST_RATIO.value.den", 1, c.diag_den));
  {
    // The path grid's cell must be the arena's half-tile cell; the value is stored nowhere.
    auto native = calib_i32_at(doc, "pathfinding.CELL_SIZE_NATIVE.value");
    if (!native) return std::unexpected(std::move(native.error()));
    std::int32_t subtiles = 0;
    // When overflow is refused, CALIB_TRY returns here; otherwise overflows_in_subtiles hands the
    // message to internal_failure.
    if (__builtin_mul_overflow(*native, std::int32_t{18}, &subtiles))
      CALIB_TRY(overflows_in_subtiles("pathfinding.CELL_SIZE_NATIVE.value", *native, src.refuse_overflow));
    if (subtiles != src.arena_cell)
      return std::unexpected("pathfinding.CELL_SIZE_NATIVE " + std::to_string(*native) + " is " +
                             std::to_string(subtiles) +
                             " subtiles, but the arena half-tile cell is " +
                             std::to_string(src.arena_cell));
  }
  CALIB_TRY(single_laws(doc, 0, 8));
  {
    // Both keys are read as raw strings, and only the named option text is refused here.
    auto full_stop = calib_str_at(doc, "status.FULL_STOP_BUFF_IS_STUN.value");
    if (!full_stop) return std::unexpected(std::move(full_stop.error()));
    if (*full_stop == "buff_only")
      return std::unexpected(std::string(
          "status.FULL_STOP_BUFF_IS_STUN = buff_only has no engine implementation (only "
          "stun_timer and stun_timer_speed_and_hit_speed_zero)"));
    auto pulse = calib_str_at(doc, "status.BUFF_PULSE_AMOUNT.value");
    if (!pulse) return std::unexpected(std::move(pulse.error()));
    if (*pulse == "per_pulse")
      return std::unexpected(
          std::string("status.BUFF_PULSE_AMOUNT = per_pulse has no engine implementation"));
  }
  CALIB_TRY(single_laws(doc, 8, kEarlySingleLawKeys));
  // Each of these three readers checks the document before the main loop; the fields they cover
  // are listed in kReadEarly.
  CALIB_TRY(read_replan_triggers(doc));
  CALIB_TRY(read_mana_speed_up(doc, src.globals_csv, c.mana_speed_up_remaining_s));
  CALIB_TRY(read_territory_model(doc));

  // The loop skips every field in kReadEarly, so each of those fields is read only once; the
  // lookup is a linear scan over seven entries.
  for (CalibField field : kReadOrder) {
    if (std::find(std::begin(kReadEarly), std::end(kReadEarly), field) != std::end(kReadEarly))
      continue;
    CALIB_TRY(read_field(field, doc, src, c));
  }

  // Must follow the loop, which is where the tower percentages were filled.
  CALIB_TRY(tournament_cap_agreement(src.globals_csv, c));
  {
    auto occludes = calib_bool_at(doc, "hide.HIDDEN_OCCLUDES_PATH.value");
    if (!occludes) return std::unexpected(std::move(occludes.error()));
    if (!*occludes)
      return std::unexpected(
          std::string("hide.HIDDEN_OCCLUDES_PATH = false has no engine implementation (only true)"));
  }
  CALIB_TRY(single_laws(doc, kEarlySingleLawKeys, std::size(kSingleLawKeys)));
  // Validation runs on the finished record, with the default Keys naming, so its refusals name
  // registry keys.
  CALIB_TRY(Calib::validate(c));
  return c;
}

std::expected<Calib, std::string> Calib::from_json(std::string_view text) {
  return calib_from_json(text, shipped_calib_sources());
}

std::expected<bool, std::string> Calib::parse_lane_id_based_deploy_sequence() {
  return globals_boolean(embedded::globals_csv, "LOGIC_LANE_ID_BASED_DEPLOY_SEQUENCE");
}

// Returns the sorted, de-duplicated registry keys the build reads: the hand-read keys, plus every
// declared field path and single-law path cut to its first two segments. The vector is built once,
// on the first call, and the returned span refers to that static.
std::span<const std::string_view> calib_read_keys() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> out(std::begin(kHandReadKeys), std::end(kHandReadKeys));
    // Keeps the text before the second dot: "match.HAND_REFILL_MS_1X.value" becomes
    // "match.HAND_REFILL_MS_1X". A path with fewer dots is kept whole, since find then returns
    // npos.
    auto key_of = [](std::string_view path) {
      const std::size_t dot = path.find('.');
      return path.substr(0, path.find('.', dot + 1));
    };
    for (const CalibFieldInfo& f : kCalibFields)
      if (!f.path.empty()) out.push_back(key_of(f.path));
    for (const SingleLawKey& k : kSingleLawKeys) out.push_back(key_of(k.path));
    // unique removes only adjacent repeats, so the sort must come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }();
  return keys;
}

}  // namespace kobrant
