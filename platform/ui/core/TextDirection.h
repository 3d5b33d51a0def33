#pragma once

// What a character is to a line's direction, in the few classes the memo's rule on numbers
// (MemoText.h) needs, the same on every backend: from the Unicode data in TextDirectionTable.inc,
// which scripts/gen-direction-classes.py writes. Portable, no toolkit.

#include <cstdint>

namespace ui {

enum class TDirectionClass : std::uint8_t {
  Other,   // spaces, punctuation, symbols, controls, unassigned code points
  Strong,  // a letter of any script, left-to-right or right-to-left
  Number,  // a digit (any script's) or a sign that goes with numbers: + - $ % # , . / :
  Mark,    // a combining mark: the class of the character it follows
};

// The class of code point ACode; Other above U+10FFFF.
TDirectionClass DirectionClassOf(char32_t ACode);

}  // namespace ui
