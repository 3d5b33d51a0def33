/*
 * Parses the text of one value into a TValue tree. Whole is the way in: it looks at the first
 * character after the blanks and goes to List or Scalar, List takes its items from Scalar, and
 * Scalar passes quoted text to StringValue. All of them share FPos, which only moves forward.
 * Failure is an empty optional handed straight up to the caller, with FPos left wherever the parse
 * stopped, so a TValueReader is good for one call of Whole.
 */
#pragma once

// A second reading of a property's value, for the layout fuzz target: given the text after the
// '=' of a line the reader accepted, it decodes the value on its own (strings with their escapes
// and strict UTF-8, integers through std::from_chars, names, lists) so that the reader's tree
// can be compared with it. It knows nothing of the reader's code.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace model {

// Kind says which of the other fields counts; the rest keep their defaults. List fills Items from
// Scalar, so the reader never nests one list in another.
struct TValue {
  enum class TKind { String, Integer, Identifier, List };
  TKind Kind = TKind::Integer;
  std::u16string Text;
  int Integer = 0;
  std::string Identifier;
  std::vector<TValue> Items;
};

class TValueReader {
 public:
  explicit TValueReader(std::string_view AText) : FText(AText) {}

  // The value, then nothing but blanks and an optional comment; nothing when that is not so.
  std::optional<TValue> Whole() {
    Blanks();
    std::optional<TValue> value = Peek() == '[' ? List() : Scalar();
    if (!value) return std::nullopt;
    Blanks();
    // A '#' counts as a comment only here, after the value has ended; inside a string it is text.
    // "5 # x" is accepted, "5 x" is not.
    if (FPos < FText.size() && FText[FPos] != '#') return std::nullopt;
    return value;
  }

 private:
  // The '\0' given at the end is no blank, letter, digit or delimiter, so the scanning loops stop
  // there without a bounds check of their own.
  char Peek() const { return FPos < FText.size() ? FText[FPos] : '\0'; }
  // Zero past the end is no continuation byte, so a sequence cut short fails the range test in
  // Utf8Character.
  unsigned char Byte(std::size_t AAt) const {
    return AAt < FText.size() ? static_cast<unsigned char>(FText[AAt]) : 0;
  }
  void Blanks() {
    while (Peek() == ' ' || Peek() == '\t') ++FPos;
  }

  static bool Letter(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
  }
  static bool Digit(char C) { return C >= '0' && C <= '9'; }

  // FPos must be on the '['. Only a list with nothing in it may close without an item: in "[1,]"
  // Scalar meets the ']' and fails.
  std::optional<TValue> List() {
    ++FPos;
    TValue list;
    list.Kind = TValue::TKind::List;
    Blanks();
    if (Peek() == ']') {
      ++FPos;
      return list;
    }
    for (;;) {
      Blanks();
      std::optional<TValue> item = Scalar();
      if (!item) return std::nullopt;
      list.Items.push_back(*item);
      Blanks();
      const char c = Peek();
      // At the end of the text this steps one past it, which does no harm because c is then '\0'
      // and the parse ends two lines below.
      ++FPos;
      if (c == ']') return list;
      if (c != ',') return std::nullopt;
    }
  }

  std::optional<TValue> Scalar() {
    const char c = Peek();
    if (c == '"') return StringValue();
    TValue value;
    if (c == '-' || Digit(c)) {
      const std::size_t start = FPos;
      if (c == '-') ++FPos;
      while (Digit(Peek())) ++FPos;
      const char* first = FText.data() + start;
      const char* last = FText.data() + FPos;
      // A lone "-" fails here as no number, and 2147483648 as out of range for a 32-bit int. Kind
      // stays at its default, Integer.
      const auto [end, error] = std::from_chars(first, last, value.Integer);
      if (error != std::errc() || end != last) return std::nullopt;
      return value;
    }
    if (!Letter(c)) return std::nullopt;
    const std::size_t start = FPos;
    while (Letter(Peek()) || Digit(Peek())) ++FPos;
    value.Kind = TValue::TKind::Identifier;
    value.Identifier = std::string(FText.substr(start, FPos - start));
    return value;
  }

