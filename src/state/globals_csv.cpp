/*
 * Parses globals.csv text into a header and records, and answers a lookup of one named row's
 * NumberValue or BooleanValue. read_csv splits the text into lines, drops a byte-order mark from
 * each line's start, skips blank lines and splits the rest into cells; the first line kept is the
 * header. Each lookup parses the whole text again. It finds the Name column and the wanted column
 * by exact header match, takes the first record whose Name cell matches exactly, and trims white
 * space from the value cell before reading it.
 */
#include "state/globals_csv.hpp"

#include <charconv>
#include <optional>

#include "state/calib_quote.hpp"

namespace kobrant {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The length of the Unicode white-space character that starts `s`, or 0.
std::size_t space_at_front(std::string_view s) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0d)) return 1;
  // 0xc2 0x85 and 0xc2 0xa0 are the UTF-8 forms of U+0085 and U+00A0.
  if (s.size() >= 2 && b0 == 0xc2) {
    const auto b1 = static_cast<unsigned char>(s[1]);
    if (b1 == 0x85 || b1 == 0xa0) return 2;
  }
  if (s.size() >= 3) {
    const auto b1 = static_cast<unsigned char>(s[1]);
    const auto b2 = static_cast<unsigned char>(s[2]);
    if (b0 == 0xe1 && b1 == 0x9a && b2 == 0x80) return 3;  // U+1680
    if (b0 == 0xe2 && b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8a) || b2 == 0xa8 || b2 == 0xa9 ||
                                     b2 == 0xaf))
      return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
    if (b0 == 0xe2 && b1 == 0x81 && b2 == 0x9f) return 3;  // U+205F
    if (b0 == 0xe3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
  }
  return 0;
}

// The same at the end of `s`: step back over UTF-8 continuation bytes to a character's start.
std::size_t space_at_back(std::string_view s) {
  // A tail counts only if it is exactly one white-space character: for "a\xc2\xa0", the 1-byte
  // tail "\xa0" gives 0 and the 2-byte tail gives 2, so 2 is returned.
  for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len) {
    const std::string_view tail = s.substr(s.size() - len);
    if (space_at_front(tail) == len) return len;
  }
  return 0;
}

std::string_view trim(std::string_view s) {
  while (std::size_t n = space_at_front(s)) s.remove_prefix(n);
  while (std::size_t n = space_at_back(s)) s.remove_suffix(n);
  return s;
}

bool blank(std::string_view line) { return trim(line).empty(); }

std::vector<std::string> split_cells(std::string_view line) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  // A quote opens or closes quoting anywhere in a cell, not only at its start: a"b,c"d gives the
  // one cell ab,cd. A quote left open runs to the end of the line. Cells are not trimmed here.
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        cell += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        cell += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cells.push_back(std::move(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  // The last cell is always pushed, so "a," gives two cells, the second empty.
  cells.push_back(std::move(cell));
  return cells;
}

std::optional<std::int32_t> decimal_i32(std::string_view s) {
  // An optional sign, then digits; from_chars itself takes only '-'.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    // from_chars would take the '-' left after a stripped '+', so "+-5" is refused here; "+5"
    // reads as 5.
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Empty text, text out of the i32 range, and trailing characters all give nullopt.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

struct Columns {
  std::size_t name;
  std::size_t wanted;
};

std::expected<Columns, std::string> columns(const CsvTable& table, std::string_view wanted) {
  auto find = [&](std::string_view h) -> std::optional<std::size_t> {
    // The first header cell that matches wins; later duplicates are never reached.
    for (std::size_t i = 0; i < table.header.size(); ++i)
      if (table.header[i] == h) return i;
    return std::nullopt;
  };
  const auto name = find("Name");
  if (!name) return std::unexpected(std::string("globals.csv: no Name"));
  const auto col = find(wanted);
  if (!col) return std::unexpected("globals.csv: no " + std::string(wanted));
  return Columns{*name, *col};
}

const std::vector<std::string>* find_row(const CsvTable& table, std::size_t name_col,
                                         std::string_view name) {
  for (const auto& record : table.records)
    if (record.size() > name_col && record[name_col] == name) return &record;
  return nullptr;
}

std::string missing(std::string_view name) {
  return "globals.csv: " + std::string(name) + " missing";
}

}  // namespace

CsvTable read_csv(std::string_view text) {
  CsvTable table;
  bool first = true;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Lines split only at '\n', so a "\r\n" ending leaves '\r' on the last cell. The value cell's
    // trim removes it, because 0x0d is white space.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.starts_with(kBom)) line.remove_prefix(kBom.size());
    if (blank(line)) continue;
    if (first) {
      table.header = split_cells(line);
      first = false;
    } else {
      table.records.push_back(split_cells(line));
    }
  }
  return table;
}

std::expected<std::int32_t, std::string> globals_number(std::string_view csv, std::string_view name) {
  const CsvTable table = read_csv(csv);
  auto cols = columns(table, "NumberValue");
  if (!cols) return std::unexpected(std::move(cols.error()));
  const auto* row = find_row(table, cols->name, name);
  // Unlike the boolean lookup, a row too short for the value cell counts as missing.
  if (row == nullptr || row->size() <= cols->wanted) return std::unexpected(missing(name));
  if (auto v = decimal_i32(trim((*row)[cols->wanted]))) return *v;
  return std::unexpected(missing(name));
}

std::expected<bool, std::string> globals_boolean(std::string_view csv, std::string_view name) {
  const CsvTable table = read_csv(csv);
  auto cols = columns(table, "BooleanValue");
  if (!cols) return std::unexpected(std::move(cols.error()));
  const auto* row = find_row(table, cols->name, name);
  if (row == nullptr) return std::unexpected(missing(name));
  if (row->size() <= cols->wanted) return false;
  const std::string_view cell = trim((*row)[cols->wanted]);
  // Only these exact spellings are accepted; "True" falls through to the quoted error.
  if (cell.empty() || cell == "FALSE" || cell == "false") return false;
  if (cell == "TRUE" || cell == "true") return true;
  return std::unexpected("globals.csv: " + std::string(name) + " BooleanValue " +
                         calib_quoted(cell) + " is not a boolean");
}

}  // namespace kobrant
