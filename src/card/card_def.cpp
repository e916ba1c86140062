#include "card/card_def.hpp"

namespace kobrant {

std::string_view kind_display(CardKind kind) {
  switch (kind) {
    case CardKind::Troop:
      return "Troop";
    case CardKind::Building:
      return "Building";
    case CardKind::Spell:
      return "Spell";
  }
  return "Troop";
}

}  // namespace kobrant
