#include "json/cursor.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kobrant::json {
namespace {

// Bytes that end the plain run of a string: the quote, the backslash, control characters, and
// bytes at or above 0x80, which start a UTF-8 sequence that must be checked.
struct StringTable {
  bool stop[256] = {};
  constexpr StringTable() {
    for (int c = 0; c < 0x20; ++c) stop[c] = true;
    stop[static_cast<unsigned char>('"')] = true;
    stop[static_cast<unsigned char>('\\')] = true;
    for (int c = 0x80; c < 0x100; ++c) stop[c] = true;
  }
};
constexpr StringTable kString;

// Length of the well-formed UTF-8 sequence at p, or 0 when the bytes there are not one
// (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
  unsigned char c = p[0];
  std::size_t left = static_cast<std::size_t>(end - p);
  auto cont = [&](std::size_t k) { return k < left && (p[k] & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 2) return 0;
    unsigned char c1 = p[1];
    if (c == 0xE0 && c1 < 0xA0) return 0;
    if (c == 0xED && c1 > 0x9F) return 0;
    return cont(1) && cont(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 2) return 0;
    unsigned char c1 = p[1];
    if (c == 0xF0 && c1 < 0x90) return 0;
    if (c == 0xF4 && c1 > 0x8F) return 0;
    return cont(1) && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

void push_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Moves p over the plain bytes of a string (everything but the quote, the backslash, control
// characters and bytes at or above 0x80), eight at a time while it can.
const char* skip_plain(const char* p, const char* end) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    std::uint64_t q = w ^ (ones * '"');
    std::uint64_t b = w ^ (ones * '\\');
    std::uint64_t stop = ((q - ones) & ~q) | ((b - ones) & ~b) | ((w - ones * 0x20) & ~w) | w;
    if (stop & highs) break;
    p += 8;
  }
  while (p != end && !kString.stop[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

constexpr const char* kEofValue = "EOF while parsing a value";
constexpr const char* kEofString = "EOF while parsing a string";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kControl = "control character (\\u0000-\\u001F) found while parsing a string";

}  // namespace

std::string Cursor::error_at(std::size_t index, std::string_view msg) const {
  std::size_t size = static_cast<std::size_t>(end_ - begin_);
  if (index > size) index = size;
  std::size_t start_of_line = 0;
  for (std::size_t i = index; i > 0; --i) {
    if (begin_[i - 1] == '\n') {
      start_of_line = i;
      break;
    }
  }
  std::size_t line = 1;
  for (std::size_t i = 0; i < start_of_line; ++i) line += begin_[i] == '\n';
  std::string out(msg);
  out += " at line ";
  out += std::to_string(line);
  out += " column ";
  out += std::to_string(index - start_of_line);
  return out;
}

Status Cursor::parse_ident_full(std::string_view rest) {
  for (char expected : rest) {
    if (p_ == end_) return std::unexpected(error(kEofValue));
    char c = *p_++;
    if (c != expected) return std::unexpected(error("expected ident"));
  }
  return {};
}

std::expected<std::uint16_t, std::string> Cursor::decode_hex4() {
  if (end_ - p_ < 4) {
    p_ = end_;
    return std::unexpected(error(kEofString));
  }
  int n = 0;
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    int h = hex_value(p_[k]);
    ok = ok && h >= 0;
    n = (n << 4) | (h & 0xF);
  }
  p_ += 4;
  if (!ok) return std::unexpected(error("invalid escape"));
  return static_cast<std::uint16_t>(n);
}

Status Cursor::parse_escape(std::string& out) {
  if (p_ == end_) return std::unexpected(error(kEofString));
  char c = *p_++;
  switch (c) {
    case '"': out.push_back('"'); return {};
    case '\\': out.push_back('\\'); return {};
    case '/': out.push_back('/'); return {};
    case 'b': out.push_back('\b'); return {};
    case 'f': out.push_back('\f'); return {};
    case 'n': out.push_back('\n'); return {};
    case 'r': out.push_back('\r'); return {};
    case 't': out.push_back('\t'); return {};
    case 'u': break;
    default: return std::unexpected(error("invalid escape"));
  }
  auto n1 = decode_hex4();
  if (!n1) return std::unexpected(std::move(n1.error()));
  if (*n1 >= 0xDC00 && *n1 <= 0xDFFF) return std::unexpected(error("lone leading surrogate in hex escape"));
  if (*n1 < 0xD800 || *n1 > 0xDBFF) {
    push_utf8(out, *n1);
    return {};
  }
  // A leading surrogate must be followed at once by the escape of a trailing one.
  for (char want : {'\\', 'u'}) {
    if (p_ == end_) return std::unexpected(error(kEofString));
    if (*p_++ != want) return std::unexpected(error("unexpected end of hex escape"));
  }
  auto n2 = decode_hex4();
  if (!n2) return std::unexpected(std::move(n2.error()));
  if (*n2 < 0xDC00 || *n2 > 0xDFFF) return std::unexpected(error("lone leading surrogate in hex escape"));
  push_utf8(out, ((static_cast<std::uint32_t>(*n1) - 0xD800) << 10 | (static_cast<std::uint32_t>(*n2) - 0xDC00)) + 0x10000);
  return {};
}

void Cursor::step_utf8(bool& bad_utf8) {
  std::size_t n = utf8_sequence(reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(end_));
  if (n == 0) {
    bad_utf8 = true;
    n = 1;
  }
  p_ += n;
}

std::expected<std::string_view, std::string> Cursor::parse_str() {
  const char* start = p_;
  bool copied = false;
  bool bad_utf8 = false;
  for (;;) {
    p_ = skip_plain(p_, end_);
    if (p_ == end_) return std::unexpected(error(kEofString));
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c >= 0x80) {
      step_utf8(bad_utf8);
      continue;
    }
    if (c == '"') {
      std::string_view out;
      if (copied) {
        scratch_.append(start, p_);
        out = scratch_;
      } else {
        out = std::string_view(start, static_cast<std::size_t>(p_ - start));
      }
      ++p_;
      // Reported at the end of the string, where the whole text of it has been seen.
      if (bad_utf8) return std::unexpected(error("invalid unicode code point"));
      return out;
    }
    if (c == '\\') {
      if (!copied) {
        scratch_.clear();
        copied = true;
      }
      scratch_.append(start, p_);
      ++p_;
      if (auto st = parse_escape(scratch_); !st) return std::unexpected(std::move(st.error()));
      start = p_;
      continue;
    }
    ++p_;
    return std::unexpected(error(kControl));
  }
}

Status Cursor::skip_str() {
  bool bad_utf8 = false;
  for (;;) {
    p_ = skip_plain(p_, end_);
    if (p_ == end_) return std::unexpected(error(kEofString));
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c >= 0x80) {
      step_utf8(bad_utf8);
      continue;
    }
    if (c == '"') {
      ++p_;
      if (bad_utf8) return std::unexpected(error("invalid unicode code point"));
      return {};
    }
    if (c == '\\') {
      ++p_;
      if (p_ == end_) return std::unexpected(error(kEofString));
      char e = *p_++;
      switch (e) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
        case 'u': {
          // A skipped string is only checked for form: any four hex digits will do.
          auto n = decode_hex4();
          if (!n) return std::unexpected(std::move(n.error()));
          break;
        }
        default: return std::unexpected(error("invalid escape"));
      }
      continue;
    }
    ++p_;
    return std::unexpected(error(kControl));
  }
}

