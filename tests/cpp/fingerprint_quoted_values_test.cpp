// Values that messages quote in their debug text: sides, the two knockback options, and the
// optional texts of the card loader's messages, escaped as every debug text is.
#include <gtest/gtest.h>

#include "calib/calib.hpp"
#include "calib/calib_text.hpp"
#include "cardtable/text.hpp"
#include "entity/enums_text.hpp"

namespace kobrant {
namespace fingerprint_quoted_values_test {

TEST(FingerprintQuotedValues, SidesAndKnockbackOptionsPrintByName) {
  EXPECT_EQ(dbg::text(Team::Blue), "Blue");
  EXPECT_EQ(dbg::text(Team::Red), "Red");
  EXPECT_EQ(dbg::text(KnockStacking::VectorSum), "VectorSum");
  EXPECT_EQ(dbg::text(KnockStacking::FirstWinsWhileActive), "FirstWinsWhileActive");
  EXPECT_EQ(dbg::text(KnockLaw::Client16402), "Client16402");
  EXPECT_EQ(dbg::text(KnockLaw::FixedDistance), "FixedDistance");
}

TEST(FingerprintQuotedValues, RefusedKnockbackPairingQuotesBothOptions) {
  Calib c;
  c.knock_stacking = KnockStacking::VectorSum;
  c.knock_law = KnockLaw::Client16402;
  const auto r = Calib::validate(c);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(),
            "knockback.STACKING = VectorSum has no engine implementation under knockback.DISPLACEMENT_LAW = Client16402");
}

TEST(FingerprintQuotedValues, OptionalTextsOfLoaderMessagesAreEscaped) {
  const struct {
    std::optional<std::string> value;
    const char* text;
  } cases[] = {
      {std::nullopt, "None"},
      {"Rage", "Some(\"Rage\")"},
      {"a\"b\\c", "Some(\"a\\\"b\\\\c\")"},
      {"line\nbreak\t", "Some(\"line\\nbreak\\t\")"},
      {"e\xCC\x81", "Some(\"e\\u{301}\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::opt(c.value), c.text);
}

}  // namespace fingerprint_quoted_values_test
}  // namespace kobrant
