/*
 * Converts text between UTF-16 and UTF-8, one code point at a time. ToUtf8 reads code points with
 * CodePointAt and encodes each through AppendUtf8; FromUtf8 hands its work to AppendFromUtf8,
 * which checks each sequence before AppendUtf16 writes it. No state is kept between calls.
 */
#include "String.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Does no checking: a surrogate would come out as three bytes, so ToUtf8 replaces it first.
void AppendUtf8(std::string& AOut, char32_t ACode) {
  if (ACode < 0x80) {
    AOut += static_cast<char>(ACode);
  } else if (ACode < 0x800) {
    AOut += static_cast<char>(0xC0 | (ACode >> 6));
    AOut += static_cast<char>(0x80 | (ACode & 0x3F));
  } else if (ACode < 0x10000) {
    AOut += static_cast<char>(0xE0 | (ACode >> 12));
    AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    AOut += static_cast<char>(0x80 | (ACode & 0x3F));
  } else {
    AOut += static_cast<char>(0xF0 | (ACode >> 18));
    AOut += static_cast<char>(0x80 | ((ACode >> 12) & 0x3F));
    AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    AOut += static_cast<char>(0x80 | (ACode & 0x3F));
  }
}

void AppendUtf16(String& AOut, char32_t ACode) {
  if (ACode < 0x10000) {
    AOut += static_cast<char16_t>(ACode);
  } else {
    // U+1F600 leaves 0xF600, whose high and low ten bits give D83D DE00.
    ACode -= 0x10000;
    AOut += static_cast<char16_t>(0xD800 + (ACode >> 10));
    AOut += static_cast<char16_t>(0xDC00 + (ACode & 0x3FF));
  }
}

}  // namespace

std::string ToUtf8(std::u16string_view AText) {
  std::string out;
  out.reserve(AText.size());
  for (std::size_t i = 0, units = 0; i < AText.size(); i += units) {
    const char32_t code = CodePointAt(AText, i, units);
    // A surrogate left as a code point is an unpaired one.
    AppendUtf8(out, code >= 0xD800 && code < 0xE000 ? kReplacement : code);
  }
  return out;
}

String FromUtf8(std::string_view AText) {
  String out;
  // Enough for any input, since no byte decodes to more than one unit.
  out.reserve(AText.size());
  AppendFromUtf8(out, AText, TInvalidUtf8::Replace);
  return out;
}

bool AppendFromUtf8(String& AOut, std::string_view AText, TInvalidUtf8 APolicy) {
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};  // shortest form per length
  std::size_t i = 0;
  while (i < AText.size()) {
    const auto lead = static_cast<unsigned char>(AText[i]);
    const int extra = lead < 0x80           ? 0
                      : (lead >> 5) == 0x6  ? 1
                      : (lead >> 4) == 0xE  ? 2
                      : (lead >> 3) == 0x1E ? 3
                                            : -1;
    // A sequence cut off by the end of the text fails here, before the loop could read past it.
    bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < AText.size();
    // Keeps the payload bits: E2 82 AC starts as 0x2, then grows to 0x82 and 0x20AC.
    char32_t code = valid ? lead & (0x7F >> extra) : 0;
    for (int k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(AText[i + static_cast<std::size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, below the two-byte minimum 0x80, and is refused.
    valid = valid && code >= kMin[extra] && code <= 0x10FFFF && !(code >= 0xD800 && code < 0xE000);
    if (!valid) {
      if (APolicy == TInvalidUtf8::Reject) return false;
      AOut += static_cast<char16_t>(kReplacement);  // resynchronise on the next byte
      ++i;
      continue;
    }
    AppendUtf16(AOut, code);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}
