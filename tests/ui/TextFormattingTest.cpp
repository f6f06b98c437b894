/*
 * Feeds fixed inputs to the conversion and text helpers and compares the exact results, malformed
 * and empty input included. The tests share no state, so they can run in any order. Expected texts
 * are compared character by character, so padding and separators are part of what is checked.
 */
#include <gtest/gtest.h>

#include "ui/TextFormatting.h"

TEST(TextFormatting, ConversionsNeverThrowAndGiveZero) {
  EXPECT_EQ(SafeStrToInt("-42"), -42);
  EXPECT_EQ(SafeStrToInt("4x"), 0);
  EXPECT_EQ(SafeStrToInt(""), 0);
  EXPECT_EQ(SafeStrToInt("99999999999"), 0);
  EXPECT_FLOAT_EQ(SafeStrToFloat(" \t2.5 \n"), 2.5f);
  EXPECT_EQ(SafeStrToFloat("2,5"), 0.0f);
  EXPECT_EQ(SafeStrToFloat("1e999"), 0.0f);
  struct {
    const char* Text;
    int32_t Value;
  } cases[] = {{"12=Piano", 12}, {"42abc", 42}, {"x1", 0}, {"", 0}, {"7", 7}, {"a=1", 0}};
  for (auto c : cases) EXPECT_EQ(LeadingIntOfText(c.Text, '='), c.Value) << c.Text;
}

TEST(TextFormatting, NumberTexts) {
  EXPECT_EQ(IntToStrZeroPad(7, 3), "007");
  EXPECT_EQ(IntToStrZeroPad(1234, 3), "1234");
  EXPECT_EQ(IntToStrZeroPad(-7, 3), "-7");
  // Hours are right-aligned in four places: 3,723,450 ms is 1 h 2 min 3.45 s, with three spaces in
  // front.
  EXPECT_EQ(MillisecondsToText(0), "   0:00:00.00");
  EXPECT_EQ(MillisecondsToText(3723450), "   1:02:03.45");
  EXPECT_EQ(MillisecondsToText(100LL * 3600000), " 100:00:00.00");
  EXPECT_EQ(IntToGroupedText(0), "0,000,000");
  EXPECT_EQ(IntToGroupedText(1234), "0,001,234");
  EXPECT_EQ(IntToGroupedText(12345678), "12,345,678");
  // -5 matters because integer division by ten gives 0, which has no sign to print.
  struct {
    int32_t In;
    const char* Out;
  } tenths[] = {{-5, "-0,5"}, {5, "0,5"}, {123, "12,3"}, {-15, "-1,5"}, {0, "0,0"}};
  for (auto t : tenths) EXPECT_EQ(TenthsToText(t.In), t.Out);
}

TEST(TextFormatting, CharacterTestsAndSplitting) {
  // A true result is no promise that the text converts: "--1" and the empty text pass too.
  EXPECT_TRUE(IsIntegerText("--1"));
  EXPECT_TRUE(IsFloatText("1.2.3"));
  EXPECT_TRUE(IsIntegerText(""));
  EXPECT_FALSE(IsIntegerText("1.0"));
  EXPECT_TRUE(IsPercentText("50%"));
  EXPECT_TRUE(IsNoteNameChar('g'));
  EXPECT_FALSE(IsNoteNameChar('h'));
  EXPECT_EQ(RemoveChar("C # 4", ' '), "C#4");
  EXPECT_EQ(TextAfterSeparator("a=b", '='), "b");
  EXPECT_EQ(TextAfterSeparator("a= b", '='), "b");
  EXPECT_EQ(TextAfterSeparator("a==b", '='), "=b");
  // The null in the middle shows that the length comes from the array, not from a terminator.
  const char chars[4] = {'a', 'b', '\0', 'c'};
  EXPECT_EQ(CharArrayToString(chars).size(), 4u);
}
