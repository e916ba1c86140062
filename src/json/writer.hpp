#pragma once
// Compact JSON output: no whitespace, members in the order they are written, commas only
// between the members and elements actually written.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"

namespace kobrant::json {

class Writer {
 public:
  std::string& text() { return out_; }
  std::string take() { return std::move(out_); }

  void begin_object();
  void end_object();
  // Starts a member: its key; the next value written is the member's value.
  void key(std::string_view name);
  void begin_array();
  void end_array();

  void null();
  void boolean(bool value);
  void uint(std::uint64_t value);
  void sint(std::int64_t value);
  void number(double value);  // shortest round-trip form, always with a fraction or exponent
  void string(std::string_view value);
  void value(const Value& value);

 private:
  void before_value();

  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written in it yet
  bool after_key_ = false;
};

}  // namespace kobrant::json
