#include "cardtable/raw_evolution.hpp"

#include <tuple>
#include <type_traits>

namespace kobrant {

namespace {

// A block the loader has no builder for: kept whole, or read field by field but not converted.
template <class T>
struct is_kept : std::false_type {};
template <RecordName N, class F>
struct is_kept<std::optional<KeptRecord<N, F>>> : std::true_type {};
template <>
struct is_kept<std::optional<RawAttackArea>> : std::true_type {};

}  // namespace

std::expected<RawEvolution, std::string> RawEvolution::deserialize_value(json::Value&& value) {
  return json::from_value<RawEvolution>(std::move(value));
}

std::size_t RawEvolution::field_index(std::string_view key) { return json::RecordInfo<RawEvolution>::field_index(key); }

std::optional<std::string_view> RawEvolution::first_kept_block() const {
  std::optional<std::string_view> found;
  json::RecordInfo<RawEvolution>::decl.fields.each([&](const auto& f) {
    if constexpr (is_kept<std::remove_cvref_t<decltype(this->*(f.member))>>::value) {
      if (!found && (this->*(f.member)).has_value()) found = f.key;
    }
  });
  return found;
}

KOBRANT_JSON_RECORD_INSTANCE(RawEvolution);

}  // namespace kobrant
