/*
 * Reports an out-of-range entity column index as an internal failure naming the index and the
 * column length.
 */
#include "entity/column.hpp"

#include <string>

namespace kobrant {

void column_index_failure(std::size_t index, std::size_t length) {
  internal_failure("entity column index " + std::to_string(index) + " out of range (length " +
                   std::to_string(length) + ")");
}

}  // namespace kobrant
