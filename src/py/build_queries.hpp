#pragma once
// Static queries of Battle that expose fixed facts of the engine: the generator's raw output
// and the build stamp.
#include "py/python.hpp"

#include <cstdint>

namespace kobrant::py {

PyObject* rng_stream(std::uint64_t seed, std::uint64_t n);
PyObject* provenance();
PyObject* territory_model();

}  // namespace kobrant::py
