#include "Conversions.h"

#include <cstdint>

String IntToStr(std::int32_t AValue) {
  // Work on the magnitude as unsigned, so INT32_MIN needs no special case.
  std::uint32_t magnitude =
      AValue < 0 ? 0u - static_cast<std::uint32_t>(AValue) : static_cast<std::uint32_t>(AValue);
  char16_t digits[11];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  String text;
  text.reserve(static_cast<std::size_t>(n) + 1);
  if (AValue < 0) text += u'-';
  while (n > 0) text += digits[--n];
  return text;
}

std::int32_t StrToIntDef(std::u16string_view AText, std::int32_t ADefault) {
  std::size_t i = 0;
  while (i < AText.size() && AText[i] == u' ') ++i;

  bool negative = false;
  if (i < AText.size() && (AText[i] == u'+' || AText[i] == u'-')) {
    negative = AText[i] == u'-';
    ++i;
  }

  bool hex = false;
  if (i < AText.size() && (AText[i] == u'$' || AText[i] == u'x' || AText[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < AText.size() && AText[i] == u'0' &&
             (AText[i + 1] == u'x' || AText[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }

  if (i == AText.size()) return ADefault;  // empty, a lone sign or a lone prefix

  // The magnitude stays below 2^33 (it is checked after every digit), so 64 bits never overflow.
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
  const unsigned base = hex ? 16 : 10;
  for (; i < AText.size(); ++i) {
    const int digit = hex ? HexDigitValue(AText[i])
                          : (AText[i] >= u'0' && AText[i] <= u'9' ? AText[i] - u'0' : -1);
    if (digit < 0) return ADefault;  // any other character, trailing spaces included
    magnitude = magnitude * base + static_cast<unsigned>(digit);
    if (magnitude > limit) return ADefault;
  }

  // Hex is a 32-bit pattern; the negation of a pattern wraps like the machine's.
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}
