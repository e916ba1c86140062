// The import entry and the module body.
#include "py/python.hpp"

#include <atomic>
#include <cstdint>
#include <string_view>

#include "card/card_db.hpp"
#include "py/battle_object.hpp"
#include "calib/calib_shipped.hpp"
#include "py/guard.hpp"
#include "py/method.hpp"
#include "py/move_law.hpp"
#include "py/names.hpp"
#include "py/ref.hpp"

namespace kobrant::embedded {
// Text compiled into the library; init_module exports each one unchanged as an EMBEDDED_* string
// attribute.
extern const std::string_view calibration_json;
extern const std::string_view arena_json;
extern const std::string_view globals_csv;
extern const std::string_view rarities_csv;
extern const std::string_view cards_json;
}  // namespace kobrant::embedded

namespace kobrant::py {

namespace {

// Set through add like every other attribute, so "__doc__" also lands in __all__.
constexpr const char* kModuleDoc =
    "A deterministic, integer-only battle core of the game, stepped tick by tick.";

// The interpreter that imported the module first; -1 until then. The engine's process-wide
// values and the Battle type belong to that interpreter alone.
std::atomic<std::int64_t> g_owner{-1};
// Holds one extra reference, so every later import by the owning interpreter returns this same
// object instead of building another.
PyObject* g_module = nullptr;  // once built, kept until the process ends

// m_size 0, not -1: the interpreter then calls the entry again on a repeated import instead of
// copying the first module's dict, so every import meets the interpreter check below.
PyModuleDef g_def = {PyModuleDef_HEAD_INIT, "kobrant", nullptr, 0, nullptr,
                     nullptr,               nullptr,   nullptr, nullptr};

// Appends the name to __all__ and sets the attribute; takes the value's reference.
void add(PyObject* module, const char* name, PyObject* owned_value) {
  // Wrapping the value before anything can fail means it is released on every exit;
  // PyObject_SetAttr takes its own reference, so the module keeps the value after this Ref drops.
  Ref value{checked(owned_value)};
  Ref key{checked(PyUnicode_FromString(name))};
  // The first add finds no __all__: that AttributeError is cleared and an empty list is created
  // and stored; any other error is passed on.
  Ref all{PyObject_GetAttrString(module, "__all__")};
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) raise_set();
    PyErr_Clear();
    all = Ref{checked(PyList_New(0))};
    if (PyObject_SetAttrString(module, "__all__", all.get()) < 0) raise_set();
  }
  if (PyList_Append(all.get(), key.get()) < 0) raise_set();
  if (PyObject_SetAttr(module, key.get(), value.get()) < 0) raise_set();
}

