#pragma once
// What a C++ exception escaping a Python-visible call becomes. Pure C++, so that the mapping is
// tested without an interpreter; the call guard raises the Python exception it names.
#include <new>
#include <string_view>

#include "fixed/error.hpp"

namespace kobrant::py {

// Thrown after a Python error has been set, to leave the call by the ordinary C++ path.
struct PythonErrorSet {};

enum class FailureKind {
  PythonError,  // already set; pass it on
  NoMemory,     // MemoryError
  Internal,     // the module's internal-error exception
};

struct Failure {
  FailureKind kind;
  std::string_view message;  // valid while the exception is being handled
};

// Classifies the exception being handled; call only from inside a catch block. Any C++
// exception besides an allocation failure means the engine reached a state it should have
// refused (an index out of range, a broken invariant), so it is an internal failure too.
inline Failure classify_current_exception() noexcept {
  try {
    throw;
  } catch (const PythonErrorSet&) {
    return {FailureKind::PythonError, {}};
  } catch (const InternalError& e) {
    return {FailureKind::Internal, e.what()};
  } catch (const std::bad_alloc&) {
    return {FailureKind::NoMemory, {}};
  } catch (const std::exception& e) {
    return {FailureKind::Internal, e.what()};
  } catch (...) {
    return {FailureKind::Internal, "unknown C++ exception"};
  }
}

}  // namespace kobrant::py
