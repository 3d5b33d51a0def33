#include "MemoText.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ui {

String WithLineBreaks(std::u16string_view AText, std::u16string_view ABreak) {
  String out;
  out.reserve(AText.size());
  for (std::size_t i = 0; i < AText.size();) {
    if (const std::size_t length = LineBreakAt(AText, i); length > 0) {
      out += ABreak;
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
  if (ALastLineOpen) line.insert(0, ABreak);
  return line;
}

void CheckLineIndex(int AIndex, int ALineCount) {
  if (AIndex < 0 || AIndex >= ALineCount) {
    throw std::out_of_range("memo line index " + std::to_string(AIndex) + " out of range");
  }
}

bool MemoEditFits(std::size_t ALength, std::size_t ARemoved, std::size_t AAdded) {
  const std::size_t removed = std::min(ARemoved, ALength);
  const std::size_t kept = ALength - removed;
  return AAdded <= removed || (kept <= kMemoMaxLength && AAdded <= kMemoMaxLength - kept);
}

}  // namespace ui
