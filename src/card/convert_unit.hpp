#pragma once
// One troop, building, crown-tower or unit row of the card table into a card definition, with
// the rows it names. A row the engine cannot simulate is refused with its reason.
#include <expected>
#include <string>

#include "card/buff_table.hpp"
#include "card/load_tables.hpp"
#include "cardtable/raw_card.hpp"

namespace kobrant {

std::expected<UnitConversion, std::string> convert_unit(RawCard&& row, BuffTable& table, const LoadTables& tables);

}  // namespace kobrant
