// The readers of the calibration copy: object and array form, from snapshot text and from a kept
// value. One step per form over the copy table reads a field; the sub-records TowerPercents and
// CardValue go through the record engine.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "json/found.hpp"
#include "json/record.hpp"
#include "snapshot/calib_copy.hpp"
#include "snapshot/calib_copy_access.hpp"
#include "snapshot/calib_copy_option.hpp"

namespace kobrant {
namespace {

// Copies the card-value column names into an array of string_view so they can be passed as an
// OptionNames span. The index a name is found at is cast straight to CardValueColumn, and the
// writers index kCardValueColumnNames by that same enum value, so the order must follow the enum.
constexpr auto kColumnNames = [] {
  std::array<std::string_view, kCardValueColumnNames.size()> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kCardValueColumnNames[i];
  return names;
}();

// The column of a card value, read by the option-enum law of the calibration copy.
struct ColumnName {
  // Hitpoints is only the starting value; a successful read always overwrites it.
  CardValueColumn column = CardValueColumn::Hitpoints;
};

}  // namespace
}  // namespace kobrant

namespace kobrant::json {

// Lets the record engine read and write a card value's column like any other member, under the
// option-enum law: a name string, or a one-member object whose key is the name and whose value is
// null.
template <>
struct Codec<ColumnName> {
  static std::string expecting() { return "variant identifier"; }
  static Status read_text(Cursor& c, ColumnName& out) {
    auto i = read_option_text(c, kColumnNames);
    if (!i) return std::unexpected(std::move(i.error()));
    // The index returned is below the number of names, so the cast lands on a declared column.
    out.column = static_cast<CardValueColumn>(*i);
    return {};
  }
  static Status read_value(Value& v, ColumnName& out) {
    auto i = read_option_value(v, kColumnNames);
    if (!i) return std::unexpected(std::move(i.error()));
    out.column = static_cast<CardValueColumn>(*i);
    return {};
  }
  // Only the plain name string is written, never the one-member object form.
  static void write(Writer& w, const ColumnName& v) { w.string(kColumnNames[static_cast<std::size_t>(v.column)]); }
};

}  // namespace kobrant::json

