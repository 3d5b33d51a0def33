// Text conversions, 32-bit arithmetic and GUIDs.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <set>
#include <string>

#include "Conversions.h"
#include "String.h"
#include "TGUID.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
// Not 0, so that a parser which gives up cannot pass for one that read "0".
constexpr std::int32_t kDef = -7;

// The name becomes part of the test's name through the generator at the end of the suite, so it
// must be unique there and hold only letters, digits and underscores.
struct ParseCase {
  const char* name;
  String text;
  std::int32_t expected;
};
// GoogleTest finds this by argument type and prints the name, where it would otherwise have no
// readable form for the struct.
void PrintTo(const ParseCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

class StrToIntDefCases : public testing::TestWithParam<ParseCase> {};

// The default passed is kDef, so a row that expects kDef states that the text is refused. No
// accepted row has -7 as its value, which keeps the two outcomes apart.
TEST_P(StrToIntDefCases, ParsesOrGivesTheDefault) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(StrToIntDef(c.text, kDef), c.expected) << '"' << ToUtf8(c.text) << '"';
}

// Decimal text must fit the signed range, and the sign decides the limit: 2147483648 is refused
// but -2147483648 is kMin. Hexadecimal text is a 32-bit pattern instead, so $FFFFFFFF is -1, and a
// minus before it negates that to 1. Leading zeros never count towards the size. The rows with 2
// to the 64th plus 5 would come out as 5 from a parser that let a 64-bit total wrap.
INSTANTIATE_TEST_SUITE_P(
    Text, StrToIntDefCases,
    testing::Values(
        ParseCase{"Zero", u"0", 0}, ParseCase{"NegativeZero", u"-0", 0},
        ParseCase{"PlusSign", u"+5", 5}, ParseCase{"MinusSign", u"-5", -5},
        ParseCase{"LeadingSpaceSkipped", u" 7", 7}, ParseCase{"ManyLeadingSpaces", u"   7", 7},
        ParseCase{"TabIsNotASpace", u"\t7", kDef}, ParseCase{"TrailingSpaceRejected", u"7 ", kDef},
        ParseCase{"SpaceAfterSignRejected", u"- 7", kDef}, ParseCase{"LeadingZeros", u"007", 7},
        ParseCase{"SixtyFiveThousand", u"65536", 65536},
        ParseCase{"MaxDecimal", u"2147483647", kMax}, ParseCase{"MinDecimal", u"-2147483648", kMin},
        ParseCase{"OnePastMaxRejected", u"2147483648", kDef},
        ParseCase{"OnePastMinRejected", u"-2147483649", kDef},
        ParseCase{"FarPastMaxRejected", u"99999999999", kDef},
        ParseCase{"MaxBehindLeadingZerosFits", u"0000000000002147483647", kMax},
        ParseCase{"TenThousandZerosThenOneDoNotOverflow", String(10000, u'0') + u"1", 1},
        ParseCase{"TenThousandNinesRejectedWithoutOverflow", String(10000, u'9'), kDef},
        ParseCase{"TwoToThe64PlusFiveDoesNotWrapToFive", u"18446744073709551621", kDef},
        ParseCase{"HexDollar", u"$10", 16}, ParseCase{"HexLowerX", u"x10", 16},
        ParseCase{"HexUpperX", u"X10", 16}, ParseCase{"HexZeroLowerX", u"0x10", 16},
        ParseCase{"HexZeroUpperX", u"0X10", 16}, ParseCase{"HexMixedCaseDigits", u"$aBcD", 0xABCD},
        ParseCase{"HexAllOnesIsMinusOne", u"$FFFFFFFF", -1},
        ParseCase{"HexTopBitIsMin", u"$80000000", kMin},
        ParseCase{"HexMaxPositive", u"0x7FFFFFFF", kMax}, ParseCase{"HexNegated", u"-$1", -1},
        ParseCase{"HexNegatedAllOnes", u"-$FFFFFFFF", 1},
        ParseCase{"HexNegatedZeroX", u"-0x10", -16}, ParseCase{"HexWithSpaceBefore", u" $10", 16},
        ParseCase{"HexLeadingZerosFit", u"$000000000000FFFFFFFF", -1},
        ParseCase{"HexNineDigitsRejected", u"$100000000", kDef},
        ParseCase{"HexTwoToThe64PlusFiveDoesNotWrapToFive", u"$10000000000000005", kDef},
        ParseCase{"HexTenThousandFsRejectedWithoutOverflow", u"$" + String(10000, u'F'), kDef},
        ParseCase{"LoneZeroXPrefix", u"0x", kDef}, ParseCase{"LoneDollar", u"$", kDef},
        ParseCase{"LoneX", u"x", kDef}, ParseCase{"LoneMinus", u"-", kDef},
        ParseCase{"LonePlus", u"+", kDef}, ParseCase{"MinusThenDollarOnly", u"-$", kDef},
        ParseCase{"Empty", u"", kDef}, ParseCase{"OnlySpaces", u"   ", kDef},
        ParseCase{"NotAHexDigit", u"$G", kDef}, ParseCase{"BadHexDigitAtEnd", u"0x1g", kDef},
        ParseCase{"SignAfterHexPrefix", u"$-1", kDef}, ParseCase{"DoubleSign", u"--1", kDef},
        ParseCase{"PlusMinus", u"+-1", kDef}, ParseCase{"Exponent", u"1e3", kDef},
        ParseCase{"Letters", u"abc", kDef}, ParseCase{"DecimalPoint", u"1.0", kDef},
        ParseCase{"HexDigitsWithoutPrefix", u"1A", kDef}, ParseCase{"DoublePrefix", u"$0x1", kDef},
        ParseCase{"FullWidthDigit", u"\uFF17", kDef}),
    [](const testing::TestParamInfo<ParseCase>& AInfo) { return std::string(AInfo.param.name); });

