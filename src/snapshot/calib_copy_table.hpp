#pragma once
// The calibration copy a snapshot carries under "calib": one row per field of `Calib`, in
// declaration order, generated from calib_fields.def. The copy's writers and readers are steps
// over these rows; nothing is written out field by field.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "calib/calib.hpp"

namespace kobrant {

// The form a field's value takes in the copy.
enum class CopyForm : std::uint8_t {
  I32,          // a signed 32-bit integer
  Bool,
  NullableI32,  // an integer or null
  Option,       // an option enum: the variant name
  Code,         // push_model, path_model: the bare code, a number
  Territory,    // one variant, nothing stored
  CancelRange,  // TowerCancelRange: "Global" or {"Beyond": n}
  Triple,       // [a, b, c]
  Pair,         // [a, b]
  Percents,     // TowerPercents
  Names,        // [unit name, ...]
  CardValues,   // [CardValue, ...]
  Text,
  Offsets,      // [[name, ms], ...]
};

// What a format-3 snapshot's copy takes for a key it lacks.
enum class CopyLegacy : std::uint8_t {
  Shipped,    // the shipped calibration's value
  Variant,    // a fixed variant name
  OldSpeed,   // the old copy's own speed_to_subtiles_per_tick
  EmptyList,
  False,
};

struct CalibCopyField {
  std::string_view key;
  CopyForm form = CopyForm::I32;
  bool required = false;           // the object form refuses a copy without the key
  bool required_in_array = false;  // the array form refuses a copy that ends before it
  std::uint8_t own_defaults = 0;   // how many of `own_default` replace the zero of the form
  std::int32_t own_default[3] = {};
  std::uint16_t offset = 0;        // of the field in `Calib`
  std::span<const std::string_view> variants;  // Option, Code, Territory, CancelRange
  std::string_view type_name;                  // of an enum
  CopyLegacy legacy = CopyLegacy::Shipped;
  std::string_view legacy_variant;
};

inline constexpr std::size_t kCalibCopyFieldCount = 430;

std::span<const CalibCopyField, kCalibCopyFieldCount> calib_copy_fields();

// The field a key names (declaration index), or kCalibCopyFieldCount for a key that names none.
// Exact bytes: no case folding, no trimming, no aliases.
std::size_t calib_field_index(std::string_view key);

}  // namespace kobrant
