#pragma once
// The movement law's test entry points: single steps of the 16.402 law on plain numbers.
#include "py/python.hpp"

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace kobrant::py {

using Pair = std::tuple<std::int32_t, std::int32_t>;
using Rows = std::vector<std::vector<std::int64_t>>;

PyObject* contact_step16402(Rows bodies, std::uint64_t me, Pair aim, std::int32_t speed, bool set_dir, Pair seg,
                            std::int32_t offset, bool deploying, bool attacking, std::optional<Pair> waypoint);
PyObject* pushback_step16402(Rows bodies, std::uint64_t me, Pair target, std::int32_t remaining, std::int32_t offset,
                             bool deploying);
PyObject* start_pushback16402(Pair pos, Pair src, std::int32_t strength, std::int32_t max_len,
                              std::optional<Pair> zero_dir);

}  // namespace kobrant::py
