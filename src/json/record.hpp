#pragma once
// The record engine. A record is declared once, as data: its name and its fields in
// declaration order, each with a key (and at most one alias), the member it fills and its
// presence rule. From that one declaration come the key matcher, the text reader and the
// kept-value reader (each in map and array form), and the writer.
//
//   struct RawThing {
//     std::optional<std::int32_t> number;
//     std::vector<std::string> tags;
//     static constexpr auto json_record() {
//       return json::record<RawThing>("RawThing",
//                                     json::optional("number", &RawThing::number),
//                                     json::defaulted("tags", &RawThing::tags));
//     }
//   };
//
// A field's value kind follows from its C++ type through `Codec<T>`: integers (i8 to u64, read
// exactly), bool, std::string, lists (std::vector, or a container that opts in through IsList),
// std::optional and std::unique_ptr (null gives no value), std::array (an array of exactly N),
// std::pair and std::tuple (a tuple of size 2 or 3), std::map from string (a map, later repeat
// wins), json::Value (kept unread), declared records, enums that declare their variant names,
// enums whose variants carry data (a std::variant of declared variants, below), and types saved
// through another (Via). A type that really reads differently specialises Codec.
//
// A record whose type cannot carry the declaration (it lives below the engine's users) is
// declared beside it: `template <> struct json::Declared<Vec2> { static constexpr auto
// json_record() {...} };`.
//
// An enum whose variants carry data is a std::variant whose alternatives are declared as
// variants, each named "Enum::Variant":
//
//   struct Flight { Vec2 pos; static constexpr auto json_record() {
//     return json::struct_variant<Flight>("Motion::Flight", json::required("pos", &Flight::pos)); } };
//   struct Pulsing { Pulse pulse; static constexpr auto json_record() {
//     return json::newtype_variant<Pulsing>("Motion::Pulsing", &Pulsing::pulse); } };
//   struct Shove { EntityId id; Vec2 by; static constexpr auto json_record() {
//     return json::tuple_variant<Shove>("Motion::Shove", json::element(&Shove::id), json::element(&Shove::by)); } };
//   struct Still { static constexpr auto json_record() { return json::unit_variant<Still>("Motion::Still"); } };
//   using Motion = std::variant<Flight, Pulsing, Shove, Still>;
//
// A unit variant is written as its name, any other as an object of one key, the name, holding
// the payload: a struct variant's fields as an object, a tuple variant's values as an array, a
// newtype variant's one value as itself. Reading follows the snapshot's rules: a unit variant
// is also read from {"Name":null}; a struct payload also from an array, from text only.
#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json/cursor.hpp"
#include "json/found.hpp"
#include "json/parse.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace kobrant::json {

// ---------------------------------------------------------------------------------------------
// Declarations

enum class Presence : std::uint8_t {
  Required,   // an absent key is refused; the array form needs the element
  Optional,   // an absent key or null gives no value; the array form needs the element
  Defaulted,  // an absent key or a missing trailing element keeps the member's initial value
};

template <class R, class M>
struct Field {
  using Record = R;
  using Member = M;
  std::string_view key;
  M R::*member;
  Presence presence;
  bool may_end = false;  // the array form may end before this field
  std::string_view alias = {};
  bool omit_when_empty = false;  // the writer leaves an empty list out
  std::string_view type_name = {};  // an integer's name in messages, where it is not its width's

  constexpr Field with_alias(std::string_view a) const {
    Field f = *this;
    f.alias = a;
    return f;
  }
  constexpr Field omitted_when_empty() const {
    Field f = *this;
    f.omit_when_empty = true;
    return f;
  }
  // A platform size read as a u64 but named "usize".
  constexpr Field with_type_name(std::string_view t) const {
    Field f = *this;
    f.type_name = t;
    return f;
  }
};

template <class T>
struct is_nullable : std::false_type {};
template <class T>
struct is_nullable<std::optional<T>> : std::true_type {};
template <class T>
struct is_nullable<std::unique_ptr<T>> : std::true_type {};

template <class R, class M>
constexpr Field<R, M> required(std::string_view key, M R::*member) {
  return {key, member, Presence::Required};
}
// Optional: null and an absent key give no value; in the array form the element must stand.
template <class R, class M>
constexpr Field<R, M> optional(std::string_view key, M R::*member) {
  static_assert(is_nullable<M>::value, "an optional field holds std::optional or std::unique_ptr");
  return {key, member, Presence::Optional};
}
// Optional, and the array form may also end before it.
template <class R, class M>
constexpr Field<R, M> optional_may_end(std::string_view key, M R::*member) {
  static_assert(is_nullable<M>::value, "an optional field holds std::optional or std::unique_ptr");
  return {key, member, Presence::Optional, true};
}
// Defaulted: the member's initial value stands when the key or the trailing element is absent.
template <class R, class M>
constexpr Field<R, M> defaulted(std::string_view key, M R::*member) {
  return {key, member, Presence::Defaulted, true};
}
// One value of a tuple variant: no key, always present.
template <class R, class M>
constexpr Field<R, M> element(M R::*member) {
  return {{}, member, Presence::Required};
}

// The fields of a declaration, flat: std::tuple nests one level per element, and its
// constructors and std::get cost the compiler dearly on a record of a hundred fields.
namespace detail {
template <std::size_t I, class T>
struct FieldLeaf {
  T value;
};
template <class Seq, class... F>
struct FieldsImpl;
template <std::size_t... I, class... F>
struct FieldsImpl<std::index_sequence<I...>, F...> : FieldLeaf<I, F>... {
  constexpr explicit FieldsImpl(F... f) : FieldLeaf<I, F>{f}... {}
  // Calls fn(field) for each field in declaration order.
  template <class Fn>
  constexpr void each([[maybe_unused]] Fn&& fn) const {
    (fn(static_cast<const FieldLeaf<I, F>&>(*this).value), ...);
  }
};
template <std::size_t I, class T>
constexpr const T& field_at(const FieldLeaf<I, T>& leaf) {
  return leaf.value;
}
}  // namespace detail

template <class... F>
struct Fields : detail::FieldsImpl<std::index_sequence_for<F...>, F...> {
  using detail::FieldsImpl<std::index_sequence_for<F...>, F...>::FieldsImpl;
  static constexpr std::size_t size = sizeof...(F);
};

// What a declaration describes: a record, or one variant of an enum whose variants carry data.
enum class DeclKind : std::uint8_t { Record, Unit, Newtype, Struct, Tuple };

template <class R, class... F>
struct RecordDecl {
  DeclKind kind;
  std::string_view prefix;  // "struct ", "struct variant ", "tuple variant "
  std::string_view name;    // a variant's is "Enum::Variant"
  Fields<F...> fields;
};

