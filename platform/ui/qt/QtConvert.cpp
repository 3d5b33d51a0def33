#include "QtConvert.h"

#include <QFontMetrics>

namespace ui::qt {

QString ToQString(const String& AText) {
  return QString::fromUtf16(AText.data(), static_cast<qsizetype>(AText.size()));
}

String FromQString(const QString& AText) {
  return AText.toStdU16String();
}

namespace {

// The desktop's colour indexes that system colours carry in their low byte.
QPalette::ColorRole SystemColorRole(unsigned AIndex, QPalette::ColorGroup& AGroup) {
  AGroup = QPalette::Active;
  switch (AIndex) {
    case 4:   // menu
    case 15:  // button face
      return QPalette::Button;
    case 5:  // window (the background of edit boxes)
      return QPalette::Base;
    case 7:  // menu text
    case 8:  // window text
      return QPalette::WindowText;
    case 13:  // highlight
      return QPalette::Highlight;
    case 14:  // highlight text
      return QPalette::HighlightedText;
    case 16:  // button shadow
      return QPalette::Mid;
    case 17:  // grey (disabled) text
      AGroup = QPalette::Disabled;
      return QPalette::Text;
    case 18:  // button text
      return QPalette::ButtonText;
    case 20:  // button highlight
    case 22:  // 3-D light
      return QPalette::Light;
    case 21:  // 3-D dark shadow
      return QPalette::Shadow;
    case 23:  // tooltip text
      return QPalette::ToolTipText;
    case 24:  // tooltip background
      return QPalette::ToolTipBase;
    default:
      return QPalette::Window;
  }
}

}  // namespace

QColor ToQColor(TColor AColor, const QPalette& APalette) {
  if (IsSystemColor(AColor)) {
    QPalette::ColorGroup group = QPalette::Active;
    const QPalette::ColorRole role = SystemColorRole(AColor & 0xFF, group);
    return APalette.color(group, role);
  }
  return QColor(static_cast<int>(AColor & 0xFF), static_cast<int>((AColor >> 8) & 0xFF),
                static_cast<int>((AColor >> 16) & 0xFF));
}

QFont ToQFont(const TFont& AFont) {
  QFont font(ToQString(AFont.Name));
  // Names like Tahoma are often missing on Linux: let fontconfig pick a sans-serif face, which
  // also brings its fallbacks for CJK text.
  font.setStyleHint(QFont::SansSerif);
  if (AFont.Height < 0) {
    font.setPixelSize(-AFont.Height);
  } else if (AFont.Height > 0) {
    // A positive height is the whole cell, leading included: take the largest size that fits.
    int size = AFont.Height;
    font.setPixelSize(size);
    while (size > 1 && QFontMetrics(font).height() > AFont.Height) {
      font.setPixelSize(--size);
    }
  }
  font.setBold((AFont.Style & fsBold) != 0);
  font.setItalic((AFont.Style & fsItalic) != 0);
  font.setUnderline((AFont.Style & fsUnderline) != 0);
  font.setStrikeOut((AFont.Style & fsStrikeOut) != 0);
  return font;
}

}  // namespace ui::qt
