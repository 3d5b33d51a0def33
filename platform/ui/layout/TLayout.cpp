/*
 * Turns layout text into a tree in one pass. ParseLayout cuts the text into lines, TLayoutBuilder
 * tells by a line's first word whether it is a form header, a control header or a property, and a
 * TLineReader made for that line reads its tokens from left to right, choosing the kind of a value
 * by its first character. The builder remembers the object that the next property goes to, so the
 * form header must come before any control or property. The first error throws ELayoutError with
 * the resource and line, and no partial layout is returned.
 */
#include "TLayout.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "Conversions.h"

namespace {

bool IsSpace(char C) {
  return C == ' ' || C == '\t';
}
// Plain ranges rather than isalpha: the result does not depend on the locale, and a byte of a
// UTF-8 character, negative where char is signed, is simply not part of a name.
bool IsNameStart(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}
bool IsNameChar(char C) {
  return IsNameStart(C) || (C >= '0' && C <= '9');
}
bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

// The reader's messages show pieces of the line, which may run on to its end.
std::string Quote(std::string_view AText) {
  return QuoteForMessage(AText, TQuoted::Excerpt);
}

// One line of the layout, read left to right.
class TLineReader {
 public:
  // Keeps a reference to the resource name and a view of the line, so both must outlive the
  // reader.
  TLineReader(const std::string& AResource, int ALine, std::string_view AText)
      : FResource(AResource), FLine(ALine), FText(AText) {}

  [[noreturn]] void Fail(std::string AMessage) const {
    throw ELayoutError(FResource, FLine, std::move(AMessage));
  }

  void SkipSpace() {
    while (FPos < FText.size() && IsSpace(FText[FPos])) ++FPos;
  }
  // After SkipSpace: nothing but an optional comment is left.
  bool AtEnd() const { return FPos >= FText.size() || FText[FPos] == '#'; }
  // The '\0' given at the end of the line matches none of the characters that callers look for, so
  // they need no bounds test of their own.
  char Peek() const { return FPos < FText.size() ? FText[FPos] : '\0'; }
  // Has no bounds test: call it only when Peek has shown a character. With the position beyond the
  // end, Rest would throw std::out_of_range instead of a layout error.
  void Skip() { ++FPos; }
  std::string_view Rest() const { return FText.substr(FPos); }

  // Leaves AName and the position as they were when no name starts here, so the caller can try
  // something else or quote what stands there.
  bool TryName(std::string& AName) {
    if (!IsNameStart(Peek())) return false;
    const std::size_t start = FPos;
    while (FPos < FText.size() && IsNameChar(FText[FPos])) ++FPos;
    AName.assign(FText.substr(start, FPos - start));
    return true;
  }

  // Skips spaces, then reads a name; AWhat says what was expected, for the message.
  std::string Name(std::string_view AWhat) {
    SkipSpace();
    std::string name;
    if (!TryName(name)) Fail("expected " + std::string(AWhat) + ", not " + Shown());
    return name;
  }

  void Expect(char AChar, std::string_view AContext) {
    SkipSpace();
    if (Peek() != AChar) {
      Fail("expected '" + std::string(1, AChar) + "' " + std::string(AContext) + ", not " +
           Shown());
    }
    ++FPos;
  }

  void ExpectEnd(std::string_view AContext) {
    SkipSpace();
    if (!AtEnd()) Fail("unexpected " + Quote(Rest()) + " " + std::string(AContext));
  }

  TLayoutValue Value() {
    SkipSpace();
    // An unquoted '#' starts a comment, so `Caption = # text` fails here too.
    if (AtEnd()) Fail("expected a value after '='");
    if (Peek() == '[') return List();
    return Scalar();
  }

 private:
  std::string Shown() const { return AtEnd() ? "the end of the line" : Quote(Rest()); }

  TLayoutValue Scalar() {
    const char c = Peek();
    if (c == '"') return StringValue();
    if (c == '-' || IsDigit(c)) return IntegerValue();
    TLayoutValue value;
    if (TryName(value.Identifier)) {
      value.Kind = TLayoutValue::TKind::Identifier;
      return value;
    }
    Fail("expected a value, not " + Quote(Rest()));
  }

