// The two writers of the calibration copy: the snapshot text and the kept-value tree, each one
// step per form over the copy table.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "snapshot/calib_copy.hpp"
#include "snapshot/calib_copy_access.hpp"
#include "snapshot/calib_copy_option.hpp"

namespace kobrant {
namespace {

using calib_copy::field_at;
using calib_copy::index_at;

void write_beyond(json::Writer& w, const TowerCancelRange& r) {
  if (r.kind == TowerCancelRange::Kind::Global) {
    w.string(kTowerCancelRangeNames[0]);
    return;
  }
  w.begin_object();
  w.key(kTowerCancelRangeNames[1]);
  w.sint(r.beyond);
  w.end_object();
}

// Every option member, the footprint model the snapshot's top level writes included.
void write_option_member(json::Writer& w, std::string_view key, VariantNames names, std::size_t index) {
  w.key(key);
  w.string(option_name(names, index));
}

void write_member(json::Writer& w, const Calib& calib, const CalibCopyField& f) {
  if (f.form == CopyForm::Percents) {
    write_tower_percents_field_text(w, f.key, field_at<TowerPercents>(calib, f));
    return;
  }
  if (f.form == CopyForm::Option) {
    write_option_member(w, f.key, f.variants, index_at(calib, f));
    return;
  }
  w.key(f.key);
  switch (f.form) {
    case CopyForm::I32: w.sint(field_at<std::int32_t>(calib, f)); return;
    case CopyForm::Bool: w.boolean(field_at<bool>(calib, f)); return;
    case CopyForm::NullableI32: {
      const OptI32& v = field_at<OptI32>(calib, f);
      if (v) w.sint(*v);
      else w.null();
      return;
    }
    case CopyForm::Code: w.uint(index_at(calib, f)); return;
    case CopyForm::Territory: w.string(f.variants[0]); return;
    case CopyForm::CancelRange: write_beyond(w, field_at<TowerCancelRange>(calib, f)); return;
    case CopyForm::Triple:
      w.begin_array();
      for (std::int32_t v : field_at<I32Triple>(calib, f)) w.sint(v);
      w.end_array();
      return;
    case CopyForm::Pair: {
      const I32Pair& p = field_at<I32Pair>(calib, f);
      w.begin_array();
      w.sint(p.first);
      w.sint(p.second);
      w.end_array();
      return;
    }
    case CopyForm::Names:
      w.begin_array();
      for (const std::string& name : field_at<UnitNames>(calib, f)) w.string(name);
      w.end_array();
      return;
    case CopyForm::CardValues:
      w.begin_array();
      for (const CardValue& v : field_at<CardValueList>(calib, f)) {
        w.begin_object();
        w.key("card");
        w.string(v.card);
        w.key("column");
        w.string(kCardValueColumnNames[static_cast<std::size_t>(v.column)]);
        w.key("value");
        w.sint(v.value);
        w.end_object();
      }
      w.end_array();
      return;
    case CopyForm::Text: w.string(field_at<std::string>(calib, f)); return;
    case CopyForm::Offsets:
      w.begin_array();
      for (const auto& [name, ms] : field_at<NamedOffsets>(calib, f)) {
        w.begin_array();
        w.string(name);
        w.sint(ms);
        w.end_array();
      }
      w.end_array();
      return;
    case CopyForm::Percents:
    case CopyForm::Option: return;  // written above
  }
}

// Integers are held as the reader holds them from text: unsigned from zero up, signed below.
json::Value int_value(std::int32_t v) {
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
  return json::Value();
}

// The fields in byte order of their keys: the order a kept object holds its members in.
const std::array<std::uint16_t, kCalibCopyFieldCount>& key_order() {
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
  write_option_member(w, "footprint_model", CalibEnum<FootprintModel>::variants, static_cast<std::size_t>(model));
}

void write_tower_percents_field_text(json::Writer& w, std::string_view key, const TowerPercents& p) {
  w.key(key);
  w.begin_object();
  w.key("king");
  w.sint(p.king);
  w.key("princess");
  w.sint(p.princess);
  w.key("after_cap");
  w.sint(p.after_cap);
  w.end_object();
}

void serialize_calib_text(const Calib& calib, json::Writer& w) {
  w.begin_object();
  for (const CalibCopyField& f : calib_copy_fields()) write_member(w, calib, f);
  w.end_object();
}

json::Value serialize_calib_value(const Calib& calib) {
  auto fields = calib_copy_fields();
  json::Object members;
  members.reserve(fields.size());
  for (std::uint16_t i : key_order()) members.emplace_back(std::string(fields[i].key), member_value(calib, fields[i]));
  return json::Value(std::move(members));
}

}  // namespace kobrant
