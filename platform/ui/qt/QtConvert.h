#pragma once

// Conversions between our portable types and Qt's.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include "String.h"
#include "TGraphics.h"

namespace ui::qt {

QString ToQString(const String& AText);
String FromQString(const QString& AText);

// System colours resolve against APalette (the widget's or the application's theme).
QColor ToQColor(TColor AColor, const QPalette& APalette);

// Heights are 96-dpi pixels; Qt's high-DPI scaling maps them to the screen.
QFont ToQFont(const TFont& AFont);

}  // namespace ui::qt
