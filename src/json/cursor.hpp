#pragma once
// The text reader: a cursor over a JSON document that record readers and the kept-value parser
// drive token by token. It tracks no line or column while reading; a failure's position is
// worked out from the byte index only when a message is made.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>

namespace kobrant::json {

#define KOBRANT_CURSOR_INLINE [[gnu::always_inline]] inline

using Status = std::expected<void, std::string>;

// A number as the text wrote it: a non-negative integer that fits 64 bits, a negative one that
// fits, or a floating-point value (fractions, exponents, -0, integers beyond 64 bits).
struct Number {
  enum class Class : std::uint8_t { UInt, Int, Float };
  Class cls = Class::UInt;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;
};

class Cursor {
 public:
  // Arrays and objects that may be open at once, the outermost included, plus one: entering
  // with one unit left fails, so 127 levels are read and the 128th is refused.
  static constexpr int kDepthBudget = 128;

  explicit Cursor(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}
  // The cursor only views its text: a temporary string would be gone before the first read.
  explicit Cursor(std::string&&) = delete;
  explicit Cursor(const char* text) : Cursor(std::string_view(text)) {}

  std::size_t index() const { return static_cast<std::size_t>(p_ - begin_); }
  bool at_end() const { return p_ == end_; }
  // Next byte, or -1 at the end of the text.
  int peek() const { return p_ == end_ ? -1 : static_cast<unsigned char>(*p_); }
  void bump() { ++p_; }
  // Skips space, tab, line feed and carriage return, then peeks.
  KOBRANT_CURSOR_INLINE int peek_ws() {
    while (p_ != end_) {
      char c = *p_;
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
      ++p_;
    }
    return -1;
  }

  // "{msg} at line L column C": `error` places it at the last byte consumed, `peek_error` at the
  // byte peeked (the one after it).
  std::string error(std::string_view msg) const { return error_at(index(), msg); }
  std::string peek_error(std::string_view msg) const {
    std::size_t i = index();
    return error_at(p_ == end_ ? i : i + 1, msg);
  }
  std::string error_at(std::size_t index, std::string_view msg) const;

  // Nesting budget: `enter` spends one unit before an array or object is opened (the cursor
  // still on its bracket); `leave` gives it back.
  KOBRANT_CURSOR_INLINE Status enter() {
    if (--depth_ == 0) [[unlikely]] {
      ++depth_;
      return std::unexpected(peek_error("recursion limit exceeded"));
    }
    return {};
  }
  void leave() { ++depth_; }

  // The rest of `true`, `false` or `null` after its first byte was consumed.
  KOBRANT_CURSOR_INLINE Status parse_ident(std::string_view rest) {
    if (try_literal(rest)) return {};
    return parse_ident_full(rest);
  }
  // The next member of an object when it is written as the writer writes it: a comma unless it
  // is the first, then exactly `quoted_key` ("\"id\":"). The cursor moves past it; otherwise
  // nothing changes and the member is read the long way.
  KOBRANT_CURSOR_INLINE bool try_member(std::string_view quoted_key, bool& first) {
    const char* q = p_;
    if (!first) {
      if (q == end_ || *q != ',') return false;
      ++q;
    }
    if (static_cast<std::size_t>(end_ - q) < quoted_key.size() || !same_bytes(q, quoted_key.data(), quoted_key.size())) {
      return false;
    }
    p_ = q + quoted_key.size();
    first = false;
    return true;
  }
  // Moves past `byte` when it stands at the cursor.
  KOBRANT_CURSOR_INLINE bool try_byte(char byte) {
    if (p_ != end_ && *p_ == byte) {
      ++p_;
      return true;
    }
    return false;
  }
  // A string of plain bytes (printable ASCII, no escape) at the cursor, quotes included: the
  // cursor moves past it and `out` views its bytes. Otherwise nothing changes.
  KOBRANT_CURSOR_INLINE bool try_plain_string(std::string_view& out) {
    if (p_ == end_ || *p_ != '"') return false;
    const char* q = p_ + 1;
    while (q != end_ && static_cast<unsigned char>(*q) >= 0x20 && *q != '"' && *q != '\\' &&
           static_cast<unsigned char>(*q) < 0x80) {
      ++q;
    }
    if (q == end_ || *q != '"') return false;
    out = std::string_view(p_ + 1, static_cast<std::size_t>(q - p_ - 1));
    p_ = q + 1;
    return true;
  }
  // A place to come back to, for a reader that tries a value one way and then the other.
  const char* mark() const { return p_; }
  void rewind(const char* mark) { p_ = mark; }
  // Levels of nesting still open to a reader: entering one more needs more than one left.
  int depth_left() const { return depth_; }
  // Moves past `text` when it stands at the cursor; otherwise changes nothing.
  KOBRANT_CURSOR_INLINE bool try_literal(std::string_view text) {
    if (static_cast<std::size_t>(end_ - p_) >= text.size() && std::memcmp(p_, text.data(), text.size()) == 0) {
      p_ += text.size();
      return true;
    }
    return false;
  }
  // A string after its opening quote: escapes resolved, UTF-8 checked. The view points into
  // the text or into a scratch buffer and is valid until the next string is read.
  std::expected<std::string_view, std::string> parse_str();
  // A number at its first byte ('-' or a digit).
  std::expected<Number, std::string> parse_number();
  // The common case of a number: a plain integer of up to 17 digits that the next byte ends.
  // Anything else returns false and leaves the cursor where it was, for parse_number.
  KOBRANT_CURSOR_INLINE bool try_small_int(std::int64_t& out) {
    const char* p = p_;
    const bool negative = p != end_ && *p == '-';
    if (negative) ++p;
    const char* digits = p;
    std::int64_t v = 0;
    while (p != end_ && static_cast<unsigned>(*p - '0') < 10 && p - digits < 18) {
      v = v * 10 + (*p - '0');
      ++p;
    }
    const std::ptrdiff_t n = p - digits;
    if (n == 0 || n >= 18 || (n > 1 && *digits == '0') || (negative && v == 0)) return false;
    if (p != end_ && (*p == '.' || *p == 'e' || *p == 'E')) return false;
    out = negative ? -v : v;
    p_ = p;
    return true;
  }
  // Checks one well-formed value and moves past it; iterative, and it spends no nesting budget.
  Status skip_value();
  // The length of the last column of a table read through this cursor: the next column most
  // likely has as many cells, and room for them is made at once.
  std::size_t column_length = 0;

