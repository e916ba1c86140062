// The two writers of the calibration copy: the snapshot text and the kept-value tree, each one
// step per form over the copy table.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

#include "json/format.hpp"
#include "snapshot/calib_copy.hpp"
#include "snapshot/calib_copy_access.hpp"
#include "snapshot/calib_copy_option.hpp"

namespace kobrant {
namespace {

using calib_copy::field_at;
using calib_copy::index_at;

// The copy's text is appended straight to the snapshot text: keys and variant names are
// letters, digits and underscores and never need escaping, so only stored texts (unit and card
// names, the table name) go through the JSON string writer.
void put_i32(std::string& out, std::int32_t v) {
  char buf[12];
  // Twelve bytes hold the longest int32 text, "-2147483648" (11 characters). to_chars writes no
  // terminator, so only the range up to r.ptr is appended.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void put_name(std::string& out, std::string_view name) {
  out += '"';
  out += name;
  out += '"';
}

// ,"key": (no comma before the first member)
void put_key(std::string& out, std::string_view key, bool first) {
  // Callers pass first as true for the opening member only, so commas fall between members and
  // never lead.
  if (!first) out += ',';
  put_name(out, key);
  out += ':';
}

// The members of a TowerPercents object, between its braces.
void put_percents_members(std::string& out, const TowerPercents& p) {
  // Text form writes king, princess, after_cap in this fixed order; the kept-value form orders
  // them by key instead.
  out += "\"king\":";
  put_i32(out, p.king);
  out += ",\"princess\":";
  put_i32(out, p.princess);
  out += ",\"after_cap\":";
  put_i32(out, p.after_cap);
}

// Appends one field's value as JSON text in the form its row names, with no leading key.
void put_value(std::string& out, const Calib& calib, const CalibCopyField& f) {
  switch (f.form) {
    case CopyForm::I32: put_i32(out, field_at<std::int32_t>(calib, f)); return;
    case CopyForm::Bool: out += field_at<bool>(calib, f) ? "true" : "false"; return;
    case CopyForm::NullableI32: {
      const OptI32& v = field_at<OptI32>(calib, f);
      if (v) put_i32(out, *v);
      else out += "null";
      return;
    }
    // option_name clamps the stored index, so an index past the last variant is written as the
    // last name.
    case CopyForm::Option: put_name(out, option_name(f.variants, index_at(calib, f))); return;
    // A code is written as its bare number, which the reader checks against the variant count.
    case CopyForm::Code: put_i32(out, index_at(calib, f)); return;
    // Nothing is stored for a territory, so the row's only variant name is always written.
    case CopyForm::Territory: put_name(out, f.variants[0]); return;
    case CopyForm::CancelRange: {
      const TowerCancelRange& r = field_at<TowerCancelRange>(calib, f);
      // Global is written as a bare name; any other kind is written as {"Beyond":n}, the
      // one-member object form.
      if (r.kind == TowerCancelRange::Kind::Global) {
        put_name(out, kTowerCancelRangeNames[0]);
        return;
      }
      out += '{';
      put_key(out, kTowerCancelRangeNames[1], true);
      put_i32(out, r.beyond);
      out += '}';
      return;
    }
    case CopyForm::Triple: {
      const I32Triple& t = field_at<I32Triple>(calib, f);
      out += '[';
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (i) out += ',';
        put_i32(out, t[i]);
      }
      out += ']';
      return;
    }
    case CopyForm::Pair: {
      const I32Pair& p = field_at<I32Pair>(calib, f);
      out += '[';
      put_i32(out, p.first);
      out += ',';
      put_i32(out, p.second);
      out += ']';
      return;
    }
    case CopyForm::Percents:
      out += '{';
      put_percents_members(out, field_at<TowerPercents>(calib, f));
      out += '}';
      return;
    case CopyForm::Names: {
      out += '[';
      bool first = true;
      for (const std::string& name : field_at<UnitNames>(calib, f)) {
        if (!first) out += ',';
        first = false;
        // Stored names can hold any characters, so they go through the JSON quoting writer.
        json::append_quoted(out, name);
      }
      out += ']';
      return;
    }
    case CopyForm::CardValues: {
      out += '[';
      bool first = true;
      for (const CardValue& v : field_at<CardValueList>(calib, f)) {
        if (!first) out += ',';
        first = false;
        out += "{\"card\":";
        json::append_quoted(out, v.card);
        out += ",\"column\":";
        // Column names go out unescaped, like keys, because they come from the fixed name table.
        put_name(out, kCardValueColumnNames[static_cast<std::size_t>(v.column)]);
        out += ",\"value\":";
        put_i32(out, v.value);
        out += '}';
      }
      out += ']';
      return;
    }
    case CopyForm::Text: json::append_quoted(out, field_at<std::string>(calib, f)); return;
    case CopyForm::Offsets: {
      out += '[';
      bool first = true;
      for (const auto& [name, ms] : field_at<NamedOffsets>(calib, f)) {
        if (!first) out += ',';
        first = false;
        out += '[';
        json::append_quoted(out, name);
        out += ',';
        put_i32(out, ms);
        out += ']';
      }
      out += ']';
      return;
    }
  }
}

// Integers are held as the reader holds them from text: unsigned from zero up, signed below.
json::Value int_value(std::int32_t v) {
  // For example, 5 becomes an unsigned 5 and -3 a signed -3.
  if (v >= 0) return json::Value(static_cast<std::uint64_t>(v));
  return json::Value(static_cast<std::int64_t>(v));
}

json::Value str_value(std::string_view s) { return json::Value(std::string(s)); }

json::Value member_value(const Calib& calib, const CalibCopyField& f) {
  switch (f.form) {
    case CopyForm::I32: return int_value(field_at<std::int32_t>(calib, f));
    case CopyForm::Bool: return json::Value(field_at<bool>(calib, f));
    case CopyForm::NullableI32: {
      const OptI32& v = field_at<OptI32>(calib, f);
      return v ? int_value(*v) : json::Value();
    }
    case CopyForm::Option: return str_value(option_name(f.variants, index_at(calib, f)));
    // Codes are never negative, so they are always held unsigned.
    case CopyForm::Code: return json::Value(static_cast<std::uint64_t>(index_at(calib, f)));
    case CopyForm::Territory: return str_value(f.variants[0]);
    case CopyForm::CancelRange: {
      const TowerCancelRange& r = field_at<TowerCancelRange>(calib, f);
      if (r.kind == TowerCancelRange::Kind::Global) return str_value(kTowerCancelRangeNames[0]);
      json::Object o;
      o.emplace_back(std::string(kTowerCancelRangeNames[1]), int_value(r.beyond));
      return json::Value(std::move(o));
    }
    case CopyForm::Triple: {
      json::Array a;
      for (std::int32_t v : field_at<I32Triple>(calib, f)) a.push_back(int_value(v));
      return json::Value(std::move(a));
    }
    case CopyForm::Pair: {
      const I32Pair& p = field_at<I32Pair>(calib, f);
      return json::Value(json::Array{int_value(p.first), int_value(p.second)});
    }
    case CopyForm::Percents: {
      // Members in key order.
      const TowerPercents& p = field_at<TowerPercents>(calib, f);
      json::Object o;
      // after_cap, king, princess is the byte order of these keys.
      o.emplace_back("after_cap", int_value(p.after_cap));
      o.emplace_back("king", int_value(p.king));
      o.emplace_back("princess", int_value(p.princess));
      return json::Value(std::move(o));
    }
    case CopyForm::Names: {
      json::Array a;
      for (const std::string& name : field_at<UnitNames>(calib, f)) a.push_back(str_value(name));
      return json::Value(std::move(a));
    }
    case CopyForm::CardValues: {
      json::Array a;
      for (const CardValue& v : field_at<CardValueList>(calib, f)) {
        json::Object o;
        o.emplace_back("card", str_value(v.card));
        o.emplace_back("column", str_value(kCardValueColumnNames[static_cast<std::size_t>(v.column)]));
        o.emplace_back("value", int_value(v.value));
        a.push_back(json::Value(std::move(o)));
      }
      return json::Value(std::move(a));
    }
    case CopyForm::Text: return str_value(field_at<std::string>(calib, f));
    case CopyForm::Offsets: {
      json::Array a;
      for (const auto& [name, ms] : field_at<NamedOffsets>(calib, f))
        a.push_back(json::Value(json::Array{str_value(name), int_value(ms)}));
      return json::Value(std::move(a));
    }
  }
  // Reached only for a form value outside the listed cases; it gives null.
  return json::Value();
}

// The fields in byte order of their keys: the order a kept object holds its members in.
const std::array<std::uint16_t, kCalibCopyFieldCount>& key_order() {
  // Sorts the declaration indices by plain byte comparison of keys, once on first call;
  // serialize_calib_value walks this order.
  static const auto order = [] {
    std::array<std::uint16_t, kCalibCopyFieldCount> o{};
    for (std::size_t i = 0; i < o.size(); ++i) o[i] = static_cast<std::uint16_t>(i);
    auto fields = calib_copy_fields();
    std::sort(o.begin(), o.end(), [&](std::uint16_t a, std::uint16_t b) { return fields[a].key < fields[b].key; });
    return o;
  }();
  return order;
}

}  // namespace