template <class R, class... F>
constexpr RecordDecl<R, F...> record(std::string_view name, F... fields) {
  return {DeclKind::Record, "struct ", name, Fields<F...>(fields...)};
}
template <class R, class... F>
constexpr RecordDecl<R, F...> record_with_prefix(std::string_view prefix, std::string_view name, F... fields) {
  return {DeclKind::Record, prefix, name, Fields<F...>(fields...)};
}
template <class R, class... F>
constexpr RecordDecl<R, F...> struct_variant(std::string_view name, F... fields) {
  return {DeclKind::Struct, "struct variant ", name, Fields<F...>(fields...)};
}
template <class R, class... F>
constexpr RecordDecl<R, F...> tuple_variant(std::string_view name, F... elements) {
  return {DeclKind::Tuple, "tuple variant ", name, Fields<F...>(elements...)};
}
template <class R, class M>
constexpr RecordDecl<R, Field<R, M>> newtype_variant(std::string_view name, M R::*member) {
  return {DeclKind::Newtype, "newtype variant ", name, Fields<Field<R, M>>(element(member))};
}
template <class R>
constexpr RecordDecl<R> unit_variant(std::string_view name) {
  return {DeclKind::Unit, "unit variant ", name, Fields<>()};
}

// The declaration of a record whose own type cannot carry it (specialised beside the type).
template <class T>
struct Declared {};

template <class R>
concept declared_record = requires { R::json_record(); } || requires { Declared<R>::json_record(); };

template <class R>
constexpr auto decl_of() {
  if constexpr (requires { R::json_record(); }) {
    return R::json_record();
  } else {
    return Declared<R>::json_record();
  }
}

// ---------------------------------------------------------------------------------------------
// Shared non-template pieces (record.cpp)

namespace detail {

// The invalid-type refusal for the value at the cursor: a scalar is consumed so the message
// can describe it; a bracket is not.
std::string invalid_type_here(Cursor& c, std::string_view expected);
std::string eof_value(const Cursor& c);

// Exact-byte key lookup: the keys and aliases of one record, hashed once. A key is taken as
// its length and its first and last eight bytes, which for a key of up to sixteen bytes are
// the key itself: only a longer key is compared byte by byte.
class KeyIndex {
 public:
  KeyIndex(const std::string_view* keys, const std::uint16_t* fields, std::size_t count, std::size_t ignore);
  [[gnu::always_inline]] std::size_t find(std::string_view key) const { return find(key, ignore_); }
  // The same, trying the field `guess` first (the one that follows the last key read).
  [[gnu::always_inline]] std::size_t find(std::string_view key, std::size_t guess) const {
    const Words w = words(key);
    if (guess < by_field_.size()) {
      const Slot& g = by_field_[guess];
      if (g.a == w.a && g.b == w.b && g.key.size() == key.size() && (key.size() <= 16 || g.key == key)) return guess;
    }
    const std::uint64_t h = hash(w, key.size());
    for (std::size_t slot = h & mask_;; slot = (slot + 1) & mask_) {
      const Slot& s = slots_[slot];
      if (s.field == kEmpty) return ignore_;
      if (s.a == w.a && s.b == w.b && s.key.size() == key.size() && (key.size() <= 16 || s.key == key)) return s.field;
    }
  }

 private:
  static constexpr std::uint16_t kEmpty = 0xFFFF;
  struct Words {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
  };
  static Words words(std::string_view key) {
    const char* d = key.data();
    const std::size_t n = key.size();
    Words w;
    if (n >= 8) {
      std::memcpy(&w.a, d, 8);
      std::memcpy(&w.b, d + n - 8, 8);
    } else if (n >= 4) {
      std::uint32_t x = 0;
      std::uint32_t y = 0;
      std::memcpy(&x, d, 4);
      std::memcpy(&y, d + n - 4, 4);
      w.a = x;
      w.b = y;
    } else if (n > 0) {
      w.a = static_cast<unsigned char>(d[0]) | static_cast<std::uint64_t>(static_cast<unsigned char>(d[n / 2])) << 8 |
            static_cast<std::uint64_t>(static_cast<unsigned char>(d[n - 1])) << 16;
    }
    return w;
  }
  static std::uint64_t hash(Words w, std::size_t n) {
    std::uint64_t h = (w.a * 0x9E3779B97F4A7C15ull) ^ ((w.b + n) * 0xC2B2AE3D27D4EB4Full);
    return h ^ (h >> 29);
  }
  struct Slot {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::string_view key;
    std::uint16_t field = kEmpty;
  };
  std::vector<Slot> slots_;
  std::vector<Slot> by_field_;  // each field's declared key
  std::size_t mask_ = 0;
  std::size_t ignore_;
};

Status read_int_text(Cursor& c, std::int64_t min, std::uint64_t max, std::string_view name, Number& out);
Status read_int_value(const Value& v, std::int64_t min, std::uint64_t max, std::string_view name, Number& out);

}  // namespace detail

template <class T, class = void>
struct Codec;

// ---------------------------------------------------------------------------------------------
// Scalars

template <class T>
constexpr std::string_view int_name() {
  constexpr bool s = std::is_signed_v<T>;
  if constexpr (sizeof(T) == 1) return s ? "i8" : "u8";
  else if constexpr (sizeof(T) == 2) return s ? "i16" : "u16";
  else if constexpr (sizeof(T) == 4) return s ? "i32" : "u32";
  else return s ? "i64" : "u64";
}

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr std::int64_t kMin = static_cast<std::int64_t>(std::numeric_limits<T>::min());
  static constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  static std::string expecting() { return std::string(int_name<T>()); }
  static T from(const Number& n) {
    return n.cls == Number::Class::UInt ? static_cast<T>(n.u) : static_cast<T>(n.i);
  }
  [[gnu::always_inline]] static Status read_text(Cursor& c, T& out) { return read_text_as(c, out, int_name<T>()); }
  static Status read_value(Value& v, T& out) { return read_value_as(v, out, int_name<T>()); }
  // The same under another name in messages ("usize").
  [[gnu::always_inline]] static Status read_text_as(Cursor& c, T& out, std::string_view name) {
    // The common case: a short plain integer in range.
    std::int64_t small = 0;
    c.peek_ws();
    if (c.try_small_int(small)) {
      if (small >= kMin && (small <= 0 || static_cast<std::uint64_t>(small) <= kMax)) [[likely]] {
        out = static_cast<T>(small);
        return {};
      }
      return std::unexpected(c.error(invalid_value(found_int(small), name)));
    }
    return read_text_full(c, out, name);
  }
  [[gnu::noinline]] static Status read_text_full(Cursor& c, T& out, std::string_view name) {
    Number n;
    if (auto st = detail::read_int_text(c, kMin, kMax, name, n); !st) return st;
    out = from(n);
    return {};
  }
  static Status read_value_as(Value& v, T& out, std::string_view name) {
    Number n;
    if (auto st = detail::read_int_value(v, kMin, kMax, name, n); !st) return st;
    out = from(n);
    return {};
  }
  static void write(Writer& w, const T& v) {
    if constexpr (std::is_signed_v<T>) w.sint(v);
    else w.uint(v);
  }
};

template <>
struct Codec<bool> {
  static std::string expecting() { return "a boolean"; }
  [[gnu::always_inline]] static Status read_text(Cursor& c, bool& out) {
    int p = c.peek_ws();
    if (p == 't' && c.try_literal("true")) {
      out = true;
      return {};
    }
    if (p == 'f' && c.try_literal("false")) {
      out = false;
      return {};
    }
    return read_text_full(c, out);
  }
  static Status read_text_full(Cursor& c, bool& out);
  static Status read_value(Value& v, bool& out);
  static void write(Writer& w, bool v) { w.boolean(v); }
};

