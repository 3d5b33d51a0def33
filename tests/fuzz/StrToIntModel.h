#pragma once

// A second, deliberately plain reading of the StrToIntDef rules, for the differential fuzz
// target: it splits the text into its parts first and judges the digits as a string (length, then
// comparison against the largest allowed digits) instead of accumulating a value, so a slip in
// the runtime's one-pass arithmetic does not repeat here.

#include <cstdint>
#include <optional>
#include <string_view>

namespace model {

inline bool IsDecimalUnit(char16_t C) {
  return C >= u'0' && C <= u'9';
}

inline bool IsHexUnit(char16_t C) {
  return IsDecimalUnit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}

inline std::uint32_t HexUnitValue(char16_t C) {
  if (C <= u'9') return C - u'0';
  if (C <= u'F') return C - u'A' + 10;
  return C - u'a' + 10;
}

// The digits without their leading zeros ("0" for all zeros), so that the length tells the
// magnitude.
inline std::u16string_view Significant(std::u16string_view ADigits) {
  while (ADigits.size() > 1 && ADigits.front() == u'0') ADigits.remove_prefix(1);
  return ADigits;
}

// ADigits (all of one base, no leading zeros) is at most ALimit (same base, same case rules),
// compared as numerals: a shorter numeral is smaller, one of equal length compares by digit.
inline bool AtMost(std::u16string_view ADigits, std::u16string_view ALimit, bool AHex) {
  if (ADigits.size() != ALimit.size()) return ADigits.size() < ALimit.size();
  for (std::size_t i = 0; i < ADigits.size(); ++i) {
    const std::uint32_t a = AHex ? HexUnitValue(ADigits[i]) : ADigits[i] - u'0';
    const std::uint32_t b = AHex ? HexUnitValue(ALimit[i]) : ALimit[i] - u'0';
    if (a != b) return a < b;
  }
  return true;
}

// The number AText stands for, or nothing when it is not one.
inline std::optional<std::int32_t> ParseInt32(std::u16string_view AText) {
  std::size_t i = 0;
  while (i < AText.size() && AText[i] == u' ') ++i;
  std::u16string_view rest = AText.substr(i);

  bool negative = false;
  if (!rest.empty() && (rest.front() == u'+' || rest.front() == u'-')) {
    negative = rest.front() == u'-';
    rest.remove_prefix(1);
  }

  bool hex = false;
  if (!rest.empty() && (rest.front() == u'$' || rest.front() == u'x' || rest.front() == u'X')) {
    hex = true;
    rest.remove_prefix(1);
  } else if (rest.size() >= 2 && rest[0] == u'0' && (rest[1] == u'x' || rest[1] == u'X')) {
    hex = true;
    rest.remove_prefix(2);
  }

  if (rest.empty()) return std::nullopt;
  for (char16_t c : rest) {
    if (!(hex ? IsHexUnit(c) : IsDecimalUnit(c))) return std::nullopt;
  }
  const std::u16string_view digits = Significant(rest);

  if (hex) {
    if (!AtMost(digits, u"FFFFFFFF", true)) return std::nullopt;
    std::uint32_t pattern = 0;
    for (char16_t c : digits) pattern = pattern * 16 + HexUnitValue(c);
    if (negative) pattern = ~pattern + 1u;
    return static_cast<std::int32_t>(pattern);
  }

  if (!AtMost(digits, negative ? u"2147483648" : u"2147483647", false)) return std::nullopt;
  std::int64_t magnitude = 0;
  for (char16_t c : digits) magnitude = magnitude * 10 + (c - u'0');
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace model
