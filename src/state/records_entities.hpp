#pragma once
// The saved entity table: the record of Entities, one field per column of columns.def in its
// order, each column a list with one cell per slot (buffs four per slot, flat). A column a
// snapshot may leave out reads as empty; the load pads it (Entities::pad_missing_columns).
#include "entity/column.hpp"
#include "entity/entities.hpp"
#include "state/records_shared.hpp"

namespace kobrant::json {

template <class T>
struct IsList<Column<T>> : std::true_type {};
template <class T>
struct IsColumn<Column<T>> : std::true_type {};

template <>
struct Declared<Entities> {
  static constexpr auto json_record() {
    // Each column adds ", required(...)" or ", defaulted(...)" after the name.
#define KOBRANT_SAVED_Required(name) , required(#name, &Entities::name)
#define KOBRANT_SAVED_Pad(cell) KOBRANT_SAVED_MAY_MISS
#define KOBRANT_SAVED_MAY_MISS(name) , defaulted(#name, &Entities::name)
#define KOBRANT_ENTITY_COLUMN(name, shape, type, init, absent) KOBRANT_SAVED_##absent(name)
    return record<Entities>("Entities"
#include "entity/columns.def"
    );
#undef KOBRANT_ENTITY_COLUMN
#undef KOBRANT_SAVED_MAY_MISS
#undef KOBRANT_SAVED_Pad
#undef KOBRANT_SAVED_Required
  }
};

}  // namespace kobrant::json

KOBRANT_JSON_RECORD_EXTERN(kobrant::Entities);