  TLayoutValue List() {
    ++FPos;  // '['
    TLayoutValue list;
    list.Kind = TLayoutValue::TKind::List;
    SkipSpace();
    if (Peek() == ']') {
      ++FPos;
      return list;
    }
    for (;;) {
      SkipSpace();
      if (AtEnd()) Fail("unterminated list: expected ']'");
      if (Peek() == '[') Fail("a list cannot hold a list");
      // After a comma another item is required: for `[a,]` Scalar meets the ']' and fails, while
      // `[]` has already returned above.
      list.Items.push_back(Scalar());
      SkipSpace();
      if (Peek() == ',') {
        ++FPos;
        continue;
      }
      if (Peek() == ']') {
        ++FPos;
        return list;
      }
      if (AtEnd()) Fail("unterminated list: expected ']'");
      Fail("expected ',' or ']' in the list, not " + Quote(Rest()));
    }
  }

  TLayoutValue IntegerValue() {
    const std::size_t start = FPos;
    const bool negative = Peek() == '-';
    if (negative) ++FPos;
    if (!IsDigit(Peek())) Fail("expected digits after '-'");
    // Accumulated as the magnitude, so INT_MIN reads without overflow.
    constexpr std::int64_t kLimitPositive = std::numeric_limits<int>::max();
    constexpr std::int64_t kLimitNegative =
        -static_cast<std::int64_t>(std::numeric_limits<int>::min());
    std::int64_t magnitude = 0;
    bool inRange = true;
    while (IsDigit(Peek())) {
      magnitude = magnitude * 10 + (FText[FPos] - '0');
      // With a 32-bit int, 2147483648 passes this test and is refused below only when it has no
      // '-'. Anything larger is held at 2147483649, so the next step reaches 21474836499 at most,
      // far inside 64 bits. The loop still takes the remaining digits, so that the message shows
      // the whole number.
      if (magnitude > kLimitNegative) {
        inRange = false;
        magnitude = kLimitNegative + 1;  // stays out of range without overflowing
      }
      ++FPos;
    }
    if (!negative && magnitude > kLimitPositive) inRange = false;
    if (!inRange) {
      Fail("integer " + std::string(FText.substr(start, FPos - start)) + " is out of range");
    }
    // `12px` stops at the 'p' with 12 as its value; the caller then refuses the rest, in ExpectEnd
    // or in the list's test for ',' or ']'.
    TLayoutValue value;
    value.Kind = TLayoutValue::TKind::Integer;
    // Negated while still 64 bits wide, since the magnitude of INT_MIN does not fit an int.
    value.Integer = static_cast<int>(negative ? -magnitude : magnitude);
    return value;
  }

  TLayoutValue StringValue() {
    ++FPos;  // '"'
    TLayoutValue value;
    value.Kind = TLayoutValue::TKind::String;
    String& out = value.Text;
    char16_t pendingHigh = 0;  // a high surrogate from \u, waiting for its low half
    for (;;) {
      if (FPos >= FText.size()) Fail("unterminated string: expected '\"'");
      const char c = FText[FPos];
      const bool isUnitEscape = c == '\\' && FPos + 1 < FText.size() && FText[FPos + 1] == 'u';
      if (pendingHigh != 0 && !isUnitEscape) Fail("lone surrogate in a string");
      if (c == '"') {
        ++FPos;
        return value;
      }
      // The casts to unsigned char matter where char is signed: a UTF-8 byte would otherwise be
      // negative and be taken for a control character.
      if (c == '\\') {
        Escape(out, pendingHigh);
      } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        Fail("control character in a string: write it as an escape");
      } else if (static_cast<unsigned char>(c) < 0x80) {
        out += static_cast<char16_t>(c);
        ++FPos;
      } else {
        Utf8Run(out);
      }
    }
  }