template <>
struct Codec<std::string> {
  static std::string expecting() { return "a string"; }
  static Status read_text(Cursor& c, std::string& out);
  static Status read_value(Value& v, std::string& out);
  static void write(Writer& w, const std::string& v) { w.string(v); }
};

template <>
struct Codec<Value> {
  static std::string expecting() { return "any valid JSON value"; }
  static Status read_text(Cursor& c, Value& out) {
    auto v = parse_value(c);
    if (!v) return std::unexpected(std::move(v.error()));
    out = std::move(*v);
    return {};
  }
  static Status read_value(Value& v, Value& out) {
    out = std::move(v);
    return {};
  }
  static void write(Writer& w, const Value& v) { w.value(v); }
};

// ---------------------------------------------------------------------------------------------
// Containers

template <class T>
struct Codec<std::optional<T>> {
  static std::string expecting() { return Codec<T>::expecting(); }
  static Status read_text(Cursor& c, std::optional<T>& out) {
    if (c.peek_ws() == 'n') {
      c.bump();
      out.reset();
      return c.parse_ident("ull");
    }
    out.emplace();
    return Codec<T>::read_text(c, *out);
  }
  static Status read_value(Value& v, std::optional<T>& out) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    out.emplace();
    return Codec<T>::read_value(v, *out);
  }
  static void write(Writer& w, const std::optional<T>& v) {
    if (v) Codec<T>::write(w, *v);
    else w.null();
  }
};

// An owned record of its own kind (a recursive field): null ends the chain.
template <class T>
struct Codec<std::unique_ptr<T>> {
  static std::string expecting() { return Codec<T>::expecting(); }
  static Status read_text(Cursor& c, std::unique_ptr<T>& out) {
    if (c.peek_ws() == 'n') {
      c.bump();
      out.reset();
      return c.parse_ident("ull");
    }
    out = std::make_unique<T>();
    return Codec<T>::read_text(c, *out);
  }
  static Status read_value(Value& v, std::unique_ptr<T>& out) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    out = std::make_unique<T>();
    return Codec<T>::read_value(v, *out);
  }
  static void write(Writer& w, const std::unique_ptr<T>& v) {
    if (v) Codec<T>::write(w, *v);
    else w.null();
  }
};

// Lists: std::vector, and any container that opts in (value_type, clear, push_back, iteration).
template <class C>
struct IsList : std::false_type {};
template <class T, class A>
struct IsList<std::vector<T, A>> : std::true_type {};
// A list that is a column of a table, as long as the columns beside it.
template <class C>
struct IsColumn : std::false_type {};

// The writer's own form of a value, read without looking for faults: written exactly as the
// writer writes it (no whitespace, every key in declaration order, short plain integers), it is
// read straight; anything else gives false, leaving the value and the cursor anywhere, and the
// value is read again the long way, which finds the other form or the fault. A column of the
// entity table holds thousands of such values. `depth`: the levels the value opens, -1 for a
// type not read this way.
template <class T, class = void>
struct Plain {
  static constexpr int depth = -1;
};

template <class C>
  requires IsList<C>::value
struct Codec<C, void> {
  using T = typename C::value_type;
  static std::string expecting() { return "a sequence"; }
  // Reads in place where the container hands out a reference to its new last element.
  static Status read_element_text(Cursor& c, C& out) {
    if constexpr (requires { { out.emplace_back() } -> std::same_as<T&>; }) {
      return Codec<T>::read_text(c, out.emplace_back());
    } else {
      T e{};
      if (auto st = Codec<T>::read_text(c, e); !st) return st;
      out.push_back(std::move(e));
      return {};
    }
  }
  static Status read_element_value(Value& v, C& out) {
    if constexpr (requires { { out.emplace_back() } -> std::same_as<T&>; }) {
      return Codec<T>::read_value(v, out.emplace_back());
    } else {
      T e{};
      if (auto st = Codec<T>::read_value(v, e); !st) return st;
      out.push_back(std::move(e));
      return {};
    }
  }
  static Status read_text(Cursor& c, C& out) {
    int p = c.peek_ws();
    if (p == -1) return std::unexpected(detail::eof_value(c));
    if (p != '[') return std::unexpected(detail::invalid_type_here(c, "a sequence"));
    if (auto st = c.enter(); !st) return st;
    c.bump();
    out.clear();
    // A hint, never trusted far: a hostile text must not make every column huge.
    if constexpr (IsColumn<C>::value) out.reserve(std::min<std::size_t>(c.column_length, 1024));
    bool first = true;
    if constexpr (IsColumn<C>::value && Plain<T>::depth >= 0) {
      // The cells as the writer wrote them, while they come so (and where the long way would
      // not run out of nesting either); from the first that does not, the long way.
      if (c.depth_left() > Plain<T>::depth && c.peek() != ']') {
        for (;;) {
          const char* start = c.mark();
          if (!first && !c.try_byte(',')) break;
          const std::size_t at = out.size();
          out.push_back(T{});
          if (!Plain<T>::read(c, out[at])) {
            c.rewind(start);
            out.resize(at);
            break;
          }
          first = false;
        }
      }
    }
    for (;;) {
      auto more = c.seq_has_next(first);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (auto st = read_element_text(c, out); !st) return st;
    }
    if constexpr (IsColumn<C>::value) c.column_length = out.size();
    c.leave();
    return c.end_seq();
  }
  static Status read_value(Value& v, C& out) {
    Array* a = v.as_array();
    if (!a) return std::unexpected(invalid_type(found(v), "a sequence"));
    out.clear();
    out.reserve(a->size());
    for (Value& e : *a) {
      if (auto st = read_element_value(e, out); !st) return st;
    }
    return {};
  }
  static void write(Writer& w, const C& v) {
    if constexpr (std::is_same_v<T, bool>) {
      w.booleans(v.begin(), v.end(), v.size());
    } else if constexpr (std::is_integral_v<T>) {
      w.integers(v.begin(), v.end(), v.size());
    } else if constexpr (IsColumn<C>::value && Plain<T>::depth >= 0) {
      w.begin_array();
      for (const T& e : v) Plain<T>::write(w, e);
      w.end_array();
    } else {
      w.begin_array();
      for (const T& e : v) Codec<T>::write(w, e);
      w.end_array();
    }
  }
};

namespace detail {

// Arrays of a fixed number of elements (std::array, std::pair): too few elements give the
// invalid-length refusal with the number found; too many are refused as in a record's array form.
template <std::size_t N, class ReadText>
Status read_fixed_text(Cursor& c, std::string_view expected, ReadText&& read) {
  int p = c.peek_ws();
  if (p == -1) return std::unexpected(eof_value(c));
  if (p != '[') return std::unexpected(invalid_type_here(c, expected));
  if (auto st = c.enter(); !st) return st;
  c.bump();
  bool first = true;
  for (std::size_t i = 0; i < N; ++i) {
    auto more = c.seq_has_next(first);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) {
      (void)c.end_seq();
      return std::unexpected(c.error(invalid_length(i, expected)));
    }
    if (auto st = read(i); !st) return st;
  }
  c.leave();
  return c.end_seq();
}

