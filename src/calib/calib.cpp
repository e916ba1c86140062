/*
 * Holds the single out-of-line definition of Calib's defaulted memberwise equality.
 */
#include "calib/calib.hpp"

namespace kobrant {

bool operator==(const Calib&, const Calib&) = default;

}  // namespace kobrant
