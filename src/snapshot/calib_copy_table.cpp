/*
 * Builds, at compile time, the table of copy rows: one row per field of Calib, in declaration
 * order. The macros below expand calib_fields.def so that each mark sets state in a Marks value,
 * and each row macro turns that state into a row and then resets it. Because kRows is constexpr, a
 * throw during the build (a mark naming no variant, or a wrong row count) stops compilation.
 * calib_copy_fields hands the rows to the readers and writers. calib_field_index maps a key to its
 * row through a KeyIndex built on first call.
 */
#include "snapshot/calib_copy_table.hpp"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "json/record.hpp"
#include "snapshot/calib_copy_option.hpp"

namespace kobrant {
namespace {

// The rows hold byte offsets into the record.
static_assert(std::is_standard_layout_v<Calib>);

// Maps the C++ type of a CALIB_VALUE field to its copy form. Any type left out fails to compile
// through the dependent static_assert.
template <class T>
constexpr CopyForm form_of() {
  if constexpr (std::is_same_v<T, bool>) return CopyForm::Bool;
  else if constexpr (std::is_same_v<T, std::int32_t>) return CopyForm::I32;
  else if constexpr (std::is_same_v<T, OptI32>) return CopyForm::NullableI32;
  else if constexpr (std::is_same_v<T, I32Triple>) return CopyForm::Triple;
  else if constexpr (std::is_same_v<T, I32Pair>) return CopyForm::Pair;
  else if constexpr (std::is_same_v<T, TowerPercents>) return CopyForm::Percents;
  else if constexpr (std::is_same_v<T, UnitNames>) return CopyForm::Names;
  else if constexpr (std::is_same_v<T, CardValueList>) return CopyForm::CardValues;
  else if constexpr (std::is_same_v<T, std::string>) return CopyForm::Text;
  else if constexpr (std::is_same_v<T, NamedOffsets>) return CopyForm::Offsets;
  else if constexpr (std::is_same_v<T, TowerCancelRange>) return CopyForm::CancelRange;
  else static_assert(sizeof(T) == 0, "a structured field needs a form in the calibration copy");
}

// A linear search by exact name. Reaching the throw during the constant build of kRows fails
// compilation.
constexpr std::size_t variant_index(std::span<const std::string_view> names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return i;
  throw std::logic_error("a copy mark names no variant of its field");
}

// The marks that precede one field line of the declaration.
struct Marks {
  bool required = false;
  bool required_in_array = false;
  // Counts the values appended by CALIB_DEFAULT; each such mark appends its arguments after any
  // already given.
  std::size_t defaults = 0;
  std::int32_t values[3] = {};
  std::string_view default_variant;
  CopyLegacy legacy = CopyLegacy::Shipped;
  std::string_view legacy_variant;

  constexpr void set_default(std::initializer_list<std::int32_t> v) {
    for (std::int32_t x : v) values[defaults++] = x;
  }

