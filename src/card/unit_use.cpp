/*
 * Gives a use its declared variant name by looking up its kind in the Decl table. Orders named
 * uses so that object uses come before unit uses, each group keeping its input order.
 */
#include "card/unit_use.hpp"

namespace kobrant {

std::string_view UnitUse::variant_name() const {
  std::string_view name;
  dbg::Decl<UnitUse>::value.variants.at(kind, [&](const auto& v) { name = v.name; });
  return name;
}

std::vector<NamedUse> split_uses(std::vector<NamedUse> uses) {
  std::vector<NamedUse> out;
  out.reserve(uses.size());
  for (auto& u : uses)
    if (u.first.is_object()) out.push_back(std::move(u));
  for (auto& u : uses)
    if (!u.first.is_object()) out.push_back(std::move(u));
  return out;
}

}  // namespace kobrant