  // Array access. `seq_has_next` is called before each element (first = true before the first)
  // and leaves the cursor on the element or on the closing bracket. The common cases are taken
  // here; anything else, faults included, by the full routines.
  KOBRANT_CURSOR_INLINE std::expected<bool, std::string> seq_has_next(bool& first) {
    int c = peek_ws();
    if (c == ']') return false;
    if (first) {
      if (c != -1) {
        first = false;
        return true;
      }
    } else if (c == ',' && end_ - p_ > 1 && plain_start(p_[1])) {
      ++p_;
      return true;
    }
    return seq_has_next_full(first);
  }
  // After the last element read: the closing bracket, or the fault that stands there.
  KOBRANT_CURSOR_INLINE Status end_seq() {
    if (try_byte(']')) return {};
    return end_seq_full();
  }
  // Object access. Returns the next key (the view as for parse_str) or an empty optional at the
  // closing brace, which stays for `end_map`.
  struct Key {
    bool present = false;
    std::string_view text;
  };
  KOBRANT_CURSOR_INLINE std::expected<Key, std::string> map_next_key(bool& first) {
    int c = peek_ws();
    if (c == '}') return Key{};
    const char* start = p_;
    if (!first && c == ',') ++p_;
    std::string_view key;
    // A key of plain bytes, as every key a record declares is, is a view into the text.
    if ((first || c == ',') && try_plain_string(key)) {
      first = false;
      return Key{true, key};
    }
    p_ = start;
    return map_next_key_full(first);
  }
  KOBRANT_CURSOR_INLINE Status map_colon() {
    if (try_byte(':')) return {};
    return map_colon_full();
  }
  KOBRANT_CURSOR_INLINE Status end_map() {
    if (try_byte('}')) return {};
    return end_map_full();
  }
  // After the document's value: only whitespace may follow.
  Status end();

 private:
  // Short runs compared in words, without a call.
  KOBRANT_CURSOR_INLINE static bool same_bytes(const char* a, const char* b, std::size_t n) {
    auto word = [](const char* p) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      return w;
    };
    if (n >= 8) {
      for (std::size_t k = 0; k + 8 < n; k += 8) {
        if (word(a + k) != word(b + k)) return false;
      }
      return word(a + n - 8) == word(b + n - 8);
    }
    for (std::size_t k = 0; k < n; ++k) {
      if (a[k] != b[k]) return false;
    }
    return true;
  }
  // A byte an element may begin with, past which the fast path of seq_has_next may step.
  static bool plain_start(char c) { return c != ' ' && c != '\n' && c != '\t' && c != '\r' && c != ']'; }
  Status parse_ident_full(std::string_view rest);
  std::expected<bool, std::string> seq_has_next_full(bool& first);
  Status end_seq_full();
  std::expected<Key, std::string> map_next_key_full(bool& first);
  Status map_colon_full();
  Status end_map_full();
  std::expected<Number, std::string> parse_integer(bool positive);
  std::expected<Number, std::string> parse_float(bool positive, const char* start, bool nonzero);
  Status scan_exponent(bool& overflow_zero, bool nonzero);
  Status parse_escape(std::string& out);
  std::expected<std::uint16_t, std::string> decode_hex4();
  Status skip_str();
  // Steps over one non-ASCII character inside a string; a malformed sequence is noted and
  // passed over one byte at a time, so the whole string is still read before the refusal.
  void step_utf8(bool& bad_utf8);
  Status skip_number();

  const char* begin_;
  const char* p_;
  const char* end_;
  int depth_ = kDepthBudget;
  std::string scratch_;
  std::string frames_;  // open containers of a value being skipped
};

}  // namespace kobrant::json
