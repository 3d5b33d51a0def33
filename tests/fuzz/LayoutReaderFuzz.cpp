// libFuzzer target: the layout reader on any bytes. Every text either reads or throws an
// ELayoutError that names a line of the text; nothing else may escape, and the sanitizers watch
// for memory faults, undefined behaviour and leaks. Of a text that reads, each value must be the
// one LayoutValueModel.h reads from its line, and the tree written back in a canonical form must
// read again to the same tree.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "LayoutValueModel.h"
#include "TLayout.h"

namespace {

constexpr std::string_view kResource = "fuzz.layout";

// The lines the reader numbers: a leading byte-order mark is no text, a final line break starts
// no line of its own, and an empty text is one empty line.
int LineCount(std::string_view AText) {
  if (AText.substr(0, 3) == "\xEF\xBB\xBF") AText.remove_prefix(3);
  int lines = 0;
  for (char c : AText) lines += c == '\n';
  if (!AText.empty() && AText.back() != '\n') ++lines;
  return lines > 0 ? lines : 1;
}

[[noreturn]] void Fail(std::string_view AText, const std::string& AWhy) {
  std::fprintf(stderr, "\nlayout reader: %s\ntext (%zu bytes):\n", AWhy.c_str(), AText.size());
  std::fwrite(AText.data(), 1, AText.size(), stderr);
  std::fprintf(stderr, "\n-- end of text\n");
  std::abort();
}

bool IsName(std::string_view AName) {
  if (AName.empty()) return false;
  for (std::size_t i = 0; i < AName.size(); ++i) {
    const char c = AName[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

bool IsPath(std::string_view APath) {
  for (;;) {
    const std::size_t dot = APath.find('.');
    if (!IsName(APath.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    APath.remove_prefix(dot + 1);
  }
}

void AppendString(std::string& AOut, std::u16string_view AText) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  AOut += '"';
  for (char16_t c : AText) {
    if (c == u'"' || c == u'\\') {
      AOut += '\\';
      AOut += static_cast<char>(c);
    } else if (c == u'\n') {
      AOut += "\\n";
    } else if (c == u'\t') {
      AOut += "\\t";
    } else if (c >= 0x20 && c < 0x7F) {
      AOut += static_cast<char>(c);
    } else {
      AOut += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) AOut += kHex[(c >> shift) & 0xF];
    }
  }
  AOut += '"';
}

// For the reader's values and the model's alike: their kinds have the same names.
template <class TValue>
void AppendValue(std::string& AOut, const TValue& AValue) {
  using TKind = decltype(AValue.Kind);
  switch (AValue.Kind) {
    case TKind::String:
      AppendString(AOut, AValue.Text);
      return;
    case TKind::Integer:
      AOut += std::to_string(AValue.Integer);
      return;
    case TKind::Identifier:
      AOut += AValue.Identifier;
      return;
    case TKind::List:
      AOut += '[';
      for (std::size_t i = 0; i < AValue.Items.size(); ++i) {
        if (i > 0) AOut += ", ";
        AppendValue(AOut, AValue.Items[i]);
      }
      AOut += ']';
      return;
  }
}

void AppendProperties(std::string& AOut, const TLayoutObject& AObject) {
  for (const TLayoutProperty& property : AObject.Properties) {
    AOut += "  " + property.Name + " = ";
    AppendValue(AOut, property.Value);
    AOut += '\n';
  }
}

template <class TValue>
std::string Shown(const TValue& AValue) {
  std::string out;
  AppendValue(out, AValue);
  return out;
}

template <class A, class B>
bool SameValue(const A& ALeft, const B& ARight) {
  using TKind = decltype(ALeft.Kind);
  if (static_cast<int>(ALeft.Kind) != static_cast<int>(ARight.Kind)) return false;
  switch (ALeft.Kind) {
    case TKind::String:
      return ALeft.Text == ARight.Text;
    case TKind::Integer:
      return ALeft.Integer == ARight.Integer;
    case TKind::Identifier:
      return ALeft.Identifier == ARight.Identifier;
    case TKind::List:
      if (ALeft.Items.size() != ARight.Items.size()) return false;
      for (std::size_t i = 0; i < ALeft.Items.size(); ++i) {
        if (!SameValue(ALeft.Items[i], ARight.Items[i])) return false;
      }
      return true;
  }
  return false;
}

bool SameObject(const TLayoutObject& ALeft, const TLayoutObject& ARight) {
  if (ALeft.Name != ARight.Name || ALeft.ClassName != ARight.ClassName ||
      ALeft.Properties.size() != ARight.Properties.size()) {
    return false;
  }
  for (std::size_t i = 0; i < ALeft.Properties.size(); ++i) {
    const TLayoutProperty& left = ALeft.Properties[i];
    const TLayoutProperty& right = ARight.Properties[i];
    if (left.Name != right.Name || !SameValue(left.Value, right.Value)) return false;
  }
  return true;
}

// The same tree, line numbers aside.
bool SameTree(const TLayout& ALeft, const TLayout& ARight) {
  if (ALeft.Extends != ARight.Extends || !SameObject(ALeft.Form, ARight.Form) ||
      ALeft.Controls.size() != ARight.Controls.size()) {
    return false;
  }
  for (std::size_t i = 0; i < ALeft.Controls.size(); ++i) {
    if (!SameObject(ALeft.Controls[i], ARight.Controls[i])) return false;
  }
  return true;
}

// Line ALine (from 1) as the reader sees it: after a byte-order mark, without its line break.
std::string_view SourceLine(std::string_view AText, int ALine) {
  if (AText.substr(0, 3) == "\xEF\xBB\xBF") AText.remove_prefix(3);
  for (int i = 1; i < ALine; ++i) AText.remove_prefix(AText.find('\n') + 1);
  AText = AText.substr(0, AText.find('\n'));
  if (!AText.empty() && AText.back() == '\r') AText.remove_suffix(1);
  return AText;
}

// Each value as the model reads it from its own line: the text after the line's first '='
// (no path holds one).
void CheckValues(std::string_view AText, const TLayoutObject& AObject) {
  for (const TLayoutProperty& property : AObject.Properties) {
    const std::string_view line = SourceLine(AText, property.Line);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      Fail(AText, "no '=' on line " + std::to_string(property.Line) + " of " + property.Name);
    }
    const std::optional<model::TValue> expected =
        model::TValueReader(line.substr(equals + 1)).Whole();
    if (!expected) {
      Fail(AText, "the reader took " + property.Name + " = " + Shown(property.Value) + " on line " +
                      std::to_string(property.Line) + ", which the model rejects");
    }
    if (!SameValue(property.Value, *expected)) {
      Fail(AText, "on line " + std::to_string(property.Line) + " the reader read " + property.Name +
                      " = " + Shown(property.Value) + ", the model " + Shown(*expected));
    }
  }
}

std::string Canonical(const TLayout& ALayout) {
  std::string out = "form " + ALayout.Form.Name + ": " + ALayout.Form.ClassName;
  if (!ALayout.Extends.empty()) out += " extends " + ALayout.Extends;
  out += '\n';
  AppendProperties(out, ALayout.Form);
  for (const TLayoutObject& control : ALayout.Controls) {
    out += "control " + control.Name + ": " + control.ClassName + '\n';
    AppendProperties(out, control);
  }
  return out;
}

// What the reader promises of a tree it returns: names and paths well formed, each line within
// the text and after the one before, no property twice in one object, no control twice.
void CheckObject(std::string_view AText, const TLayoutObject& AObject, int& ALastLine,
                 int ALineCount) {
  if (!IsName(AObject.Name) || !IsName(AObject.ClassName)) {
    Fail(AText, "malformed header names '" + AObject.Name + "' / '" + AObject.ClassName + "'");
  }
  if (AObject.Line <= ALastLine || AObject.Line > ALineCount) {
    Fail(AText, "header of '" + AObject.Name + "' on line " + std::to_string(AObject.Line));
  }
  ALastLine = AObject.Line;
  std::set<std::string> names;
  for (const TLayoutProperty& property : AObject.Properties) {
    if (!IsPath(property.Name)) Fail(AText, "malformed property path '" + property.Name + "'");
    if (!names.insert(property.Name).second) Fail(AText, "property twice: " + property.Name);
    if (property.Line <= ALastLine || property.Line > ALineCount) {
      Fail(AText, "property '" + property.Name + "' on line " + std::to_string(property.Line));
    }
    ALastLine = property.Line;
    const TLayoutValue& value = property.Value;
    if (value.Kind == TLayoutValue::TKind::Identifier && !IsName(value.Identifier)) {
      Fail(AText, "malformed identifier '" + value.Identifier + "'");
    }
    for (const TLayoutValue& item : value.Items) {
      if (item.Kind == TLayoutValue::TKind::List) Fail(AText, "a list inside a list");
      if (item.Kind == TLayoutValue::TKind::Identifier && !IsName(item.Identifier)) {
        Fail(AText, "malformed identifier in a list '" + item.Identifier + "'");
      }
    }
    if (value.Kind != TLayoutValue::TKind::List && !value.Items.empty()) {
      Fail(AText, "items on a value that is no list");
    }
  }
}

void CheckTree(std::string_view AText, const TLayout& ALayout, int ALineCount) {
  if (ALayout.Resource != kResource) Fail(AText, "resource '" + ALayout.Resource + "'");
  if (!ALayout.Extends.empty() && !IsName(ALayout.Extends)) {
    Fail(AText, "malformed parent class '" + ALayout.Extends + "'");
  }
  int lastLine = 0;
  CheckObject(AText, ALayout.Form, lastLine, ALineCount);
  std::set<std::string> controls;
  for (const TLayoutObject& control : ALayout.Controls) {
    if (!controls.insert(control.Name).second) Fail(AText, "control twice: " + control.Name);
    CheckObject(AText, control, lastLine, ALineCount);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  const std::string_view text(reinterpret_cast<const char*>(AData), ASize);
  const int lineCount = LineCount(text);
  TLayout layout;
  try {
    layout = ParseLayout(kResource, text);
  } catch (const ELayoutError& error) {
    if (error.Line() < 1 || error.Line() > lineCount) {
      Fail(text, "error on line " + std::to_string(error.Line()) + " of " +
                     std::to_string(lineCount) + ": " + error.what());
    }
    // what() is a C string: a NUL byte quoted from the text ends it early.
    std::string expected =
        std::string(kResource) + ":" + std::to_string(error.Line()) + ": " + error.Message();
    expected.resize(std::min(expected.size(), expected.find('\0')));
    if (error.Resource() != kResource || error.Message().empty() || error.what() != expected) {
      Fail(text, std::string("malformed error: ") + error.what());
    }
    return 0;
  } catch (const std::exception& error) {
    Fail(text, std::string("an exception other than ELayoutError: ") + error.what());
  }

  CheckTree(text, layout, lineCount);
  CheckValues(text, layout.Form);
  for (const TLayoutObject& control : layout.Controls) CheckValues(text, control);
  const std::string canonical = Canonical(layout);
  try {
    const TLayout again = ParseLayout(kResource, canonical);
    if (!SameTree(layout, again)) {
      Fail(text, "the canonical form reads differently:\n" + canonical + "-- read back as:\n" +
                     Canonical(again));
    }
  } catch (const std::exception& error) {
    Fail(text, "the canonical form does not read:\n" + canonical + "-- " + error.what());
  }
  return 0;
}
