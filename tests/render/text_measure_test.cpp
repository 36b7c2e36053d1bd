// Text measuring: the headless estimate agrees with the font the GL back-end draws with, and
// both break lines the same way (words, long words, line breaks, trailing spaces, UTF-8).
#include <memory>

#include "render_fixture.h"

namespace rendertest {
namespace {

using rendertest::PrintTo;
using eng::Vec2;

const eng::TextMeasure& Estimate() { return eng::EstimatedTextMeasure(); }

// The font is made once per suite and shared by its tests. The fatal assertion in SetUp runs
// before each test, so a null font fails the test there and its body never reaches the dereference
// in Font().
class FontMeasure : public ::testing::Test {
protected:
  static void SetUpTestSuite() { font_ = eng::CreateFontTextMeasure(); }
  static void TearDownTestSuite() { font_.reset(); }
  void SetUp() override { ASSERT_TRUE(font_) << "fonts-dejavu-core is missing"; }
  const eng::TextMeasure& Font() const { return *font_; }

private:
  static std::unique_ptr<eng::TextMeasure> font_;
};
std::unique_ptr<eng::TextMeasure> FontMeasure::font_;

// Here wrap goes to Measure as it stands, in the same units as size, whereas BreakCase gives its
// wrap as a multiple of the size.
struct TextCase {
  const char* name;
  const char* text;
  float size, wrap;
  bool bold;
};

class EstimateAgainstFont : public FontMeasure, public ::testing::WithParamInterface<TextCase> {};

TEST_P(EstimateAgainstFont, GivesTheSameSizeForLatinText) {
  const TextCase& c = GetParam();
  const Vec2 font = Font().Measure(c.text, c.size, c.wrap, c.bold);
  const Vec2 estimate = Estimate().Measure(c.text, c.size, c.wrap, c.bold);
  EXPECT_NEAR(estimate.x, font.x, 0.01f);
  // Height is a whole number of lines times the size, so it is compared exactly: in the wrapped
  // case, one break more or less would shift it by 20. Width is a sum of advances and gets a small
  // tolerance.
  EXPECT_EQ(estimate.y, font.y);
  // Two measures that both returned zero would agree, so this rules out an empty match.
  EXPECT_GT(font.x, 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, EstimateAgainstFont,
                         ::testing::Values(TextCase{"Price", "$ 12 500", 24, 0, false},
                                           TextCase{"BoldTitle", "Garage - Level 3", 36, 0, true},
                                           TextCase{"Wrapped", "Buy the car for 5000 coins and drive it now", 20, 150, false},
                                           TextCase{"Accents", "Déjà vu, Ærø, Ñandú", 18, 0, false},
                                           TextCase{"Lines", "Speed\nDamage 10%", 16, 0, true}),
                         CaseName());

struct BreakCase {
  const char* name;
  const char* text;
  float wrapInEms;  // in line heights; 0: no wrapping
  int lines;
};

class LineBreaking : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineBreaking, CountsLinesAsDrawn) {
  const BreakCase& c = GetParam();
  const float size = 20;
  const Vec2 m = Estimate().Measure(c.text, size, c.wrapInEms * size, false);
  EXPECT_FLOAT_EQ(m.y, static_cast<float>(c.lines) * size);
  // A wrap of 0 means no limit, so checking the width against it would fail for any visible text.
  if (c.wrapInEms > 0) {
    EXPECT_LE(m.x, c.wrapInEms * size + 0.01f);
  }
}

// Empty text has no lines, but a break always opens one: "a\n" counts 2, and the three breaks in
// "a\nb\n\nc" give 4, blank line included, so 80 high at size 20.
INSTANTIATE_TEST_SUITE_P(Breaks, LineBreaking,
                         ::testing::Values(BreakCase{"Empty", "", 0, 0}, BreakCase{"One", "Play", 0, 1},
                                           BreakCase{"NewLines", "a\nb\n\nc", 0, 4}, BreakCase{"TrailingBreak", "a\n", 0, 2},
                                           BreakCase{"FitsUnwrapped", "Play now", 10, 1},
                                           BreakCase{"AtTheSpace", "Play now please", 5, 2},
                                           BreakCase{"LongWordSplits", "Supercalifragilistic", 3, 3}),
                         CaseName());

TEST(TextMeasureEstimate, TrailingSpacesDoNotWidenALine) {
  EXPECT_EQ(Estimate().Measure("Go   ", 20, 0, false).x, Estimate().Measure("Go", 20, 0, false).x);
  // A break at a space leaves it out of both lines.
  const Vec2 two = Estimate().Measure("Go Go", 20, Estimate().Measure("Go", 20, 0, false).x + 1, false);
  // The wrap is one unit wider than "Go", too narrow for both words, hence two lines of 20.
  EXPECT_FLOAT_EQ(two.y, 40);
  EXPECT_FLOAT_EQ(two.x, Estimate().Measure("Go", 20, 0, false).x);
}

TEST(TextMeasureEstimate, AnIllFormedByteCountsAsOneReplacementCharacter) {
  // The literal is split before "b" because b is a hex digit and would otherwise be read as part
  // of the escape.
  EXPECT_EQ(Estimate().Measure("a\xff" "b", 20, 0, false).x, Estimate().Measure("a\xef\xbf\xbd" "b", 20, 0, false).x);
  // E2 82 begins a three-byte sequence that the text cuts short; both bytes together count as one
  // replacement character, not two.
  EXPECT_EQ(Estimate().Measure("a\xe2\x82", 20, 0, false).x, Estimate().Measure("a\xef\xbf\xbd", 20, 0, false).x);
}

TEST(TextMeasureEstimate, ScalesWithTheLineHeight) {
  const Vec2 small = Estimate().Measure("Level 12", 10, 0, false);
  const Vec2 big = Estimate().Measure("Level 12", 30, 0, false);
  EXPECT_NEAR(big.x, small.x * 3, 1e-3);
  EXPECT_FLOAT_EQ(big.y, 30);
}

}  // namespace
}  // namespace rendertest
