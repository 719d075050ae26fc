/*
 * Checks text case conversion mainly through a table: a row names a case, an input and the exact
 * expected text, and one parameterised test converts and compares it. Two plain tests cover what
 * the table does not hold, namely numbers outside the enumeration and the named helpers.
 */
#include <gtest/gtest.h>

#include "framework/ui_kit/string_case_utility.h"

namespace {
using Korvel::StringCaseUtility;
using Cases = StringCaseUtility::StringCases;

struct CaseRow {
  Cases stringCase;
  const char* input;
  const char* expected;
};

class StringCaseTable : public ::testing::TestWithParam<CaseRow> {};

TEST_P(StringCaseTable, Converts) {
  const CaseRow& row = GetParam();
  // The message spells out the case number and the input, because the generated test names carry
  // just the row's index.
  EXPECT_EQ(StringCaseUtility::ConvertCase(row.input, row.stringCase), row.expected)
      << "case " << static_cast<int>(row.stringCase) << " on \"" << row.input << "\"";
}

// The rows pin where a new word starts. Capitalized restarts after an apostrophe but not after a
// digit or underscore, while Title does the reverse. Sentences needs no blank after a stop mark,
// and drops the line feed, so "\r\n" becomes "\r".
INSTANTIATE_TEST_SUITE_P(
    EveryCase, StringCaseTable,
    ::testing::Values(
        CaseRow{Cases::lower, "Hello WORLD", "hello world"}, CaseRow{Cases::lower, "ÉCOLE Ñandú", "école ñandú"},
        CaseRow{Cases::UPPER, "Hello world", "HELLO WORLD"}, CaseRow{Cases::UPPER, "straße ёж", "STRAßE ЁЖ"},
        CaseRow{Cases::Capitalized, "hELLO wORLD-wide", "Hello World-Wide"},
        CaseRow{Cases::Capitalized, "it's 2nd_place", "It'S 2nd_place"},
        CaseRow{Cases::Title, "hELLO wORLD-wide", "Hello World-Wide"},
        CaseRow{Cases::Title, "it's the 2nd_place", "It's The 2Nd_Place"},
        CaseRow{Cases::Title, "big t-rex", "Big T-Rex"}, CaseRow{Cases::aLtErNaTiNg, "hello world", "HeLlO WoRlD"},
        CaseRow{Cases::aLtErNaTiNg, "abcd", "AbCd"}, CaseRow{Cases::InVeRsE, "hello world", "hElLo wOrLd"},
        CaseRow{Cases::InVeRsE, "abcd", "aBcD"},
        CaseRow{Cases::Sentences, "hello. how ARE you?  fine", "Hello. How are you?  Fine"},
        CaseRow{Cases::Sentences, "one!two;three:four", "One!Two;Three:Four"},
        CaseRow{Cases::Sentences, "first line\r\nsecond LINE", "First line\rSecond line"},
        CaseRow{Cases::Sentences, "ends here.", "Ends here."}, CaseRow{Cases::Sentences, "a.\n", "A."},
        CaseRow{Cases::Sentences, "", ""}, CaseRow{Cases::Sentences, "   ", "   "},
        CaseRow{Cases::FirstToUpper, "a", "A"}, CaseRow{Cases::FirstToUpper, "abc", "Abc"},
        CaseRow{Cases::FirstToUpper, "aBC", "ABC"}, CaseRow{Cases::FirstToUpper, "", ""},
        CaseRow{Cases::FirstToUpper, "éa", "Éa"}));

TEST(StringCaseUtility, UndefinedCaseReturnsTheTextUnchanged) {
  EXPECT_EQ(StringCaseUtility::ConvertCase("MiXeD text", static_cast<Cases>(42)), "MiXeD text");
  EXPECT_EQ(StringCaseUtility::ConvertCase("MiXeD text", static_cast<Cases>(-1)), "MiXeD text");
}

TEST(StringCaseUtility, NamedHelpersMatchTheirCases) {
  // Compared with the other helper instead of a literal, so the two must stay the same conversion.
  EXPECT_EQ(StringCaseUtility::NicifyVariableName("maxHealth value"),
            StringCaseUtility::ToTitleCase("maxHealth value"));
  // x is at place 0, the blank at 1 and y at 2, so both letters fall on even places; skipping the
  // blank would give "X y".
  EXPECT_EQ(StringCaseUtility::ToAlternateCase("x y", false), "X Y");  // the blank counts as a character
  EXPECT_EQ(StringCaseUtility::ToAlternateCase("x y", true), "x y");
  // Pins the number itself, so inserting an enumerator ahead of this one fails here.
  EXPECT_EQ(static_cast<int>(Cases::FirstToUpper), 7);
}

}  // namespace