  // Entered with the position on the backslash and left with it just after the escape. A high half
  // goes to APendingHigh, not to AOut, and is added only together with its low half, so no half
  // pair gets into the text.
  void Escape(String& AOut, char16_t& APendingHigh) {
    ++FPos;  // '\'
    if (FPos >= FText.size()) Fail("unterminated string: expected '\"'");
    const char c = FText[FPos++];
    switch (c) {
      case '"':
        AOut += u'"';
        return;
      case '\\':
        AOut += u'\\';
        return;
      case 'n':
        AOut += u'\n';
        return;
      case 't':
        AOut += u'\t';
        return;
      case 'u':
        break;
      default:
        // The position is already past the unknown character, so the backslash is two back.
        Fail("unknown escape " + Quote(FText.substr(FPos - 2, 2)) +
             " in a string (known: \\\" \\\\ \\n \\t \\uXXXX)");
    }
    unsigned unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit =
          FPos < FText.size() ? HexDigitValue(static_cast<unsigned char>(FText[FPos])) : -1;
      if (digit < 0) Fail("\\u needs four hex digits");
      unit = unit * 16 + static_cast<unsigned>(digit);
      ++FPos;
    }
    const bool high = unit >= 0xD800 && unit < 0xDC00;
    const bool low = unit >= 0xDC00 && unit < 0xE000;
    // A second high half fails here as surely as an ordinary character does; a low half with
    // nothing pending fails further down.
    if (APendingHigh != 0) {
      if (!low) Fail("lone surrogate in a string");
      AOut += APendingHigh;
      AOut += static_cast<char16_t>(unit);
      APendingHigh = 0;
    } else if (high) {
      APendingHigh = static_cast<char16_t>(unit);
    } else if (low) {
      Fail("lone surrogate in a string");
    } else {
      AOut += static_cast<char16_t>(unit);
    }
  }

  // The bytes from here up to the next ASCII one: whole characters of two to four bytes, checked
  // strictly, since a layout with broken text is an error, not a string with replacement
  // characters in it.
  void Utf8Run(String& AOut) {
    // The run ends at an ASCII byte or at the end of the line, and neither falls inside a
    // well-formed character, so the cut never splits one.
    const std::size_t start = FPos;
    while (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) >= 0x80) ++FPos;
    if (!AppendFromUtf8(AOut, FText.substr(start, FPos - start), TInvalidUtf8::Reject)) {
      Fail("invalid UTF-8 in a string");
    }
  }

  const std::string& FResource;
  int FLine;
  std::string_view FText;
  std::size_t FPos = 0;
};

// "<name>: <class>" after the keyword of a header.
void ReadHeaderNames(TLineReader& AReader, std::string_view AKeyword, TLayoutObject& AObject) {
  const std::string what = "the " + std::string(AKeyword) + "'s name";
  AObject.Name = AReader.Name(what);
  AReader.Expect(':', "after " + Quote(AObject.Name));
  AObject.ClassName = AReader.Name("the class of " + Quote(AObject.Name));
}

}  // namespace

// The base class is initialised before the members, so the message is put together while the
// parameters still hold their text; only then are they moved.
ELayoutError::ELayoutError(std::string AResource, int ALine, std::string AMessage)
    : std::runtime_error(AResource + (ALine > 0 ? ":" + std::to_string(ALine) : std::string()) +
                         ": " + AMessage),
      FResource(std::move(AResource)),
      FLine(ALine),
      FMessage(std::move(AMessage)) {}

std::string QuoteForMessage(std::string_view AText, TQuoted AHow) {
  constexpr std::size_t kMax = 40;
  if (AHow == TQuoted::Excerpt) {
    while (!AText.empty() && IsSpace(AText.back())) AText.remove_suffix(1);
  }
  if (AHow == TQuoted::Whole || AText.size() <= kMax) return "'" + std::string(AText) + "'";
  // AText[cut] is the first byte left out. If it is a continuation byte, the cut would split a
  // character, so it moves back to that character's first byte: for a two-byte character at 39 and
  // 40, cut goes from 40 to 39 and the whole character is dropped.
  std::size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(AText[cut]) & 0xC0) == 0x80) --cut;
  return "'" + std::string(AText.substr(0, cut)) + "...'";
}

std::string_view KindName(TLayoutValue::TKind AKind) {
  switch (AKind) {
    case TLayoutValue::TKind::String:
      return "a string";
    case TLayoutValue::TKind::Integer:
      return "an integer";
    case TLayoutValue::TKind::Identifier:
      return "an identifier";
    case TLayoutValue::TKind::List:
      return "a list";
  }
  return "a value";
}

namespace {

// A layout's tree, built line by line.
class TLayoutBuilder {
 public:
  explicit TLayoutBuilder(std::string_view AResource) { FLayout.Resource = std::string(AResource); }

  void ReadLine(int ALineNo, std::string_view AText) {
    // The reader refers to the name inside FLayout, which stays put until Finish moves the layout
    // out.
    TLineReader reader(FLayout.Resource, ALineNo, AText);
    reader.SkipSpace();
    if (reader.AtEnd()) return;
    std::string word;
    if (!reader.TryName(word)) {
      reader.Fail("expected a property or a header, not " + Quote(reader.Rest()));
    }
    // This is what reserves the two words: `form = 1` is read as a header and fails for want of a
    // name, while `formWidth = 1` is a property, since the whole word is compared.
    if (word == "form") {
      ReadFormHeader(reader, ALineNo);
    } else if (word == "control") {
      ReadControlHeader(reader, ALineNo);
    } else {
      ReadProperty(reader, std::move(word), ALineNo);
    }
  }

