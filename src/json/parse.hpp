#pragma once
// Reading a kept value from a text reader that is already inside a document, so the value
// shares the document's nesting budget and positions.
#include <expected>
#include <string>

#include "json/cursor.hpp"
#include "json/value.hpp"

namespace kobrant::json {

std::expected<Value, std::string> parse_value(Cursor& cursor);

// Orders an object's members by key bytes; of repeated keys the later one stays.
void settle_object(Object& members);

}  // namespace kobrant::json
