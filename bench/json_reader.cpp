// Throughput of the JSON text reader on a synthetic card-table-like document (about 2.5 MB):
// rows of string, integer, boolean and list fields with nested blocks and unknown keys.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cardtable/raw_spawner.hpp"
#include "fixed/rng.hpp"
#include "json/record.hpp"
#include "json/value.hpp"

namespace kobrant {
namespace {

// One generated row maps onto these fields. Only name is required; projectile stays a generic
// json::Value, and spawner reads into RawSpawner.
struct BenchCard {
  std::string name;
  std::optional<std::string> display_name;
  std::optional<std::string> rarity;
  std::optional<std::int32_t> elixir;
  std::optional<std::int32_t> hitpoints;
  std::optional<std::int32_t> damage;
  std::optional<std::int32_t> hit_speed_ms;
  std::optional<std::int32_t> load_time_ms;
  std::optional<std::int32_t> speed;
  std::optional<std::int32_t> range_milli;
  std::optional<std::int32_t> sight_range_milli;
  std::optional<std::int32_t> collision_radius_milli;
  std::optional<std::int32_t> mass;
  std::optional<bool> attacks_air;
  std::optional<bool> attacks_ground;
  std::optional<bool> target_only_buildings;
  std::optional<std::vector<std::string>> tags;
  std::optional<std::vector<std::int32_t>> ladder;
  std::optional<RawSpawner> spawner;
  std::optional<json::Value> projectile;

  // Each entry binds a key to its member. The rows also carry source_table, defaults_applied and
  // raw, which this record names nowhere, so the reader meets unknown keys on every row.
  static constexpr auto json_record() {
    using R = BenchCard;
    return json::record<R>(
        "BenchCard", json::required("name", &R::name), json::optional("display_name", &R::display_name),
        json::optional("rarity", &R::rarity), json::optional("elixir", &R::elixir),
        json::optional("hitpoints", &R::hitpoints), json::optional("damage", &R::damage),
        json::optional("hit_speed_ms", &R::hit_speed_ms), json::optional("load_time_ms", &R::load_time_ms),
        json::optional("speed", &R::speed), json::optional("range_milli", &R::range_milli),
        json::optional("sight_range_milli", &R::sight_range_milli),
        json::optional("collision_radius_milli", &R::collision_radius_milli), json::optional("mass", &R::mass),
        json::optional("attacks_air", &R::attacks_air), json::optional("attacks_ground", &R::attacks_ground),
        json::optional("target_only_buildings", &R::target_only_buildings), json::optional("tags", &R::tags),
        json::optional("ladder", &R::ladder), json::optional("spawner", &R::spawner),
        json::optional("projectile", &R::projectile));
  }
};

// At top level, version falls back to its default when absent, and cards must be present. The
// provenance and units keys are left unnamed.
struct BenchDoc {
  std::string version;
  std::vector<BenchCard> cards;
  static constexpr auto json_record() {
    return json::record<BenchDoc>("BenchDoc", json::defaulted("version", &BenchDoc::version),
                                  json::required("cards", &BenchDoc::cards));
  }
};

// Rows are appended until the text reaches target_bytes, so the last row overshoots it. The fixed
// seed 7 gives the same document every run. For example, num(10) is next_u32() % 10, a digit from
// 0 to 9.
std::string make_document(std::size_t target_bytes) {
  Rng rng = Rng::from_seed(7);
  auto num = [&](std::uint32_t n) { return std::to_string(rng.next_u32() % n); };
  std::string s = "{\"version\":\"bench\",\"provenance\":{\"tool\":\"gen\",\"rows\":[1,2,3]},\"cards\":[\n";
  // The size check comes before each row, and the separator goes only between rows.
  for (int row = 0; s.size() < target_bytes; ++row) {
    if (row > 0) s += ",\n";
    std::string name = "Unit" + std::to_string(row);
    s += "  {\"name\":\"" + name + "\",\"display_name\":\"The " + name + "\",\"rarity\":\"Rare\"";
    s += ",\"elixir\":" + num(10) + ",\"hitpoints\":" + num(5000) + ",\"damage\":" + num(900);
    s += ",\"hit_speed_ms\":" + num(3000) + ",\"load_time_ms\":" + num(1000) + ",\"speed\":" + num(120);
    s += ",\"range_milli\":" + num(7000) + ",\"sight_range_milli\":5500,\"collision_radius_milli\":" + num(1000);
    s += ",\"mass\":" + num(20) + ",\"attacks_air\":true,\"attacks_ground\":false,\"target_only_buildings\":null";
    s += ",\"tags\":[\"ground\",\"melee\",\"tag_" + num(50) + "\"],\"ladder\":[100,110,121,133,146,160,176,193,212]";
    s += ",\"spawner\":{\"character\":\"Skeleton\",\"number\":" + num(5) + ",\"interval_ms\":500,\"attach\":false}";
    s += ",\"projectile\":{\"name\":\"Arrow\",\"speed\":800,\"homing\":true,\"radius\":0.5,\"hits\":[1,2]}";
    s += ",\"source_table\":\"characters\",\"defaults_applied\":[\"speed\",\"mass\"]";
    s += ",\"raw\":{\"Name\":\"" + name + "\",\"Hitpoints\":" + num(5000) +
         ",\"Flags\":{\"a\":true,\"b\":[null,1.25,-3,\"x\\u00e9\"]},\"Notes\":\"line\\nbreak \\\"q\\\"\"}}";
  }
  // The cards array is closed and followed by an empty units object, so the text stays one JSON
  // value.
  s += "\n],\"units\":{}}";
  return s;
}

// The document is built once, on first call, before any timing loop. All three benchmarks then
// read the same string.
const std::string& document() {
  static const std::string doc = make_document(2500 * 1000);
  return doc;
}

// rows keeps the count from the last iteration. Bytes processed is iterations times the document
// size, for a throughput figure.
void BM_TextReaderRecords(benchmark::State& state) {
  const std::string& doc = document();
  std::size_t rows = 0;
  for (auto _ : state) {
    auto r = json::from_text<BenchDoc>(doc);
    if (!r) {
      state.SkipWithError(r.error().c_str());
      return;
    }
    rows = r->cards.size();
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_TextReaderRecords)->Unit(benchmark::kMillisecond);

// This walks the whole document as a single value without building records, as a baseline for the
// reader alone.
void BM_TextReaderSkip(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    json::Cursor c(doc);
    auto st = c.skip_value();
    if (!st) {
      state.SkipWithError(st.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(c);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_TextReaderSkip)->Unit(benchmark::kMillisecond);

// This parses the document into a full kept value tree, to compare against the record-driven read.
void BM_KeptValueParse(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    auto v = json::parse(doc);
    if (!v) {
      state.SkipWithError(v.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_KeptValueParse)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kobrant
