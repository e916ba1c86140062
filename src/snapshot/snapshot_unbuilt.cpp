#include "snapshot/snapshot_unbuilt.hpp"

#include "snapshot/saved_walk.hpp"
#include "state/records_text.hpp"
#include "state/row_mark.hpp"

namespace kobrant {
namespace snapshot_unbuilt {
namespace {

struct Refused {
  std::string message;
};

// Each row judged once, the first refused one reported under the field that names it.
struct Judge {
  const CoreCards& cards;
  std::vector<bool> whole = std::vector<bool>(cards.cards.size(), false);

  void card(std::uint16_t row, const std::string& field) {
    // Rows past the table were refused by the table checks already.
    if (row >= cards.cards.size() || whole[row]) return;
    if (std::string why = cards.unbuilt_within(row); !why.empty())
      throw Refused{fmt("snapshot: {}: {}: {} is not simulated", field, cards.card(row).name, why)};
    whole[row] = true;
  }
};

// Every marked card row of the saved fields.
struct RowWalk {
  Judge& judge;
  std::vector<std::string_view> keys;

  void enter(std::string_view, std::string_view key) { keys.push_back(key); }
  void leave() { keys.pop_back(); }
  void entity(const EntityId&, std::uint8_t) {}
  template <class T>
  void scalar(const T& v, std::uint8_t mark) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
      if (mark != row_mark::kCard && mark != row_mark::kCardOrNone) return;
      const auto row = static_cast<std::uint64_t>(v);
      if (row > 0xFFFF || (mark == row_mark::kCardOrNone && row == kNoCard)) return;
      if (row >= judge.cards.cards.size() || judge.whole[row]) return;
      std::string field;
      for (const std::string_view k : keys) {
        if (!field.empty()) field += '.';
        field += k;
      }
      judge.card(static_cast<std::uint16_t>(row), field);
    }
  }
};

// The deck cards by name, each with the form it is marked to play in.
void decks(const BattleState& st, Judge& judge) {
  for (std::size_t t = 0; t < st.decks.size(); ++t) {
    const std::string field = fmt("decks[{}]", t);
    for (std::size_t i = 0; i < st.decks[t].size(); ++i) {
      const auto row = judge.cards.row_of(st.decks[t][i]);
      if (!row) continue;
      judge.card(*row, field);
      const std::uint8_t form = i < st.forms[t].size() ? st.forms[t][i] : 0;
      const CoreCard& card = judge.cards.card(*row);
      const std::optional<std::uint16_t> played = form == 1 ? card.evolution : form == 2 ? card.hero_form : std::nullopt;
      if (played) judge.card(*played, fmt("forms[{}]", t));
    }
  }
}

}  // namespace
}  // namespace snapshot_unbuilt

std::expected<void, std::string> check_snapshot_unbuilt(BattleState& st) {
  using namespace snapshot_unbuilt;
  try {
    Judge judge{*st.cards};
    decks(st, judge);
    RowWalk rows{judge, {}};
    saved_walk::walk_state(rows, st);
  } catch (const Refused& r) {
    return std::unexpected(r.message);
  }
  return {};
}

}  // namespace kobrant
