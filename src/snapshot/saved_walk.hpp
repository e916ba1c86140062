#pragma once
// One walk over every value a snapshot saves, driven by the record declarations: each record
// field by field, lists, optionals, tuples and variants down to their numbers, every EntityId
// whole. The load holds each entity handle and each marked card or buff row against the table
// and the database with it; a record declared later is walked without a change here.
//
// The visitor answers:
//   v.scalar(x, mark)     a bool, an integer or an enum (mark: the field's row_mark)
//   v.entity(id, mark)    an EntityId
//   v.enter(name, key)    before the field `key` of the record or variant `name`
//   v.leave()             after it
//   v.record(x)           after a record's fields, when the visitor takes it
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "calib/calib.hpp"
#include "json/record.hpp"
#include "state/battle_state.hpp"
#include "state/records_entities.hpp"

namespace kobrant::saved_walk {

namespace detail {
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_array : std::false_type {};
template <class T, std::size_t N>
struct is_array<std::array<T, N>> : std::true_type {};
template <class T>
struct is_variant : std::false_type {};
template <class... T>
struct is_variant<std::variant<T...>> : std::true_type {};
}  // namespace detail

template <class V, class T>
void walk(V& v, T& x, std::uint8_t mark = 0) {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, EntityId>) {
    v.entity(x, mark);
  } else if constexpr (std::is_arithmetic_v<U> || std::is_enum_v<U>) {
    v.scalar(x, mark);
  } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, Calib>) {
    // Texts hold no reference; the calibration copy is judged by its own checks.
  } else if constexpr (detail::is_optional<U>::value) {
    if (x) walk(v, *x, mark);
  } else if constexpr (json::IsList<U>::value || detail::is_array<U>::value) {
    for (auto& e : x) walk(v, e, mark);
  } else if constexpr (json::IsTuple<U>::value) {
    std::apply([&](auto&... e) { (walk(v, e, mark), ...); }, x);
  } else if constexpr (detail::is_variant<U>::value) {
    std::visit([&](auto& alt) { walk(v, alt, mark); }, x);
  } else {
    static_assert(json::declared_record<U>, "a saved value the record engine declares");
    constexpr auto decl = json::decl_of<U>();
    std::size_t i = 0;
    decl.fields.each([&](const auto& f) {
      v.enter(decl.name, f.key.empty() ? std::string_view("0123456789").substr(i, 1) : f.key);
      walk(v, x.*(f.member), f.mark);
      v.leave();
      ++i;
    });
    if constexpr (requires { v.record(x); }) v.record(x);
  }
}

// Every saved field of the battle in saved order, the calibration copy aside.
template <class V, class State>
void walk_state(V& v, State& st) {
  st.visit_saved_fields([&](std::string_view name, auto& field) {
    v.enter("BattleState", name);
    walk(v, field, 0);
    v.leave();
  });
}

}  // namespace kobrant::saved_walk
