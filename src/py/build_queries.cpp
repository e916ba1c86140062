/*
 * Implements the static Battle queries declared in the header: rng_stream lists the generator's
 * first n 32-bit outputs for a seed, territory_model returns the engine's territory model text as
 * a str, and provenance returns the embedded build commit and tree strings as a 2-tuple. New
 * references are held in Ref and checked, so a failed C API call leaves by PythonErrorSet with its
 * error set.
 */
#include "py/build_queries.hpp"

#include <string_view>

#include "fixed/rng.hpp"
#include "py/guard.hpp"
#include "py/ref.hpp"
#include "calib/calib_shipped.hpp"

namespace kobrant::embedded {
extern const std::string_view build_commit;
extern const std::string_view build_tree;
}  // namespace kobrant::embedded

namespace kobrant::py {

PyObject* rng_stream(std::uint64_t seed, std::uint64_t n) {
  // The list is built whole, some 40 bytes an output: far more draws than a battle makes, and
  // still well inside a small machine's memory.
  if (n > kRngStreamLimit)
    raise(PyExc_ValueError, "n " + std::to_string(n) + " is beyond " + std::to_string(kRngStreamLimit) +
                                ", the most outputs one call gives");
  Ref list{checked(PyList_New(static_cast<Py_ssize_t>(n)))};
  Rng rng = Rng::from_seed(seed);
  for (std::uint64_t i = 0; i < n; ++i) {
    PyObject* value = checked(PyLong_FromUnsignedLong(rng.next_u32()));
    // PyList_SetItem takes over value's reference even when it fails, so nothing leaks on that
    // path.
    if (PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), value) < 0) raise_set();
  }
  // Until this release, an exception drops the partly filled list through Ref.
  return list.release();
}

PyObject* territory_model() {
  const std::string_view model = kobrant::territory_model();
  // A null result is returned as it is, with the interpreter's error already set.
  return PyUnicode_FromStringAndSize(model.data(), static_cast<Py_ssize_t>(model.size()));
}

PyObject* provenance() {
  const std::string_view commit = embedded::build_commit;
  const std::string_view tree = embedded::build_tree;
  Ref c{checked(PyUnicode_FromStringAndSize(commit.data(), static_cast<Py_ssize_t>(commit.size())))};
  Ref t{checked(PyUnicode_FromStringAndSize(tree.data(), static_cast<Py_ssize_t>(tree.size())))};
  // PyTuple_Pack takes its own references, so c and t drop theirs on return.
  return PyTuple_Pack(2, c.get(), t.get());
}

}  // namespace kobrant::py
