// The reader and writer of the saved entity table, compiled once.
#include "state/records_entities.hpp"

KOBRANT_JSON_RECORD_INSTANCE(kobrant::Entities);
