#pragma once
// The call guard: every Python-visible call runs its body through `guarded`, so that no C++
// exception crosses into the interpreter. A Python error travels as PythonErrorSet; an internal
// failure becomes the module's internal-error exception, a BaseException subclass, so that a
// client's `except Exception` does not swallow a broken engine.
#include "py/python.hpp"

#include <string>
#include <string_view>

#include "py/failure.hpp"
#include "py/ref.hpp"

namespace kobrant::py {

// Creates the internal-error exception type once per process.
bool make_internal_error_type();
PyObject* internal_error_type();

// Raises the Python exception that the exception being handled stands for.
void raise_current_exception() noexcept;

template <class Body>
PyObject* guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    raise_current_exception();
    return nullptr;
  }
}

// Sets a Python error and leaves the call.
[[noreturn]] void raise(PyObject* type, std::string_view message);
// Leaves the call with the Python error already set (a C API call returned failure).
[[noreturn]] inline void raise_set() { throw PythonErrorSet{}; }
// Takes a new reference from the C API, leaving the call if it is null.
inline PyObject* checked(PyObject* obj) {
  if (obj == nullptr) raise_set();
  return obj;
}

// A new list of n items, item i made by make(i).
template <class Make>
PyObject* new_list(std::size_t n, Make&& make) {
  Ref list{checked(PyList_New(static_cast<Py_ssize_t>(n)))};
  for (std::size_t i = 0; i < n; ++i)
    if (PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), checked(make(i))) < 0) raise_set();
  return list.release();
}

// The qualified name of an object's type, for messages.
std::string type_name(PyObject* obj);
// "'{}' object cannot be converted to '{}'", the refusal of an object of the wrong kind.
[[noreturn]] void raise_cannot_convert(PyObject* obj, std::string_view target);

}  // namespace kobrant::py
