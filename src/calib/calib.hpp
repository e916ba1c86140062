#pragma once
// `Calib`: the calibration a battle runs under, one plain record of 430 fields generated from
// calib_fields.def, with one enum per option field. A code is the option's position in its
// key's option list and the index of its variant; nothing compares option texts after the build.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <concepts>

#include "fixed/geometry.hpp"
#include "calib/calib_types.hpp"

namespace kobrant {

// How a field arrives from the registry.
enum class CalibKind : std::uint8_t {
  I32,      // one integer key, read with calib_i32_at
  Bool,     // one boolean key, read with calib_bool_at
  Option,   // an option key, read by the common option parser
  Decoded,  // an enum the build decodes itself
  Code,     // as Decoded, but a snapshot writes the bare code
  Unit,     // an enum of one variant, holding no choice
  Value,    // a structured field with a reader of its own
};

// Pass 1: the enums, each with its variants in code order.
#define V(variant, option) variant,
#define CALIB_I32(field, path, scale, shipped)
#define CALIB_BOOL(field, path, shipped)
#define CALIB_OPTION(field, E, path, shipped, variants) \
  enum class E : std::uint8_t { variants };
#define CALIB_OPTION_SHARED(field, E, path, shipped, variants)
#define CALIB_ENUM(field, E, shipped, variants) enum class E : std::uint8_t { variants };
#define CALIB_CODE(field, E, shipped, variants) enum class E : std::uint8_t { variants };
#define CALIB_UNIT(field, E, variants) enum class E : std::uint8_t { variants };
#define CALIB_VALUE(field, Type, shipped)
#include "calib/calib_fields.def"
#undef V
#undef CALIB_OPTION_SHARED

namespace calib_detail {
// Pass 2: the variant names; pass 3: the option texts.
#define V(variant, option) #variant,
#define CALIB_I32(field, path, scale, shipped)
#define CALIB_BOOL(field, path, shipped)
#define CALIB_VALUE(field, Type, shipped)
#define CALIB_OPTION(field, E, path, shipped, variants) \
  inline constexpr std::string_view E##_names[] = {variants};
#define CALIB_ENUM(field, E, shipped, variants) \
  inline constexpr std::string_view E##_names[] = {variants};
#define CALIB_CODE CALIB_ENUM
#define CALIB_UNIT(field, E, variants) inline constexpr std::string_view E##_names[] = {variants};
#include "calib/calib_fields.def"
#undef V
#define V(variant, option) option,
#define CALIB_I32(field, path, scale, shipped)
#define CALIB_BOOL(field, path, shipped)
#define CALIB_VALUE(field, Type, shipped)
#define CALIB_OPTION(field, E, path, shipped, variants) \
  inline constexpr std::string_view E##_options[] = {variants};
#define CALIB_ENUM(field, E, shipped, variants) \
  inline constexpr std::string_view E##_options[] = {variants};
#define CALIB_CODE CALIB_ENUM
#define CALIB_UNIT(field, E, variants) \
  inline constexpr std::string_view E##_options[] = {variants};
#include "calib/calib_fields.def"
#undef V
}  // namespace calib_detail

// Per enum: its name, how its field is read, and its variant names and option texts in code order.
template <class E>
struct CalibEnum;

#define CALIB_ENUM_TRAITS(E, kind_)                                                  \
  template <>                                                                           \
  struct CalibEnum<E> {                                                              \
    static constexpr std::string_view name = #E;                                     \
    static constexpr CalibKind kind = kind_;                                            \
    static constexpr std::span<const std::string_view> variants{calib_detail::E##_names}; \
    static constexpr std::span<const std::string_view> options{calib_detail::E##_options}; \
  };
#define CALIB_I32(field, path, scale, shipped)
#define CALIB_BOOL(field, path, shipped)
#define CALIB_VALUE(field, Type, shipped)
#define CALIB_OPTION(field, E, path, shipped, variants) CALIB_ENUM_TRAITS(E, CalibKind::Option)
#define CALIB_ENUM(field, E, shipped, variants) CALIB_ENUM_TRAITS(E, CalibKind::Decoded)
#define CALIB_CODE(field, E, shipped, variants) CALIB_ENUM_TRAITS(E, CalibKind::Code)
#define CALIB_UNIT(field, E, variants) CALIB_ENUM_TRAITS(E, CalibKind::Unit)
#include "calib/calib_fields.def"
#undef CALIB_ENUM_TRAITS

template <class E>
concept CalibEnumType = requires { CalibEnum<E>::name; };

// The variant name of a stored code, as a snapshot writes it.
template <CalibEnumType E>
constexpr std::string_view variant_name(E e) {
  return CalibEnum<E>::variants[static_cast<std::size_t>(e)];
}

// The variant an option text selects, compared whole and byte for byte.
template <CalibEnumType E>
constexpr std::optional<E> option_code(std::string_view text) {
  const auto& options = CalibEnum<E>::options;
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i] == text) return static_cast<E>(i);
  return std::nullopt;
}

// The fields, by position in the declaration order.
enum class CalibField : std::uint16_t {
#define CALIB_I32(field, path, scale, shipped) field,
#define CALIB_BOOL(field, path, shipped) field,
#define CALIB_OPTION(field, E, path, shipped, variants) field,
#define CALIB_ENUM(field, E, shipped, variants) field,
#define CALIB_CODE(field, E, shipped, variants) field,
#define CALIB_UNIT(field, E, variants) field,
#define CALIB_VALUE(field, Type, shipped) field,
#include "calib/calib_fields.def"
};

// What the declaration says of each field: its name, how it is read, the registry path of an
// integer, boolean or option field (dotted) and the millitile scale of an integer.
struct CalibFieldInfo {
  std::string_view name;
  CalibKind kind;
  std::string_view path;
  std::int32_t scale;
};

inline constexpr CalibFieldInfo kCalibFields[] = {
#define CALIB_I32(field, path, scale, shipped) {#field, CalibKind::I32, path, scale},
#define CALIB_BOOL(field, path, shipped) {#field, CalibKind::Bool, path, 1},
#define CALIB_OPTION(field, E, path, shipped, variants) {#field, CalibKind::Option, path, 1},
#define CALIB_ENUM(field, E, shipped, variants) {#field, CalibKind::Decoded, "", 1},
#define CALIB_CODE(field, E, shipped, variants) {#field, CalibKind::Code, "", 1},
#define CALIB_UNIT(field, E, variants) {#field, CalibKind::Unit, "", 1},
#define CALIB_VALUE(field, Type, shipped) {#field, CalibKind::Value, "", 1},
#include "calib/calib_fields.def"
};
inline constexpr std::size_t kCalibFieldCount = std::size(kCalibFields);

// How a refusal names a field: by its registry key (a document, an override, a battle's patched
// copy) or as a snapshot's calibration copy names it ("calib.tick_ms").
enum class CalibNames : std::uint8_t { Keys, Copy };

// A default-constructed Calib holds the shipped values; battles take clones of the one built
// from the compiled-in text (shipped_calib), which a test holds equal to it.
struct Calib {
#define CALIB_I32(field, path, scale, shipped) std::int32_t field = shipped;
#define CALIB_BOOL(field, path, shipped) bool field = shipped;
#define CALIB_OPTION(field, E, path, shipped, variants) E field = E::shipped;
#define CALIB_ENUM(field, E, shipped, variants) E field = E::shipped;
#define CALIB_CODE(field, E, shipped, variants) E field = E::shipped;
#define CALIB_UNIT(field, E, variants) E field{};
#define CALIB_VALUE(field, Type, shipped) Type field = shipped;
#include "calib/calib_fields.def"

