#pragma once
// Card and buff rows: definitions refer to each other by 16-bit index, never by pointer.
#include <cstdint>

namespace kobrant {

using CardRow = std::uint16_t;
using BuffRow = std::uint16_t;

// What a converter writes into a unit reference; the load binds the real row.
inline constexpr CardRow kUnresolved = 0xFFFF;

}  // namespace kobrant
