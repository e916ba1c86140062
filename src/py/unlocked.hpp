#pragma once
// Releases the interpreter lock for a stretch of pure engine work (the ticks of a step) and
// takes it back however the stretch ends, before any Python object is touched again. Nothing
// inside may call the C API; the object being worked on stays held, so other threads that reach
// it meet the hold errors instead of the half-done state.
#include "py/python.hpp"

namespace kobrant::py {

class Unlocked {
 public:
  Unlocked() : saved_(PyEval_SaveThread()) {}
  ~Unlocked() { PyEval_RestoreThread(saved_); }
  Unlocked(const Unlocked&) = delete;
  Unlocked& operator=(const Unlocked&) = delete;

 private:
  PyThreadState* saved_;
};

}  // namespace kobrant::py
