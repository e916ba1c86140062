/*
 * Holds the Writer calls that are not inline: buffer growth, quoted strings, keys, floats, the
 * recursive walk over a kept Value, and write_compact built on it.
 */
#include "json/writer.hpp"

#include <algorithm>

#include "json/format.hpp"

namespace kobrant::json {

// Spare room is taken from the string's capacity first; what lies past the text is never read.
void Writer::grow(std::size_t n) {
  // The size at least doubles, so repeated token writes cost amortised constant time; for example
  // len_ 100, n 10, capacity 30 and size 50 give 366.
  const std::size_t size = std::max({len_ + n + 256, out_.capacity(), out_.size() * 2});
  out_.resize_and_overwrite(size, [](char*, std::size_t k) { return k; });
}

void Writer::put_quoted(std::string_view s) {
  char* start = room(quoted_room(s.size()));
  len_ += static_cast<std::size_t>(write_quoted(start, s) - start);
}

void Writer::key(std::string_view name) {
  separate();
  put_quoted(name);
  put(':');
  after_key_ = true;
}

void Writer::number(double value) {
  before_value();
  // text() trims out_ to the written length so append_float can append to it directly; the next
  // room() call then takes the new size as len_.
  text();
  append_float(out_, value);
}

void Writer::string(std::string_view value) {
  before_value();
  put_quoted(value);
}

void Writer::value(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: null(); return;
    case Kind::Bool: boolean(*v.as_bool()); return;
    case Kind::UInt: uint(*v.as_uint()); return;
    case Kind::Int: sint(*v.as_int()); return;
    case Kind::Float: number(*v.as_float()); return;
    case Kind::String: string(*v.as_string()); return;
    case Kind::Array:
      begin_array();
      for (const Value& e : *v.as_array()) value(e);
      end_array();
      return;
    case Kind::Object:
      begin_object();
      for (const Member& m : *v.as_object()) {
        key(m.first);
        value(m.second);
      }
      end_object();
      return;
  }
}

std::string write_compact(const Value& value) {
  Writer w;
  w.value(value);
  return w.take();
}

}  // namespace kobrant::json
