/*
 * Builds a battle's calibration from the registry JSON with single keys' `value` members replaced.
 * Overrides are applied in ascending byte order of their names. Each is checked for a
 * `section.KEY` name that already exists, a size cap, parseable JSON and a nesting cap, and is
 * then written into the parsed document. The edited document is turned back into text and built by
 * the ordinary loader, after which each applied value is tested against the integer limits table.
 * The first refusal ends the call with its message, and no partial calibration comes back.
 */
#include "calib/calib_overrides.hpp"

#include <algorithm>

#include "calib/calib_build.hpp"
#include "calib/calib_limits.hpp"
#include "calib/calib_quote.hpp"

namespace kobrant::embedded {
extern const std::string_view calibration_json;
}

namespace kobrant {

namespace {

// No key's value comes near this; a larger text is refused before any work that grows with it.
constexpr std::size_t kMaxOverrideBytes = 1 << 20;
// The reader's nesting budget less the root, the section and the key around an override.
constexpr std::size_t kMaxOverrideDepth = 124;

// Where, in a text that parsed, an array or object opens deeper than kMaxOverrideDepth:
// "line L column C" as the JSON reader counts them, or empty.
std::string too_deep_at(std::string_view text) {
  // Brackets are counted only outside strings. The text has already parsed, so its brackets are
  // balanced and depth cannot go below zero.
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // A backslash skips the escaped byte, so an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With the limit of 124, nesting 124 levels passes, and the 125th open bracket returns its
      // position.
      if (++depth > kMaxOverrideDepth) {
        const std::size_t newline = text.rfind('\n', i);
        const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
        const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');
        return "line " + std::to_string(line) + " column " + std::to_string(i - line_start + 1);
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return {};
}

}  // namespace

std::expected<OverriddenCalib, std::string> apply_calibration_overrides(
    std::span<const CalibOverride> overrides) {
  return apply_calibration_overrides(embedded::calibration_json, overrides);
}

std::expected<OverriddenCalib, std::string> apply_calibration_overrides(
    std::string_view registry, std::span<const CalibOverride> overrides) {
  auto parsed = json::parse(registry);
  if (!parsed) return std::unexpected("the compiled-in ledger: " + parsed.error());
  json::Value& doc = *parsed;

  // Sorting pointers leaves the caller's span untouched. It fixes the order in which overrides are
  // applied and recorded in `applied`, whatever order they were passed in.
  std::vector<const CalibOverride*> sorted;
  sorted.reserve(overrides.size());
  for (const CalibOverride& o : overrides) sorted.push_back(&o);
  std::sort(sorted.begin(), sorted.end(),
            [](const CalibOverride* a, const CalibOverride* b) { return a->name < b->name; });

  OverriddenCalib out;
  for (const CalibOverride* o : sorted) {
    const std::string_view name = o->name;
    const std::size_t dot = name.find('.');
    // Only the first dot splits the name, so `a.b.c` looks for key `b.c` in section `a`.
    if (dot == std::string_view::npos)
      return std::unexpected(calib_quoted_prefix(name) + ": an override is named `section.KEY`");
    json::Value* section = doc.find(name.substr(0, dot));
    json::Value* key = section != nullptr ? section->find(name.substr(dot + 1)) : nullptr;
    if (key == nullptr || key->as_object() == nullptr)
      return std::unexpected(calib_quoted_prefix(name) +
                             " is not a key in the ledger, and an override cannot add one");
    json::Value* value = key->find("value");
    if (value == nullptr)
      return std::unexpected(calib_quoted(name) + " has no `value` to override");
    // The size is tested before parsing, so an oversized text costs no parse work.
    if (o->json.size() > kMaxOverrideBytes)
      return std::unexpected(calib_quoted(name) + ": " + calib_quoted_prefix(o->json) + " is longer than the " +
                             std::to_string(kMaxOverrideBytes) + " bytes an override may be");
    auto replacement = json::parse(o->json);
    if (!replacement)
      return std::unexpected(calib_quoted(name) + ": " + calib_quoted_prefix(o->json) + " is not JSON (" +
                             replacement.error() + "); pass json.dumps(value)");
    // This runs only after a successful parse, because too_deep_at assumes balanced brackets.
    if (const std::string at = too_deep_at(o->json); !at.empty())
      return std::unexpected(calib_quoted(name) + ": " + calib_quoted_prefix(o->json) + " nests deeper than the " +
                             std::to_string(kMaxOverrideDepth) + " levels an override may (at " + at + ")");
    *value = *replacement;
    // The parsed value is kept so that the limit checks below test each override itself, not the
    // whole rebuilt ledger.
    out.applied.emplace_back(o->name, std::move(*replacement));
  }

  CalibSources sources = shipped_calib_sources();
  sources.refuse_overflow = true;
  // The document is written back to compact text and built by the same loader as any registry
  // text, so every key's reader and cross check runs over the overrides.
  auto built = calib_from_json(json::write_compact(doc), sources);
  if (!built) return std::unexpected("the overridden ledger does not load: " + built.error());
  // The added bounds judge only what the ledger's own checks accept.
  for (const auto& [name, value] : out.applied)
    if (auto ok = check_override_limits(name, value); !ok)
      return std::unexpected("the overridden ledger does not load: " + ok.error());
  out.calib = std::move(*built);
  return out;
}

}  // namespace kobrant