  static int Hex(char C) {
    if (Digit(C)) return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
  }

  // "\uXXXX" at FPos (the backslash), as its unit.
  std::optional<char16_t> UnitEscape() {
    // The length test keeps the four digits read below inside the text.
    if (Peek() != '\\' || Byte(FPos + 1) != 'u' || FPos + 6 > FText.size()) return std::nullopt;
    unsigned unit = 0;
    for (std::size_t i = FPos + 2; i < FPos + 6; ++i) {
      const int digit = Hex(FText[i]);
      if (digit < 0) return std::nullopt;
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    FPos += 6;
    return static_cast<char16_t>(unit);
  }

  // One UTF-8 character at FPos, checked against the well-formed byte sequences of Unicode's
  // table (no overlong forms, no surrogates, nothing above U+10FFFF).
  std::optional<char32_t> Utf8Character() {
    const unsigned char lead = Byte(FPos);
    int count = 0;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    char32_t point = 0;
    // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which have a
    // one-byte form.
    if (lead >= 0xC2 && lead <= 0xDF) {
      count = 1;
      point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      count = 2;
      point = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      count = 3;
      point = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return std::nullopt;
    }
    for (int i = 1; i <= count; ++i) {
      const unsigned char byte = Byte(FPos + i);
      const unsigned char min = i == 1 ? low : 0x80;
      const unsigned char max = i == 1 ? high : 0xBF;
      if (byte < min || byte > max) return std::nullopt;
      // Each further byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      point = (point << 6) | (byte & 0x3F);
    }
    FPos += count + 1;
    return point;
  }

  std::optional<TValue> StringValue() {
    ++FPos;
    TValue value;
    value.Kind = TValue::TKind::String;
    for (;;) {
      if (FPos >= FText.size()) return std::nullopt;
      const char c = FText[FPos];
      if (c == '"') {
        ++FPos;
        return value;
      }
      if (c == '\\' && Byte(FPos + 1) == 'u') {
        const std::optional<char16_t> unit = UnitEscape();
        if (!unit) return std::nullopt;
        // A low surrogate may come only as the second half of a pair, right after an escaped high
        // one.
        if (*unit >= 0xDC00 && *unit < 0xE000) return std::nullopt;
        if (*unit >= 0xD800 && *unit < 0xDC00) {
          const std::optional<char16_t> second = UnitEscape();
          if (!second || *second < 0xDC00 || *second >= 0xE000) return std::nullopt;
          value.Text += *unit;
          value.Text += *second;
        } else {
          value.Text += *unit;
        }
      } else if (c == '\\') {
        const char e = static_cast<char>(Byte(FPos + 1));
        FPos += 2;
        if (e == '"' || e == '\\') {
          value.Text += static_cast<char16_t>(e);
        } else if (e == 'n') {
          value.Text += u'\n';
        } else if (e == 't') {
          value.Text += u'\t';
        } else {
          return std::nullopt;
        }
      } else if (static_cast<unsigned char>(c) >= 0x80) {
        const std::optional<char32_t> point = Utf8Character();
        if (!point) return std::nullopt;
        if (*point >= 0x10000) {
          // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten,
          // 0x200, give DE00.
          value.Text += static_cast<char16_t>(0xD800 + ((*point - 0x10000) >> 10));
          value.Text += static_cast<char16_t>(0xDC00 + ((*point - 0x10000) & 0x3FF));
        } else {
          value.Text += static_cast<char16_t>(*point);
        }
      } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        return std::nullopt;
      } else {
        value.Text += static_cast<char16_t>(c);
        ++FPos;
      }
    }
  }

  // Only a view: the characters must outlive the reader. The TValue returned holds copies.
  std::string_view FText;
  std::size_t FPos = 0;
};

}  // namespace model
