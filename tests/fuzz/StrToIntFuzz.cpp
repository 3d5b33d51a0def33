// libFuzzer target: StrToIntDef against the plain model in StrToIntModel.h, on three readings of
// the same bytes, each at several defaults, so that a text wrongly taken as "not a number" cannot
// pass for a real 0 or -1. Also IntToStr on the first four bytes, read back by StrToIntDef. Any
// difference prints the text and both results and aborts, which libFuzzer reports as a crash.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "Conversions.h"
#include "StrToIntModel.h"

namespace {

constexpr std::int32_t kDefaults[] = {0, -1, std::numeric_limits<std::int32_t>::min(), 0x5A5A5A5A};

// Each byte one code unit (U+0000..U+00FF): plain ASCII seeds read as themselves.
String Latin1View(const std::uint8_t* AData, std::size_t ASize) {
  String text;
  for (std::size_t i = 0; i < ASize; ++i) text += static_cast<char16_t>(AData[i]);
  return text;
}

// Byte pairs, little-endian, as code units: every unit, lone surrogates included, is reachable.
// An odd last byte is left out.
String Utf16View(const std::uint8_t* AData, std::size_t ASize) {
  String text;
  for (std::size_t i = 0; i + 1 < ASize; i += 2) {
    text += static_cast<char16_t>(AData[i] | (AData[i + 1] << 8));
  }
  return text;
}

// UTF-8 as written in the seed list, decoded loosely: an encoded surrogate stays a lone unit, so
// the readable seeds can hold them; a byte that starts no sequence becomes U+FFFD.
String Utf8View(const std::uint8_t* AData, std::size_t ASize) {
  String text;
  std::size_t i = 0;
  while (i < ASize) {
    const std::uint8_t lead = AData[i];
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
      length = 1;
      point = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
      point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3;
      point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4;
      point = lead & 0x07;
    }
    bool whole = length > 0 && i + length <= ASize;
    for (std::size_t k = 1; whole && k < length; ++k) {
      if ((AData[i + k] & 0xC0) != 0x80) whole = false;
      point = (point << 6) | (AData[i + k] & 0x3F);
    }
    if (!whole || point > 0x10FFFF) {
      text += u'\uFFFD';
      ++i;
      continue;
    }
    if (point >= 0x10000) {
      point -= 0x10000;
      text += static_cast<char16_t>(0xD800 + (point >> 10));
      text += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    } else {
      text += static_cast<char16_t>(point);
    }
    i += length;
  }
  return text;
}

void PrintText(const char* AView, const String& AText) {
  std::fprintf(stderr, "view: %s\ncode units (%zu):", AView, AText.size());
  for (char16_t c : AText) std::fprintf(stderr, " %04X", static_cast<unsigned>(c));
  std::fprintf(stderr, "\nas text: \"");
  for (char16_t c : AText) {
    if (c >= 0x20 && c < 0x7F && c != u'\\' && c != u'"') {
      std::fputc(static_cast<int>(c), stderr);
    } else {
      std::fprintf(stderr, "\\u%04X", static_cast<unsigned>(c));
    }
  }
  std::fprintf(stderr, "\"\n");
}

void CheckText(const char* AView, const String& AText) {
  const std::optional<std::int32_t> number = model::ParseInt32(AText);
  for (std::int32_t fallback : kDefaults) {
    const std::int32_t expected = number.value_or(fallback);
    const std::int32_t actual = StrToIntDef(AText, fallback);
    if (actual != expected) {
      std::fprintf(stderr, "\nStrToIntDef differs from the model\n");
      PrintText(AView, AText);
      std::fprintf(stderr, "default: %d\nexpected: %d (%s)\nactual:   %d\n", fallback, expected,
                   number ? "a number" : "the default", actual);
      std::abort();
    }
  }
}

// IntToStr writes what std::to_string writes, and StrToIntDef reads it back.
void CheckRoundTrip(std::int32_t AValue) {
  const String text = IntToStr(AValue);
  const std::string reference = std::to_string(AValue);
  const bool same = text.size() == reference.size() &&
                    std::equal(text.begin(), text.end(), reference.begin(),
                               [](char16_t A, char B) { return A == static_cast<char16_t>(B); });
  if (!same) {
    std::fprintf(stderr, "\nIntToStr(%d) differs from \"%s\"\n", AValue, reference.c_str());
    PrintText("IntToStr", text);
    std::abort();
  }
  for (std::int32_t fallback : kDefaults) {
    const std::int32_t back = StrToIntDef(text, fallback);
    if (back != AValue) {
      std::fprintf(stderr, "\nStrToIntDef(IntToStr(%d), %d) gives %d\n", AValue, fallback, back);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  CheckText("bytes as U+0000..U+00FF", Latin1View(AData, ASize));
  CheckText("byte pairs as UTF-16LE", Utf16View(AData, ASize));
  CheckText("UTF-8 (encoded surrogates kept)", Utf8View(AData, ASize));
  if (ASize >= 4) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, AData, sizeof bits);
    CheckRoundTrip(static_cast<std::int32_t>(bits));
  }
  return 0;
}