PyObject* new_str(std::string_view text) {
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// The list is created at full length and filled by index; PyList_SetItem steals the string's
// reference, even when it fails.
PyObject* new_name_list(const NameList& list) {
  Ref out{checked(PyList_New(static_cast<Py_ssize_t>(list.rows.size())))};
  for (std::size_t i = 0; i < list.rows.size(); ++i) {
    PyObject* s = checked(new_str(list.rows[i]));
    if (PyList_SetItem(out.get(), static_cast<Py_ssize_t>(i), s) < 0) raise_set();
  }
  return out.release();
}

// Unwraps an expected-style result: its error text becomes a RuntimeError, its value a new str.
PyObject* card_table_source() {
  auto source = kobrant::card_table_source();
  if (!source) raise(PyExc_RuntimeError, source.error());
  return new_str(*source);
}

// init_module picks rows by position (0 card_table_source, 1 contact_step16402, 2
// pushback_step16402, 3 start_pushback16402), so reordering rows means changing those indices too;
// the all-null row ends the table.
PyMethodDef g_functions[] = {
    module_function<"card_table_source()", &card_table_source,
                    "\"embedded\": the card table a Battle constructed now would load. Raises "
                    "RuntimeError when that table does not load.">(),
    module_function_shown<
        "contact_step16402(bodies, me, aim, speed, set_dir, seg, offset, deploying, attacking, waypoint=None)",
        "contact_step16402(bodies, me, aim, speed, set_dir, seg, offset, deploying, attacking, waypoint)",
        &contact_step16402,
        "One contact step of body me among the bodies (rows of 15 or 16 ints, native units) on the shipped "
        "arena: (x, y, facing x, facing y, offset, reached, blocked).">(),
    module_function<"pushback_step16402(bodies, me, target, remaining, offset, deploying)", &pushback_step16402,
                    "One knockback-ladder tick of body me on the shipped arena: (x, y, remaining, active, "
                    "offset).">(),
    module_function_shown<"start_pushback16402(pos, src, strength, max_len, zero_dir=None)",
                          "start_pushback16402(pos, src, strength, max_len, zero_dir)", &start_pushback16402,
                          "The arming of a knockback ladder: ((tx, ty), start speed), or None when nothing is "
                          "armed.">(),
    {nullptr, nullptr, 0, nullptr},
};

void init_module(PyObject* module) {
  if (!make_internal_error_type()) raise_set();

  add(module, "__doc__", PyUnicode_FromString(kModuleDoc));
  // 18000 is 18 times 1000, so SUBTILE and SUBTILE_PER_MILLITILE agree at 1000 millitiles.
  add(module, "SUBTILE", PyLong_FromLong(18000));
  add(module, "SUBTILE_PER_MILLITILE", PyLong_FromLong(18));

  PyTypeObject* battle = make_battle_type();
  if (battle == nullptr) raise_set();
  // add consumes a reference, so one is taken here for the module attribute.
  Py_INCREF(battle);
  add(module, "Battle", reinterpret_cast<PyObject*>(battle));
  // Built with no self and no module object, so these functions' __module__ is None.
  add(module, "contact_step16402", PyCFunction_NewEx(&g_functions[1], nullptr, nullptr));
  add(module, "start_pushback16402", PyCFunction_NewEx(&g_functions[3], nullptr, nullptr));
  add(module, "pushback_step16402", PyCFunction_NewEx(&g_functions[2], nullptr, nullptr));

  // Adds DEPLOY_REASONS through CARD_KINDS in NAME_LISTS order, each as a fresh list of str.
  for (const NameList& list : NAME_LISTS) add(module, list.attribute, new_name_list(list));

  add(module, "EMBEDDED_CALIBRATION_JSON", new_str(embedded::calibration_json));
  add(module, "EMBEDDED_ARENA_JSON", new_str(embedded::arena_json));
  add(module, "EMBEDDED_RARITIES_CSV", new_str(embedded::rarities_csv));
  add(module, "EMBEDDED_GLOBALS_CSV", new_str(embedded::globals_csv));
  add(module, "EMBEDDED_CARDS_JSON", new_str(embedded::cards_json));
  add(module, "card_table_source", PyCFunction_NewEx(&g_functions[0], nullptr, nullptr));

  add(module, "SNAPSHOT_FORMAT", PyLong_FromLong(20));
  add(module, "HAND_SIZE", PyLong_FromLong(4));
  add(module, "ABILITY_BUTTONS", PyLong_FromLong(3));
  // An embedded calibration the engine cannot build fails the import here, not a later call.
  kobrant::force_shipped_calib();
  // Read only after force_shipped_calib has returned.
  add(module, "TERRITORY_MODEL", new_str(kobrant::territory_model()));
}

PyObject* import_module() {
  // A -1 id counts as an error only when the interpreter has also set an exception.
  const std::int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
  if (id == -1 && PyErr_Occurred() != nullptr) return nullptr;

  std::int64_t owner = -1;
  // The first import stores its interpreter id. A later import from that same interpreter fails
  // the exchange but finds owner equal to its id and goes on, while any other id gets ImportError.
  if (!g_owner.compare_exchange_strong(owner, id) && owner != id) {
    PyErr_SetString(PyExc_ImportError,
                    "kobrant does not support sub-interpreters: it is already in use by "
                    "another interpreter of this process");
    return nullptr;
  }

  // A repeated import in the owning interpreter gets a new reference to the stored module.
  if (g_module != nullptr) {
    Py_INCREF(g_module);
    return g_module;
  }
  Ref module{PyModule_Create(&g_def)};
  if (!module) return nullptr;
  init_module(module.get());
  // The module built in this call is then released by its Ref.
  if (g_module != nullptr) {  // an initialisation run meanwhile keeps its module
    Py_INCREF(g_module);
    return g_module;
  }
  g_module = module.get();
  Py_INCREF(g_module);  // the stored reference, never released
  return module.release();
}

}  // namespace

}  // namespace kobrant::py

// The interpreter finds this entry by the module name kobrant; the work runs inside guarded.
PyMODINIT_FUNC PyInit_kobrant() {
  return kobrant::py::guarded([] { return kobrant::py::import_module(); });
}
