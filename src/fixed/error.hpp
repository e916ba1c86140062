#pragma once
// The one exception type of the engine: a state the rules or the loaders should have made
// impossible (overflow, an index out of range, a broken compiled-in text). The binding turns it
// into the module's internal-error exception; it is never used for refusals of input.
#include <stdexcept>
#include <string>

namespace kobrant {

class InternalError : public std::runtime_error {
 public:
  explicit InternalError(const std::string& what) : std::runtime_error(what) {}
};

[[noreturn]] inline void internal_failure(const std::string& what) { throw InternalError(what); }

}  // namespace kobrant
