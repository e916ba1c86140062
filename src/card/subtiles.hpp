#pragma once
// Card-table distances are millitiles; definitions hold subtiles (18 to a millitile). An
// overflow is an internal failure, never a refusal.
#include <cstdint>

#include "fixed/checked.hpp"

namespace kobrant {

inline std::int32_t x18(std::int32_t millitiles) { return checked_mul(millitiles, std::int32_t{18}); }

}  // namespace kobrant