template <std::size_t N, class ReadValue>
Status read_fixed_value(Value& v, std::string_view expected, ReadValue&& read) {
  Array* a = v.as_array();
  if (!a) return std::unexpected(invalid_type(found(v), expected));
  for (std::size_t i = 0; i < N; ++i) {
    if (i >= a->size()) return std::unexpected(invalid_length(i, expected));
    if (auto st = read(i, (*a)[i]); !st) return st;
  }
  if (a->size() > N) return std::unexpected(invalid_length(a->size(), "fewer elements in array"));
  return {};
}

}  // namespace detail

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static std::string expecting() { return "an array of length " + std::to_string(N); }
  static Status read_text(Cursor& c, std::array<T, N>& out) {
    return detail::read_fixed_text<N>(c, expecting(), [&](std::size_t i) { return Codec<T>::read_text(c, out[i]); });
  }
  static Status read_value(Value& v, std::array<T, N>& out) {
    return detail::read_fixed_value<N>(v, expecting(),
                                       [&](std::size_t i, Value& e) { return Codec<T>::read_value(e, out[i]); });
  }
  static void write(Writer& w, const std::array<T, N>& v) {
    w.begin_array();
    for (const T& e : v) Codec<T>::write(w, e);
    w.end_array();
  }
};

// Tuples: std::pair and std::tuple, an array of exactly their size ("a tuple of size 3").
template <class T>
struct IsTuple : std::false_type {};
template <class A, class B>
struct IsTuple<std::pair<A, B>> : std::true_type {};
template <class... Ts>
struct IsTuple<std::tuple<Ts...>> : std::true_type {};

template <class Tup>
  requires IsTuple<Tup>::value
struct Codec<Tup, void> {
  static constexpr std::size_t N = std::tuple_size_v<Tup>;
  static std::string expecting() { return "a tuple of size " + std::to_string(N); }
  template <std::size_t I>
  static Status element_text(Cursor& c, Tup& t) {
    return Codec<std::tuple_element_t<I, Tup>>::read_text(c, std::get<I>(t));
  }
  template <std::size_t I>
  static Status element_value(Value& v, Tup& t) {
    return Codec<std::tuple_element_t<I, Tup>>::read_value(v, std::get<I>(t));
  }
  template <std::size_t... I>
  static constexpr std::array<Status (*)(Cursor&, Tup&), N> text_fns(std::index_sequence<I...>) {
    return {&element_text<I>...};
  }
  template <std::size_t... I>
  static constexpr std::array<Status (*)(Value&, Tup&), N> value_fns(std::index_sequence<I...>) {
    return {&element_value<I>...};
  }
  static Status read_text(Cursor& c, Tup& out) {
    static constexpr auto fns = text_fns(std::make_index_sequence<N>{});
    return detail::read_fixed_text<N>(c, expecting(), [&](std::size_t i) { return fns[i](c, out); });
  }
  static Status read_value(Value& v, Tup& out) {
    static constexpr auto fns = value_fns(std::make_index_sequence<N>{});
    return detail::read_fixed_value<N>(v, expecting(), [&](std::size_t i, Value& e) { return fns[i](e, out); });
  }
  static void write(Writer& w, const Tup& v) {
    w.begin_array();
    std::apply([&](const auto&... e) { (Codec<std::remove_cvref_t<decltype(e)>>::write(w, e), ...); }, v);
    w.end_array();
  }
};

// A map from text keys: ordered by key bytes, a key repeated in one object keeps its later value.
template <class T>
struct Codec<std::map<std::string, T>> {
  static std::string expecting() { return "a map"; }
  static Status read_text(Cursor& c, std::map<std::string, T>& out) {
    int p = c.peek_ws();
    if (p == -1) return std::unexpected(detail::eof_value(c));
    if (p != '{') return std::unexpected(detail::invalid_type_here(c, "a map"));
    if (auto st = c.enter(); !st) return st;
    c.bump();
    out.clear();
    bool first = true;
    for (;;) {
      auto key = c.map_next_key(first);
      if (!key) return std::unexpected(std::move(key.error()));
      if (!key->present) break;
      std::string k(key->text);
      if (auto st = c.map_colon(); !st) return st;
      T value{};
      if (auto st = Codec<T>::read_text(c, value); !st) return st;
      out.insert_or_assign(std::move(k), std::move(value));
    }
    c.leave();
    return c.end_map();
  }
  static Status read_value(Value& v, std::map<std::string, T>& out) {
    Object* o = v.as_object();
    if (!o) return std::unexpected(invalid_type(found(v), "a map"));
    out.clear();
    for (Member& m : *o) {
      T value{};
      if (auto st = Codec<T>::read_value(m.second, value); !st) return st;
      out.emplace_hint(out.end(), std::move(m.first), std::move(value));
    }
    return {};
  }
  static void write(Writer& w, const std::map<std::string, T>& v) {
    w.begin_object();
    for (const auto& [k, e] : v) {
      w.key(k);
      Codec<T>::write(w, e);
    }
    w.end_object();
  }
};

// ---------------------------------------------------------------------------------------------
// Enums. The shared part reads the variant's name and says whether a payload follows; the
// payload itself is read by the enum's own Codec. A bare name is a unit variant; a variant that
// holds data is an object of one key, its name.

namespace detail {

enum class VariantKind : std::uint8_t { Unit, Newtype, Struct, Tuple };

struct EnumInfo {
  const std::string_view* names;
  const VariantKind* kinds;  // null: every variant is a unit variant
  std::size_t count;
  // How a key that is not a string is refused: as the JSON reader's variant identifier (the
  // card table's enums) or as a syntax error ("key must be a string").
  bool identifier_keys;
};

// From text. On success either the whole value was read (a unit variant) or the cursor stands
// after the colon of {"Name": and the payload must be read, then close_enum_text.
struct EnumText {
  std::size_t index = 0;
  bool payload = false;
};
std::expected<EnumText, std::string> read_enum_text(Cursor& c, const EnumInfo& e);
Status close_enum_text(Cursor& c);

// From a kept value: the variant and its payload, null for a unit variant.
struct EnumValue {
  std::size_t index = 0;
  Value* payload = nullptr;
};
std::expected<EnumValue, std::string> read_enum_value(Value& v, const EnumInfo& e);

std::expected<std::size_t, std::string> read_variant_text(Cursor& c, const std::string_view* names, std::size_t count);
std::expected<std::size_t, std::string> read_variant_value(Value& v, const std::string_view* names, std::size_t count);

}  // namespace detail

// Unit-variant enums of the card table: `static constexpr std::array<std::string_view, K>` of
// names returned by `json_enum_names(E)` (found by argument-dependent lookup), values 0..K-1.
// Read from the name as a string, or from an object of one key whose value is null.
template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>, std::void_t<decltype(json_enum_names(E{}))>>> {
  static constexpr auto names = json_enum_names(E{});
  static std::string expecting() { return "variant identifier"; }
  static Status read_text(Cursor& c, E& out) {
    auto i = detail::read_variant_text(c, names.data(), names.size());
    if (!i) return std::unexpected(std::move(i.error()));
    out = static_cast<E>(*i);
    return {};
  }
  static Status read_value(Value& v, E& out) {
    auto i = detail::read_variant_value(v, names.data(), names.size());
    if (!i) return std::unexpected(std::move(i.error()));
    out = static_cast<E>(*i);
    return {};
  }
  static void write(Writer& w, const E& v) { w.string(names[static_cast<std::size_t>(v)]); }
};

