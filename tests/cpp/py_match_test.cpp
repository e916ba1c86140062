/*
 * Tests parse_signature, which reads a text signature with an optional $self and parameters that
 * may default to None. It also tests match_arguments, which binds a count of positionals and a
 * list of keyword names to parameter slots or returns the TypeError text. A slot holds the index
 * of the argument bound to that parameter, with keywords counting on from the positionals, or
 * kMissing for a defaulted parameter left out.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "py/match.hpp"
#include "py/signature.hpp"

namespace kobrant::py {
namespace py_match_test {

constexpr Signature kTwo = parse_signature("rng_stream(seed, n)");
// $self takes no parameter slot, so this signature has four slots, with a and b required.
constexpr Signature kDefaults = parse_signature("f($self, a, b, c=None, d=None)");
constexpr Signature kFour = parse_signature("g(a, b, c, d)");

// Example: for kTwo with no positionals and keywords n then seed, seed takes argument 1 and n
// argument 0, giving slots {1, 0}.
struct Case {
  const Signature* sig;
  std::size_t npositional;
  std::vector<std::string_view> keywords;
  std::vector<std::size_t> slots;  // expected binding when it fits
  std::string error;               // expected TypeError text otherwise
};

TEST(PyMatch, BindsOrRefusesWithTheInterpretersWording) {
  const std::size_t M = kMissing;
  const Case cases[] = {
      {&kTwo, 2, {}, {0, 1}, ""},
      {&kTwo, 0, {"n", "seed"}, {1, 0}, ""},
      {&kTwo, 1, {"n"}, {0, 1}, ""},
      {&kDefaults, 2, {}, {0, 1, M, M}, ""},
      {&kDefaults, 2, {"d"}, {0, 1, M, 2}, ""},
      {&kDefaults, 0, {"b", "a", "c", "d"}, {1, 0, 2, 3}, ""},
      {&kTwo, 1, {}, {}, "q() missing 1 required positional argument: 'n'"},
      {&kTwo, 0, {}, {}, "q() missing 2 required positional arguments: 'seed' and 'n'"},
      {&kFour, 1, {}, {}, "q() missing 3 required positional arguments: 'b', 'c', and 'd'"},
      {&kDefaults, 0, {"c"}, {}, "q() missing 2 required positional arguments: 'a' and 'b'"},
      {&kTwo, 3, {}, {}, "q() takes 2 positional arguments but 3 were given"},
      {&kDefaults, 5, {}, {}, "q() takes from 2 to 4 positional arguments but 5 were given"},
      {&kTwo, 1, {"x"}, {}, "q() got an unexpected keyword argument 'x'"},
      {&kTwo, 1, {"seed"}, {}, "q() got multiple values for argument 'seed'"},
      // Surplus positionals are reported before a bad keyword, a bad keyword before a gap.
      {&kTwo, 3, {"x"}, {}, "q() takes 2 positional arguments but 3 were given"},
      {&kFour, 0, {"zz"}, {}, "q() got an unexpected keyword argument 'zz'"},
  };
  for (const Case& k : cases) {
    // The array is sized for the largest signature; the span hands over only the first count
    // entries for the matcher to fill.
    std::array<std::size_t, kMaxParams> slots{};
    // The name passed here, q, is the one every message uses; the signature's own name never
    // appears.
    auto got = match_arguments("q", k.sig->view(), k.npositional, k.keywords,
                               std::span(slots).first(k.sig->count));
    if (k.error.empty()) {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(std::vector<std::size_t>(slots.begin(), slots.begin() + k.sig->count), k.slots);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), k.error);
    }
  }
}

TEST(PyMatch, OneParameterWordingIsSingular) {
  constexpr Signature one = parse_signature("team_of($self, team)");
  std::array<std::size_t, 1> slots{};
  EXPECT_EQ(match_arguments("q", one.view(), 2, {}, slots).error(),
            "q() takes 1 positional argument but 2 were given");
}

TEST(PySignature, ReadsNameSelfParametersAndDefaults) {
  constexpr Signature s = parse_signature(
      "reset($self, seed, decks, shuffle, start_tick, elixir_milli, tower_hp, spawns, "
      "forms=None, levels=None, tower_levels=None)");
  static_assert(s.has_self);
  // count leaves out $self, and the seven parameters before forms have no default, so seven are
  // required.
  static_assert(s.count == 10);
  static_assert(s.required() == 7);
  EXPECT_EQ(s.name, "reset");
  EXPECT_EQ(s.params[0].name, "seed");
  EXPECT_EQ(s.params[9].name, "tower_levels");
  EXPECT_TRUE(s.params[7].has_default);
  EXPECT_FALSE(s.params[6].has_default);

  constexpr Signature none = parse_signature("provenance()");
  static_assert(!none.has_self && none.count == 0);
  constexpr Signature self_only = parse_signature("state_json($self)");
  static_assert(self_only.has_self && self_only.count == 0);
}

}  // namespace
}  // namespace kobrant::py