namespace kobrant {
namespace {

using calib_copy::field_at;
using calib_copy::set_index;
using json::Cursor;
using json::Status;
using Result = std::expected<Calib, std::string>;
using Fields = std::span<const CalibCopyField, kCalibCopyFieldCount>;

// The sub-records as the record engine reads them: object or array form, every refusal in the
// engine's words ("struct TowerPercents with 3 elements" and the like).
struct PercentsRecord {
  std::int32_t king = 0;
  std::int32_t princess = 0;
  std::int32_t after_cap = 0;
  // All three keys are required, so a TowerPercents missing any of them is refused by the engine
  // rather than given a zero.
  static constexpr auto json_record() {
    return json::record<PercentsRecord>("TowerPercents", json::required("king", &PercentsRecord::king),
                                        json::required("princess", &PercentsRecord::princess),
                                        json::required("after_cap", &PercentsRecord::after_cap));
  }
  // Converts the engine's plain struct into the calibration's own TowerPercents once the whole
  // record has read cleanly.
  TowerPercents take() const { return {king, princess, after_cap}; }
};

struct CardValueRecord {
  std::string card;
  ColumnName column;
  std::int32_t value = 0;
  static constexpr auto json_record() {
    return json::record<CardValueRecord>("CardValue", json::required("card", &CardValueRecord::card),
                                         json::required("column", &CardValueRecord::column),
                                         json::required("value", &CardValueRecord::value));
  }
};

// Moves each card name out of the rows, so their strings are left empty and the rows are not meant
// to be read again.
CardValueList take_card_values(std::vector<CardValueRecord>& rows) {
  CardValueList out;
  out.reserve(rows.size());
  for (CardValueRecord& r : rows) out.push_back(CardValue{std::move(r.card), r.column.column, r.value});
  return out;
}

// For example, with a type_name of X and a code of 7, the message is "unknown X code 7".
std::string unknown_code(const CalibCopyField& f, unsigned code) {
  return "unknown " + std::string(f.type_name) + " code " + std::to_string(code);
}

Status fail(std::string msg) { return std::unexpected(std::move(msg)); }

// The two sources a field is read from, text at the cursor or a kept value, behind one set of
// names so that one step per form serves both.
template <class T>
Status read_as(Cursor& c, T& out) {
  return json::Codec<T>::read_text(c, out);
}
template <class T>
Status read_as(json::Value& v, T& out) {
  return json::Codec<T>::read_value(v, out);
}
std::expected<std::size_t, std::string> read_option(Cursor& c, OptionNames names) { return read_option_text(c, names); }
std::expected<std::size_t, std::string> read_option(json::Value& v, OptionNames names) {
  return read_option_value(v, names);
}
std::expected<TowerCancelRange, std::string> read_cancel_range(Cursor& c) { return read_tower_cancel_range_text(c); }
std::expected<TowerCancelRange, std::string> read_cancel_range(json::Value& v) {
  return read_tower_cancel_range_value(v);
}
// A refusal of this reader's own: from text it carries the position.
Status refuse(Cursor& c, std::string msg) { return fail(c.error(msg)); }
// A kept value has no position, so its refusal is only the message.
Status refuse(json::Value&, std::string msg) { return fail(std::move(msg)); }

// Reads one field straight into the Calib slot its row names, choosing the step by the row's form.
// The same body serves text and kept values, because every call goes through the overload pairs
// above.
template <class In>
Status read_field(In& in, const CalibCopyField& f, Calib& out) {
  switch (f.form) {
    case CopyForm::I32: return read_as(in, field_at<std::int32_t>(out, f));
    case CopyForm::Bool: return read_as(in, field_at<bool>(out, f));
    case CopyForm::NullableI32: return read_as(in, field_at<OptI32>(out, f));
    case CopyForm::Option:
    // Territory reads and checks the variant name like Option but stores nothing, since the field
    // has only one variant.
    case CopyForm::Territory: {
      auto i = read_option(in, f.variants);
      if (!i) return fail(std::move(i.error()));
      if (f.form == CopyForm::Option) set_index(out, f, *i);
      return {};
    }
    case CopyForm::Code: {
      std::uint8_t code = 0;
      if (auto st = read_as(in, code); !st) return st;
      // The bare number must be a valid variant index. With two variants, codes 0 and 1 are stored
      // and 2 is refused.
      if (code >= f.variants.size()) return refuse(in, unknown_code(f, code));
      set_index(out, f, code);
      return {};
    }
    case CopyForm::CancelRange: {
      auto r = read_cancel_range(in);
      if (!r) return fail(std::move(r.error()));
      // Only an error-free result reaches the field, so a refused value leaves the default in
      // place.
      field_at<TowerCancelRange>(out, f) = *r;
      return {};
    }
    case CopyForm::Triple: return read_as(in, field_at<I32Triple>(out, f));
    case CopyForm::Pair: return read_as(in, field_at<I32Pair>(out, f));
    case CopyForm::Percents: {
      PercentsRecord p;
      if (auto st = read_as(in, p); !st) return st;
      field_at<TowerPercents>(out, f) = p.take();
      return {};
    }
    case CopyForm::Names: return read_as(in, field_at<UnitNames>(out, f));
    case CopyForm::CardValues: {
      // The list is collected whole first, so a bad element refuses the field without touching the
      // stored list.
      std::vector<CardValueRecord> rows;
      if (auto st = read_as(in, rows); !st) return st;
      field_at<CardValueList>(out, f) = take_card_values(rows);
      return {};
    }
    case CopyForm::Text: return read_as(in, field_at<std::string>(out, f));
    case CopyForm::Offsets: return read_as(in, field_at<NamedOffsets>(out, f));
  }
  return {};
}

// The zero of the field's form, or its own default.
void set_default(Calib& c, const CalibCopyField& f) {
  // own_default is zero-filled in every row, so Triple and Pair read zeros from it when the row
  // sets no defaults. For example, a Triple with no marks becomes {0, 0, 0}.
  const std::int32_t* d = f.own_default;
  const bool own = f.own_defaults > 0;
  switch (f.form) {
    case CopyForm::I32: field_at<std::int32_t>(c, f) = own ? d[0] : 0; return;
    case CopyForm::Bool: field_at<bool>(c, f) = own && d[0] != 0; return;
    case CopyForm::NullableI32: field_at<OptI32>(c, f) = own ? OptI32(d[0]) : std::nullopt; return;
    case CopyForm::Option:
    case CopyForm::Code:
    // For enum forms own_default[0] holds the variant index, which the table sets from
    // CALIB_DEFAULT_VARIANT.
    case CopyForm::Territory: set_index(c, f, own ? static_cast<std::size_t>(d[0]) : 0); return;
    // A cancel range always starts at Global; own defaults are not consulted for it.
    case CopyForm::CancelRange: field_at<TowerCancelRange>(c, f) = TowerCancelRange::global(); return;
    case CopyForm::Triple: field_at<I32Triple>(c, f) = {d[0], d[1], d[2]}; return;
    case CopyForm::Pair: field_at<I32Pair>(c, f) = {d[0], d[1]}; return;
    case CopyForm::Percents: field_at<TowerPercents>(c, f) = {}; return;
    case CopyForm::Names: field_at<UnitNames>(c, f).clear(); return;
    case CopyForm::CardValues: field_at<CardValueList>(c, f).clear(); return;
    case CopyForm::Text: field_at<std::string>(c, f).clear(); return;
    case CopyForm::Offsets: field_at<NamedOffsets>(c, f).clear(); return;
  }
}

// After the last member: the first required field not met, in declaration order.
std::optional<std::size_t> first_missing(Fields fields, const bool* seen) {
  // Scanning from index 0 makes the report name the earliest missing field. If fields 3 and 10 are
  // both required and unseen, field 3's key is reported.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!seen[i] && fields[i].required) return i;
  return std::nullopt;
}

// Where the array form ended before field i: the first field from there that needs its element.
std::optional<std::size_t> first_needed(Fields fields, std::size_t i) {
  // required_in_array already includes every required field, because the table sets it so when
  // building each row.
  for (; i < fields.size(); ++i)
    if (fields[i].required_in_array) return i;
  return std::nullopt;
}

const std::string& count_text() {
  // Built on first use, for example "struct Calib with 430 elements", and reused by every later
  // length refusal.
  static const std::string text = "struct Calib with " + std::to_string(kCalibCopyFieldCount) + " elements";
  return text;
}

// Just after the opening brace; stops at the closing brace, which it leaves for the caller.
Result read_object_text(Cursor& c) {
  Fields fields = calib_copy_fields();
  // Starting from the defaults is what gives every field that is absent and not required its own
  // default value.
  Calib out = calib_copy_defaults();
  bool seen[kCalibCopyFieldCount] = {};
  bool first = true;
  for (;;) {
    auto key = c.map_next_key(first);
    if (!key) return std::unexpected(std::move(key.error()));
    if (!key->present) break;
    std::size_t i = calib_field_index(key->text);
    // An unknown key is not an error: its value is skipped unread and the loop goes on to the next
    // member.
    if (i == kCalibCopyFieldCount) {
      if (auto st = c.map_colon(); !st) return std::unexpected(std::move(st.error()));
      if (auto st = c.skip_value(); !st) return std::unexpected(std::move(st.error()));
      continue;
    }
    // A repeated key is refused even when its first value read cleanly.
    if (seen[i]) {
      // Refused before the colon: nothing of the repeated value is read.
      c.peek_ws();
      return std::unexpected(c.error(json::duplicate_field(fields[i].key)));
    }
    seen[i] = true;
    if (auto st = c.map_colon(); !st) return std::unexpected(std::move(st.error()));
    if (auto st = read_field(c, fields[i], out); !st) return std::unexpected(std::move(st.error()));
  }
  // At the closing brace.
  if (auto missing = first_missing(fields, seen)) return std::unexpected(c.peek_error(json::missing_field(fields[*missing].key)));
  return out;
}

// Just after the opening bracket; reads at most one element per field and leaves what follows.
Result read_array_text(Cursor& c) {
  Fields fields = calib_copy_fields();
  Calib out = calib_copy_defaults();
  bool first = true;
  // At most one element is read per field. Any element past the last field is left for end_seq in
  // deserialize_calib_text.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto more = c.seq_has_next(first);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) {
      // The array ended before field i. Only a later field that needs its element turns this into
      // a refusal.
      if (auto needed = first_needed(fields, i)) {
        (void)c.end_seq();
        // The number reported is the index of the first needed field, not the element count. With
        // 5 elements and field 10 as the first needed, the message carries 10.
        return std::unexpected(c.error(json::invalid_length(*needed, count_text())));
      }
      // The array was short, but no field from i on needs an element, so those fields keep their
      // defaults.
      break;
    }
    if (auto st = read_field(c, fields[i], out); !st) return std::unexpected(std::move(st.error()));
  }
  return out;
}