// One row checks both directions: value to text and the same text back to value.
struct FormatCase {
  const char* name;
  std::int32_t value;
  String text;
};
void PrintTo(const FormatCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

class IntToStrCases : public testing::TestWithParam<FormatCase> {};

TEST_P(IntToStrCases, WritesDecimalAndParsesBack) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(IntToStr(c.value), c.text);
  // Parses the expected text, not what IntToStr returned, so a fault in one conversion does not
  // show up as a failure of the other.
  EXPECT_EQ(StrToIntDef(c.text, kDef), c.value) << "the two conversions agree";
}

INSTANTIATE_TEST_SUITE_P(
    Value, IntToStrCases,
    testing::Values(FormatCase{"Zero", 0, u"0"}, FormatCase{"One", 1, u"1"},
                    FormatCase{"MinusOne", -1, u"-1"}, FormatCase{"Hundred", 100, u"100"},
                    FormatCase{"Max", kMax, u"2147483647"},
                    FormatCase{"MinHasNoPositiveCounterpart", kMin, u"-2147483648"}),
    [](const testing::TestParamInfo<FormatCase>& AInfo) { return std::string(AInfo.param.name); });

TEST(AddWrap, SumOfOneTo65536WrapsLikeThirtyTwoBitHardware) {
  std::int32_t sum = 0;
  // The true sum is 65536 * 65537 / 2 = 2147516416, which is past kMax; less 4294967296 it is
  // -2147450880. With a plain + the signed overflow would be undefined behaviour.
  for (std::int32_t i = 1; i <= 65536; ++i) sum = AddWrap(sum, i);
  EXPECT_EQ(sum, -2147450880);
}

TEST(AddWrap, WrapsAtBothEnds) {
  EXPECT_EQ(AddWrap(kMax, 1), kMin);
  EXPECT_EQ(AddWrap(kMin, -1), kMax);
  // The true sum is minus 2 to the 32nd, whose low 32 bits are all zero.
  EXPECT_EQ(AddWrap(kMin, kMin), 0);
  EXPECT_EQ(AddWrap(-1, 1), 0);
}

TEST(Utf8, ChineseTextRoundTrips) {
  const String text = u"线程启动...";
  const std::string utf8 = ToUtf8(text);
  // The expected bytes are spelled as escapes, three for each of the four characters, so the check
  // does not depend on how the compiler encodes narrow literals.
  EXPECT_EQ(utf8, "\xE7\xBA\xBF\xE7\xA8\x8B\xE5\x90\xAF\xE5\x8A\xA8...");
  EXPECT_EQ(FromUtf8(utf8), text);
}

TEST(Utf8, CharacterOutsideTheBasicPlaneRoundTripsAsOnePair) {
  const String text = u"a\U0001F600b";
  // Two letters and one surrogate pair; a length of 3 would mean that the test's own text is not
  // what the conversions are meant to face.
  ASSERT_EQ(text.size(), 4u);
  // The literal is split because a hex escape takes every hex digit after it, and the 'b' would be
  // read as part of \x80.
  EXPECT_EQ(ToUtf8(text),
            "a\xF0\x9F\x98\x80"
            "b");
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
}

TEST(Utf8, UnpairedSurrogateBecomesReplacementCharacter) {
  EXPECT_EQ(ToUtf8(u"a\xD800"
                   u"b"),
            "a\xEF\xBF\xBD"
            "b");
  // Here the surrogate is the last unit, so there is no following one to look at.
  EXPECT_EQ(ToUtf8(u"a\xDC00"), "a\xEF\xBF\xBD");
}

struct BadUtf8Case {
  const char* name;
  std::string bytes;  // placed between "a" and "b"
};
void PrintTo(const BadUtf8Case& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

// Each row runs through two tests: a decode that replaces bad bytes and one that rejects them.
class BadUtf8Cases : public testing::TestWithParam<BadUtf8Case> {};

// How many U+FFFD a bad sequence gives is the decoder's choice; that it gives some, keeps the
// text around it and never decodes a forbidden form is not.
TEST_P(BadUtf8Cases, BecomesReplacementCharactersAndKeepsItsNeighbours) {
  const String out = FromUtf8("a" + GetParam().bytes + "b");
  // The two neighbours and at least one replacement. The loop below would pass with nothing to
  // check if the bad bytes were dropped without a trace.
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out.front(), u'a');
  EXPECT_EQ(out.back(), u'b');
  for (std::size_t i = 1; i + 1 < out.size(); ++i) {
    EXPECT_EQ(out[i], u'\xFFFD') << "position " << i;
  }
}

