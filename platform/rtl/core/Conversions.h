#pragma once

#include <cstdint>

#include "String.h"

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
constexpr int HexDigitValue(char32_t AChar) {
  if (AChar >= U'0' && AChar <= U'9') return static_cast<int>(AChar - U'0');
  if (AChar >= U'a' && AChar <= U'f') return static_cast<int>(AChar - U'a') + 10;
  if (AChar >= U'A' && AChar <= U'F') return static_cast<int>(AChar - U'A') + 10;
  return -1;
}

// Decimal text of a 32-bit signed integer, "-" first when negative; exact for INT32_MIN.
String IntToStr(std::int32_t AValue);

// Parses a whole text as a 32-bit integer, or gives ADefault.
//   - leading spaces (U+0020 only) are skipped; nothing may follow the digits;
//   - an optional "+" or "-", directly followed by the number;
//   - decimal digits (leading zeros allowed), whose value must lie in INT32_MIN..INT32_MAX; or
//   - "$", "x", "X", "0x" or "0X" then at least one hex digit, a value that must fit in 32 bits,
//     taken as a 32-bit pattern and then negated after "-" ("$FFFFFFFF" is -1, "-$1" is -1).
// One pass over the text, with no intermediate value wider than 64 bits, so any length is safe.
std::int32_t StrToIntDef(std::u16string_view AText, std::int32_t ADefault);

// 32-bit two's-complement addition, defined for every pair of operands.
constexpr std::int32_t AddWrap(std::int32_t A, std::int32_t B) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(A) + static_cast<std::uint32_t>(B));
}
