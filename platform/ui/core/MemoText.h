#pragma once

// The text algorithms of a memo's lines, the same for every backend (NativeMemo's rules in
// NativeUi.h): where a line break is, a text with its breaks made one kind, what a memo takes in,
// what an append puts at its end, which line indexes exist, the long-line limit past which a memo
// wraps the cheap way, and the limits on what the user puts in. Portable, no toolkit.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "String.h"

namespace ui {

// The length of the line break that starts at AText[AIndex]: 2 for CR LF, 1 for any other, 0
// where none does. Inline: the line scans call it once a character.
inline std::size_t LineBreakAt(std::u16string_view AText, std::size_t AIndex) {
  switch (AText[AIndex]) {
    case u'\r':
      return AIndex + 1 < AText.size() && AText[AIndex + 1] == u'\n' ? 2 : 1;
    case u'\n':
    case u'\u2029':
      return 1;
    default:
      return 0;
  }
}

// AText with each line break made ABreak.
String WithLineBreaks(std::u16string_view AText, std::u16string_view ABreak);

// AText as a memo takes it in: each line break made ABreak, U+FDD0 and U+FDD1 made U+FFFD.
String MemoInput(std::u16string_view AText, std::u16string_view ABreak);

// Breaking a line into wrapped pieces costs the toolkits time that grows faster than the line
// (Qt for a run without a break opportunity, a Win32 EDIT under Wine for any line): one pasted
// line of a megabyte would block the window for minutes. So a memo that holds a line longer than
// this many UTF-16 units wraps it the cheap way (see each backend) until no such line is left.
constexpr std::size_t kLongLine = 1024;

// The length of the longest line of AText, its lines as a memo counts them.
std::size_t LongestLine(std::u16string_view AText);

// Whether a line of ALength units, without its break, is past kLongLine.
constexpr bool IsLongLine(std::size_t ALength) {
  return ALength > kLongLine;
}

// Whether any line of AText is past kLongLine.
inline bool HoldsLongLine(std::u16string_view AText) {
  return IsLongLine(LongestLine(AText));
}

// What appending AText as a line puts at the end of a memo's text, each break ABreak: AText as the
// memo takes it in and a break after it, with a break first when the last line has none yet
// (ALastLineOpen: text the user typed), so that AText starts its own line.
String AppendedLine(std::u16string_view AText, bool ALastLineOpen, std::u16string_view ABreak);

// A memo's Line: throws std::out_of_range unless AIndex is in 0 .. ALineCount - 1.
void CheckLineIndex(int AIndex, int ALineCount);

// The longest text the user may give a memo, in UTF-16 units of its text as Text gives it (each
// line break one unit), on every backend. A log's real lines are short and its cap (the
// program's) keeps some thousands of them, well within this. Above it the toolkits' own costs take
// over: a close during a paste of ten million units waited 1.2 s (one line) to 4.7 s (short lines)
// for Qt's layout, and Wine's text layout allocates for a line as a whole (a paste of 40 million
// units ended the 32-bit program); at a million every close took 0.36 s at most
// (docs/reliability.md). tests/e2e/x11_harness.py reads the number from here.
inline constexpr std::size_t kMemoMaxLength = 1'000'000;

// Whether the user's edit of a memo of ALength units, which replaces ARemoved of them with AAdded,
// may go in: a paste or typed text is taken whole or refused whole, and refused only when it would
// leave the text longer than kMemoMaxLength and longer than it was (what the program appends is
// never refused, so the text may be over the limit already: the user may still shorten it). The
// backend signals a refusal the platform's way (a beep) and keeps the text as it was.
bool MemoEditFits(std::size_t ALength, std::size_t ARemoved, std::size_t AAdded);

// The length of AText as Text gives it: each line break one unit (a CR LF too).
std::size_t MemoUnits(std::u16string_view AText);

// Wine's text layout spends on each digit or number sign of a line time that grows with how far
// back the nearest letter before it is, at every layout of the line: each paste and keystroke. A
// line of 100,000 digits held the window 4.6 s, one of "$7" 13 s, a million minutes; letters,
// spaces and marks cost nothing of the kind (docs/reliability.md). So the user may not leave a
// line whose numbers reach too far from its letters. A line's number reach: the sum, over its
// digits and number signs (TDirectionClass::Number), of how many units back the nearest letter
// before it is, the line's start counting as one; a mark counts as what it follows. The limit
// lets a line start with kMemoMaxNumberRun digits, or a million units hold a letter in every 100;
// a paste of either at the length limit held the window under Wine 0.6 s at most.
// tests/e2e/x11_harness.py reads the run.
inline constexpr std::uint64_t kMemoMaxNumberRun = 10'000;
inline constexpr std::uint64_t kMemoMaxNumberReach =
    kMemoMaxNumberRun * (kMemoMaxNumberRun + 1) / 2;

// The greatest number reach of the lines of ATexts, read one after the other as one text (a
// surrogate pair split between two of them counts as two marks).
std::uint64_t NumberReach(std::initializer_list<std::u16string_view> ATexts);

// An edit the user makes to a memo, as MemoEditFits judges it.
struct TMemoEdit {
  std::size_t Length = 0;        // the text before the edit, in MemoUnits
  std::u16string_view Before;    // the text before the edit (what precedes its line is ignored)
  std::u16string_view Removed;   // the text it replaces
  std::u16string_view Inserted;  // what it puts there, as the memo takes it in (MemoInput)
  std::u16string_view After;     // the text after the edit (what follows its line is ignored)
};

// Whether the user's edit may go in, whole (it is never cut): not when it leaves the text longer
// than kMemoMaxLength and than it was (the rule above), nor when it leaves a line it touches with
// a number reach over kMemoMaxNumberReach and over that of every line it touched. What the program
// puts in is never refused, and neither is a deletion the toolkit makes by itself (a key, a cut).
bool MemoEditFits(const TMemoEdit& AEdit);

}  // namespace ui
