#pragma once
// Compact JSON output: no whitespace, members in the order they are written, commas only
// between the members and elements actually written. The calls that write one token are inline
// and write into spare room at the end of the text: a saved entity table writes some ten
// thousand tokens.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"

namespace kobrant::json {

#define KOBRANT_JSON_INLINE [[gnu::always_inline]] inline

class Writer {
 public:
  // The text written so far, which the caller may extend; the writer goes on after it.
  std::string& text() {
    trim();
    return out_;
  }
  std::string take() {
    trim();
    return std::move(out_);
  }

  KOBRANT_JSON_INLINE void begin_object() {
    before_value();
    put('{');
    open();
  }
  KOBRANT_JSON_INLINE void end_object() {
    close();
    put('}');
  }
  // Starts a member: its key; the next value written is the member's value.
  void key(std::string_view name);
  // A member's separator and key as text (",\"id\":" or, for the first, "\"id\":"), for a
  // writer that knows which member comes first.
  KOBRANT_JSON_INLINE void member(std::string_view separator_and_key) {
    put(separator_and_key);
    place_ = Place::Rest;
    after_key_ = true;
  }
  // The same for a key already written as text: the quoted name and the colon ("\"id\":").
  KOBRANT_JSON_INLINE void quoted_key(std::string_view quoted_with_colon) {
    separate();
    put(quoted_with_colon);
    after_key_ = true;
  }
  KOBRANT_JSON_INLINE void begin_array() {
    before_value();
    put('[');
    open();
  }
  KOBRANT_JSON_INLINE void end_array() {
    close();
    put(']');
  }

  KOBRANT_JSON_INLINE void null() {
    before_value();
    put("null");
  }
  KOBRANT_JSON_INLINE void boolean(bool value) {
    before_value();
    put(value ? std::string_view("true") : std::string_view("false"));
  }
  KOBRANT_JSON_INLINE void uint(std::uint64_t value) {
    before_value();
    char* at = room(24);
    len_ = static_cast<std::size_t>(std::to_chars(at, at + 24, value).ptr - out_.data());
  }
  KOBRANT_JSON_INLINE void sint(std::int64_t value) {
    before_value();
    char* at = room(24);
    len_ = static_cast<std::size_t>(std::to_chars(at, at + 24, value).ptr - out_.data());
  }
  // A whole list of integers or of booleans, as an array.
  template <class It>
  void integers(It first, It last, std::size_t count) {
    // 20 bytes hold any 64-bit integer, its sign included
    cells(first, last, count, 20, [](char* p, auto v) { return std::to_chars(p, p + 20, v).ptr; });
  }
  template <class It>
  void booleans(It first, It last, std::size_t count) {
    cells(first, last, count, 5, [](char* p, bool v) {
      std::memcpy(p, v ? "true" : "false", v ? 4 : 5);
      return p + (v ? 4 : 5);
    });
  }
  // A string that needs no escape, as a name the program declares.
  KOBRANT_JSON_INLINE void plain_string(std::string_view value) {
    before_value();
    char* p = room(value.size() + 2);
    *p++ = '"';
    std::memcpy(p, value.data(), value.size());
    p[value.size()] = '"';
    len_ += value.size() + 2;
  }
  void number(double value);  // shortest round-trip form, always with a fraction or exponent
  void string(std::string_view value);
  void value(const Value& value);

 private:
  // Where the next value goes: outside any container, first in one, or after another.
  enum class Place : std::uint8_t { Top, First, Rest };

  // The text is out_[0, len_); out_ may hold spare room behind it, or, once the caller has
  // had it through text(), be exactly the text, which it may have extended.
  KOBRANT_JSON_INLINE char* room(std::size_t n) {
    if (trimmed_) {
      len_ = out_.size();
      trimmed_ = false;
    }
    if (out_.size() - len_ < n) grow(n);
    return out_.data() + len_;
  }
  KOBRANT_JSON_INLINE void put(char c) {
    *room(1) = c;
    ++len_;
  }
  KOBRANT_JSON_INLINE void put(std::string_view s) {
    std::memcpy(room(s.size()), s.data(), s.size());
    len_ += s.size();
  }
  void grow(std::size_t n);
  void trim() {
    if (!trimmed_) {
      out_.resize(len_);
      trimmed_ = true;
    }
  }

  KOBRANT_JSON_INLINE void separate() {
    if (place_ == Place::Rest) {
      put(',');
    } else if (place_ == Place::First) {
      place_ = Place::Rest;
    }
  }
  KOBRANT_JSON_INLINE void before_value() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    separate();
  }
  KOBRANT_JSON_INLINE void open() {
    if (depth_ < kInline) {
      inline_outer_[depth_] = place_;
    } else {
      outer_.push_back(place_);
    }
    ++depth_;
    place_ = Place::First;
  }
  KOBRANT_JSON_INLINE void close() {
    --depth_;
    if (depth_ < kInline) {
      place_ = inline_outer_[depth_];
    } else {
      place_ = outer_.back();
      outer_.pop_back();
    }
  }
  // An array of cells each written by `put` into at most `most` bytes.
  template <class It, class Put>
  void cells(It first, It last, std::size_t count, std::size_t most, Put put) {
    before_value();
    char* p = room(count * (most + 1) + 2);
    *p++ = '[';
    for (It it = first; it != last; ++it) {
      if (it != first) *p++ = ',';
      p = put(p, *it);
    }
    *p++ = ']';
    len_ = static_cast<std::size_t>(p - out_.data());
  }
  // A JSON string literal written straight into spare room.
  void put_quoted(std::string_view s);

  std::string out_;
  std::size_t len_ = 0;
  bool trimmed_ = true;
  Place place_ = Place::Top;
  // The places of the containers around the open one: the first few here, deeper ones in outer_.
  static constexpr std::size_t kInline = 64;
  std::size_t depth_ = 0;
  Place inline_outer_[kInline] = {};
  std::vector<Place> outer_;
  bool after_key_ = false;
};

}  // namespace kobrant::json
