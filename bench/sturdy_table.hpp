#pragma once
// The embedded card table with the named cards made to outlast any benchmark run.
#include <initializer_list>
#include <memory>

#include "card/card_db.hpp"
#include "fixed/error.hpp"

inline std::shared_ptr<const kobrant::CardDb> sturdy_table(std::initializer_list<const char*> names) {
  auto d = kobrant::CardDb::load();
  if (!d) kobrant::internal_failure("embedded card table: " + d.error());
  for (const char* n : names) d->card_mut(*d->find(n)).hitpoints = 100000000;
  return std::make_shared<const kobrant::CardDb>(std::move(*d));
}