// Consumes the kept object: every member's value, including unknown ones, is replaced by a null
// Value once it has been handled.
Result read_object_value(json::Object& members) {
  Fields fields = calib_copy_fields();
  Calib out = calib_copy_defaults();
  bool seen[kCalibCopyFieldCount] = {};
  for (json::Member& m : members) {
    std::size_t i = calib_field_index(m.first);
    if (i == kCalibCopyFieldCount) {
      m.second = json::Value();
      continue;
    }
    // A duplicate is refused before its value is read, and without a position.
    if (seen[i]) return std::unexpected(json::duplicate_field(fields[i].key));
    seen[i] = true;
    if (auto st = read_field(m.second, fields[i], out); !st) return std::unexpected(std::move(st.error()));
    m.second = json::Value();
  }
  if (auto missing = first_missing(fields, seen)) return std::unexpected(json::missing_field(fields[*missing].key));
  return out;
}

// Fills the fields in order from the items, nulling each item once it is read. An array longer
// than the field count is refused by deserialize_calib_value, not here.
Result read_array_value(json::Array& items) {
  Fields fields = calib_copy_fields();
  Calib out = calib_copy_defaults();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i == items.size()) {
      if (auto needed = first_needed(fields, i)) return std::unexpected(json::invalid_length(*needed, count_text()));
      break;
    }
    if (auto st = read_field(items[i], fields[i], out); !st) return std::unexpected(std::move(st.error()));
    items[i] = json::Value();
  }
  return out;
}

}  // namespace