// Unit-variant enums of a snapshot, read by the rules the enums with data share:
// `json_variants(E)` returns `json::UnitVariants<K>{names}`.
template <std::size_t K>
struct UnitVariants {
  std::array<std::string_view, K> names;
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>, std::void_t<decltype(json_variants(E{}))>>> {
  static constexpr auto names = json_variants(E{}).names;
  static constexpr detail::EnumInfo info{names.data(), nullptr, names.size(), false};
  static std::string expecting() { return "string or map"; }
  static Status read_text(Cursor& c, E& out) {
    auto h = detail::read_enum_text(c, info);
    if (!h) return std::unexpected(std::move(h.error()));
    out = static_cast<E>(h->index);
    return {};
  }
  static Status read_value(Value& v, E& out) {
    auto h = detail::read_enum_value(v, info);
    if (!h) return std::unexpected(std::move(h.error()));
    out = static_cast<E>(h->index);
    return {};
  }
  static void write(Writer& w, const E& v) { w.string(names[static_cast<std::size_t>(v)]); }
};

// ---------------------------------------------------------------------------------------------
// Records

template <class R>
struct RecordInfo {
  static constexpr auto decl = decl_of<R>();
  static constexpr std::size_t N = decltype(decl.fields)::size;
  static constexpr DeclKind kind = decl.kind;
  static_assert(N < 0xFFFF);
  static_assert(kind != DeclKind::Newtype || N == 1);

  template <std::size_t I>
  static constexpr const auto& field() {
    return detail::field_at<I>(decl.fields);
  }
  template <std::size_t I>
  using member_t = typename std::remove_cvref_t<decltype(detail::field_at<I>(decl.fields))>::Member;

  template <std::size_t... I>
  static constexpr std::array<std::string_view, N> keys_of(std::index_sequence<I...>) {
    return {field<I>().key...};
  }
  static constexpr std::array<std::string_view, N> keys = keys_of(std::make_index_sequence<N>{});

  // Whether the array form may end before field i.
  template <std::size_t... I>
  static constexpr std::array<bool, N> ends_of(std::index_sequence<I...>) {
    return {field<I>().may_end...};
  }
  static constexpr std::array<bool, N> may_end = ends_of(std::make_index_sequence<N>{});
  template <std::size_t... I>
  static constexpr std::array<bool, N> required_of(std::index_sequence<I...>) {
    return {(field<I>().presence == Presence::Required)...};
  }
  static constexpr std::array<bool, N> required = required_of(std::make_index_sequence<N>{});

  // A variant's own name ("Flight" of "SpellMotion::Flight") and its kind.
  static constexpr std::string_view variant_name() {
    std::size_t at = decl.name.rfind("::");
    return at == std::string_view::npos ? decl.name : decl.name.substr(at + 2);
  }
  static constexpr detail::VariantKind variant_kind() {
    switch (kind) {
      case DeclKind::Newtype: return detail::VariantKind::Newtype;
      case DeclKind::Struct: return detail::VariantKind::Struct;
      case DeclKind::Tuple: return detail::VariantKind::Tuple;
      default: return detail::VariantKind::Unit;
    }
  }

  // "struct RawSpawner", "struct variant SpellMotion::Flight"
  static const std::string& name_text() {
    static const std::string text = std::string(decl.prefix) + std::string(decl.name);
    return text;
  }
  // "struct RawSpawner with 9 elements"
  static const std::string& count_text() {
    static const std::string text = name_text() + " with " + std::to_string(N) + (N == 1 ? " element" : " elements");
    return text;
  }

  // The key matcher: field number in declaration order, or N for a key that names no field.
  static std::size_t field_index(std::string_view key) { return key_index().find(key); }
  static const detail::KeyIndex& key_index() {
    static const detail::KeyIndex index = [] {
      std::vector<std::string_view> ks;
      std::vector<std::uint16_t> fs;
      add_keys(ks, fs, std::make_index_sequence<N>{});
      return detail::KeyIndex(ks.data(), fs.data(), ks.size(), N);
    }();
    return index;
  }
  template <std::size_t... I>
  static void add_keys(std::vector<std::string_view>& ks, std::vector<std::uint16_t>& fs, std::index_sequence<I...>) {
    auto one = [&](std::string_view key, std::string_view alias, std::size_t i) {
      ks.push_back(key);
      fs.push_back(static_cast<std::uint16_t>(i));
      if (!alias.empty()) {
        ks.push_back(alias);
        fs.push_back(static_cast<std::uint16_t>(i));
      }
    };
    (one(field<I>().key, field<I>().alias, I), ...);
  }

  // One reader per field, indexed by field number.
  using TextFn = Status (*)(Cursor&, R&);
  using ValueFn = Status (*)(Value&, R&);
  template <std::size_t I>
  static Status read_field_text(Cursor& c, R& r) {
    constexpr const auto& f = field<I>();
    if constexpr (!f.type_name.empty()) {
      return Codec<member_t<I>>::read_text_as(c, r.*(f.member), f.type_name);
    } else {
      return Codec<member_t<I>>::read_text(c, r.*(f.member));
    }
  }
  template <std::size_t I>
  static Status read_field_value(Value& v, R& r) {
    constexpr const auto& f = field<I>();
    if constexpr (!f.type_name.empty()) {
      return Codec<member_t<I>>::read_value_as(v, r.*(f.member), f.type_name);
    } else {
      return Codec<member_t<I>>::read_value(v, r.*(f.member));
    }
  }
  template <std::size_t... I>
  static constexpr std::array<TextFn, N> text_fns(std::index_sequence<I...>) {
    return {&read_field_text<I>...};
  }
  template <std::size_t... I>
  static constexpr std::array<ValueFn, N> value_fns(std::index_sequence<I...>) {
    return {&read_field_value<I>...};
  }
  static constexpr std::array<TextFn, N> text_readers = text_fns(std::make_index_sequence<N>{});
  static constexpr std::array<ValueFn, N> value_readers = value_fns(std::make_index_sequence<N>{});

