// The calibration copy a snapshot carries: writing the shipped one as text (target: under
// 20 µs) and reading it back from that text (target: under 50 µs).
#include <benchmark/benchmark.h>

#include "calib/calib_shipped.hpp"
#include "json/cursor.hpp"
#include "json/writer.hpp"
#include "snapshot/calib_copy.hpp"

namespace {

// The text is built once, outside any timed loop, so the read benchmark times only the parsing.
std::string shipped_text() {
  kobrant::json::Writer w;
  kobrant::serialize_calib_text(kobrant::shipped_calib(), w);
  return w.take();
}

void BM_WriteShippedCalibCopy(benchmark::State& state) {
  const kobrant::Calib& calib = kobrant::shipped_calib();
  std::size_t bytes = 0;
  for (auto _ : state) {
    kobrant::json::Writer w;
    // Reserving the string up front keeps its repeated regrowth out of the timed write; the one
    // allocation still counts.
    w.text().reserve(16384);
    kobrant::serialize_calib_text(calib, w);
    // Only the last iteration's size is kept; it feeds the text_bytes counter.
    bytes = w.text().size();
    benchmark::DoNotOptimize(w.text().data());
  }
  state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteShippedCalibCopy)->Unit(benchmark::kMicrosecond);

void BM_ReadShippedCalibCopy(benchmark::State& state) {
  const std::string text = shipped_text();
  for (auto _ : state) {
    kobrant::json::Cursor c(text);
    auto calib = kobrant::deserialize_calib_text(c);
    if (!calib) state.SkipWithError(calib.error().c_str());
    benchmark::DoNotOptimize(calib);
  }
}
BENCHMARK(BM_ReadShippedCalibCopy)->Unit(benchmark::kMicrosecond);

void BM_ReadShippedCalibCopyFromValue(benchmark::State& state) {
  const kobrant::json::Value tree = kobrant::serialize_calib_value(kobrant::shipped_calib());
  for (auto _ : state) {
    // The tree is copied anew each iteration, because the call consumes the value it is given; the
    // copy's cost falls inside the timing.
    auto calib = kobrant::deserialize_calib_value(kobrant::json::Value(tree));
    benchmark::DoNotOptimize(calib);
  }
}
BENCHMARK(BM_ReadShippedCalibCopyFromValue)->Unit(benchmark::kMicrosecond);

}  // namespace
