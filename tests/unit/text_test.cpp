// The small text helpers the windows rely on.
#include <gtest/gtest.h>

#include <cstdint>

#include "forms/text.h"

namespace tavirel {
namespace {

// INT64_MIN is included because its size is one more than INT64_MAX, so it cannot be made positive
// within int64.
TEST(TextTest, WritesDigitsWithASignWhenNegative) {
  const struct {
    std::int64_t value;
    Text text;
  } cases[] = {{0, u"0"},
               {7, u"7"},
               {-4, u"-4"},
               {180000, u"180000"},
               {-32769, u"-32769"},
               {INT64_MAX, u"9223372036854775807"},
               {INT64_MIN, u"-9223372036854775808"}};
  for (const auto& c : cases) EXPECT_EQ(DecimalText(c.value), c.text) << c.value;
}

TEST(TextTest, AppendsDigitsToTheTextThatIsThere) {
  Text text = u"还有 ";
  // Each append adds to the end with no separator: "还有 " then "-12" then "0" gives "还有 -120".
  AppendDecimal(text, -12);
  AppendDecimal(text, 0);
  EXPECT_EQ(text, u"还有 -120");
}

// The second argument is found anywhere inside the first, ignoring case; a name shorter than the
// target, like "Form", never matches.
TEST(TextTest, MatchesTheTargetNameAnywhereInTheNameIgnoringCase) {
  EXPECT_TRUE(ContainsIgnoringCase("Form2", "Form2"));
  EXPECT_TRUE(ContainsIgnoringCase("LockFORM2x", "form2"));
  EXPECT_FALSE(ContainsIgnoringCase("Form1", "Form2"));
  EXPECT_FALSE(ContainsIgnoringCase("Form", "Form2"));
}

}  // namespace
}  // namespace tavirel
