/*
 * Gives a card kind's printed name from its debug name table.
 */
#include "card/card_def.hpp"

namespace kobrant {

std::string_view kind_display(CardKind kind) {
  return dbg::Decl<CardKind>::value.names[static_cast<std::size_t>(kind)];
}

}  // namespace kobrant