Status Cursor::scan_exponent(bool& zero_result, bool nonzero) {
  ++p_;  // 'e' or 'E'
  bool positive_exp = true;
  if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
    positive_exp = *p_ == '+';
    ++p_;
  }
  if (p_ == end_) return std::unexpected(error(kEofValue));
  char c = *p_++;
  if (!is_digit(c)) return std::unexpected(error(kInvalidNumber));
  std::int64_t exp = c - '0';
  while (is_digit(peek())) {
    ++p_;
    exp = exp * 10 + (p_[-1] - '0');
    if (exp > std::numeric_limits<std::int32_t>::max()) {
      // An exponent beyond 32 bits: infinity is refused, anything else is a zero.
      if (nonzero && positive_exp) return std::unexpected(error("number out of range"));
      while (is_digit(peek())) ++p_;
      zero_result = true;
      return {};
    }
  }
  return {};
}

std::expected<Number, std::string> Cursor::parse_float(bool positive, const char* start, bool nonzero) {
  // The cursor stands after the integer digits that fitted 64 bits; the rest of the number
  // is checked here and its value taken from the whole text at once.
  while (is_digit(peek())) ++p_;
  if (peek() == '.') {
    ++p_;
    if (!is_digit(peek())) {
      return std::unexpected(peek_error(p_ == end_ ? kEofValue : kInvalidNumber));
    }
    while (is_digit(peek())) {
      nonzero = nonzero || *p_ != '0';
      ++p_;
    }
  }
  bool zero_result = false;
  if (peek() == 'e' || peek() == 'E') {
    if (auto st = scan_exponent(zero_result, nonzero); !st) return std::unexpected(std::move(st.error()));
  }
  Number n;
  n.cls = Number::Class::Float;
  if (zero_result || !nonzero) {
    n.f = positive ? 0.0 : -0.0;
    return n;
  }
  auto [ptr, ec] = std::from_chars(start, p_, n.f);
  if (ec == std::errc::result_out_of_range) {
    // Overflow is refused; a value too small for a double becomes a zero.
    std::string copy(start, p_);
    double d = std::strtod(copy.c_str(), nullptr);
    if (d == HUGE_VAL || d == -HUGE_VAL) return std::unexpected(error("number out of range"));
    n.f = d;
  } else if (ec != std::errc() || ptr != p_) {
    return std::unexpected(error(kInvalidNumber));
  }
  if (n.f == HUGE_VAL || n.f == -HUGE_VAL) return std::unexpected(error("number out of range"));
  return n;
}