// On failure the text already in the string and the good "a" before the bad bytes stay; neither a
// replacement character nor the "b" after them is added.
TEST_P(BadUtf8Cases, StopsAStrictDecodeAfterWhatCameBefore) {
  String out = u">";
  EXPECT_FALSE(AppendFromUtf8(out, "a" + GetParam().bytes + "b", TInvalidUtf8::Reject));
  EXPECT_EQ(out, u">a");
}

TEST(Utf8, StrictDecodeAppendsWellFormedText) {
  String out = u">";
  // One character of each UTF-8 length, from one byte to four.
  EXPECT_TRUE(AppendFromUtf8(out, "a\xC3\xA9\xE7\xBA\xBF\xF0\x9F\x98\x80", TInvalidUtf8::Reject));
  EXPECT_EQ(out, u">a\u00e9\u7ebf\U0001F600");
}

// Decoded without checks, C0 AF would be '/', ED A0 80 the surrogate U+D800 and F4 90 80 80 the
// value 0x110000. The truncated sequence is followed by the test's "b", which a decoder must not
// swallow as the missing third byte.
INSTANTIATE_TEST_SUITE_P(Bytes, BadUtf8Cases,
                         testing::Values(BadUtf8Case{"LoneContinuationByte", "\x80"},
                                         BadUtf8Case{"InvalidByteFF", "\xFF"},
                                         BadUtf8Case{"TruncatedThreeByteSequence", "\xE7\xBA"},
                                         BadUtf8Case{"OverlongSlash", "\xC0\xAF"},
                                         BadUtf8Case{"EncodedSurrogate", "\xED\xA0\x80"},
                                         BadUtf8Case{"BeyondUnicode", "\xF4\x90\x80\x80"}),
                         [](const testing::TestParamInfo<BadUtf8Case>& AInfo) {
                           return std::string(AInfo.param.name);
                         });

bool IsUpperHex(char16_t AChar) {
  return (AChar >= u'0' && AChar <= u'9') || (AChar >= u'A' && AChar <= u'F');
}

TEST(Guid, TextHasBracesGroupsAndUpperCaseHex) {
  // Many rounds, because a single GUID could have a fitting digit in the version or variant place
  // by chance.
  for (int round = 0; round < 100; ++round) {
    TGUID guid;
    ASSERT_EQ(CreateGUID(guid), 0);
    const String text = GUIDToString(guid);
    // 32 hex digits, four hyphens and two braces.
    ASSERT_EQ(text.size(), 38u) << ToUtf8(text);
    EXPECT_EQ(text.front(), u'{');
    EXPECT_EQ(text.back(), u'}');
    for (std::size_t i = 1; i < 37; ++i) {
      // The groups have 8, 4, 4, 4 and 12 digits; with the brace at 0 the first ends at 8, so the
      // hyphens fall on 9, 14, 19 and 24.
      if (i == 9 || i == 14 || i == 19 || i == 24) {
        EXPECT_EQ(text[i], u'-') << ToUtf8(text) << " at " << i;
      } else {
        EXPECT_TRUE(IsUpperHex(text[i])) << ToUtf8(text) << " at " << i;
      }
    }
    EXPECT_EQ(text[15], u'4') << "version 4: " << ToUtf8(text);
    // The first digit of the fourth group holds the variant in its top bits, binary 10, which
    // leaves 8, 9, A or B.
    EXPECT_NE(String(u"89AB").find(text[20]), String::npos) << "RFC 4122 variant: " << ToUtf8(text);
  }
}

TEST(Guid, FieldsAreWrittenInOrderAndInFull) {
  // The fields have leading zeros on purpose: 0x0045 must come out as 0045 and the byte 0x0A as
  // 0A. Of the eight single bytes, two stand before the last hyphen and six after it.
  const TGUID guid{0x0123ABCDu, 0x0045u, 0xEF01u, {0x89, 0x0A, 0x00, 0x01, 0x02, 0xFE, 0xDC, 0xBA}};
  EXPECT_EQ(GUIDToString(guid), u"{0123ABCD-0045-EF01-890A-000102FEDCBA}");
}

TEST(Guid, EachCallGivesANewGuid) {
  std::set<String> seen;
  for (int i = 0; i < 1000; ++i) {
    TGUID guid;
    ASSERT_EQ(CreateGUID(guid), 0);
    // insert reports false in second when the text was already in the set, so a repeated GUID
    // fails at once.
    EXPECT_TRUE(seen.insert(GUIDToString(guid)).second);
  }
}

}  // namespace
