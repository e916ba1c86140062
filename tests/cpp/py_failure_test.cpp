/*
 * Checks that classify_current_exception, called while an exception is being handled, turns each
 * kind of exception a handler may throw into a FailureKind and a message, and that the
 * compile-time Text helpers join and cut strings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "py/failure.hpp"
#include "py/text.hpp"

namespace kobrant::py {
namespace py_failure_test {

// What the call guard raises for each exception that can leave a handler.
TEST(PyFailure, EveryExceptionHasItsPythonCounterpart) {
  // An empty message means the text is not compared, as for the bounds error whose wording comes
  // from the standard library.
  struct Case {
    std::function<void()> thrower;
    FailureKind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[] { throw PythonErrorSet{}; }, FailureKind::PythonError, ""},
      {[] { internal_failure("add overflow in hp"); }, FailureKind::Internal, "add overflow in hp"},
      {[] { throw std::bad_alloc{}; }, FailureKind::NoMemory, ""},
      {[] { (void)std::vector<int>{}.at(3); }, FailureKind::Internal, ""},  // text is the library's
      {[] { throw std::logic_error("broken invariant"); }, FailureKind::Internal, "broken invariant"},
      {[] { throw 7; }, FailureKind::Internal, "unknown C++ exception"},
  };
  for (const Case& k : cases) {
    try {
      k.thrower();
      FAIL() << "no throw";
    } catch (...) {
      // Called inside catch (...), so it reads the exception now in flight; the thrown int carries
      // no text of its own and gets a fixed one.
      const Failure f = classify_current_exception();
      EXPECT_EQ(f.kind, k.kind) << k.message;
      if (!k.message.empty()) {
        EXPECT_EQ(f.message, k.message);
      }
    }
  }
}

TEST(PyText, JoinsAndCutsAtCompileTime) {
  constexpr auto doc = join(Text("rng_stream(seed, n)"), Text("\n--\n\n"), Text("Draws."));
  static_assert(doc.view() == "rng_stream(seed, n)\n--\n\nDraws.");
  constexpr auto name = prefix<10>(Text("rng_stream(seed, n)"));
  static_assert(name.view() == "rng_stream");
  // The character just past the joined text is a terminator, so c_str() ends exactly where view()
  // does.
  EXPECT_STREQ(doc.c_str() + doc.view().size(), "");
}

}  // namespace
}  // namespace kobrant::py