void write_footprint_model_field_text(json::Writer& w, FootprintModel model) {
  w.key("footprint_model");
  // The stored code is clamped to the last variant, so a footprint code of 2 or more writes
  // "StaticBitmap".
  w.string(option_name(CalibEnum<FootprintModel>::variants, static_cast<std::size_t>(model)));
}

void write_tower_percents_field_text(json::Writer& w, std::string_view key, const TowerPercents& p) {
  w.key(key);
  // The writer sees one object; its members are the copy's own text.
  w.begin_object();
  // The members are appended raw between the braces the writer opened and closes.
  put_percents_members(w.text(), p);
  w.end_object();
}

// Text form writes every field in declaration order, each key followed by its value, with one
// comma between members.
void serialize_calib_text(const Calib& calib, json::Writer& w) {
  // The writer sees one object opened and closed; its members are appended here.
  w.begin_object();
  std::string& out = w.text();
  bool first = true;
  for (const CalibCopyField& f : calib_copy_fields()) {
    put_key(out, f.key, first);
    first = false;
    put_value(out, calib, f);
  }
  w.end_object();
}

json::Value serialize_calib_value(const Calib& calib) {
  auto fields = calib_copy_fields();
  json::Object members;
  members.reserve(fields.size());
  // The kept-value form follows key byte order instead of declaration order, so its members sit as
  // a kept object holds them.
  for (std::uint16_t i : key_order()) members.emplace_back(std::string(fields[i].key), member_value(calib, fields[i]));
  return json::Value(std::move(members));
}

}  // namespace kobrant
