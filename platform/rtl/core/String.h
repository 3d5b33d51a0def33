#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text is UTF-16 with value semantics: copies are independent, so a string handed to another
// thread is never shared with its sender.
using String = std::u16string;

// The code point that starts at AText[AIndex] (within AText), and in AUnits how many units it
// takes: 2 for a surrogate pair, else 1, a lone surrogate given back as it is. Inline: text scans
// call it once a character.
inline char32_t CodePointAt(std::u16string_view AText, std::size_t AIndex, std::size_t& AUnits) {
  const char32_t unit = AText[AIndex];
  if (unit >= 0xD800 && unit < 0xDC00 && AIndex + 1 < AText.size() && AText[AIndex + 1] >= 0xDC00 &&
      AText[AIndex + 1] < 0xE000) {
    AUnits = 2;
    return 0x10000 + ((unit - 0xD800) << 10) + (AText[AIndex + 1] - 0xDC00);
  }
  AUnits = 1;
  return unit;
}

// Conversions at the edges (test output, terminals, UTF-8 toolkits). Invalid sequences become
// U+FFFD instead of being dropped.
std::string ToUtf8(std::u16string_view AText);
String FromUtf8(std::string_view AText);

// What decoding does with bytes that are not well-formed UTF-8: a stray or missing continuation
// byte, an overlong form, an encoded surrogate, a value above U+10FFFF.
enum class TInvalidUtf8 {
  Replace,  // each byte that starts no well-formed character becomes U+FFFD; decoding goes on
  Reject,   // decoding stops at the first such byte
};

// Appends AText, decoded, to AOut. Returns false only under Reject, when AText is not
// well-formed; AOut then ends with what came before the fault. FromUtf8 is this with Replace.
bool AppendFromUtf8(String& AOut, std::string_view AText, TInvalidUtf8 APolicy);
