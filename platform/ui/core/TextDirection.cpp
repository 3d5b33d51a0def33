/*
 * Finds a code point's class by binary search in a table of range starts, where each entry holds
 * until the next one begins. The first 256 classes are worked out by that same search at compile
 * time, so the array and the table cannot disagree.
 */
#include "TextDirection.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace ui {

namespace {

struct TRangeStart {
  char32_t First;
  TDirectionClass Class;
};

constexpr TDirectionClass S = TDirectionClass::Strong;
constexpr TDirectionClass N = TDirectionClass::Number;
constexpr TDirectionClass M = TDirectionClass::Mark;
constexpr TDirectionClass O = TDirectionClass::Other;

constexpr TRangeStart kRanges[] = {
#include "TextDirectionTable.inc"
};

static_assert(kRanges[0].First == 0, "the table starts at U+0000");
static_assert(std::is_sorted(std::begin(kRanges), std::end(kRanges),
                             [](const TRangeStart& A, const TRangeStart& B) {
                               return A.First < B.First;
                             }),
              "the table is in code point order");

// upper_bound gives the first range that starts after ACode, so the one before it holds ACode. No
// code is below the table's first start, 0, so there is always an entry before.
constexpr TDirectionClass Search(char32_t ACode) {
  const auto* after = std::upper_bound(
      std::begin(kRanges), std::end(kRanges), ACode,
      [](char32_t ACodePoint, const TRangeStart& ARange) { return ACodePoint < ARange.First; });
  return std::prev(after)->Class;
}

// Most text a memo scans is Latin: its classes at hand, without a search.
constexpr std::array<TDirectionClass, 0x100> kLatin1 = [] {
  std::array<TDirectionClass, 0x100> classes{};
  for (char32_t code = 0; code < classes.size(); ++code) classes[code] = Search(code);
  return classes;
}();

}  // namespace

TDirectionClass DirectionClassOf(char32_t ACode) {
  if (ACode < kLatin1.size()) return kLatin1[ACode];
  // The last range has no end of its own: without this test a value past U+10FFFF would take that
  // range's class.
  return ACode > 0x10FFFF ? TDirectionClass::Other : Search(ACode);
}

}  // namespace ui
