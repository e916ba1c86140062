#pragma once
// The small enumerations of the entity table. Each is stored as one byte; snapshots write them by
// variant name, in the order given here (the index is the stored value).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kobrant {

enum class Team : std::uint8_t { Blue = 0, Red = 1 };
enum class EntityKind : std::uint8_t { Troop = 0, Building = 1, KingTower = 2, PrincessTower = 3 };
// Windup: the swing is under way and the target is locked; Cooldown: on the hit tick.
enum class AttackPhase : std::uint8_t { Idle = 0, Windup = 1, Cooldown = 2 };
enum class DashState : std::uint8_t { None = 0, Standing = 1, Dashing = 2 };
enum class HideState : std::uint8_t { Up = 0, Hidden = 1, Rising = 2 };

template <class E>
struct VariantNames;

template <>
struct VariantNames<Team> {
  static constexpr std::array<std::string_view, 2> names{"Blue", "Red"};
};
template <>
struct VariantNames<EntityKind> {
  static constexpr std::array<std::string_view, 4> names{"Troop", "Building", "KingTower", "PrincessTower"};
};
template <>
struct VariantNames<AttackPhase> {
  static constexpr std::array<std::string_view, 3> names{"Idle", "Windup", "Cooldown"};
};
template <>
struct VariantNames<DashState> {
  static constexpr std::array<std::string_view, 3> names{"None", "Standing", "Dashing"};
};
template <>
struct VariantNames<HideState> {
  static constexpr std::array<std::string_view, 3> names{"Up", "Hidden", "Rising"};
};

template <class E>
constexpr std::span<const std::string_view> variant_names() {
  return VariantNames<E>::names;
}

// Stored values are always in range: every writer goes through the enumerators.
template <class E>
constexpr std::string_view variant_name(E e) {
  return VariantNames<E>::names[static_cast<std::size_t>(e)];
}

// Exact, byte-for-byte match.
template <class E>
constexpr std::optional<E> variant_from_name(std::string_view name) {
  const auto& names = VariantNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

constexpr std::uint32_t team_index(Team t) { return static_cast<std::uint32_t>(t); }

}  // namespace kobrant