  // Call it once, after the last line: it moves the tree out, and FCurrent no longer points to
  // anything useful.
  TLayout Finish(int ALastLine) {
    if (FCurrent == nullptr) {
      throw ELayoutError(FLayout.Resource, ALastLine,
                         "the layout ends without the form header 'form <Name>: <Class>'");
    }
    return std::move(FLayout);
  }

 private:
  void ReadFormHeader(TLineReader& AReader, int ALineNo) {
    // FCurrent is null until a form header has been read to its end and never afterwards, so it
    // also tells whether there is a form yet.
    if (FCurrent != nullptr) {
      AReader.Fail("a second form header (the form is declared on line " +
                   std::to_string(FLayout.Form.Line) + ")");
    }
    ReadHeaderNames(AReader, "form", FLayout.Form);
    FLayout.Form.Line = ALineNo;
    AReader.SkipSpace();
    std::string keyword;
    if (AReader.TryName(keyword)) {
      if (keyword != "extends") {
        AReader.Fail("expected 'extends' or the end of the header, not " + Quote(keyword));
      }
      FLayout.Extends = AReader.Name("the parent class after 'extends'");
    }
    AReader.ExpectEnd("after the form header");
    FCurrent = &FLayout.Form;
  }

  void ReadControlHeader(TLineReader& AReader, int ALineNo) {
    if (FCurrent == nullptr) AReader.Fail("expected the form header 'form <Name>: <Class>' first");
    TLayoutObject control;
    ReadHeaderNames(AReader, "control", control);
    control.Line = ALineNo;
    AReader.ExpectEnd("after the control header");
    // Only the controls are compared with each other; a control that has the form's own name
    // passes here.
    for (const TLayoutObject& other : FLayout.Controls) {
      if (other.Name == control.Name) {
        AReader.Fail("control " + Quote(control.Name) + " is declared twice (first on line " +
                     std::to_string(other.Line) + ")");
      }
    }
    FLayout.Controls.push_back(std::move(control));
    FCurrent = &FLayout.Controls.back();
  }

  // APath: the property name's first part, already read.
  void ReadProperty(TLineReader& AReader, std::string APath, int ALineNo) {
    // No spaces are skipped around the dots: `Font .Height` leaves this loop at the space and then
    // fails because '.' stands where '=' is expected.
    while (AReader.Peek() == '.') {
      AReader.Skip();
      std::string part;
      if (!AReader.TryName(part)) AReader.Fail("expected a name after " + Quote(APath + "."));
      APath += "." + part;
    }
    if (FCurrent == nullptr) AReader.Fail("property " + Quote(APath) + " before the form header");
    AReader.Expect('=', "after " + Quote(APath));
    // APath is copied, not moved, because the messages below still use it.
    TLayoutProperty property{APath, AReader.Value(), ALineNo};
    AReader.ExpectEnd("after the value");
    // Whole paths are compared, so `Font` and `Font.Height` count as two different properties.
    for (const TLayoutProperty& other : FCurrent->Properties) {
      if (other.Name == APath) {
        AReader.Fail("property " + Quote(APath) + " of " + Quote(FCurrent->Name) +
                     " is set twice (first on line " + std::to_string(other.Line) + ")");
      }
    }
    FCurrent->Properties.push_back(std::move(property));
  }

  TLayout FLayout;
  // The object the next property belongs to: the form, then the latest control (set again as each
  // is added, which may move the others); none before the form header.
  TLayoutObject* FCurrent = nullptr;
};

}  // namespace

TLayout ParseLayout(std::string_view AResource, std::string_view AText) {
  // substr shortens the piece when the text has fewer than three bytes, so short or empty text
  // needs no test of its own.
  if (AText.substr(0, 3) == "\xEF\xBB\xBF") AText.remove_prefix(3);
  TLayoutBuilder builder(AResource);
  int lineNo = 0;
  std::size_t start = 0;
  // With `<=` empty text still gets one round. When no '\n' is left, end is the size and start
  // becomes one more than that, which ends the loop.
  while (start <= AText.size()) {
    std::size_t end = AText.find('\n', start);
    if (end == std::string_view::npos) end = AText.size();
    std::string_view text = AText.substr(start, end - start);
    // IsSpace does not count '\r', so one left on a CRLF line would be refused as unexpected text
    // after a value.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    ++lineNo;
    start = end + 1;
    if (end == AText.size() && text.empty() && lineNo > 1) {
      --lineNo;  // nothing after the final line break
      break;
    }
    builder.ReadLine(lineNo, text);
  }
  return builder.Finish(lineNo);
}
