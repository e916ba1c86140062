#pragma once
// Building a `Calib` from a calibration document, with the two outside inputs the build reads
// made explicit so a test can vary them.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "calib/calib.hpp"

namespace kobrant {

struct CalibSources {
  std::string_view globals_csv;  // the game's global constants
  std::int32_t arena_cell;       // the shipped arena's half-tile cell, in subtiles
  // A caller's text: a distance whose subtiles overflow is refused where it is read, not an
  // internal failure.
  bool refuse_overflow = false;
};

// The compiled-in globals.csv and the shipped arena's cell: what `Calib::from_json` reads.
CalibSources shipped_calib_sources();

std::expected<Calib, std::string> calib_from_json(std::string_view text, const CalibSources& sources);

// The order in which the fields are read: the declaration order with three moves (a document
// with several faults reports the first in this order).
std::array<CalibField, kCalibFieldCount> calib_read_order();

// Every key (`section.KEY`) the build reads.
std::span<const std::string_view> calib_read_keys();

}  // namespace kobrant
