/*
 * Resolves dotted paths in a parsed calibration document and turns each failure into a message
 * that names the path. `calib_lookup` does the walk, `calib_value_at` turns its null into a
 * "missing" error, and the typed readers build on that. The option readers build on
 * `calib_str_at`, so a missing key or a non-string leaf is reported before any option test.
 */
#include "calib/calib_keys.hpp"

#include <limits>

namespace kobrant {
namespace {

std::string missing(std::string_view path) {
  return "calibration.json: missing " + std::string(path);
}

std::string not_a(std::string_view path, std::string_view what) {
  return "calibration.json: " + std::string(path) + " is not " + std::string(what);
}

}  // namespace

const json::Value* calib_lookup(const json::Value& document, std::string_view path) {
  const json::Value* at = &document;
  // Each pass looks up the name before the next dot. A name that is not found ends the loop with
  // null. The pass that finds no dot looks up the last name and stops. For "a.b.c" the names
  // looked up are "a", "b", then "c".
  while (at != nullptr) {
    const std::size_t dot = path.find('.');
    at = at->find(path.substr(0, dot));
    if (dot == std::string_view::npos) break;
    path.remove_prefix(dot + 1);
  }
  return at;
}

std::expected<const json::Value*, std::string> calib_value_at(const json::Value& document,
                                                              std::string_view path) {
  const json::Value* leaf = calib_lookup(document, path);
  if (leaf == nullptr) return std::unexpected(missing(path));
  return leaf;
}

std::expected<std::string_view, std::string> calib_str_at(const json::Value& document,
                                                          std::string_view path) {
  auto leaf = calib_value_at(document, path);
  // The walker's own message is passed on unchanged, so a missing key reads the same from every
  // typed reader.
  if (!leaf) return std::unexpected(std::move(leaf.error()));
  const std::string* s = (*leaf)->as_string();
  if (s == nullptr) return std::unexpected(not_a(path, "a string"));
  return std::string_view(*s);
}

std::optional<std::int32_t> json_i32(const json::Value& value) {
  constexpr auto lo = std::numeric_limits<std::int32_t>::min();
  constexpr auto hi = std::numeric_limits<std::int32_t>::max();
  // An unsigned value can never be below the low bound, so only the top is tested. 2147483648
  // fails here, while -5 can only pass through the signed test.
  if (const std::uint64_t* u = value.as_uint(); u != nullptr && *u <= std::uint64_t{hi})
    return static_cast<std::int32_t>(*u);
  if (const std::int64_t* i = value.as_int(); i != nullptr && *i >= lo && *i <= hi)
    return static_cast<std::int32_t>(*i);
  return std::nullopt;
}

std::expected<std::int32_t, std::string> calib_i32_at(const json::Value& document,
                                                      std::string_view path) {
  auto leaf = calib_value_at(document, path);
  if (!leaf) return std::unexpected(std::move(leaf.error()));
  if (auto n = json_i32(**leaf)) return *n;
  return std::unexpected(not_a(path, "an i32"));
}

std::expected<bool, std::string> calib_bool_at(const json::Value& document, std::string_view path) {
  auto leaf = calib_value_at(document, path);
  if (!leaf) return std::unexpected(std::move(leaf.error()));
  if (const bool* b = (*leaf)->as_bool()) return *b;
  return std::unexpected(not_a(path, "a bool"));
}

std::expected<std::uint8_t, std::string> calib_option_at(
    const json::Value& document, std::string_view path, std::span<const std::string_view> options) {
  auto text = calib_str_at(document, path);
  if (!text) return std::unexpected(std::move(text.error()));
  // The code is the option's position in `options`, so the order of that list fixes each enum
  // value the template casts to. If a name appears twice, the first match wins.
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i] == *text) return static_cast<std::uint8_t>(i);
  return std::unexpected(std::string(path) + " = " + std::string(*text) +
                         " has no engine implementation");
}

std::expected<void, std::string> calib_require_option(const json::Value& document,
                                                      std::string_view path,
                                                      std::string_view option) {
  auto text = calib_str_at(document, path);
  if (!text) return std::unexpected(std::move(text.error()));
  // The match is exact and case-sensitive. Any other text, even one that differs only by case, is
  // refused with the one accepted option named.
  if (*text == option) return {};
  return std::unexpected(std::string(path) + " = " + std::string(*text) +
                         " has no engine implementation (only " + std::string(option) + ")");
}

}  // namespace kobrant
