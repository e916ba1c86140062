#pragma once
// One row of a method table: text signature, hold and handler; the rest follows from them.
// The signature gives the name, whether the method takes the object ("$self") and the
// parameters the matcher binds; the handler's parameter types choose the converters. A handler
// returns a new reference, or null with a Python error set, or throws.
//
// The order of work in a call: match the arguments, test and hold the receiver, convert the
// arguments in signature order, run the handler, release the hold whatever the outcome.
#include "py/python.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "py/battle_object.hpp"
#include "py/convert.hpp"
#include "py/guard.hpp"
#include "py/hold.hpp"
#include "py/match.hpp"
#include "py/signature.hpp"
#include "py/text.hpp"

namespace kobrant::py {

template <class F>
struct HandlerTraits;
template <class... Ts>
struct HandlerTraits<PyObject* (*)(Ts...)> {
  using Args = std::tuple<Ts...>;
};

// Binds the call's arguments to the parameters, or raises the matcher's TypeError.
template <std::size_t N>
std::array<PyObject*, N> bind_arguments(std::string_view qualname, const Signature& sig,
                                        PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames) {
  // Every parameter given by position, the common call: nothing to match.
  if (kwnames == nullptr && nargs >= 0 && static_cast<std::size_t>(nargs) == N) {
    std::array<PyObject*, N> bound{};
    for (std::size_t i = 0; i < N; ++i) bound[i] = args[i];
    return bound;
  }
  std::vector<std::string_view> keywords;
  const Py_ssize_t nkw = kwnames != nullptr ? PyTuple_Size(kwnames) : 0;
  if (nkw < 0) raise_set();
  keywords.reserve(static_cast<std::size_t>(nkw));
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(PyTuple_GetItem(kwnames, k), &size);
    if (utf8 == nullptr) raise_set();
    keywords.emplace_back(utf8, static_cast<std::size_t>(size));
  }
  std::array<std::size_t, N> slot{};
  if (auto ok = match_arguments(qualname, sig.view(), static_cast<std::size_t>(nargs), keywords,
                                slot);
      !ok)
    raise(PyExc_TypeError, ok.error());
  std::array<PyObject*, N> bound{};
  for (std::size_t i = 0; i < N; ++i) bound[i] = slot[i] == kMissing ? nullptr : args[slot[i]];
  return bound;
}

// Tests the receiver and returns it as a Battle.
inline BattleObject& receiver(PyObject* self) {
  PyTypeObject* type = battle_type();
  if (self == nullptr || type == nullptr || !PyObject_TypeCheck(self, type))
    raise_cannot_convert(self != nullptr ? self : Py_None, "Battle");
  return *reinterpret_cast<BattleObject*>(self);
}

inline void raise_if_refused(const Hold& hold) {
  if (hold.refusal() != nullptr) raise(PyExc_RuntimeError, hold.refusal());
}

// Shown is the signature the docstring quotes; it differs from Sig only where a parameter takes
// None by default without the text saying so.
template <Text Owner, Text Sig, HoldMode H, auto Handler, Text Help, Text Shown = Sig>
struct Callable {
  static constexpr Signature sig = parse_signature(Sig.view());
  static constexpr bool instance = sig.has_self;
  static constexpr std::size_t arity = sig.count;
  static_assert(instance == (H != HoldMode::None),
                "instance methods hold the object; static methods and functions hold nothing");

  static constexpr auto name = prefix<detail::find_in(Sig.view(), "(")>(Sig);
  static constexpr auto doc = join(Shown, Text("\n--\n\n"), Help);
  static constexpr auto qualname = [] {
    if constexpr (Owner.view().empty())
      return name;
    else
      return join(Owner, Text("."), name);
  }();

  using HandlerArgs = typename HandlerTraits<decltype(Handler)>::Args;
  static constexpr std::size_t handler_arity = std::tuple_size_v<HandlerArgs>;
  static_assert(handler_arity == arity + (instance ? 1 : 0),
                "the handler takes one parameter per signature parameter (and the object first)");

  template <std::size_t... I>
  static auto convert_all(const std::array<PyObject*, arity>& bound, std::index_sequence<I...>) {
    constexpr std::size_t skip = instance ? 1 : 0;
    // Braced initialisation converts in signature order.
    return std::tuple<std::decay_t<std::tuple_element_t<I + skip, HandlerArgs>>...>{
        convert_arg<std::decay_t<std::tuple_element_t<I + skip, HandlerArgs>>>(
            bound[I], sig.params[I].name)...};
  }

  static PyObject* call_noargs(PyObject* self, PyObject* /*unused*/) {
    return guarded([&]() -> PyObject* {
      if constexpr (instance) {
        BattleObject& obj = receiver(self);
        Hold hold(obj.hold, H);
        raise_if_refused(hold);
        return Handler(obj);
      } else {
        return Handler();
      }
    });
  }

  static PyObject* call_fast(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    return guarded([&]() -> PyObject* {
      const auto bound = bind_arguments<arity>(qualname.view(), sig, args, nargs, kwnames);
      if constexpr (instance) {
        BattleObject& obj = receiver(self);
        Hold hold(obj.hold, H);
        raise_if_refused(hold);
        auto values = convert_all(bound, std::make_index_sequence<arity>{});
        return std::apply([&](auto&... v) { return Handler(obj, std::move(v)...); }, values);
      } else {
        auto values = convert_all(bound, std::make_index_sequence<arity>{});
        return std::apply([&](auto&... v) { return Handler(std::move(v)...); }, values);
      }
    });
  }

  static PyMethodDef def() {
    int flags = 0;
    PyCFunction fn = nullptr;
    if constexpr (arity == 0) {
      flags = METH_NOARGS;
      fn = &call_noargs;
    } else {
      flags = METH_FASTCALL | METH_KEYWORDS;
      fn = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&call_fast));
    }
    if (!instance && !Owner.view().empty()) flags |= METH_STATIC;
    return PyMethodDef{name.c_str(), fn, flags, doc.c_str()};
  }
};

// A row of Battle's method table.
template <Text Sig, HoldMode H, auto Handler, Text Help>
PyMethodDef battle_method() {
  return Callable<Text("Battle"), Sig, H, Handler, Help>::def();
}

// A module function: no receiver, no hold.
template <Text Sig, auto Handler, Text Help>
PyMethodDef module_function() {
  return Callable<Text(""), Sig, HoldMode::None, Handler, Help>::def();
}

// A module function whose docstring quotes another text of the same signature.
template <Text Sig, Text Shown, auto Handler, Text Help>
PyMethodDef module_function_shown() {
  return Callable<Text(""), Sig, HoldMode::None, Handler, Help, Shown>::def();
}

}  // namespace kobrant::py