  // Builds the record from a calibration document, or gives the first refusal.
  static std::expected<Calib, std::string> from_json(std::string_view text);
  // Refuses combinations of options the engine cannot run together.
  static std::expected<void, std::string> validate(const Calib& calib, CalibNames names = CalibNames::Keys);
  // The BooleanValue of the compiled-in globals.csv row LOGIC_LANE_ID_BASED_DEPLOY_SEQUENCE.
  static std::expected<bool, std::string> parse_lane_id_based_deploy_sequence();

  // Compiled once, in calib_validate.cpp: four hundred fields compared inline weigh on every unit.
  friend bool operator==(const Calib&, const Calib&);
};

// Calls f(CalibField, field) for every field in declaration order.
template <class C, class F>
  requires std::same_as<std::remove_const_t<C>, Calib>
void calib_visit(C& calib, F&& f) {
#define CALIB_ONE(field) f(CalibField::field, calib.field);
#include "calib/calib_each_field.def"
#undef CALIB_ONE
}

// Calls f(CalibField, a.field, b.field) for every field in declaration order.
template <class F>
void calib_visit_pair(const Calib& a, const Calib& b, F&& f) {
#define CALIB_ONE(field) f(CalibField::field, a.field, b.field);
#include "calib/calib_each_field.def"
#undef CALIB_ONE
}

}  // namespace kobrant
