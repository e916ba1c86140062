#include "calib/calib_overrides.hpp"

#include <algorithm>

#include "calib/calib_quote.hpp"

namespace kobrant::embedded {
extern const std::string_view calibration_json;
}

namespace kobrant {

std::expected<OverriddenCalib, std::string> apply_calibration_overrides(
    std::span<const CalibOverride> overrides) {
  return apply_calibration_overrides(embedded::calibration_json, overrides);
}

std::expected<OverriddenCalib, std::string> apply_calibration_overrides(
    std::string_view registry, std::span<const CalibOverride> overrides) {
  auto parsed = json::parse(registry);
  if (!parsed) return std::unexpected("the compiled-in ledger: " + parsed.error());
  json::Value& doc = *parsed;

  std::vector<const CalibOverride*> sorted;
  sorted.reserve(overrides.size());
  for (const CalibOverride& o : overrides) sorted.push_back(&o);
  std::sort(sorted.begin(), sorted.end(),
            [](const CalibOverride* a, const CalibOverride* b) { return a->name < b->name; });

  OverriddenCalib out;
  for (const CalibOverride* o : sorted) {
    const std::string_view name = o->name;
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos)
      return std::unexpected(calib_quoted(name) + ": an override is named `section.KEY`");
    json::Value* section = doc.find(name.substr(0, dot));
    json::Value* key = section != nullptr ? section->find(name.substr(dot + 1)) : nullptr;
    if (key == nullptr || key->as_object() == nullptr)
      return std::unexpected(calib_quoted(name) +
                             " is not a key in the ledger, and an override cannot add one");
    json::Value* value = key->find("value");
    if (value == nullptr)
      return std::unexpected(calib_quoted(name) + " has no `value` to override");
    auto replacement = json::parse(o->json);
    if (!replacement)
      return std::unexpected(calib_quoted(name) + ": " + calib_quoted(o->json) + " is not JSON (" +
                             replacement.error() + "); pass json.dumps(value)");
    *value = *replacement;
    out.applied.emplace_back(o->name, std::move(*replacement));
  }

  auto built = Calib::from_json(json::write_compact(doc));
  if (!built) return std::unexpected("the overridden ledger does not load: " + built.error());
  out.calib = std::move(*built);
  return out;
}

}  // namespace kobrant
