/*
 * Builds the length-refusal messages used by the sequence, array and tuple converters.
 * name_parameter_in_error is called by convert_arg after a conversion threw PythonErrorSet; it
 * rewrites the pending error to start with the parameter's name.
 */
#include "py/convert.hpp"

namespace kobrant::py {

// For example, expected 2 and got 3 give "expected tuple of length 2, but got tuple of length 3".
std::string tuple_length_message(std::size_t expected, std::size_t got) {
  return "expected tuple of length " + std::to_string(expected) + ", but got tuple of length " +
         std::to_string(got);
}

std::string sequence_length_message(std::size_t expected, std::size_t got) {
  return "expected a sequence of length " + std::to_string(expected) + " (got " + std::to_string(got) + ")";
}

void name_parameter_in_error(std::string_view param) {
  PyObject* cls = nullptr;
  if (PyErr_ExceptionMatches(PyExc_TypeError))
    cls = PyExc_TypeError;
  else if (PyErr_ExceptionMatches(PyExc_OverflowError))
    cls = PyExc_OverflowError;
  // Any other class, such as ValueError or MemoryError, stays pending untouched.
  if (cls == nullptr) return;

  PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
  PyErr_Fetch(&type, &value, &trace);
  // Normalising makes value an exception instance, so its str is the message text.
  PyErr_NormalizeException(&type, &value, &trace);
  // Ref owns the fetched references and drops the original error once the renamed one is set.
  Ref t{type}, v{value}, tb{trace};
  std::string message = "argument '" + std::string{param} + "': ";
  if (v) {
    Ref text{PyObject_Str(v.get())};
    Py_ssize_t size = 0;
    const char* utf8 = text ? PyUnicode_AsUTF8AndSize(text.get(), &size) : nullptr;
    if (utf8 != nullptr)
      message.append(utf8, static_cast<std::size_t>(size));
    else
      PyErr_Clear();
  }
  PyObject* str = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                       "replace");
  if (str == nullptr) return;  // MemoryError is set instead
  PyErr_SetObject(cls, str);
  Py_DECREF(str);
}

}  // namespace kobrant::py
