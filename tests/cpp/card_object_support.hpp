#pragma once
// The object-record tests use the card-row tests' table runner: each case gives an input, what
// the text reader makes of it and what the value reader makes of it.
#include "card_block_cases.hpp"

namespace kobrant::test {

using testing::Case;
using testing::run_cases;
using testing::show;

// For a record type with the usual `deserialize_text(Cursor&)` and `deserialize_value(Value&&)`.
template <class T>
void run_record(const Case* cases, std::size_t n) {
  testing::run_block<T>(cases, n);
}

}  // namespace kobrant::test
