#pragma once
// A field of `Calib` reached through its row of the copy table. Only the copy's own sources
// include this.
#include <cstdint>
#include <new>

#include "snapshot/calib_copy_table.hpp"

namespace kobrant::calib_copy {

template <class T>
T& field_at(Calib& c, const CalibCopyField& f) {
  return *std::launder(reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(&c) + f.offset));
}
template <class T>
const T& field_at(const Calib& c, const CalibCopyField& f) {
  return *std::launder(reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(&c) + f.offset));
}

// Option and code fields are one-byte enums: their index is read and set as a byte.
inline std::uint8_t index_at(const Calib& c, const CalibCopyField& f) {
  return *(reinterpret_cast<const unsigned char*>(&c) + f.offset);
}
inline void set_index(Calib& c, const CalibCopyField& f, std::size_t index) {
  *(reinterpret_cast<unsigned char*>(&c) + f.offset) = static_cast<unsigned char>(index);
}

}  // namespace kobrant::calib_copy
