// The calibration step of migrating a format-3 snapshot: its copy takes, for every key it
// lacks, the older law the table names, else the shipped calibration's value.
#include <algorithm>
#include <string>
#include <utility>

#include "calib/calib_shipped.hpp"
#include "snapshot/calib_copy.hpp"
#include "snapshot/calib_copy_table.hpp"

namespace kobrant {
namespace {

// Inserts under the key, replacing an entry already there; members stay in key order.
void put(json::Object& o, std::string_view key, json::Value v) {
  auto at = std::lower_bound(o.begin(), o.end(), key, [](const json::Member& m, std::string_view k) { return m.first < k; });
  if (at != o.end() && at->first == key) {
    at->second = std::move(v);
    return;
  }
  o.emplace(at, std::string(key), std::move(v));
}

}  // namespace

void insert_calib_legacy_values(json::Object& calib_object, const json::Value& old_speed) {
  for (const CalibCopyField& f : calib_copy_fields()) {
    switch (f.legacy) {
      case CopyLegacy::Shipped: break;
      case CopyLegacy::Variant: put(calib_object, f.key, json::Value(std::string(f.legacy_variant))); break;
      case CopyLegacy::OldSpeed: put(calib_object, f.key, old_speed); break;
      case CopyLegacy::EmptyList: put(calib_object, f.key, json::Value(json::Array{})); break;
      case CopyLegacy::False: put(calib_object, f.key, json::Value(false)); break;
    }
  }
}

std::expected<void, std::string> complete_format3_calib(json::Value& snapshot) {
  json::Value* old = snapshot.find("calib");
  if (!old || !old->as_object()) return std::unexpected(std::string("format-3 snapshot: no calib"));
  const json::Value* speed = old->find("speed_to_subtiles_per_tick");
  if (!speed) return std::unexpected(std::string("format-3 snapshot: no speed_to_subtiles_per_tick"));

  json::Value laws = serialize_calib_value(shipped_calib());
  insert_calib_legacy_values(*laws.as_object(), *speed);

  // Both objects are in key order: one merge keeps the old copy's entries and adds the rest.
  json::Object& have = *old->as_object();
  json::Object merged;
  merged.reserve(have.size() + laws.as_object()->size());
  auto a = have.begin();
  for (json::Member& m : *laws.as_object()) {
    while (a != have.end() && a->first < m.first) merged.push_back(std::move(*a++));
    if (a != have.end() && a->first == m.first) {
      merged.push_back(std::move(*a++));
    } else {
      merged.push_back(std::move(m));
    }
  }
  while (a != have.end()) merged.push_back(std::move(*a++));
  have = std::move(merged);
  return {};
}

}  // namespace kobrant