  // After the closing brace: the first required field not met, in declaration order.
  static std::optional<std::size_t> first_missing(const bool* seen) {
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && required[i]) return i;
    }
    return std::nullopt;
  }
  // Where an array form ended before field i: the first later field that needs its element.
  static std::optional<std::size_t> first_needed(std::size_t i) {
    for (; i < N; ++i) {
      if (!may_end[i]) return i;
    }
    return std::nullopt;
  }

  // A field's key as written, quoted and with its colon: keys are plain names, made into text once.
  template <std::size_t I>
  static constexpr auto quoted_key = [] {
    constexpr std::string_view k = field<I>().key;
    std::array<char, k.size() + 4> out{};  // and a comma before it, for a member that follows another
    out[0] = ',';
    out[1] = '"';
    for (std::size_t i = 0; i < k.size(); ++i) {
      if (k[i] < 0x20 || k[i] == '"' || k[i] == '\\') throw "a declared key needs no escape";
      out[i + 2] = k[i];
    }
    out[k.size() + 2] = '"';
    out[k.size() + 3] = ':';
    return out;
  }();
  template <std::size_t... I>
  static constexpr std::array<std::string_view, N> quoted_keys_of(std::index_sequence<I...>) {
    return {std::string_view(quoted_key<I>.data() + 1, quoted_key<I>.size() - 1)...};
  }
  static constexpr std::array<std::string_view, N> quoted_keys = quoted_keys_of(std::make_index_sequence<N>{});

  // A small record's fields as the writer writes them, read straight in declaration order until
  // a key differs; `next` is then the first field not read this way.
  template <std::size_t I>
  [[gnu::always_inline]] static Status read_in_order(Cursor& c, R& r, bool& first, std::size_t& next) {
    if constexpr (I == N) {
      return {};
    } else {
      if (!c.try_member(quoted_keys[I], first)) return {};
      next = I + 1;
      if (auto st = read_field_text<I>(c, r); !st) return st;
      return read_in_order<I + 1>(c, r, first, next);
    }
  }

  static Status read_map_text(Cursor& c, R& r) {
    bool seen[N > 0 ? N : 1] = {};
    bool first = true;
    std::size_t next = 0;  // keys written by the writer come in declaration order
    if constexpr (N <= 16) {
      if (auto st = read_in_order<0>(c, r, first, next); !st) return st;
      // Every field met, as the writer leaves it: only the closing brace may follow.
      if (next == N && c.peek() == '}') {
        c.bump();
        c.leave();
        return {};
      }
      for (std::size_t i = 0; i < next; ++i) seen[i] = true;
    }
    const detail::KeyIndex& index = key_index();
    for (;;) {
      std::size_t i = N;
      if (next < N && c.try_member(quoted_keys[next], first)) {
        i = next;
        if (seen[i]) return std::unexpected(c.error_at(c.index() - 1, duplicate_field(keys[i])));
      } else {
        auto key = c.map_next_key(first);
        if (!key) return std::unexpected(std::move(key.error()));
        if (!key->present) break;
        i = index.find(key->text, next);
        if (i == N) {
          next = N;
          if (auto st = c.map_colon(); !st) return st;
          if (auto st = c.skip_value(); !st) return st;
          continue;
        }
        if (seen[i]) {
          // Refused before the value is looked at; the position is past the whitespace after the key.
          c.peek_ws();
          return std::unexpected(c.error(duplicate_field(keys[i])));
        }
        if (auto st = c.map_colon(); !st) return st;
      }
      seen[i] = true;
      next = i + 1;
      if (auto st = text_readers[i](c, r); !st) return st;
    }
    c.leave();
    if (auto st = c.end_map(); !st) return st;
    if (auto missing = first_missing(seen)) return std::unexpected(c.error(missing_field(keys[*missing])));
    return {};
  }

  static Status read_seq_text(Cursor& c, R& r) {
    bool first = true;
    for (std::size_t i = 0; i < N; ++i) {
      auto more = c.seq_has_next(first);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) {
        if (auto needed = first_needed(i)) {
          (void)c.end_seq();
          return std::unexpected(c.error(invalid_length(*needed, count_text())));
        }
        break;
      }
      if (auto st = text_readers[i](c, r); !st) return st;
    }
    c.leave();
    return c.end_seq();
  }

  static Status read_map_value(Object& o, R& r) {
    // Keys in byte order; a kept object holds each key once, so only an alias beside its
    // declared key can repeat a field here.
    bool seen[N > 0 ? N : 1] = {};
    for (Member& m : o) {
      std::size_t i = field_index(m.first);
      if (i == N) {
        m.second = Value();  // a member no field reads is released at once
        continue;
      }
      if (seen[i]) return std::unexpected(duplicate_field(keys[i]));
      seen[i] = true;
      if (auto st = value_readers[i](m.second, r); !st) return st;
    }
    if (auto missing = first_missing(seen)) return std::unexpected(missing_field(keys[*missing]));
    return {};
  }

  static Status read_seq_value(Array& a, R& r) {
    for (std::size_t i = 0; i < N; ++i) {
      if (i >= a.size()) {
        if (auto needed = first_needed(i)) return std::unexpected(invalid_length(*needed, count_text()));
        break;
      }
      if (auto st = value_readers[i](a[i], r); !st) return st;
    }
    if (a.size() > N) return std::unexpected(invalid_length(a.size(), "fewer elements in array"));
    return {};
  }

  // A record and a struct variant's payload from text: an object or an array; a tuple variant's
  // only an array; a newtype variant's its one value; a unit variant's null.
  static Status read_text(Cursor& c, R& r) {
    if constexpr (kind == DeclKind::Newtype) {
      return read_field_text<0>(c, r);
    } else if constexpr (kind == DeclKind::Unit) {
      int p = c.peek_ws();
      if (p == -1) return std::unexpected(detail::eof_value(c));
      if (p != 'n') return std::unexpected(detail::invalid_type_here(c, "unit"));
      c.bump();
      return c.parse_ident("ull");
    } else {
      int p = c.peek_ws();
      if (kind != DeclKind::Tuple && p == '{') {
        if (auto st = c.enter(); !st) return st;
        c.bump();
        return read_map_text(c, r);
      }
      if (p == '[') {
        if (auto st = c.enter(); !st) return st;
        c.bump();
        return read_seq_text(c, r);
      }
      if (p == -1) return std::unexpected(detail::eof_value(c));
      return std::unexpected(detail::invalid_type_here(c, name_text()));
    }
  }

  // From a kept value a variant's payload takes one form only: a struct variant's an object, a
  // tuple variant's a non-empty array (an empty one reads as no value at all).
  static Status read_value(Value& v, R& r) {
    if constexpr (kind == DeclKind::Newtype) {
      return read_field_value<0>(v, r);
    } else if constexpr (kind == DeclKind::Unit) {
      if (!v.is_null()) return std::unexpected(invalid_type(found(v), "unit"));
      return {};
    } else if constexpr (kind == DeclKind::Struct) {
      if (Object* o = v.as_object()) return read_map_value(*o, r);
      return std::unexpected(invalid_type(found(v), "struct variant"));
    } else if constexpr (kind == DeclKind::Tuple) {
      Array* a = v.as_array();
      if (!a) return std::unexpected(invalid_type(found(v), "tuple variant"));
      if (a->empty()) return std::unexpected(invalid_type("null", name_text()));
      return read_seq_value(*a, r);
    } else {
      if (Object* o = v.as_object()) return read_map_value(*o, r);
      if (Array* a = v.as_array()) return read_seq_value(*a, r);
      return std::unexpected(invalid_type(found(v), name_text()));
    }
  }

  template <std::size_t I>
  static void write_field(Writer& w, const R& r) {
    const auto& f = field<I>();
    const auto& m = r.*(f.member);
    if constexpr (requires { m.empty(); }) {
      if (f.omit_when_empty && m.empty()) return;
    }
    w.quoted_key(quoted_keys[I]);
    Codec<member_t<I>>::write(w, m);
  }
  // Where no field is ever left out, the members' separators are known: the first has none.
  template <std::size_t I>
  static void write_member(Writer& w, const R& r) {
    w.member(std::string_view(quoted_key<I>.data() + (I == 0 ? 1 : 0), quoted_key<I>.size() - (I == 0 ? 1 : 0)));
    Codec<member_t<I>>::write(w, r.*(field<I>().member));
  }
  template <std::size_t... I>
  static void write_members(Writer& w, const R& r, std::index_sequence<I...>) {
    (write_member<I>(w, r), ...);
  }
  template <std::size_t... I>
  static constexpr bool any_omitted(std::index_sequence<I...>) {
    return (field<I>().omit_when_empty || ...);
  }
  static constexpr bool omits = any_omitted(std::make_index_sequence<N>{});
  template <std::size_t I>
  static void write_element(Writer& w, const R& r) {
    Codec<member_t<I>>::write(w, r.*(field<I>().member));
  }
  template <std::size_t... I>
  static void write_fields(Writer& w, const R& r, std::index_sequence<I...>) {
    (write_field<I>(w, r), ...);
  }
  template <std::size_t... I>
  static void write_elements(Writer& w, const R& r, std::index_sequence<I...>) {
    (write_element<I>(w, r), ...);
  }
  // A record and a struct variant's payload as an object, a tuple variant's as an array.
  static void write(Writer& w, const R& r) {
    if constexpr (kind == DeclKind::Newtype) {
      write_element<0>(w, r);
    } else if constexpr (kind == DeclKind::Unit) {
      w.null();
    } else if constexpr (kind == DeclKind::Tuple) {
      w.begin_array();
      write_elements(w, r, std::make_index_sequence<N>{});
      w.end_array();
    } else if constexpr (omits) {
      w.begin_object();
      write_fields(w, r, std::make_index_sequence<N>{});
      w.end_object();
    } else {
      w.begin_object();
      write_members(w, r, std::make_index_sequence<N>{});
      w.end_object();
    }
  }
};

