#pragma once
// Reading one block of a card row from JSON text for the block converter tests.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "card/load_tables.hpp"
#include "json/value.hpp"

namespace kobrant::testing {

// A block record from its JSON object; a read failure fails the test.
template <class R>
std::optional<R> block(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  if (!value) return std::nullopt;
  auto read = R::deserialize_value(std::move(*value));
  EXPECT_TRUE(read) << text << ": " << (read ? "" : read.error());
  if (!read) return std::nullopt;
  return std::optional<R>(std::move(*read));
}

// The JSON text with the first occurrence of `from` replaced; a text without it fails the test.
inline std::string with(std::string json, const std::string& from, const std::string& to) {
  const auto at = json.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) json.replace(at, from.size(), to);
  return json;
}

// The refusal of a converter result, or a note that it was accepted.
template <class E>
std::string refusal(const E& result) {
  return result ? std::string("<accepted>") : result.error();
}

// The loader's side tables a row's conversion reads, empty until a test fills them.
struct LoaderTables {
  std::map<std::string, RawAreaEffect> areas;
  std::map<std::string, json::Value> units;
  std::map<std::string, json::Value> projectiles;
  LoadTables tables{&areas, &units, &projectiles, CardGlobals{}};
};

}  // namespace kobrant::testing
