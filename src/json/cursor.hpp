#pragma once
// The text reader: a cursor over a JSON document that record readers and the kept-value parser
// drive token by token. It tracks no line or column while reading; a failure's position is
// worked out from the byte index only when a message is made.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kobrant::json {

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
  int peek_ws() {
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
  Status enter() {
    if (--depth_ == 0) {
      ++depth_;
      return std::unexpected(peek_error("recursion limit exceeded"));
    }
    return {};
  }
  void leave() { ++depth_; }

  // The rest of `true`, `false` or `null` after its first byte was consumed.
  Status parse_ident(std::string_view rest);
  // A string after its opening quote: escapes resolved, UTF-8 checked. The view points into
  // the text or into a scratch buffer and is valid until the next string is read.
  std::expected<std::string_view, std::string> parse_str();
  // A number at its first byte ('-' or a digit).
  std::expected<Number, std::string> parse_number();
  // The common case of a number: a plain integer of up to 17 digits that the next byte ends.
  // Anything else returns false and leaves the cursor where it was, for parse_number.
  bool try_small_int(std::int64_t& out);
  // Checks one well-formed value and moves past it; iterative, and it spends no nesting budget.
  Status skip_value();

  // Array access. `seq_has_next` is called before each element (first = true before the first)
  // and leaves the cursor on the element or on the closing bracket.
  std::expected<bool, std::string> seq_has_next(bool& first);
  // After the last element read: the closing bracket, or the fault that stands there.
  Status end_seq();
  // Object access. Returns the next key (the view as for parse_str) or an empty optional at the
  // closing brace, which stays for `end_map`.
  struct Key {
    bool present = false;
    std::string_view text;
  };
  std::expected<Key, std::string> map_next_key(bool& first);
  Status map_colon();
  Status end_map();
  // After the document's value: only whitespace may follow.
  Status end();

 private:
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
