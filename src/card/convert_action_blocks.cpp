// The enchant, the counter and the idle buff of a unit: blocks its action graph runs, turned
// into what the battle reads. A value the battle cannot run refuses the row with its name.
#include <algorithm>
#include <limits>

#include "card/block_builders.hpp"
#include "card/buff_convert.hpp"
#include "card/loader_rules.hpp"
#include "card/subtiles.hpp"
#include "cardtable/text.hpp"

namespace kobrant {

namespace {

// A distance in millitiles that still fits in subtiles.
constexpr std::int32_t kMaxMilli = std::numeric_limits<std::int32_t>::max() / 18;

std::string counter_refusal(std::string_view reason) {
  return text::fmt("the unit's counter: {}; not simulated", reason);
}

// The graph may run only the classes the block names, and spawns nothing.
std::optional<std::string> graph_beyond(const RawActionGraph& graph, const std::vector<std::string>& classes) {
  bool beyond = !graph.spawns.empty();
  for (const auto& t : graph.class_types)
    if (std::find(classes.begin(), classes.end(), t) == classes.end()) beyond = true;
  if (!beyond) return std::nullopt;
  return text::fmt("the graph runs more than the enchant ({})", text::join(graph.class_types, ", "));
}

}  // namespace

std::expected<EnchantDef, std::string> enchant_of(const std::optional<RawActionGraph>& graph,
                                                  const RawEnchantFriends& block) {
  using std::unexpected;
  if (!graph) return unexpected(enchant_refusal("no action graph carries it"));
  if (auto beyond = graph_beyond(*graph, block.classes)) return unexpected(enchant_refusal(*beyond));
  const auto missing = [](std::string_view key) {
    return unexpected(text::fmt("the unit's enchant has no {}; not simulated", key));
  };
  const auto& c = block.collect;
  const auto& e = block.enchant;
  // Each value the battle reads, with the least it can run.
  const std::pair<std::string_view, const std::optional<std::int32_t>*> needed[] = {
      {"action_delay_ms", &c.action_delay_ms},   {"cooldown_ms", &c.cooldown_ms},
      {"max_targets", &c.max_targets},           {"pick_radius_milli", &c.pick_radius_milli},
      {"buff_radius_milli", &c.buff_radius_milli}, {"buff_delay_ms", &c.buff_delay_ms},
      {"speed", &block.projectile.speed},        {"attack_amount", &e.attack_amount},
      {"added_damage", &e.added_damage},         {"added_crown_tower_damage", &e.added_crown_tower_damage},
      {"finish_if_instigator_dies_ms", &e.finish_if_instigator_dies_ms}};
  for (const auto& [key, value] : needed)
    if (!*value) return missing(key);
  const auto outside = [](std::string_view key, std::int32_t v) {
    return unexpected(enchant_refusal(text::fmt("{} {}", key, v)));
  };
  for (const auto& [key, value] : needed)
    if (**value < 0) return outside(key, **value);
  if (*c.cooldown_ms < 1) return outside("cooldown_ms", *c.cooldown_ms);
  if (*c.max_targets < 1 || *c.max_targets > 255) return outside("max_targets", *c.max_targets);
  if (*e.attack_amount < 1 || *e.attack_amount > 255) return outside("attack_amount", *e.attack_amount);
  if (*block.projectile.speed < 1) return outside("speed", *block.projectile.speed);
  if (*c.pick_radius_milli > kMaxMilli) return outside("pick_radius_milli", *c.pick_radius_milli);
  if (*c.buff_radius_milli > kMaxMilli) return outside("buff_radius_milli", *c.buff_radius_milli);
  EnchantDef d;
  d.first_ms = *c.action_delay_ms;
  d.cooldown_ms = *c.cooldown_ms;
  d.max_targets = static_cast<std::uint8_t>(*c.max_targets);
  d.pick_radius = x18(*c.pick_radius_milli);
  d.buff_radius = x18(*c.buff_radius_milli);
  d.buff_delay_ms = *c.buff_delay_ms;
  d.bolt_speed = *block.projectile.speed;
  d.period = static_cast<std::uint8_t>(*e.attack_amount);
  d.added = *e.added_damage;
  d.added_crown = *e.added_crown_tower_damage;
  d.finish_ms = *e.finish_if_instigator_dies_ms;
  d.multipliers = e.multipliers;
  d.excluded_units = block.excluded_units;
  return d;
}

std::expected<ParryDef, std::string> counter_of(const std::optional<RawActionGraph>& graph, BuffTable& table,
                                                const RawParry& block) {
  using std::unexpected;
  if (!graph) return unexpected(counter_refusal("no action graph carries it"));
  if (!graph->spawns.empty())
    return unexpected(counter_refusal(text::fmt("the graph spawns {}", text::join(graph->spawns, ", "))));
  const std::pair<std::string_view, const std::optional<std::int32_t>*> needed[] = {
      {"counter_cooldown_ms", &block.counter_cooldown_ms}, {"defense_scalar_pct", &block.defense_scalar_pct},
      {"damage_scalar_pct", &block.damage_scalar_pct},     {"self_forced_ms", &block.self_forced_ms},
      {"stun_at", &block.stun_at},                         {"reflect_at", &block.reflect_at}};
  for (const auto& [key, value] : needed) {
    if (!*value) return unexpected(counter_refusal(text::fmt("no {}", key)));
    if (**value < 0) return unexpected(counter_refusal(text::fmt("{} {}", key, **value)));
  }
  // The reflected share is dealt as the blow's share alone.
  if (flag(block.reflect_level_scaling)) return unexpected(counter_refusal("a reflected share scaled by level"));
  if (!block.instigator_delays_ms) return unexpected(counter_refusal("no instigator_delays_ms"));
  const std::vector<std::int32_t>& delays = *block.instigator_delays_ms;
  if (delays.size() > 4) return unexpected(counter_refusal(text::fmt("an action group of {} delays", delays.size())));
  for (const std::int32_t v : delays)
    if (v < 0) return unexpected(counter_refusal(text::fmt("a delay of {} ms", v)));
  const auto index = [&](std::string_view key, std::int32_t v) -> std::expected<std::uint8_t, std::string> {
    if (static_cast<std::size_t>(v) >= delays.size())
      return unexpected(counter_refusal(text::fmt("{} {} outside its {} delays", key, v, delays.size())));
    return static_cast<std::uint8_t>(v);
  };
  auto stun_at = index("stun_at", *block.stun_at);
  if (!stun_at) return unexpected(stun_at.error());
  auto reflect_at = index("reflect_at", *block.reflect_at);
  if (!reflect_at) return unexpected(reflect_at.error());
  if (!block.stun) return unexpected(counter_refusal("no stun"));
  auto stun = timed_buff_of(table, *block.stun, block.stun_time_ms, "the unit's counter");
  if (!stun) return unexpected(counter_refusal(stun.error()));
  ParryDef d;
  d.cooldown_ms = *block.counter_cooldown_ms;
  d.ready_at_deploy = flag(block.deploy_active);
  d.taken_pct = *block.defense_scalar_pct;
  d.reflect_pct = *block.damage_scalar_pct;
  d.self_lock_ms = *block.self_forced_ms;
  d.stun = *stun;
  std::copy(delays.begin(), delays.end(), d.delays_ms.begin());
  d.group_len = static_cast<std::uint8_t>(delays.size());
  d.stun_at = *stun_at;
  d.reflect_at = *reflect_at;
  return d;
}

std::expected<std::pair<IdleBuffDef, std::optional<std::string>>, std::string> idle_buff_of(BuffTable& table,
                                                                                             const RawIdleBuff& block) {
  using std::unexpected;
  const std::string name = block.buff_name.value_or("");
  if (block.action_graph && block.action_graph->mechanic.value_or(false))
    return unexpected(idle_buff_refusal(
        name, text::fmt("its graph runs {}", text::join(block.action_graph->class_types, ", "))));
  if (!block.time_ms || *block.time_ms < 0) return unexpected(idle_buff_refusal(name, "no time without attacking"));
  IdleBuffDef d;
  d.idle_ms = *block.time_ms;
  if (block.buff) {
    auto def = convert_buff(*block.buff, "the unit's idle buff", false, false);
    if (!def) return unexpected(idle_buff_refusal(name, def.error()));
    std::optional<std::string> spawn_name;
    if (block.buff->death_spawn && block.buff->death_spawn->character) spawn_name = *block.buff->death_spawn->character;
    auto row = table.intern(*def, block.buff->name.value_or(name), spawn_name);
    if (!row) return unexpected(idle_buff_refusal(name, row.error()));
    d.own = *row;
  }
  std::optional<std::string> area;
  if (block.area) {
    if (!block.area->area || block.area->area->empty()) return unexpected(idle_buff_refusal(name, "an area with no name"));
    if (block.area->interval_ms.value_or(0) < 1) return unexpected(idle_buff_refusal(name, "an area with no interval"));
    d.area_every_ms = *block.area->interval_ms;
    area = *block.area->area;
  }
  if (!d.own && !area) return unexpected(idle_buff_refusal(name, "neither a buff nor an area"));
  return std::pair{d, area};
}

}  // namespace kobrant
