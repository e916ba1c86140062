#pragma once
// The one way into the C API: the limited API of 3.10, with Py_ssize_t lengths.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
