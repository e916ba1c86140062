/*
 * Splits CSV text into lines and drops blank lines and any leading kBom. The first kept line
 * becomes the header, the second is skipped, and the rest are split into records by csv_record.
 * Trimming recognises one-byte ASCII white space and a set of two- and three-byte UTF-8 sequences.
 * parse_i32 turns a decimal field into a 32-bit integer, with fixed refusal texts.
 */
#include "cardtable/csv.hpp"

#include <limits>

namespace kobrant::csv {

namespace {

// The byte length of the white-space character at the front of `s`, or 0.
std::size_t space_at_front(std::string_view s) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  // The ASCII space and the control range from tab to carriage return each count as one byte.
  if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0d)) return 1;
  if (s.size() >= 2 && b0 == 0xc2) {
    const auto b1 = static_cast<unsigned char>(s[1]);
    if (b1 == 0x85 || b1 == 0xa0) return 2;
  }
  if (s.size() >= 3) {
    const auto b1 = static_cast<unsigned char>(s[1]);
    const auto b2 = static_cast<unsigned char>(s[2]);
    if (b0 == 0xe1 && b1 == 0x9a && b2 == 0x80) return 3;  // U+1680
    if (b0 == 0xe2 && b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8a) || b2 == 0xa8 || b2 == 0xa9 || b2 == 0xaf))
      return 3;                                             // U+2000..U+200A, U+2028, U+2029, U+202F
    if (b0 == 0xe2 && b1 == 0x81 && b2 == 0x9f) return 3;  // U+205F
    if (b0 == 0xe3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
  }
  return 0;
}

// Tries suffixes of one, two and three bytes, and returns the first length whose suffix is exactly
// one space character. Example: a string ending in a two-byte space fails at length 1 and matches
// at length 2.
std::size_t space_at_back(std::string_view s) {
  for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len)
    if (space_at_front(s.substr(s.size() - len)) == len) return len;
  return 0;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

// Strips repeatedly, so several spaces of mixed byte widths at either end are all removed.
std::string_view trim(std::string_view s) {
  while (std::size_t n = space_at_front(s)) s.remove_prefix(n);
  while (std::size_t n = space_at_back(s)) s.remove_suffix(n);
  return s;
}

// A quote outside quotes opens quoting anywhere in a field, not only at its start. Example:
// a,"b,""c""" gives the two fields a and b,"c". An empty line gives one empty field.
std::vector<std::string> csv_record(std::string_view line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(std::move(field));
  return fields;
}

CsvTable read_csv(std::string_view text) {
  CsvTable table;
  std::size_t kept = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    // The carriage return is removed only from lines that ended in a newline.
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    while (line.starts_with(kBom)) line.remove_prefix(kBom.size());
    if (trim(line).empty()) continue;
    // kept counts only non-blank lines, so blank lines never shift which line is the header or the
    // type row.
    if (kept == 0)
      table.header = csv_record(line);
    else if (kept >= 2)  // the type row under the header is not read
      table.records.push_back(csv_record(line));
    ++kept;
  }
  return table;
}

std::expected<std::int32_t, std::string> parse_i32(std::string_view s) {
  if (s.empty()) return std::unexpected("cannot parse integer from empty string");
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
    if (s.empty()) return std::unexpected("invalid digit found in string");
  }
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::unexpected("invalid digit found in string");
    // Each digit is added with the sign already applied, so -2147483648 is reached without passing
    // through +2147483648.
    v = v * 10 + (negative ? -(c - '0') : (c - '0'));
    // Both limits are checked after every digit, so the 64-bit accumulator never overflows.
    // Example: "2147483648" is refused as too large at its last digit.
    if (v > std::numeric_limits<std::int32_t>::max()) return std::unexpected("number too large to fit in target type");
    if (v < std::numeric_limits<std::int32_t>::min()) return std::unexpected("number too small to fit in target type");
  }
  return static_cast<std::int32_t>(v);
}

}  // namespace kobrant::csv