// A record's reader and writer as functions of their own. A record that declares
// KOBRANT_JSON_RECORD_EXTERN in its header is compiled once, in the unit that holds its
// KOBRANT_JSON_RECORD_INSTANCE; every other unit calls it instead of compiling it again.
template <class R>
struct RecordIO {
  static Status read_text(Cursor& c, R& r);
  static Status read_value(Value& v, R& r);
  static void write(Writer& w, const R& r);
};
template <class R>
Status RecordIO<R>::read_text(Cursor& c, R& r) {
  return RecordInfo<R>::read_text(c, r);
}
template <class R>
Status RecordIO<R>::read_value(Value& v, R& r) {
  return RecordInfo<R>::read_value(v, r);
}
template <class R>
void RecordIO<R>::write(Writer& w, const R& r) {
  RecordInfo<R>::write(w, r);
}

#define KOBRANT_JSON_RECORD_EXTERN(R) extern template struct ::kobrant::json::RecordIO<R>
#define KOBRANT_JSON_RECORD_INSTANCE(R) template struct ::kobrant::json::RecordIO<R>

template <class R>
  requires declared_record<R>
struct Codec<R, void> {
  static std::string expecting() { return RecordInfo<R>::name_text(); }
  static Status read_text(Cursor& c, R& out) { return RecordIO<R>::read_text(c, out); }
  static Status read_value(Value& v, R& out) { return RecordIO<R>::read_value(v, out); }
  static void write(Writer& w, const R& v) { RecordIO<R>::write(w, v); }
};

// ---------------------------------------------------------------------------------------------
// Enums whose variants carry data: a std::variant of declared variants, in declaration order.

template <class T>
concept declared_variant = declared_record<T> && decl_of<T>().kind != DeclKind::Record;

template <class... Ts>
  requires(declared_variant<Ts> && ...)
struct Codec<std::variant<Ts...>, void> {
  using V = std::variant<Ts...>;
  static constexpr std::size_t N = sizeof...(Ts);
  static constexpr std::array<std::string_view, N> names{RecordInfo<Ts>::variant_name()...};
  static constexpr std::array<detail::VariantKind, N> kinds{RecordInfo<Ts>::variant_kind()...};
  static constexpr detail::EnumInfo info{names.data(), kinds.data(), N, false};

  template <std::size_t I>
  static Status payload_text(Cursor& c, V& out) {
    return RecordIO<std::variant_alternative_t<I, V>>::read_text(c, out.template emplace<I>());
  }
  template <std::size_t I>
  static Status payload_value(Value* v, V& out) {
    auto& alt = out.template emplace<I>();
    if (!v) return {};  // a unit variant: nothing more to read
    return RecordIO<std::variant_alternative_t<I, V>>::read_value(*v, alt);
  }
  template <std::size_t I>
  static void write_alternative(Writer& w, const V& v) {
    using T = std::variant_alternative_t<I, V>;
    if constexpr (RecordInfo<T>::kind == DeclKind::Unit) {
      w.string(names[I]);
    } else {
      w.begin_object();
      w.key(names[I]);
      RecordIO<T>::write(w, std::get<I>(v));
      w.end_object();
    }
  }
  template <std::size_t... I>
  static constexpr auto tables(std::index_sequence<I...>) {
    struct Tables {
      std::array<Status (*)(Cursor&, V&), N> text;
      std::array<Status (*)(Value*, V&), N> value;
      std::array<void (*)(Writer&, const V&), N> write;
    };
    return Tables{{&payload_text<I>...}, {&payload_value<I>...}, {&write_alternative<I>...}};
  }
  static constexpr auto fns = tables(std::index_sequence_for<Ts...>{});

  static std::string expecting() { return "string or map"; }
  static Status read_text(Cursor& c, V& out) {
    auto h = detail::read_enum_text(c, info);
    if (!h) return std::unexpected(std::move(h.error()));
    if (!h->payload) return fns.value[h->index](nullptr, out);
    if (auto st = fns.text[h->index](c, out); !st) return st;
    return detail::close_enum_text(c);
  }
  static Status read_value(Value& v, V& out) {
    auto h = detail::read_enum_value(v, info);
    if (!h) return std::unexpected(std::move(h.error()));
    return fns.value[h->index](h->payload, out);
  }
  static void write(Writer& w, const V& v) { fns.write[v.index()](w, v); }
};

// ---------------------------------------------------------------------------------------------
// The writer's own forms (Plain, declared above).