std::expected<Number, std::string> Cursor::parse_integer(bool positive) {
  const char* start = positive ? p_ : p_ - 1;
  if (p_ == end_) return std::unexpected(error(kEofValue));
  char c = *p_++;
  std::uint64_t sig = 0;
  if (c == '0') {
    if (is_digit(peek())) return std::unexpected(peek_error(kInvalidNumber));
  } else if (c >= '1' && c <= '9') {
    sig = static_cast<std::uint64_t>(c - '0');
    while (is_digit(peek())) {
      std::uint64_t d = static_cast<std::uint64_t>(*p_ - '0');
      if (sig > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return parse_float(positive, start, true);
      sig = sig * 10 + d;
      ++p_;
    }
  } else {
    return std::unexpected(error(kInvalidNumber));
  }
  int next = peek();
  if (next == '.' || next == 'e' || next == 'E') return parse_float(positive, start, sig != 0);
  Number n;
  if (positive) {
    n.cls = Number::Class::UInt;
    n.u = sig;
  } else if (sig == 0) {
    // -0 is not an integer: it stays a negative floating-point zero.
    n.cls = Number::Class::Float;
    n.f = -0.0;
  } else if (sig <= (std::uint64_t{1} << 63)) {
    n.cls = Number::Class::Int;
    n.i = sig == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(sig);
  } else {
    n.cls = Number::Class::Float;
    n.f = -static_cast<double>(sig);
  }
  return n;
}

std::expected<Number, std::string> Cursor::parse_number() {
  if (*p_ == '-') {
    ++p_;
    return parse_integer(false);
  }
  return parse_integer(true);
}

Status Cursor::skip_number() {
  char c = p_ == end_ ? '\0' : *p_++;
  if (c == '0') {
    if (is_digit(peek())) return std::unexpected(peek_error(kInvalidNumber));
  } else if (c >= '1' && c <= '9') {
    while (is_digit(peek())) ++p_;
  } else {
    return std::unexpected(error(kInvalidNumber));
  }
  if (peek() == '.') {
    ++p_;
    if (!is_digit(peek())) return std::unexpected(peek_error(kInvalidNumber));
    while (is_digit(peek())) ++p_;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++p_;
    if (peek() == '+' || peek() == '-') ++p_;
    char d = p_ == end_ ? '\0' : *p_++;
    if (!is_digit(d)) return std::unexpected(error(kInvalidNumber));
    while (is_digit(peek())) ++p_;
  }
  return {};
}

Status Cursor::skip_value() {
  // The open containers live in frames_, not on the call stack, so no depth of input can
  // exhaust the stack; the nesting budget is not spent here.
  const std::size_t base = frames_.size();
  auto fail = [&](std::string msg) -> Status {
    frames_.resize(base);
    return std::unexpected(std::move(msg));
  };
  for (;;) {
    int c = peek_ws();
    bool opened = false;
    switch (c) {
      case -1: return fail(peek_error(kEofValue));
      case 'n': ++p_; if (auto st = parse_ident("ull"); !st) return fail(st.error()); break;
      case 't': ++p_; if (auto st = parse_ident("rue"); !st) return fail(st.error()); break;
      case 'f': ++p_; if (auto st = parse_ident("alse"); !st) return fail(st.error()); break;
      case '-': ++p_; if (auto st = skip_number(); !st) return fail(st.error()); break;
      case '"': ++p_; if (auto st = skip_str(); !st) return fail(st.error()); break;
      case '[':
      case '{':
        ++p_;
        frames_.push_back(static_cast<char>(c));
        opened = true;
        break;
      default:
        if (is_digit(c)) {
          if (auto st = skip_number(); !st) return fail(st.error());
          break;
        }
        return fail(peek_error("expected value"));
    }
    // After a value: close containers that end here, then expect the next member or element.
    bool accept_comma = !opened;
    for (;;) {
      if (frames_.size() == base) return {};
      char frame = frames_.back();
      int d = peek_ws();
      if (d == ',' && accept_comma) {
        ++p_;
        break;
      }
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        ++p_;
        frames_.pop_back();
        accept_comma = true;
        continue;
      }
      if (d == -1) return fail(peek_error(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object"));
      if (accept_comma) return fail(peek_error(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`"));
      break;  // first element or member of a container just opened
    }
    if (frames_.back() == '{') {
      int k = peek_ws();
      if (k == '"') {
        ++p_;
      } else {
        return fail(peek_error(k == -1 ? "EOF while parsing an object" : "key must be a string"));
      }
      if (auto st = skip_str(); !st) return fail(st.error());
      int colon = peek_ws();
      if (colon == ':') {
        ++p_;
      } else {
        return fail(peek_error(colon == -1 ? "EOF while parsing an object" : "expected `:`"));
      }
    }
  }
}

std::expected<bool, std::string> Cursor::seq_has_next_full(bool& first) {
  int c = peek_ws();
  if (c == -1) return std::unexpected(peek_error("EOF while parsing a list"));
  if (c == ']') return false;
  if (first) {
    first = false;
    return true;
  }
  if (c != ',') return std::unexpected(peek_error("expected `,` or `]`"));
  ++p_;
  int d = peek_ws();
  if (d == ']') return std::unexpected(peek_error("trailing comma"));
  if (d == -1) return std::unexpected(peek_error(kEofValue));
  return true;
}

Status Cursor::end_seq_full() {
  int c = peek_ws();
  if (c == ']') {
    ++p_;
    return {};
  }
  if (c == ',') {
    ++p_;
    return std::unexpected(peek_error(peek_ws() == ']' ? "trailing comma" : "trailing characters"));
  }
  if (c == -1) return std::unexpected(peek_error("EOF while parsing a list"));
  return std::unexpected(peek_error("trailing characters"));
}

std::expected<Cursor::Key, std::string> Cursor::map_next_key_full(bool& first) {
  int c = peek_ws();
  if (c == '}') return Key{};
  if (c == ',' && !first) {
    ++p_;
    c = peek_ws();
  } else if (c == -1) {
    return std::unexpected(peek_error("EOF while parsing an object"));
  } else if (first) {
    first = false;
  } else {
    return std::unexpected(peek_error("expected `,` or `}`"));
  }
  if (c == '"') {
    ++p_;
    auto s = parse_str();
    if (!s) return std::unexpected(std::move(s.error()));
    return Key{true, *s};
  }
  if (c == '}') return std::unexpected(peek_error("trailing comma"));
  if (c == -1) return std::unexpected(peek_error(kEofValue));
  return std::unexpected(peek_error("key must be a string"));
}

Status Cursor::map_colon_full() {
  int c = peek_ws();
  if (c == ':') {
    ++p_;
    return {};
  }
  return std::unexpected(peek_error(c == -1 ? "EOF while parsing an object" : "expected `:`"));
}

Status Cursor::end_map_full() {
  int c = peek_ws();
  if (c == '}') {
    ++p_;
    return {};
  }
  if (c == ',') return std::unexpected(peek_error("trailing comma"));
  if (c == -1) return std::unexpected(peek_error("EOF while parsing an object"));
  return std::unexpected(peek_error("trailing characters"));
}

Status Cursor::end() {
  if (peek_ws() != -1) return std::unexpected(peek_error("trailing characters"));
  return {};
}

}  // namespace kobrant::json