  // Turns the marks collected for one field into its row. A required field is always also required
  // in array form.
  constexpr CalibCopyField row(std::string_view key, CopyForm form, std::size_t offset,
                               std::span<const std::string_view> variants = {},
                               std::string_view type_name = {}) const {
    CalibCopyField f;
    f.key = key;
    f.form = form;
    f.required = required;
    f.required_in_array = required || required_in_array;
    // Offsets are narrowed to 16 bits, which the row stores.
    f.offset = static_cast<std::uint16_t>(offset);
    f.variants = variants;
    f.type_name = type_name;
    f.own_defaults = static_cast<std::uint8_t>(defaults);
    for (std::size_t i = 0; i < defaults; ++i) f.own_default[i] = values[i];
    // A default variant name replaces any numeric defaults with that name's index. A name at
    // position 2 gives own_defaults 1 and own_default[0] 2.
    if (!default_variant.empty()) {
      f.own_defaults = 1;
      f.own_default[0] = static_cast<std::int32_t>(variant_index(variants, default_variant));
    }
    f.legacy = legacy;
    f.legacy_variant = legacy_variant;
    // A legacy variant name is only checked here, so a misspelled name fails the build.
    if (legacy == CopyLegacy::Variant) (void)variant_index(variants, legacy_variant);
    return f;
  }
};

constexpr std::array<CalibCopyField, kCalibCopyFieldCount> build_table() {
  std::array<CalibCopyField, kCalibCopyFieldCount> rows{};
  std::size_t n = 0;
  Marks marks;
// Each mark macro only sets state on marks. CALIB_ROW emits the row and resets marks, so marks
// apply only to the next field line.
#define CALIB_REQUIRED marks.required = true;
#define CALIB_REQUIRED_IN_ARRAY marks.required_in_array = true;
#define CALIB_DEFAULT(...) marks.set_default({__VA_ARGS__});
#define CALIB_DEFAULT_VARIANT(variant) marks.default_variant = #variant;
#define CALIB_LEGACY(variant)              \
  marks.legacy = CopyLegacy::Variant;      \
  marks.legacy_variant = #variant;
#define CALIB_LEGACY_RULE(rule) marks.legacy = CopyLegacy::rule;
#define CALIB_ROW(...)              \
  rows[n++] = marks.row(__VA_ARGS__); \
  marks = Marks{};
// Enum rows take their variant names and type name from CalibEnum<E>. Enums must be one byte wide.
#define CALIB_ENUM_ROW(field, E, form)                                                   \
  static_assert(sizeof(E) == 1, "an enum of the copy is stored in one byte");          \
  CALIB_ROW(#field, form, offsetof(Calib, field), CalibEnum<E>::variants, CalibEnum<E>::name)
// The path, scale and shipped arguments of these macros are dropped: the copy table needs only
// key, form, offset and variants.
#define CALIB_I32(field, path, scale, shipped) CALIB_ROW(#field, CopyForm::I32, offsetof(Calib, field))
#define CALIB_BOOL(field, path, shipped) CALIB_ROW(#field, CopyForm::Bool, offsetof(Calib, field))
#define CALIB_OPTION(field, E, path, shipped, variants) CALIB_ENUM_ROW(field, E, CopyForm::Option)
#define CALIB_ENUM(field, E, shipped, variants) CALIB_ENUM_ROW(field, E, CopyForm::Option)
#define CALIB_CODE(field, E, shipped, variants) CALIB_ENUM_ROW(field, E, CopyForm::Code)
#define CALIB_UNIT(field, E, variants) CALIB_ENUM_ROW(field, E, CopyForm::Territory)
// Only a TowerCancelRange field gets variant names and a type name; every other value type gets
// empty ones.
#define CALIB_VALUE(field, Type, shipped)                                            \
  CALIB_ROW(#field, form_of<Type>(), offsetof(Calib, field),                         \
            form_of<Type>() == CopyForm::CancelRange ? std::span<const std::string_view>(kTowerCancelRangeNames) \
                                                     : std::span<const std::string_view>(),            \
            form_of<Type>() == CopyForm::CancelRange ? std::string_view("TowerCancelRange") : std::string_view())
#include "calib/calib_fields.def"
#undef CALIB_REQUIRED
#undef CALIB_REQUIRED_IN_ARRAY
#undef CALIB_DEFAULT
#undef CALIB_DEFAULT_VARIANT
#undef CALIB_LEGACY
#undef CALIB_LEGACY_RULE
#undef CALIB_ROW
#undef CALIB_ENUM_ROW
  // Catches a .def that declares more or fewer fields than kCalibCopyFieldCount.
  if (n != kCalibCopyFieldCount) throw std::logic_error("the copy has one row per field");
  return rows;
}

constexpr std::array<CalibCopyField, kCalibCopyFieldCount> kRows = build_table();

}  // namespace

std::span<const CalibCopyField, kCalibCopyFieldCount> calib_copy_fields() { return kRows; }

std::size_t calib_field_index(std::string_view key) {
  // Built once from every row's key with its declaration index. kCalibCopyFieldCount is handed
  // over as the result for a key that names no field.
  static const json::detail::KeyIndex index = [] {
    std::vector<std::string_view> keys;
    std::vector<std::uint16_t> fields;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
      keys.push_back(kRows[i].key);
      fields.push_back(static_cast<std::uint16_t>(i));
    }
    return json::detail::KeyIndex(keys.data(), fields.data(), keys.size(), kCalibCopyFieldCount);
  }();
  return index.find(key);
}

}  // namespace kobrant
