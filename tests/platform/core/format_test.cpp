/*
 * Tests composite formatting, where placeholders with an index, an optional width and an optional
 * format are filled from the arguments. A table covers the accepted forms; the other tests cover
 * malformed input, reuse of an output buffer and culture separators.
 */
#include "platform/core/format.h"

#include <gtest/gtest.h>

using platform::Format;
using platform::FormatError;

namespace {

struct FormatCase {
  std::string expected;
  std::string actual;
};

TEST(FormatTest, CompositeAndNumericFormats) {
  // The whole table is built before the loop compares anything, so one Format call that throws
  // ends the test with no row checked.
  const FormatCase cases[] = {
      {"42", Format("{0}", 42)},
      {"3 / 10", Format("{0} / {1}", 3, 10)},
      {"x=2", Format("x={1:0}", 9, 2.4)},
      {"3", Format("{0:0}", 2.5)},  // formatting rounds half away from zero
      {"-3", Format("{0:0}", -2.5)},
      {"1.5", Format("{0}", 1.5f)},
      {"0.1", Format("{0}", 0.1f)},
      {"12", Format("{0:F0}", 12.4)},
      {"12.35", Format("{0:F2}", 12.345)},
      {"1,234,568", Format("{0:N0}", 1234567.8)},
      {"1,234.50", Format("{0:N}", 1234.5)},
      {"-1,000", Format("{0:N0}", -1000)},
      {"007", Format("{0:D3}", 7)},
      {"50.0 %", Format("{0:P1}", 0.5)},
      {"{0}", Format("{{0}}", 1)},
      {"   ab|cd  |", Format("{0,5}|{1,-4}|", "ab", "cd")},
      {"True", Format("{0}", true)},
      {"0.5", Format("{0:0.0#}", 0.5)},
      {".25", Format("{0:#.##}", 0.25)},
      {"1E+20", Format("{0}", 1e20)},
      {"ff", Format("{0:x}", 255)},
      {"", Format("{0}", static_cast<const char*>(nullptr))},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(FormatTest, MalformedFormatsThrow) {
  EXPECT_THROW(Format("{0} {1}", 1), FormatError);
  EXPECT_THROW(Format("{0", 1), FormatError);
  EXPECT_THROW(Format("{a}", 1), FormatError);
  EXPECT_THROW(Format("}", 1), FormatError);
  // A null format string has its own error type, while a null string argument in the table above
  // becomes empty text.
  EXPECT_THROW(Format(static_cast<const char*>(nullptr), 1), platform::ArgumentNullError);
}

TEST(FormatTest, FormattingIntoABufferReplacesItsTextAndKeepsItsCapacity) {
  std::string out = "a text longer than any number it will hold later on";
  const std::size_t capacity = out.capacity();
  const platform::FormatArg args[] = {platform::FormatArg(1234), platform::FormatArg(0.5)};
  platform::FormatArgsTo(out, "{0:N0} / {1}", args);
  EXPECT_EQ(out, "1,234 / 0.5");
  // The old text is longer than the result, so an unchanged capacity shows that the buffer was
  // reused.
  EXPECT_EQ(out.capacity(), capacity);
  EXPECT_THROW(platform::FormatArgsTo(out, "{2}", args), FormatError);
}

TEST(FormatTest, CultureChangesSeparators) {
  platform::NumberCulture german{',', '.'};
  // The culture lists the decimal separator first and the group separator second.
  EXPECT_EQ(platform::FormatIn(german, "{0:N2}", 1234.5), "1.234,50");
}

}  // namespace
