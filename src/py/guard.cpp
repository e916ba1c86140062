/*
 * Holds the process-wide internal-error type and turns failures into Python errors. raise sets an
 * error and throws PythonErrorSet; guarded's catch calls raise_current_exception. That function
 * maps the exception being handled through classify_current_exception: a PythonErrorSet keeps the
 * error already set, bad_alloc becomes MemoryError, and anything else becomes the internal-error
 * type carrying the exception's message. Until make_internal_error_type has succeeded, SystemError
 * takes the internal-error type's place.
 */
#include "py/guard.hpp"

namespace kobrant::py {

namespace {
PyObject* g_internal_error = nullptr;  // one per process, never freed
}

bool make_internal_error_type() {
  // Repeated calls return true without making a second type.
  if (g_internal_error != nullptr) return true;
  g_internal_error = PyErr_NewExceptionWithDoc(
      "kobrant.InternalError",
      "The engine reached a state its rules or loaders should have made impossible.",
      PyExc_BaseException, nullptr);
  return g_internal_error != nullptr;
}

PyObject* internal_error_type() { return g_internal_error; }

void raise_current_exception() noexcept {
  const Failure f = classify_current_exception();
  switch (f.kind) {
    case FailureKind::PythonError:
      // A PythonErrorSet with nothing set would return null without an exception, which the
      // interpreter rejects, so SystemError fills the gap.
      if (PyErr_Occurred() == nullptr)
        PyErr_SetString(PyExc_SystemError, "error return without exception set");
      return;
    case FailureKind::NoMemory:
      PyErr_NoMemory();
      return;
    case FailureKind::Internal: {
      PyObject* type = g_internal_error != nullptr ? g_internal_error : PyExc_SystemError;
      // "replace" turns bytes in what() that are not valid UTF-8 into replacement characters
      // instead of failing.
      PyObject* text = PyUnicode_DecodeUTF8(f.message.data(), static_cast<Py_ssize_t>(f.message.size()),
                                            "replace");
      if (text == nullptr) return;  // MemoryError is set
      PyErr_SetObject(type, text);
      Py_DECREF(text);
      return;
    }
  }
}

void raise(PyObject* type, std::string_view message) {
  PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                        "replace");
  // If decoding fails, its MemoryError stays set, and the throw still leaves the call.
  if (text != nullptr) {
    PyErr_SetObject(type, text);
    Py_DECREF(text);
  }
  throw PythonErrorSet{};
}

std::string type_name(PyObject* obj) {
  Ref name{PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(obj)), "__qualname__")};
  if (name) {
    Py_ssize_t size = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(name.get(), &size))
      return std::string(utf8, static_cast<std::size_t>(size));
  }
  // Clears the error from a failed attribute lookup or a __qualname__ that is not a str.
  PyErr_Clear();
  return "?";
}

// For example, an int given where a bool is required gives "'int' object cannot be converted to
// 'PyBool'".
void raise_cannot_convert(PyObject* obj, std::string_view target) {
  std::string message = "'";
  message += type_name(obj);
  message += "' object cannot be converted to '";
  message += target;
  message += '\'';
  raise(PyExc_TypeError, message);
}

}  // namespace kobrant::py
