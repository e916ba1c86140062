#pragma once
// The compiled-in card table of the two crown towers, for whichever of them a loaded table lacks.
#include <string_view>

namespace kobrant {

std::string_view fallback_towers_json();

}  // namespace kobrant
