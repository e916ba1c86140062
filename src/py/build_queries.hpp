#pragma once
// Static queries of Battle that expose fixed facts of the engine: the generator's raw output
// and the build stamp.
#include "py/python.hpp"

#include <cstdint>

namespace kobrant::py {

// The most outputs one rng_stream call gives (its docstring states it).
inline constexpr std::uint64_t kRngStreamLimit = std::uint64_t{1} << 24;
PyObject* rng_stream(std::uint64_t seed, std::uint64_t n);
PyObject* provenance();
PyObject* territory_model();

}  // namespace kobrant::py
