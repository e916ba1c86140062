// Placeholder module entry; the binding layer replaces it.
#include <Python.h>

static PyModuleDef kobrant_module = {PyModuleDef_HEAD_INIT, "kobrant", nullptr, -1, nullptr,
                                     nullptr, nullptr, nullptr, nullptr};

PyMODINIT_FUNC PyInit_kobrant() { return PyModule_Create(&kobrant_module); }
