#pragma once
// Conversion of Python arguments into plain C++ values, chosen by the handler's parameter type.
// A failed conversion raises a Python error and throws PythonErrorSet; the caller names the
// parameter in it (see convert_arg).
#include "py/python.hpp"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "py/guard.hpp"
#include "py/ref.hpp"

namespace kobrant::py {

template <class T>
struct From;

// Integers by range: anything the index protocol turns into an int, refused with OverflowError
// outside the type's range rather than wrapped.
template <class T>
  requires std::integral<T> && (!std::same_as<T, bool>)
struct From<T> {
  static T convert(PyObject* obj) {
    Ref index{checked(PyNumber_Index(obj))};
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
    if (overflow == 0) {
      if (v == -1 && PyErr_Occurred() != nullptr) raise_set();
      if (std::in_range<T>(v)) return static_cast<T>(v);
    } else if (overflow > 0 && std::is_unsigned_v<T>) {
      const unsigned long long u = PyLong_AsUnsignedLongLong(index.get());
      if (u == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr)
        PyErr_Clear();
      else if (std::in_range<T>(u))
        return static_cast<T>(u);
    }
    raise(PyExc_OverflowError, "int is outside " + std::to_string(std::numeric_limits<T>::min()) +
                                   " to " + std::to_string(std::numeric_limits<T>::max()));
  }
};

// A bool only: an int or any other truthy object is refused.
template <>
struct From<bool> {
  static bool convert(PyObject* obj) {
    if (!PyBool_Check(obj)) raise_cannot_convert(obj, "PyBool");
    return obj == Py_True;
  }
};

// None, or an omitted parameter with a default, is absent.
template <class T>
struct From<std::optional<T>> {
  static std::optional<T> convert(PyObject* obj) {
    if (obj == nullptr || obj == Py_None) return std::nullopt;
    return From<T>::convert(obj);
  }
};

// Any sequence but a str: a str is never taken as a sequence of its characters.
template <class T>
struct From<std::vector<T>> {
  static std::vector<T> convert(PyObject* obj) {
    if (PyUnicode_Check(obj)) raise(PyExc_TypeError, "Can't extract `str` to `Vec`");
    if (!PySequence_Check(obj)) raise_cannot_convert(obj, "Sequence");
    const Py_ssize_t size = PySequence_Size(obj);
    if (size < 0) raise_set();
    // len() is the caller's claim, not a size to allocate: a lazy sequence may claim far more
    // than it holds converted, and its first bad item must be the error.
    std::vector<T> out;
    out.reserve(static_cast<std::size_t>(std::min<Py_ssize_t>(size, 64)));
    for (Py_ssize_t i = 0; i < size; ++i) {
      Ref item{checked(PySequence_GetItem(obj, i))};
      out.push_back(From<T>::convert(item.get()));
    }
    return out;
  }
};

std::string tuple_length_message(std::size_t expected, std::size_t got);
std::string sequence_length_message(std::size_t expected, std::size_t got);

// A str, as its UTF-8 bytes.
template <>
struct From<std::string> {
  static std::string convert(PyObject* obj) {
    if (!PyUnicode_Check(obj)) raise_cannot_convert(obj, "PyString");
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(obj, &size);
    if (utf8 == nullptr) raise_set();
    return std::string(utf8, static_cast<std::size_t>(size));
  }
};

// A sequence (not a str) of exactly N items.
template <class T, std::size_t N>
struct From<std::array<T, N>> {
  static std::array<T, N> convert(PyObject* obj) {
    if (PyUnicode_Check(obj)) raise(PyExc_TypeError, "Can't extract `str` to `Vec`");
    if (!PySequence_Check(obj)) raise_cannot_convert(obj, "Sequence");
    const Py_ssize_t size = PySequence_Size(obj);
    if (size < 0) raise_set();
    if (static_cast<std::size_t>(size) != N)
      raise(PyExc_ValueError, sequence_length_message(N, static_cast<std::size_t>(size)));
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
      Ref item{checked(PySequence_GetItem(obj, static_cast<Py_ssize_t>(i)))};
      out[i] = From<T>::convert(item.get());
    }
    return out;
  }
};

// A dict of str to str.
template <>
struct From<std::map<std::string, std::string>> {
  static std::map<std::string, std::string> convert(PyObject* obj) {
    if (!PyDict_Check(obj)) raise_cannot_convert(obj, "PyDict");
    std::map<std::string, std::string> out;
    Py_ssize_t pos = 0;
    PyObject *key = nullptr, *value = nullptr;
    while (PyDict_Next(obj, &pos, &key, &value))
      out.emplace(From<std::string>::convert(key), From<std::string>::convert(value));
    return out;
  }
};

// A bytes object (or a subclass), copied; a bytearray, memoryview or str is refused.
struct Blob {
  std::string bytes;
};
template <>
struct From<Blob> {
  static Blob convert(PyObject* obj) {
    if (!PyBytes_Check(obj)) raise_cannot_convert(obj, "PyBytes");
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(obj, &data, &size) < 0) raise_set();
    return Blob{std::string(data, static_cast<std::size_t>(size))};
  }
};

// A tuple (or a subclass) of exactly the given length, fields converted in order.
template <class... Ts>
struct From<std::tuple<Ts...>> {
  static std::tuple<Ts...> convert(PyObject* obj) {
    if (!PyTuple_Check(obj)) raise_cannot_convert(obj, "PyTuple");
    const Py_ssize_t size = PyTuple_Size(obj);
    if (size < 0) raise_set();
    if (static_cast<std::size_t>(size) != sizeof...(Ts))
      raise(PyExc_ValueError, tuple_length_message(sizeof...(Ts), static_cast<std::size_t>(size)));
    return fields(obj, std::index_sequence_for<Ts...>{});
  }

 private:
  template <std::size_t... I>
  static std::tuple<Ts...> fields(PyObject* obj, std::index_sequence<I...>) {
    // Braced initialisation converts the fields left to right.
    return std::tuple<Ts...>{
        From<Ts>::convert(checked_borrow(PyTuple_GetItem(obj, static_cast<Py_ssize_t>(I))))...};
  }
  static PyObject* checked_borrow(PyObject* obj) {
    if (obj == nullptr) raise_set();
    return obj;
  }
};

// Names the parameter in a failed conversion: a TypeError becomes "argument '{}': {}"; an
// OverflowError keeps its class and gains the same prefix; any other error passes unchanged.
void name_parameter_in_error(std::string_view param);

template <class T>
T convert_arg(PyObject* obj, std::string_view param) {
  try {
    return From<T>::convert(obj);
  } catch (const PythonErrorSet&) {
    name_parameter_in_error(param);
    throw;
  }
}

}  // namespace kobrant::py
