/*
 * Finds object members by key: both find overloads share one binary search over the sorted member
 * vector, and a non-object gives null.
 */
#include <algorithm>

#include "json/value.hpp"

namespace kobrant::json {
namespace {

template <class O>
auto find_member(O& members, std::string_view key) -> decltype(&members.front().second) {
  auto it = std::lower_bound(members.begin(), members.end(), key,
                             [](const Member& m, std::string_view k) { return std::string_view(m.first) < k; });
  // lower_bound stops at the first key not below the one searched for, so an absent key lands on a
  // larger key or at the end.
  if (it == members.end() || it->first != key) return nullptr;
  return &it->second;
}

}  // namespace

const Value* Value::find(std::string_view key) const {
  const Object* o = as_object();
  return o ? find_member(*o, key) : nullptr;
}

Value* Value::find(std::string_view key) {
  Object* o = as_object();
  return o ? find_member(*o, key) : nullptr;
}

}  // namespace kobrant::json
