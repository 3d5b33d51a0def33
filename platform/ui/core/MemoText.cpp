/*
 * Normalises and measures a memo's text, and decides whether a user's edit may go in. LineBreakAt
 * decides every line end here, so the conversions, the longest-line count and the number reach
 * agree on what a line is. The edit check runs in two stages: first the length in memo units, then
 * the number reach of the touched lines, rescanned from views without joining them into a new
 * string.
 */
#include "MemoText.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "TextDirection.h"

namespace ui {

String WithLineBreaks(std::u16string_view AText, std::u16string_view ABreak) {
  String out;
  out.reserve(AText.size());
  for (std::size_t i = 0; i < AText.size();) {
    if (const std::size_t length = LineBreakAt(AText, i); length > 0) {
      out += ABreak;
      // Stepping over the whole break makes a CR LF yield one ABreak, not two.
      i += length;
    } else {
      out.push_back(AText[i++]);
    }
  }
  return out;
}

String MemoInput(std::u16string_view AText, std::u16string_view ABreak) {
  String out = WithLineBreaks(AText, ABreak);
  for (char16_t& c : out) {
    if (c == u'\uFDD0' || c == u'\uFDD1') c = u'\uFFFD';
  }
  return out;
}

std::size_t LongestLine(std::u16string_view AText) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    if (LineBreakAt(AText, i) > 0) {
      run = 0;  // the LF of a CR LF starts no line of its own: it resets an empty run
    } else if (++run > longest) {
      longest = run;
    }
  }
  return longest;
}

String AppendedLine(std::u16string_view AText, bool ALastLineOpen, std::u16string_view ABreak) {
  String line = MemoInput(AText, ABreak);
  line += ABreak;
  // With an open last line and a CR LF break, "a\nb" becomes "\r\na\r\nb\r\n"; an empty AText
  // still adds its own break.
  if (ALastLineOpen) line.insert(0, ABreak);
  return line;
}

void CheckLineIndex(int AIndex, int ALineCount) {
  if (AIndex < 0 || AIndex >= ALineCount) {
    throw std::out_of_range("memo line index " + std::to_string(AIndex) + " out of range");
  }
}

bool MemoEditFits(std::size_t ALength, std::size_t ARemoved, std::size_t AAdded) {
  // Clamped so that the unsigned subtraction below cannot wrap.
  const std::size_t removed = std::min(ARemoved, ALength);
  const std::size_t kept = ALength - removed;
  // Testing kept first keeps the limit's subtraction from wrapping. At 1,000,005 units, replacing
  // 3 with 3 passes, but 3 with 4 fails because the 1,000,002 kept already exceed the limit.
  return AAdded <= removed || (kept <= kMemoMaxLength && AAdded <= kMemoMaxLength - kept);
}

std::size_t MemoUnits(std::u16string_view AText) {
  std::size_t pairs = 0;
  for (std::size_t i = 0; i + 1 < AText.size(); ++i) {
    if (AText[i] == u'\r' && AText[i + 1] == u'\n') ++pairs;
  }
  return AText.size() - pairs;
}

namespace {

// The number reach of lines fed to it in pieces.
class TNumberReachScan {
 public:
  // State carries over between calls, so a line may begin in one piece and end in another.
  void Feed(std::u16string_view AText) {
    for (std::size_t i = 0; i < AText.size();) {
      if (LineBreakAt(AText, i) > 0) {
        EndLine();
        ++i;
        continue;
      }
      std::size_t units = 0;
      const char32_t code = CodePointAt(AText, i, units);
      Take(DirectionClassOf(code), units);
      i += units;
    }
  }

  std::uint64_t Greatest() {
    // The last line may have no break to close it.
    EndLine();
    return FGreatest;
  }

 private:
  // "a12" adds 1 for the first digit and 2 for the second, 3 in all; a mark after a digit adds its
  // own distance too.
  void Take(TDirectionClass AClass, std::size_t AUnits) {
    FSinceLetter += AUnits;
    if (AClass == TDirectionClass::Mark) AClass = FLast;
    FLast = AClass;
    if (AClass == TDirectionClass::Strong) {
      FSinceLetter = 0;
    } else if (AClass == TDirectionClass::Number) {
      constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
      // Saturates at the maximum, since a wrapped sum could look small enough to pass.
      FLine = FLine > kMost - FSinceLetter ? kMost : FLine + FSinceLetter;
    }
  }

  void EndLine() {
    FGreatest = std::max(FGreatest, FLine);
    FLine = 0;
    FSinceLetter = 0;
    FLast = TDirectionClass::Strong;  // a mark at a line's start goes the line's way
  }

  std::uint64_t FGreatest = 0;
  std::uint64_t FLine = 0;
  std::uint64_t FSinceLetter = 0;
  TDirectionClass FLast = TDirectionClass::Strong;
};

// AText from the start of its last line.
std::u16string_view LastLine(std::u16string_view AText) {
  std::size_t start = AText.size();
  while (start > 0 && LineBreakAt(AText, start - 1) == 0) --start;
  return AText.substr(start);
}

// AText up to the end of its first line.
std::u16string_view FirstLine(std::u16string_view AText) {
  std::size_t end = 0;
  while (end < AText.size() && LineBreakAt(AText, end) == 0) ++end;
  return AText.substr(0, end);
}

}  // namespace

std::uint64_t NumberReach(std::initializer_list<std::u16string_view> ATexts) {
  TNumberReachScan scan;
  for (const std::u16string_view text : ATexts) scan.Feed(text);
  return scan.Greatest();
}

bool MemoEditFits(const TMemoEdit& AEdit) {
  if (!MemoEditFits(AEdit.Length, MemoUnits(AEdit.Removed), MemoUnits(AEdit.Inserted))) {
    return false;
  }
  const std::u16string_view before = LastLine(AEdit.Before);
  const std::u16string_view after = FirstLine(AEdit.After);
  const std::uint64_t reach = NumberReach({before, AEdit.Inserted, after});
  // A line already over the limit may still be edited if its reach does not grow; the old text is
  // scanned only then.
  return reach <= kMemoMaxNumberReach || reach <= NumberReach({before, AEdit.Removed, after});
}

}  // namespace ui
