#pragma once
// Binding passed arguments to parameters, by position or keyword, with the interpreter's own
// wording for a call that does not fit. Pure C++, so that the rules are tested without Python.
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "py/signature.hpp"

namespace kobrant::py {

inline constexpr std::size_t kMissing = static_cast<std::size_t>(-1);

namespace detail {
inline std::string quoted_list(std::span<const std::string_view> names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
    out += '\'';
    out += names[i];
    out += '\'';
  }
  return out;
}
}  // namespace detail

// Sets slot_of_param[i] to the index of the argument that binds parameter i (the positional
// arguments first, then the keyword values in the order of `keywords`), or kMissing for an
// omitted parameter with a default. A call that does not fit gives the TypeError's text.
inline std::expected<void, std::string> match_arguments(std::string_view qualname,
                                                        std::span<const Param> params,
                                                        std::size_t npositional,
                                                        std::span<const std::string_view> keywords,
                                                        std::span<std::size_t> slot_of_param) {
  const std::size_t total = params.size();
  std::size_t required = 0;
  for (const Param& p : params) required += p.has_default ? 0 : 1;

  if (npositional > total) {
    std::string msg{qualname};
    if (required == total)
      msg += "() takes " + std::to_string(total) + " positional argument" + (total == 1 ? "" : "s");
    else
      msg += "() takes from " + std::to_string(required) + " to " + std::to_string(total) +
             " positional arguments";
    msg += " but " + std::to_string(npositional) + (npositional == 1 ? " was" : " were") + " given";
    return std::unexpected(std::move(msg));
  }
  for (std::size_t i = 0; i < total; ++i) slot_of_param[i] = i < npositional ? i : kMissing;

  for (std::size_t k = 0; k < keywords.size(); ++k) {
    std::size_t i = 0;
    while (i < total && params[i].name != keywords[k]) ++i;
    if (i == total)
      return std::unexpected(std::string{qualname} + "() got an unexpected keyword argument '" +
                             std::string{keywords[k]} + "'");
    if (slot_of_param[i] != kMissing)
      return std::unexpected(std::string{qualname} + "() got multiple values for argument '" +
                             std::string{keywords[k]} + "'");
    slot_of_param[i] = npositional + k;
  }

  std::vector<std::string_view> missing;
  for (std::size_t i = 0; i < total; ++i)
    if (slot_of_param[i] == kMissing && !params[i].has_default) missing.push_back(params[i].name);
  if (!missing.empty())
    return std::unexpected(std::string{qualname} + "() missing " + std::to_string(missing.size()) +
                           " required positional argument" + (missing.size() == 1 ? "" : "s") +
                           ": " + detail::quoted_list(missing));
  return {};
}

}  // namespace kobrant::py
