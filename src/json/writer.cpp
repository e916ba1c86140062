#include "json/writer.hpp"

#include <charconv>

#include "json/format.hpp"

namespace kobrant::json {

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_.push_back(',');
    first_.back() = false;
  }
}

void Writer::begin_object() {
  before_value();
  out_.push_back('{');
  first_.push_back(true);
}

void Writer::end_object() {
  first_.pop_back();
  out_.push_back('}');
}

void Writer::key(std::string_view name) {
  if (!first_.back()) out_.push_back(',');
  first_.back() = false;
  append_quoted(out_, name);
  out_.push_back(':');
  after_key_ = true;
}

void Writer::begin_array() {
  before_value();
  out_.push_back('[');
  first_.push_back(true);
}

void Writer::end_array() {
  first_.pop_back();
  out_.push_back(']');
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void Writer::uint(std::uint64_t value) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, r.ptr);
}

void Writer::sint(std::int64_t value) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, r.ptr);
}

void Writer::number(double value) {
  before_value();
  append_float(out_, value);
}

void Writer::string(std::string_view value) {
  before_value();
  append_quoted(out_, value);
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