template <class T>
struct Plain<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr int depth = 0;
  [[gnu::always_inline]] static bool read(Cursor& c, T& out) {
    std::int64_t v = 0;
    if (!c.try_small_int(v) || !std::in_range<T>(v)) return false;
    out = static_cast<T>(v);
    return true;
  }
  static void write(Writer& w, T v) { Codec<T>::write(w, v); }
};
template <>
struct Plain<bool> {
  static void write(Writer& w, bool v) { w.boolean(v); }
  static constexpr int depth = 0;
  [[gnu::always_inline]] static bool read(Cursor& c, bool& out) {
    if (c.try_literal("false")) {
      out = false;
      return true;
    }
    out = true;
    return c.try_literal("true");
  }
};
// Unit-variant enums, by name (names need no escape).
template <class E>
struct Plain<E, std::enable_if_t<std::is_enum_v<E>, std::void_t<decltype(Codec<E>::names)>>> {
  static constexpr int depth = 0;
  static constexpr bool plain_names = [] {
    for (std::string_view n : Codec<E>::names) {
      for (char ch : n) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == '"' || ch == '\\') return false;
      }
    }
    return true;
  }();
  static_assert(plain_names, "a variant name needs no escape");
  static void write(Writer& w, E v) { w.plain_string(Codec<E>::names[static_cast<std::size_t>(v)]); }
  [[gnu::always_inline]] static bool read(Cursor& c, E& out) {
    std::string_view name;
    if (!c.try_plain_string(name)) return false;
    for (std::size_t i = 0; i < Codec<E>::names.size(); ++i) {
      if (Codec<E>::names[i] == name) {
        out = static_cast<E>(i);
        return true;
      }
    }
    return false;
  }
};
template <class T>
struct Plain<std::optional<T>, std::enable_if_t<(Plain<T>::depth >= 0)>> {
  static constexpr int depth = Plain<T>::depth;
  [[gnu::always_inline]] static bool read(Cursor& c, std::optional<T>& out) {
    if (c.try_literal("null")) {
      out.reset();
      return true;
    }
    return Plain<T>::read(c, out.emplace());
  }
  static void write(Writer& w, const std::optional<T>& v) {
    if (v) Plain<T>::write(w, *v);
    else w.null();
  }
};
template <class T>
struct Plain<std::vector<T>, std::enable_if_t<(Plain<T>::depth >= 0)>> {
  static constexpr int depth = Plain<T>::depth + 1;
  static bool read(Cursor& c, std::vector<T>& out) {
    if (!c.try_byte('[')) return false;
    out.clear();
    if (c.try_byte(']')) return true;
    do {
      if (!Plain<T>::read(c, out.emplace_back())) return false;
    } while (c.try_byte(','));
    return c.try_byte(']');
  }
  static void write(Writer& w, const std::vector<T>& v) {
    w.begin_array();
    for (const T& e : v) Plain<T>::write(w, e);
    w.end_array();
  }
};
// A record whose every field is read this way (and which the writer writes whole: one that
// leaves a field out meets a key it did not expect and is read the long way).
template <class R>
  requires declared_record<R>
struct Plain<R, void> {
  using Info = RecordInfo<R>;
  template <std::size_t... I>
  static constexpr int depth_of(std::index_sequence<I...>) {
    if constexpr (Info::kind != DeclKind::Record || Info::N == 0) {
      return -1;
    } else {
      int d = 0;
      for (int f : {Plain<typename Info::template member_t<I>>::depth...}) {
        if (f < 0) return -1;
        d = std::max(d, f + 1);
      }
      return d;
    }
  }
  static constexpr int depth = depth_of(std::make_index_sequence<Info::N>{});
  template <std::size_t I>
  [[gnu::always_inline]] static bool read_fields(Cursor& c, R& r) {
    if constexpr (I == Info::N) {
      return c.try_byte('}');
    } else {
      bool first = I == 0;
      return c.try_member(Info::quoted_keys[I], first) &&
             Plain<typename Info::template member_t<I>>::read(c, r.*(Info::template field<I>().member)) &&
             read_fields<I + 1>(c, r);
    }
  }
  static bool read(Cursor& c, R& r) { return c.try_byte('{') && read_fields<0>(c, r); }
  static void write(Writer& w, const R& r) { Info::write(w, r); }
};

// ---------------------------------------------------------------------------------------------
// Types saved through another: `template <> struct json::Via<T> { using Saved = ...;
// static Saved to_saved(const T&); static T from_saved(Saved&&); };` -- for a value whose form in
// memory packs more than its saved form shows (an enum standing for an optional variant).

template <class T>
struct Via {};

template <class T>
  requires requires { typename Via<T>::Saved; }
struct Codec<T, void> {
  using Saved = typename Via<T>::Saved;
  static std::string expecting() { return Codec<Saved>::expecting(); }
  static Status read_text(Cursor& c, T& out) {
    Saved s{};
    if (auto st = Codec<Saved>::read_text(c, s); !st) return st;
    out = Via<T>::from_saved(std::move(s));
    return {};
  }
  static Status read_value(Value& v, T& out) {
    Saved s{};
    if (auto st = Codec<Saved>::read_value(v, s); !st) return st;
    out = Via<T>::from_saved(std::move(s));
    return {};
  }
  static void write(Writer& w, const T& v) { Codec<Saved>::write(w, Via<T>::to_saved(v)); }
};

// ---------------------------------------------------------------------------------------------
// Element reads, for an array form written by hand where a record's array form really differs
// from its declaration. `next` gives true with the element read, false at the end of the array.

class SeqText {
 public:
  // The cursor stands on '['; the nesting budget is spent here.
  static std::expected<SeqText, std::string> open(Cursor& c) {
    if (auto st = c.enter(); !st) return std::unexpected(std::move(st.error()));
    c.bump();
    return SeqText(c);
  }
  template <class T>
  std::expected<bool, std::string> next(T& out) {
    auto more = c_->seq_has_next(first_);
    if (!more || !*more) return more;
    if (auto st = Codec<T>::read_text(*c_, out); !st) return std::unexpected(std::move(st.error()));
    return true;
  }
  // The array ended before element `index`, which must stand: the invalid-length refusal,
  // placed after the closing bracket.
  std::string too_short(std::size_t index, std::string_view count_text) {
    (void)c_->end_seq();
    return c_->error(invalid_length(index, count_text));
  }
  // After the last element read: the closing bracket, or the refusal of what stands there.
  Status close() {
    c_->leave();
    return c_->end_seq();
  }
  Cursor& cursor() { return *c_; }

 private:
  explicit SeqText(Cursor& c) : c_(&c) {}
  Cursor* c_;
  bool first_ = true;
};

class SeqValue {
 public:
  explicit SeqValue(Array& items) : items_(&items) {}
  template <class T>
  std::expected<bool, std::string> next(T& out) {
    if (i_ == items_->size()) return false;
    if (auto st = Codec<T>::read_value((*items_)[i_++], out); !st) return std::unexpected(std::move(st.error()));
    return true;
  }
  std::string too_short(std::size_t index, std::string_view count_text) const {
    return invalid_length(index, count_text);
  }
  // Elements left over are refused with the array's whole length.
  Status close() const {
    if (i_ < items_->size()) return std::unexpected(invalid_length(items_->size(), "fewer elements in array"));
    return {};
  }

 private:
  Array* items_;
  std::size_t i_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Entry points

// One value of type T at the cursor (the cursor moves past it).
template <class T>
std::expected<T, std::string> read_text(Cursor& c) {
  T out{};
  if (auto st = Codec<T>::read_text(c, out); !st) return std::unexpected(std::move(st.error()));
  return out;
}

// A whole document holding one value of type T; only whitespace may follow it.
template <class T>
std::expected<T, std::string> from_text(std::string_view text) {
  Cursor c(text);
  auto out = read_text<T>(c);
  if (!out) return out;
  if (auto st = c.end(); !st) return std::unexpected(std::move(st.error()));
  return out;
}

// A kept value read as T; the value is consumed (texts and lists are moved out of it).
template <class T>
std::expected<T, std::string> from_value(Value&& v) {
  T out{};
  if (auto st = Codec<T>::read_value(v, out); !st) return std::unexpected(std::move(st.error()));
  return out;
}

template <class T>
void write(Writer& w, const T& v) {
  Codec<T>::write(w, v);
}

template <class T>
std::string to_text(const T& v) {
  Writer w;
  Codec<T>::write(w, v);
  return w.take();
}

}  // namespace kobrant::json
