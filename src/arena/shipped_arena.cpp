#include "arena/shipped_arena.hpp"

#include <string_view>

#include "fixed/error.hpp"

namespace kobrant::embedded {
extern const std::string_view arena_json;
}

namespace kobrant {

namespace {
Arena init_shipped_arena() {
  auto loaded = Arena::load(embedded::arena_json);
  if (!loaded) internal_failure("shipped arena.json must parse: " + loaded.error());
  return std::move(*loaded);
}
}  // namespace

const Arena& shipped_arena() {
  // A function-local static is initialised exactly once, even when threads race to it.
  static const Arena arena = init_shipped_arena();
  return arena;
}

}  // namespace kobrant
