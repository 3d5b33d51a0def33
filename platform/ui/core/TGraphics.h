#pragma once

#include <cstdint>

#include "String.h"

// A colour: 0x00BBGGRR, or a system colour (high byte 0xFF, low byte the system's colour index)
// that the backend resolves from the desktop's theme.
using TColor = std::uint32_t;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clBlack = 0x00000000;
constexpr TColor clWhite = 0x00FFFFFF;

constexpr bool IsSystemColor(TColor AColor) {
  return (AColor >> 24) == 0xFF;
}

// The character set a font is asked for in; only the default one exists here.
constexpr int kDefaultCharset = 1;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;  // a set of TFontStyle bits

struct TFont {
  String Name = u"Tahoma";
  // Negative: the character height in pixels at 96 dpi; positive: the cell height.
  int Height = -11;
  int Charset = kDefaultCharset;
  TColor Color = clWindowText;
  TFontStyles Style = 0;

  bool operator==(const TFont&) const = default;
};