// Computed once, by applying set_default to every row. All four readers copy it as their starting
// record.
const Calib& calib_copy_defaults() {
  static const Calib defaults = [] {
    Calib c;
    for (const CalibCopyField& f : calib_copy_fields()) set_default(c, f);
    return c;
  }();
  return defaults;
}

Result deserialize_calib_text(Cursor& c) {
  int p = c.peek_ws();
  // Only an object or an array can hold a Calib; any other first character is refused as an
  // invalid type.
  if (p == '{' || p == '[') {
    if (auto st = c.enter(); !st) return std::unexpected(std::move(st.error()));
    // Steps past the opening brace or bracket, which the object and array readers expect to be
    // already consumed.
    c.bump();
    Result out = p == '{' ? read_object_text(c) : read_array_text(c);
    if (!out) return out;
    // Reached only after a successful read. The closing brace or bracket is checked only after
    // leave.
    c.leave();
    json::Status closed = p == '{' ? c.end_map() : c.end_seq();
    if (!closed) return std::unexpected(std::move(closed.error()));
    return out;
  }
  // peek_ws gives -1 at the end of input, which gets its own end-of-value refusal.
  if (p == -1) return std::unexpected(json::detail::eof_value(c));
  return std::unexpected(json::detail::invalid_type_here(c, "struct Calib"));
}

Result deserialize_calib_value(json::Value&& value) {
  // Moving into a local makes the call consume the value whatever the outcome.
  json::Value v = std::move(value);
  if (json::Object* o = v.as_object()) return read_object_value(*o);
  if (json::Array* a = v.as_array()) {
    Result out = read_array_value(*a);
    // The extra length is refused only after all fields have read cleanly, and it reports the real
    // size. For example, 431 elements gives a length error of 431.
    if (out && a->size() > kCalibCopyFieldCount)
      return std::unexpected(json::invalid_length(a->size(), "fewer elements in array"));
    return out;
  }
  return std::unexpected(json::invalid_type(json::found(v), "struct Calib"));
}

}  // namespace kobrant
