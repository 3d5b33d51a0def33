// Form layouts: the reader (text to tree), the loader (tree to form) over small test form
// classes, and the program's own two layouts on the real forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FormLoader.h"
#include "String.h"
#include "TApplication.h"
#include "TButton.h"
#include "TEdit.h"
#include "TForm.h"
#include "TLayout.h"
#include "TMemo.h"
#include "TestApplication.h"
#include "uFrmBase.h"
#include "uFrmMain.h"

namespace {

// The tree, one line per item, for comparing whole parses.
std::string Dump(const TLayoutValue& AValue) {
  // The four cases all return, so the "?" at the end is reached only by a Kind that holds none of
  // these values.
  switch (AValue.Kind) {
    case TLayoutValue::TKind::String:
      // The quotes keep a string apart from an identifier in the comparison: the list [one, "two",
      // 3] shows one of each. The text goes in as decoded, with no escaping.
      return "\"" + ToUtf8(AValue.Text) + "\"";
    case TLayoutValue::TKind::Integer:
      return std::to_string(AValue.Integer);
    case TLayoutValue::TKind::Identifier:
      return AValue.Identifier;
    case TLayoutValue::TKind::List: {
      std::string out = "[";
      for (const TLayoutValue& item : AValue.Items) {
        // The size is 1 while only the opening bracket is there, so the first item gets no comma.
        // An empty list comes out as [].
        out += (out.size() > 1 ? ", " : "") + Dump(item);
      }
      return out + "]";
    }
  }
  return "?";
}

// Properties appear in the order the tree stores them, each with its own line number, so a
// whole-tree comparison also fails on a wrong order or a wrong line.
std::string Dump(const TLayoutObject& AObject) {
  std::string out = AObject.Name + ": " + AObject.ClassName + " @" + std::to_string(AObject.Line);
  for (const TLayoutProperty& p : AObject.Properties) {
    out += "\n  " + p.Name + " = " + Dump(p.Value) + " @" + std::to_string(p.Line);
  }
  return out;
}

// The extends line is printed even when there is no parent, leaving "extends " with a trailing
// blank, and it follows the form's properties because the form object is dumped whole first.
// Expected texts must match both details.
std::string Dump(const TLayout& ALayout) {
  std::string out = "form " + Dump(ALayout.Form) + "\nextends " + ALayout.Extends;
  for (const TLayoutObject& control : ALayout.Controls) out += "\ncontrol " + Dump(control);
  return out;
}

// The message of the ELayoutError that AAction throws; a test failure if it throws none.
template <class F>
std::string ErrorOf(F AAction) {
  // Only ELayoutError is caught. An exception of another type leaves this function, and gtest
  // reports it as a failure of the running test.
  try {
    AAction();
  } catch (const ELayoutError& e) {
    return e.what();
  }
  // ADD_FAILURE records the failure without returning, which the fatal macros cannot do in a
  // function that returns a value. The empty string that follows then also fails the caller's
  // search for a message fragment.
  ADD_FAILURE() << "no ELayoutError";
  return {};
}

// ---------------------------------------------------------------------------------------------
// The reader.

constexpr std::string_view kSample = R"(# a comment before the header
form FrmSample: TFrmSample extends TFrmBase   # and one after it
  Caption = "Hello, # not a comment"
	Font.Height = -11
  Font.Style = []
  Left=0
  Tags = [one, "two", 3]

control btnGo: TButton
  Left = 2147483647
  Top = -2147483648
  OnClick = btnGoClick # trailing comment

control memLog: TMemo
  Lines = ["a" , "b"]
)";

constexpr std::string_view kSampleDump = R"(form FrmSample: TFrmSample @2
  Caption = "Hello, # not a comment" @3
  Font.Height = -11 @4
  Font.Style = [] @5
  Left = 0 @6
  Tags = [one, "two", 3] @7
extends TFrmBase
control btnGo: TButton @9
  Left = 2147483647 @10
  Top = -2147483648 @11
  OnClick = btnGoClick @12
control memLog: TMemo @14
  Lines = ["a", "b"] @15)";

TEST(LayoutReader, ReadsTheTreeWithLineNumbers) {
  const TLayout layout = ParseLayout("TFRMSAMPLE", kSample);
  // Dump does not print the resource name, so it needs its own check.
  EXPECT_EQ(layout.Resource, "TFRMSAMPLE");
  EXPECT_EQ(Dump(layout), kSampleDump);
}

// The variants are compared with the same dump as the plain sample, line numbers included. A
// reader that counted \r\n as two breaks, or took the byte order mark for part of the first line,
// would fail here.
TEST(LayoutReader, LineEndingsAndAByteOrderMarkDoNotChangeTheTree) {
  std::string crlf;
  // Both branches build a std::string, as the conditional needs one common type for the
  // two-character break and the single character.
  for (char c : kSample) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string bom = "\xEF\xBB\xBF" + std::string(kSample);
  // The sample ends with a line break, so dropping one character makes the text end right after
  // the closing bracket of the Lines property.
  std::string noFinalBreak(kSample);
  noFinalBreak.pop_back();
  for (const std::string& text : {crlf, bom, noFinalBreak}) {
    EXPECT_EQ(Dump(ParseLayout("TFRMSAMPLE", text)), kSampleDump);
  }
}

// A control header directly followed by another header, or by the end of the text, is a complete
// object with no properties.
TEST(LayoutReader, HeaderWithoutExtendsAndEmptyObjects) {
  const TLayout layout = ParseLayout("R", "form F: TF\ncontrol a: TEdit\ncontrol b: TEdit\n");
  EXPECT_EQ(Dump(layout), "form F: TF @1\nextends \ncontrol a: TEdit @2\ncontrol b: TEdit @3");
}

// One string literal as a layout spells it, and the UTF-16 text the reader must make of it.
struct StringCase {
  const char* name;
  std::string_view literal;  // as written between the quotes
  String expected;
};
// gtest finds PrintTo through the argument's type and uses it to show the parameter, so a failure
// names the case instead of dumping the members of the struct.
void PrintTo(const StringCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

class LayoutStrings : public testing::TestWithParam<StringCase> {};

TEST_P(LayoutStrings, DecodeToUtf16) {
  const std::string text = "form F: TF\n  Caption = \"" + std::string(GetParam().literal) + "\"\n";
  const TLayout layout = ParseLayout("R", text);
  // This has to be a fatal check, because the next step indexes the first property.
  ASSERT_EQ(layout.Form.Properties.size(), 1u);
  const TLayoutValue& value = layout.Form.Properties[0].Value;
  ASSERT_EQ(value.Kind, TLayoutValue::TKind::String);
  EXPECT_EQ(value.Text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, LayoutStrings,
    testing::Values(StringCase{"Empty", "", u""},
                    StringCase{"Escapes", R"(a\"b\\c\nd\te)", u"a\"b\\c\nd\te"},
                    StringCase{"UnitEscape", R"(\u0041\u00e9\u4E2D)", u"A\u00e9\u4e2d"},
                    StringCase{"SurrogatePairEscape", R"(\uD83D\uDE00)", u"\U0001F600"},
                    StringCase{"Utf8TwoAndThreeBytes", "\xC3\xA9\xE7\xBA\xBF", u"\u00e9\u7ebf"},
                    StringCase{"Utf8FourBytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
                    StringCase{"HashAndBrackets", "#[1, x]", u"#[1, x]"}),
    [](const testing::TestParamInfo<StringCase>& AInfo) { return std::string(AInfo.param.name); });

// One layout text that must be refused. The numbers in the message count the lines of the text
// beside it, so a changed text usually needs a changed number.
struct ErrorCase {
  const char* name;
  std::string_view text;
  std::string_view message;  // a fragment of what(), location included
};
void PrintTo(const ErrorCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

class LayoutReaderErrors : public testing::TestWithParam<ErrorCase> {};

// The fragments begin with "TFRMX:" and a line number, so one search checks the resource, the line
// and the wording together. A fragment may stop early, as in "the layout ends without", which
// leaves the rest of the message free.
TEST_P(LayoutReaderErrors, NameTheResourceAndTheLine) {
  const ErrorCase& c = GetParam();
  const std::string message = ErrorOf([&] { ParseLayout("TFRMX", c.text); });
  EXPECT_NE(message.find(c.message), std::string::npos)
      << "message: " << message << "\nexpected: " << c.message;
}

INSTANTIATE_TEST_SUITE_P(
    Reader, LayoutReaderErrors,
    testing::Values(
        // Structure.
        ErrorCase{"EmptyText", "", "TFRMX:1: the layout ends without the form header"},
        ErrorCase{"OnlyComments", "# one\n\n# three\n", "TFRMX:3: the layout ends without"},
        ErrorCase{"PropertyBeforeHeader", "# c\nLeft = 0\nform F: TF\n",
                  "TFRMX:2: property 'Left' before the form header"},
        ErrorCase{"ControlBeforeHeader", "control b: TButton\nform F: TF\n",
                  "TFRMX:1: expected the form header 'form <Name>: <Class>' first"},
        ErrorCase{"SecondFormHeader", "form F: TF\ncontrol b: TButton\nform G: TG\n",
                  "TFRMX:3: a second form header (the form is declared on line 1)"},
        ErrorCase{"DuplicateFormProperty", "form F: TF\n  Left = 0\n  Left = 1\n",
                  "TFRMX:3: property 'Left' of 'F' is set twice (first on line 2)"},
        ErrorCase{"DuplicateControlProperty",
                  "form F: TF\ncontrol b: TButton\n  Font.Name = \"a\"\n  Font.Name = \"b\"\n",
                  "TFRMX:4: property 'Font.Name' of 'b' is set twice (first on line 3)"},
        ErrorCase{"DuplicateControl", "form F: TF\ncontrol b: TButton\n\ncontrol b: TButton\n",
                  "TFRMX:4: control 'b' is declared twice (first on line 2)"},
        ErrorCase{"NotAName", "form F: TF\n  = 5\n",
                  "TFRMX:2: expected a property or a header, not '= 5'"},
        ErrorCase{"HeaderWithoutColon", "form F TF\n", "TFRMX:1: expected ':' after 'F', not 'TF'"},
        ErrorCase{"HeaderWithoutClass", "form F:\n",
                  "TFRMX:1: expected the class of 'F', not the end of the line"},
        ErrorCase{"HeaderWithoutName", "form : TF\n", "TFRMX:1: expected the form's name"},
        ErrorCase{"ExtendsWithoutClass", "form F: TF extends\n",
                  "TFRMX:1: expected the parent class after 'extends'"},
        ErrorCase{"HeaderWrongKeyword", "form F: TF inherits TB\n",
                  "TFRMX:1: expected 'extends' or the end of the header, not 'inherits'"},
        ErrorCase{"JunkAfterControlHeader", "form F: TF\ncontrol b: TButton extra\n",
                  "TFRMX:2: unexpected 'extra' after the control header"},
        ErrorCase{"PathEndingInDot", "form F: TF\n  Font. = 1\n",
                  "TFRMX:2: expected a name after 'Font.'"},
        ErrorCase{"MissingEquals", "form F: TF\n  Left 8\n",
                  "TFRMX:2: expected '=' after 'Left', not '8'"},
        ErrorCase{"MissingValue", "form F: TF\n  Left =   # nothing\n",
                  "TFRMX:2: expected a value after '='"},
        ErrorCase{"NotAValue", "form F: TF\n  Left = @8\n", "TFRMX:2: expected a value, not '@8'"},
        ErrorCase{"TwoPropertiesOnALine", "form F: TF\n  Left = 200  Top = 40\n",
                  "TFRMX:2: unexpected 'Top = 40' after the value"},
        ErrorCase{"JunkAfterString", "form F: TF\n  Caption = \"a\" \"b\"\n",
                  "TFRMX:2: unexpected '\"b\"' after the value"},
        ErrorCase{"JunkGluedToInteger", "form F: TF\n  Left = 12px\n",
                  "TFRMX:2: unexpected 'px' after the value"},
        ErrorCase{"CrlfLinesCountOnce", "form F: TF\r\n\r\n  Left = 1 2\r\n",
                  "TFRMX:3: unexpected '2' after the value"},
        // Integers.
        ErrorCase{"IntegerAboveRange", "form F: TF\n  Left = 2147483648\n",
                  "TFRMX:2: integer 2147483648 is out of range"},
        ErrorCase{"IntegerBelowRange", "form F: TF\n  Left = -2147483649\n",
                  "TFRMX:2: integer -2147483649 is out of range"},
        ErrorCase{"IntegerFarOutOfRange", "form F: TF\n  Left = 99999999999999999999999\n",
                  "TFRMX:2: integer 99999999999999999999999 is out of range"},
        ErrorCase{"MinusAlone", "form F: TF\n  Left = -\n", "TFRMX:2: expected digits after '-'"},
        // Strings.
        ErrorCase{"UnterminatedString", "form F: TF\n  Caption = \"Count\n  Left = 0\n",
                  "TFRMX:2: unterminated string"},
        ErrorCase{"StringEndingInBackslash", "form F: TF\n  Caption = \"Count\\\n",
                  "TFRMX:2: unterminated string"},
        ErrorCase{"UnknownEscape", "form F: TF\n  Caption = \"a\\qb\"\n",
                  "TFRMX:2: unknown escape '\\q' in a string"},
        ErrorCase{"ShortUnitEscape", "form F: TF\n  Caption = \"\\u12G4\"\n",
                  "TFRMX:2: \\u needs four hex digits"},
        ErrorCase{"LoneHighSurrogate", "form F: TF\n  Caption = \"\\uD83Dx\"\n",
                  "TFRMX:2: lone surrogate in a string"},
        ErrorCase{"HighSurrogateAtEnd", "form F: TF\n  Caption = \"\\uD83D\"\n",
                  "TFRMX:2: lone surrogate in a string"},
        ErrorCase{"LoneLowSurrogate", "form F: TF\n  Caption = \"\\uDE00\"\n",
                  "TFRMX:2: lone surrogate in a string"},
        ErrorCase{"TwoHighSurrogates", "form F: TF\n  Caption = \"\\uD83D\\uD83D\"\n",
                  "TFRMX:2: lone surrogate in a string"},
        ErrorCase{"RawTabInString", "form F: TF\n  Caption = \"a\tb\"\n",
                  "TFRMX:2: control character in a string"},
        ErrorCase{"TruncatedUtf8", "form F: TF\n  Caption = \"\xC3(\"\n",
                  "TFRMX:2: invalid UTF-8 in a string"},
        ErrorCase{"OverlongUtf8", "form F: TF\n  Caption = \"\xC0\xAF\"\n",
                  "TFRMX:2: invalid UTF-8 in a string"},
        ErrorCase{"EncodedSurrogateUtf8", "form F: TF\n  Caption = \"\xED\xA0\x80\"\n",
                  "TFRMX:2: invalid UTF-8 in a string"},
        ErrorCase{"StrayContinuationByte", "form F: TF\n  Caption = \"\x80\"\n",
                  "TFRMX:2: invalid UTF-8 in a string"},
        // Lists.
        ErrorCase{"UnterminatedList", "form F: TF\n  Lines = [\"a\"\n",
                  "TFRMX:2: unterminated list: expected ']'"},
        ErrorCase{"UnterminatedListAfterComma", "form F: TF\n  Lines = [\"a\",\n",
                  "TFRMX:2: unterminated list: expected ']'"},
        ErrorCase{"ListWithoutComma", "form F: TF\n  Lines = [\"a\" \"b\"]\n",
                  "TFRMX:2: expected ',' or ']' in the list, not '\"b\"]'"},
        ErrorCase{"NestedList", "form F: TF\n  Lines = [[\"a\"]]\n",
                  "TFRMX:2: a list cannot hold a list"}),
    [](const testing::TestParamInfo<ErrorCase>& AInfo) { return std::string(AInfo.param.name); });

// A text, the way it is to be quoted, and the result with its surrounding single quotes.
struct QuoteCase {
  const char* name;
  std::string text;
  TQuoted how;
  std::string expected;
};
void PrintTo(const QuoteCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

class QuotesInMessages : public testing::TestWithParam<QuoteCase> {};

// QuoteForMessage is tested directly here, because the cut at 40 bytes is easier to pin down
// without a layout around it. The reader cases above show the same quoting inside finished
// messages.
TEST_P(QuotesInMessages, ShowWholeNamesAndShortExcerpts) {
  EXPECT_EQ(QuoteForMessage(GetParam().text, GetParam().how), GetParam().expected);
}

// 39 ASCII bytes, then a two-byte character across the 40-byte mark.
const std::string kLongLine = std::string(39, 'x') + "\xC3\xA9" + "tail";

// Exactly 40 bytes still pass whole. kLongLine has 39 + 2 + 4 = 45 bytes, and a plain cut at 40
// would keep only the first byte of the two-byte character, so the excerpt stops at 39 and adds
// "...". Whole neither cuts nor trims: "a " keeps its blank, while an excerpt loses its trailing
// blanks and tabs.
INSTANTIATE_TEST_SUITE_P(
    Reader, QuotesInMessages,
    testing::Values(QuoteCase{"ShortExcerpt", "Top = 40", TQuoted::Excerpt, "'Top = 40'"},
                    QuoteCase{"ExcerptDropsTrailingBlanks", "extra \t ", TQuoted::Excerpt,
                              "'extra'"},
                    QuoteCase{"ExcerptOfFortyBytesIsWhole", std::string(40, 'x'), TQuoted::Excerpt,
                              "'" + std::string(40, 'x') + "'"},
                    QuoteCase{"LongExcerptIsCutBeforeASplitCharacter", kLongLine, TQuoted::Excerpt,
                              "'" + std::string(39, 'x') + "...'"},
                    QuoteCase{"WholeIsNeverCut", kLongLine, TQuoted::Whole, "'" + kLongLine + "'"},
                    QuoteCase{"WholeKeepsBlanks", "a ", TQuoted::Whole, "'a '"}),
    [](const testing::TestParamInfo<QuoteCase>& AInfo) { return std::string(AInfo.param.name); });

// The other reader tests see only what(). This one checks that the exception also hands out the
// resource, the line and the bare message separately, and that what() is the three joined with
// colons.
TEST(LayoutReader, ErrorCarriesItsParts) {
  try {
    // The reader does not know that Left needs an integer, so x is accepted as an identifier and
    // the error is about the y left over. Checking the type of a value is the loader's work.
    ParseLayout("TFRMX", "form F: TF\n  Left = x y\n");
    // FAIL records the failure and returns from the test. It is reached only when ParseLayout
    // throws nothing.
    FAIL() << "no ELayoutError";
  } catch (const ELayoutError& e) {
    EXPECT_EQ(e.Resource(), "TFRMX");
    EXPECT_EQ(e.Line(), 2);
    EXPECT_EQ(e.Message(), "unexpected 'y' after the value");
    EXPECT_STREQ(e.what(), "TFRMX:2: unexpected 'y' after the value");
  }
}

// ---------------------------------------------------------------------------------------------
// The loader, over two small form classes: TTestForm extends TTestBase.

class TTestBase : public TForm {
 public:
  TTestBase() = default;
  // The table of what layouts may name for this class: each Control ties a name to the member that
  // receives the control, each Handler ties a name to a method. It is a function-local static, so
  // it is built on the first call and keeps its address, which derived classes store as their
  // parent link.
  static const TFormClass& ClassInfo() {
    // The first name is the class as layout headers spell it, the second is the resource that
    // holds the layout. The null parent marks the root of the chain, so this class's header must
    // not say extends.
    static const TFormClass info = TFormClass("TTestBase", "TTESTBASE", nullptr)
                                       .Control<&TTestBase::memLog>("memLog")
                                       .Handler<&TTestBase::Started>("Started");
    return info;
  }
  // Code that holds only a TForm& reaches the table of the actual class through this override. A
  // form class without its own override would answer with its parent's table, and the names it
  // publishes itself would not be found.
  const TFormClass& FormClass() const override { return ClassInfo(); }

  // Null until a layout declares the control. The tests compare it afterwards with what
  // FindControl returns for the same name.
  TMemo* memLog = nullptr;
  // Counts the calls, so a test can tell a handler that is merely assigned from one that has run.
  int StartedCalls = 0;
  void Started(TObject* /*Sender*/) { ++StartedCalls; }
};

class TTestForm : public TTestBase {
 public:
  TTestForm() = default;
  static const TFormClass& ClassInfo() {
    // Passing the parent's ClassInfo() builds the parent's table first and links this one to it.
    // Names are looked up along that link, which is why the derived layout can re-open memLog,
    // published only by TTestBase. The second string of edtName is its name for screen readers; a
    // control published without one gets an empty AccessibleName.
    static const TFormClass info = TFormClass("TTestForm", "TTESTFORM", &TTestBase::ClassInfo())
                                       .Control<&TTestForm::btnGo>("btnGo")
                                       .Control<&TTestForm::edtName>("edtName", u"Your name")
                                       .Handler<&TTestForm::GoClick>("GoClick")
                                       .Handler<&TTestForm::Stopped>("Stopped");
    return info;
  }
  const TFormClass& FormClass() const override { return ClassInfo(); }

  TButton* btnGo = nullptr;
  TEdit* edtName = nullptr;
  int GoCalls = 0;
  // The object passed to the last GoClick. It shows that the event arrives with the button itself
  // as the sender and not the form.
  TObject* GoSender = nullptr;
  int StoppedCalls = 0;
  void GoClick(TObject* Sender) {
    ++GoCalls;
    GoSender = Sender;
  }
  void Stopped(TObject* /*Sender*/) { ++StoppedCalls; }
};

// The position and size of memLog are four different small numbers, so a loader that mixed up two
// of these properties would be noticed. The same base layout serves the test that loads it alone
// and, by default, the error cases.
constexpr std::string_view kTestBase = R"(# TTESTBASE
form TestBase: TTestBase
  Left = 300
  Top = 200
  ClientWidth = 200
  ClientHeight = 100
  Caption = "Base"
  Color = clWindow
  Font.Name = "Verdana"
  Font.Height = -11
  Font.Style = [fsBold]
  OnCreate = Started

control memLog: TMemo
  Left = 1
  Top = 2
  Width = 3
  Height = 4
  Lines = ["one", "two"]
  WordWrap = false
  TabOrder = 0
)";

// memLog is re-opened with only Height, Lines and ReadOnly, so its Left, Top, Width, WordWrap and
// TabOrder have to survive from the base layout. The tab order (memLog, edtName, btnGo) differs on
// purpose of comparison from the order of declaration (memLog, btnGo, edtName), so neither can
// stand in for the other.
constexpr std::string_view kTestForm = R"(# TTESTFORM
form TestForm: TTestForm extends TTestBase
  Caption = "Derived"
  Font.Height = -13
  Font.Style = [fsItalic, fsUnderline]
  OnDestroy = Stopped

control btnGo: TButton
  Left = 10
  Top = 20
  Width = 30
  Height = 40
  Caption = "Go \u2192"
  TabOrder = 2
  OnClick = GoClick

control memLog: TMemo
  Height = 44
  Lines = ["three"]
  ReadOnly = true

control edtName: TEdit
  Text = "h\u00e9llo"
  TabOrder = 1
)";

using TResources = std::map<std::string, std::string, std::less<>>;

// The returned function keeps a reference to the map, and the views it hands out point into the
// map's strings. The map must therefore outlive the function and stay unchanged while a layout is
// being read.
std::function<std::string_view(std::string_view)> LookUp(const TResources& AResources) {
  return [&AResources](std::string_view AName) -> std::string_view {
    // The std::less<> in the map type lets find take the string_view as it is, without building a
    // std::string key.
    const auto it = AResources.find(AName);
    // An unknown name gives an empty view, which the loader reports as a missing layout resource.
    return it == AResources.end() ? std::string_view() : std::string_view(it->second);
  };
}

// Copies the lines out, so a memo's whole content can be compared with a plain vector in one
// check.
std::vector<String> LinesOf(const TMemo& AMemo) {
  std::vector<String> lines;
  for (int i = 0; i < AMemo.Lines()->Count(); ++i) lines.push_back((*AMemo.Lines())[i]);
  return lines;
}

// Forms need the application and its windowing backend.
class WithApplication : public testing::Test {
 protected:
  // gtest calls this once before the first test of each suite that uses the fixture and calls the
  // teardown after its last, so the tests of a suite share one application. The raw pointer takes
  // over ownership through release(), and the teardown deletes it. Forms must be gone by then;
  // here they are locals of the test bodies or owned by them.
  static void SetUpTestSuite() { FApp = NewTestApplication().release(); }
  static void TearDownTestSuite() {
    delete FApp;
    // The one static is shared by the suites derived from this fixture, so it is cleared before
    // the next suite stores its own application.
    FApp = nullptr;
  }
  static inline TApplication* FApp = nullptr;
};

class LayoutLoader : public WithApplication {
 protected:
  // A fresh test form with the layouts applied.
  TFormPtr<TTestForm> Load(const TResources& AResources) {
    // The form is made with a plain new and the loader is called by hand, so the test can supply
    // its own resources in place of the program's.
    TFormPtr<TTestForm> form(new TTestForm());
    LoadFormLayouts(*form, TTestForm::ClassInfo(), LookUp(AResources));
    return form;
  }
};

// Loads both layouts and checks each way in which the derived one may act on the base: adding a
// control, re-opening one, replacing a value and leaving a value alone.
TEST_F(LayoutLoader, DerivedLayoutAddsReopensAndReplaces) {
  const TResources resources{{"TTESTBASE", std::string(kTestBase)},
                             {"TTESTFORM", std::string(kTestForm)}};
  const TFormPtr<TTestForm> form = Load(resources);

  // Both headers name the form. The last layout of the chain decides, so TestBase gives way to
  // TestForm, just as the caption does.
  EXPECT_EQ(form->Name(), u"TestForm");
  EXPECT_EQ(form->Caption(), u"Derived");
  EXPECT_EQ(form->ClientWidth(), 200);
  EXPECT_EQ(form->ClientHeight(), 100);
  EXPECT_EQ(form->Color(), clWindow);
  // Name comes from the base layout, Height and Style from the derived one. Style is replaced as
  // one value, not united with the earlier set, so the base's fsBold must be gone.
  TFont font;
  font.Name = u"Verdana";
  font.Height = -13;
  font.Style = fsItalic | fsUnderline;
  EXPECT_EQ(form->Font(), font) << "font parts merge across the layouts";

  // Creation order is the order of first declaration; a re-opened control is not a second one.
  ASSERT_EQ(form->Controls().size(), 3u);
  EXPECT_EQ(form->Controls()[0]->Name(), u"memLog");
  EXPECT_EQ(form->Controls()[1]->Name(), u"btnGo");
  EXPECT_EQ(form->Controls()[2]->Name(), u"edtName");
  // The loader has to store the very control it created in the published member. A second object
  // with the same name would pass the name checks above but fail here.
  EXPECT_EQ(form->memLog, form->FindControl(u"memLog"));
  EXPECT_EQ(form->btnGo, form->FindControl(u"btnGo"));
  EXPECT_EQ(form->edtName, form->FindControl(u"edtName"));

  const TMemo& memo = *form->memLog;
  EXPECT_EQ(memo.Left(), 1);
  EXPECT_EQ(memo.Top(), 2);
  EXPECT_EQ(memo.Width(), 3);
  // The one number of this memo that the derived layout changes, from 4 to 44; the other three are
  // still the base's.
  EXPECT_EQ(memo.Height(), 44);
  EXPECT_EQ(LinesOf(memo), std::vector<String>{u"three"}) << "re-opened Lines replace";
  EXPECT_FALSE(memo.WordWrap()) << "kept from the base layout";
  EXPECT_TRUE(memo.ReadOnly());
  // Neither layout mentions ScrollBars, so this is the value a new memo starts with.
  EXPECT_EQ(memo.ScrollBars(), ui::ScrollBars::None);
  EXPECT_EQ(memo.TabOrder(), 0);

  const TButton& button = *form->btnGo;
  EXPECT_EQ(button.Left(), 10);
  EXPECT_EQ(button.Top(), 20);
  EXPECT_EQ(button.Width(), 30);
  EXPECT_EQ(button.Height(), 40);
  EXPECT_EQ(button.Caption(), u"Go \u2192");
  EXPECT_EQ(button.TabOrder(), 2);
  EXPECT_EQ(form->edtName->Text(), u"h\u00e9llo");
  EXPECT_EQ(form->edtName->TabOrder(), 1);
  // What the class publishes for screen readers; none: the toolkit's own (the button's caption).
  EXPECT_EQ(form->edtName->AccessibleName(), u"Your name");
  EXPECT_EQ(form->btnGo->AccessibleName(), u"");
  EXPECT_EQ(form->memLog->AccessibleName(), u"");

  // Handlers reach the form's own members.
  form->btnGo->Click();
  EXPECT_EQ(form->GoCalls, 1);
  EXPECT_EQ(form->GoSender, form->btnGo);
  // The event is checked before it is called, as a call is only meaningful once the layout has
  // bound a handler to it.
  ASSERT_TRUE(form->OnCreate());
  form->OnCreate()(form.get());
  // The count is 1 after the test's own call, so loading the layouts assigns OnCreate without
  // running it.
  EXPECT_EQ(form->StartedCalls, 1);
  ASSERT_TRUE(form->OnDestroy());
  // The handler counts in a member of the form, so the event is called by hand and the count read
  // while the form still exists.
  form->OnDestroy()(form.get());
  EXPECT_EQ(form->StoppedCalls, 1);
}

// The resources hold no TTESTFORM, and none is asked for: the chain runs from the given class up
// to its root, never down to the classes derived from it.
TEST_F(LayoutLoader, ABaseFormLoadsAlone) {
  const TResources resources{{"TTESTBASE", std::string(kTestBase)}};
  TFormPtr<TTestBase> form(new TTestBase());
  LoadFormLayouts(*form, TTestBase::ClassInfo(), LookUp(resources));
  EXPECT_EQ(form->Name(), u"TestBase");
  EXPECT_EQ(form->Caption(), u"Base");
  ASSERT_NE(form->memLog, nullptr);
  EXPECT_EQ(LinesOf(*form->memLog), (std::vector<String>{u"one", u"two"}));
  // Only the derived layout sets OnDestroy, so the event stays empty here.
  EXPECT_FALSE(form->OnDestroy());
}

// One faulty pair of layouts. Usually just one side is given and the other falls back to the good
// text, so the error can come only from the side under test.
struct LoaderErrorCase {
  const char* name;
  std::string_view base;     // empty: kTestBase
  std::string_view derived;  // empty: kTestForm; "-": no such resource
  std::string_view message;
};
void PrintTo(const LoaderErrorCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

class LayoutLoaderErrors : public LayoutLoader,
                           public testing::WithParamInterface<LoaderErrorCase> {};

// Checks two promises at once: the message locates the mistake, and the failed load changes
// nothing on the form. The second holds only if the whole chain is read and checked before the
// first value is applied.
TEST_P(LayoutLoaderErrors, NameTheResourceAndTheLineAndLeaveTheFormUntouched) {
  const LoaderErrorCase& c = GetParam();
  TResources resources{{"TTESTBASE", std::string(c.base.empty() ? kTestBase : c.base)}};
  // For "-" the entry is left out of the map, so LookUp answers with an empty view as it would for
  // any unknown name.
  if (c.derived != "-") resources["TTESTFORM"] = c.derived.empty() ? kTestForm : c.derived;
  // The form is created outside the lambda, so it is still there to be examined after the
  // exception has left the loader.
  TFormPtr<TTestForm> form(new TTestForm());
  const std::string message =
      ErrorOf([&] { LoadFormLayouts(*form, TTestForm::ClassInfo(), LookUp(resources)); });
  EXPECT_NE(message.find(c.message), std::string::npos)
      << "message: " << message << "\nexpected: " << c.message;
  // The base layout is good in many of the cases and declares memLog, so a loader that applied
  // layouts one by one would leave a control behind here.
  EXPECT_TRUE(form->Controls().empty());
  EXPECT_TRUE(form->Name().empty());
  EXPECT_FALSE(form->OnCreate());
  EXPECT_FALSE(form->OnDestroy()) << "a half-loaded form must not run a destroy handler";
}

// Each layout is checked against its own class and that class's parents. Loading TTestForm
// therefore still refuses btnGo or Stopped in the TTestBase layout, although the derived class
// publishes them. For a re-opened control the message names the class whose layout is being read:
// memLog declared as TEdit is reported against TTestForm, though TTestBase publishes it. A missing
// resource has no text to point into, so that message alone carries no line number. Type errors
// name the kind that was found, and wrong names list the accepted ones.
INSTANTIATE_TEST_SUITE_P(
    Loader, LayoutLoaderErrors,
    testing::Values(
        // Names of classes, controls, handlers.
        LoaderErrorCase{"UnknownControlClass", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol lblName: TLabel\n",
                        "TTESTFORM:2: unknown control class 'TLabel'"},
        LoaderErrorCase{"UnpublishedControl", "",
                        "form TestForm: TTestForm extends TTestBase\n\ncontrol btnStop: TButton\n",
                        "TTESTFORM:3: control 'btnStop' is not published by TTestForm"},
        LoaderErrorCase{"ControlOnlyTheDerivedClassPublishes",
                        "form TestBase: TTestBase\ncontrol btnGo: TButton\n", "",
                        "TTESTBASE:2: control 'btnGo' is not published by TTestBase"},
        LoaderErrorCase{"PublishedWithAnotherClass", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol edtName: TMemo\n",
                        "TTESTFORM:2: control 'edtName' is published by TTestForm as TEdit, not "
                        "TMemo"},
        LoaderErrorCase{"ReopenedWithAnotherClass", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol memLog: TEdit\n",
                        "TTESTFORM:2: control 'memLog' is published by TTestForm as TMemo, not "
                        "TEdit"},
        LoaderErrorCase{"UnknownHandler", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol btnGo: TButton\n"
                        "  OnClick = GoClik\n",
                        "TTESTFORM:3: handler 'GoClik' for OnClick of TButton is not published by "
                        "TTestForm"},
        LoaderErrorCase{"HandlerOnlyTheDerivedClassPublishes",
                        "form TestBase: TTestBase\n  OnDestroy = Stopped\n", "",
                        "TTESTBASE:2: handler 'Stopped' for OnDestroy of TTestBase is not "
                        "published by TTestBase"},
        LoaderErrorCase{"FormClassOfAnotherForm", "",
                        "form TestForm: TOtherForm extends TTestBase\n",
                        "TTESTFORM:1: unknown form class 'TOtherForm': this layout is loaded for "
                        "TTestForm"},
        LoaderErrorCase{"ExtendsAnotherClass", "", "# c\nform TestForm: TTestForm extends TForm\n",
                        "TTESTFORM:2: TTestForm extends TTestBase, but the header says 'extends "
                        "TForm'"},
        LoaderErrorCase{"ExtendsMissing", "", "form TestForm: TTestForm\n",
                        "TTESTFORM:1: TTestForm extends TTestBase, but the header says nothing"},
        LoaderErrorCase{"ExtendsOnARootClass", "form TestBase: TTestBase extends TForm\n", "",
                        "TTESTBASE:1: TTestBase has no parent class, but the header says "
                        "'extends TForm'"},
        LoaderErrorCase{"MissingResource", "", "-", "TTESTFORM: no layout resource for TTestForm"},
        // Properties.
        LoaderErrorCase{"UnknownControlProperty", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol btnGo: TButton\n"
                        "  Left = 1\n  Widht = 75\n",
                        "TTESTFORM:4: unknown property 'Widht' of TButton"},
        LoaderErrorCase{"PropertyOfAnotherControlClass", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol edtName: TEdit\n"
                        "  Caption = \"x\"\n",
                        "TTESTFORM:3: unknown property 'Caption' of TEdit"},
        LoaderErrorCase{"UnknownFormProperty", "form TestBase: TTestBase\n  Captoin = \"x\"\n", "",
                        "TTESTBASE:2: unknown property 'Captoin' of TTestBase"},
        LoaderErrorCase{"ControlPropertyOnTheForm", "form TestBase: TTestBase\n  Width = 350\n", "",
                        "TTESTBASE:2: unknown property 'Width' of TTestBase"},
        LoaderErrorCase{"PositionIsNotStored", "form TestBase: TTestBase\n  Position = poDefault\n",
                        "", "TTESTBASE:2: unknown property 'Position' of TTestBase"},
        LoaderErrorCase{"StringForInteger", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol memLog: TMemo\n"
                        "  Left = \"8\"\n",
                        "TTESTFORM:3: Left of TMemo expects an integer, not a string"},
        LoaderErrorCase{"IdentifierForString", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol btnGo: TButton\n"
                        "  Caption = Go\n",
                        "TTESTFORM:3: Caption of TButton expects a string, not an identifier"},
        LoaderErrorCase{"StringForHandler", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol btnGo: TButton\n"
                        "  OnClick = \"GoClick\"\n",
                        "TTESTFORM:3: OnClick of TButton expects a handler name, not a string"},
        LoaderErrorCase{"IntegerForColour", "form TestBase: TTestBase\n  Color = 15\n", "",
                        "TTESTBASE:2: Color of TTestBase expects one of clBtnFace"},
        LoaderErrorCase{"UnknownColour", "form TestBase: TTestBase\n  Font.Color = clBtnFac\n", "",
                        "TTESTBASE:2: unknown value 'clBtnFac' for Font.Color of TTestBase (one "
                        "of clBtnFace,"},
        LoaderErrorCase{"UnknownCharset", "form TestBase: TTestBase\n  Font.Charset = ANSI\n", "",
                        "TTESTBASE:2: unknown value 'ANSI' for Font.Charset of TTestBase"},
        LoaderErrorCase{"UnknownScrollBars", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol memLog: TMemo\n"
                        "  ScrollBars = ssVerticle\n",
                        "TTESTFORM:3: unknown value 'ssVerticle' for ScrollBars of TMemo (one of "
                        "ssNone, ssHorizontal, ssVertical, ssBoth)"},
        LoaderErrorCase{"NotABoolean", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol memLog: TMemo\n"
                        "  WordWrap = yes\n",
                        "TTESTFORM:3: unknown value 'yes' for WordWrap of TMemo (one of false, "
                        "true)"},
        LoaderErrorCase{"LinesOfIdentifiers", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol memLog: TMemo\n"
                        "  Lines = [\"a\", memLog]\n",
                        "TTESTFORM:3: Lines of TMemo expects a list of strings, but holds an "
                        "identifier"},
        LoaderErrorCase{"LinesNotAList", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol memLog: TMemo\n"
                        "  Lines = \"memLog\"\n",
                        "TTESTFORM:3: Lines of TMemo expects a list of strings, not a string"},
        LoaderErrorCase{"UnknownFontStyle", "form TestBase: TTestBase\n  Font.Style = [fsBolt]\n",
                        "", "TTESTBASE:2: unknown value 'fsBolt' for Font.Style of TTestBase"},
        LoaderErrorCase{"FontStyleTwice",
                        "form TestBase: TTestBase\n  Font.Style = [fsBold, fsItalic, fsBold]\n", "",
                        "TTESTBASE:2: Font.Style of TTestBase names 'fsBold' twice"},
        LoaderErrorCase{"FontStyleOfStrings", "form TestBase: TTestBase\n  Font.Style = [\"b\"]\n",
                        "", "TTESTBASE:2: Font.Style of TTestBase expects a list of any of fsBold"},
        LoaderErrorCase{"OldCreateOrderTrue", "form TestBase: TTestBase\n  OldCreateOrder = true\n",
                        "", "TTESTBASE:2: OldCreateOrder of TTestBase must be false"},
        LoaderErrorCase{"OldCreateOrderNotBoolean",
                        "form TestBase: TTestBase\n  OldCreateOrder = 0\n", "",
                        "TTESTBASE:2: OldCreateOrder of TTestBase expects one of false, true"},
        LoaderErrorCase{"PixelsPerInchNot96", "form TestBase: TTestBase\n  PixelsPerInch = 120\n",
                        "", "TTESTBASE:2: PixelsPerInch of TTestBase must be 96"},
        LoaderErrorCase{"NegativeClientSize", "form TestBase: TTestBase\n  ClientHeight = -1\n", "",
                        "TTESTBASE:2: ClientHeight of TTestBase must not be negative"},
        LoaderErrorCase{"NegativeWidth", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol btnGo: TButton\n"
                        "  Width = -75\n",
                        "TTESTFORM:3: Width of TButton must not be negative"},
        LoaderErrorCase{"NegativeTabOrder", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol btnGo: TButton\n"
                        "  TabOrder = -1\n",
                        "TTESTFORM:3: TabOrder of TButton must not be negative"},
        // The reader's errors come through with the resource's name.
        LoaderErrorCase{"ReaderErrorInTheDerivedLayout", "",
                        "form TestForm: TTestForm extends TTestBase\ncontrol btnGo: TButton\n"
                        "  Caption = \"Go\n",
                        "TTESTFORM:3: unterminated string"},
        LoaderErrorCase{"MissingHeader", "# only a comment\n", "",
                        "TTESTBASE:1: the layout ends without the form header"},
        // The last layout is bad: nothing of the good base layout may have been applied.
        LoaderErrorCase{"ErrorAfterAGoodBaseAndFormPart", "",
                        "form TestForm: TTestForm extends TTestBase\n  OnDestroy = Stopped\n"
                        "  Caption = \"x\"\ncontrol btnGo: TButton\n  Height = x\n",
                        "TTESTFORM:5: Height of TButton expects an integer, not an identifier"}),
    [](const testing::TestParamInfo<LoaderErrorCase>& AInfo) {
      // gtest accepts only letters, digits and underscores in these names and needs them to be
      // unique within a suite, so a new case needs a name of that form.
      return std::string(AInfo.param.name);
    });

// ---------------------------------------------------------------------------------------------
// The program's layouts (res/FrmBase.layout, res/FrmMain.layout), as the program loads them.
//
// The files are the one record of their values: the built forms are checked against what the
// reader makes of them, property by property, through the forms' public API, so a layout edit is
// made in the file alone. A short table then pins the few values users rely on, which a layout
// edit must not lose.

TLayoutValue IntegerValue(int AValue) {
  // This and the next three functions build values as the reader would, so observed and expected
  // values share one type and one Dump. Only the field that Kind selects is filled, and Dump reads
  // no other.
  TLayoutValue value;
  value.Kind = TLayoutValue::TKind::Integer;
  value.Integer = AValue;
  return value;
}

TLayoutValue StringValue(String AText) {
  TLayoutValue value;
  value.Kind = TLayoutValue::TKind::String;
  value.Text = std::move(AText);
  return value;
}

TLayoutValue IdentifierValue(std::string AName) {
  TLayoutValue value;
  value.Kind = TLayoutValue::TKind::Identifier;
  value.Identifier = std::move(AName);
  return value;
}

TLayoutValue ListValue(std::vector<TLayoutValue> AItems) {
  // The items keep the order given here. Whether that order matters is left to the comparison,
  // through Canonical.
  TLayoutValue value;
  value.Kind = TLayoutValue::TKind::List;
  value.Items = std::move(AItems);
  return value;
}

// The layouts' names for values, written out here so that a loader that maps a name to the
// wrong value fails.
template <class T>
struct NamedValue {
  T value;
  const char* name;
};

// Turns a value read from a form back into the name a layout would use. The first match in the
// table wins.
template <class T, std::size_t N>
TLayoutValue NameOf(const NamedValue<T> (&ANames)[N], T AValue) {
  for (const NamedValue<T>& named : ANames) {
    if (named.value == AValue) return IdentifierValue(named.name);
  }
  // This text cannot match a name from the tables, so an unlisted value makes the comparison fail
  // and shows its number. T has to be a type that std::to_string takes; the scroll bars are cast
  // to int before they get here.
  return IdentifierValue("(a value without a name here: " + std::to_string(AValue) + ")");
}

// The colours a layout of the program can use in these tests. A form with another colour fails its
// comparison until the colour has a row here.
constexpr NamedValue<TColor> kColorNames[] = {{clBtnFace, "clBtnFace"},
                                              {clWindow, "clWindow"},
                                              {clWindowText, "clWindowText"},
                                              {clBlack, "clBlack"},
                                              {clWhite, "clWhite"}};
constexpr NamedValue<int> kCharsetNames[] = {{kDefaultCharset, "DEFAULT_CHARSET"}};
// These values are single bits, tested one at a time by FontStyleValue, and the order of the rows
// is the order in which the names come out.
constexpr NamedValue<unsigned> kFontStyleNames[] = {{fsBold, "fsBold"},
                                                    {fsItalic, "fsItalic"},
                                                    {fsUnderline, "fsUnderline"},
                                                    {fsStrikeOut, "fsStrikeOut"}};
constexpr NamedValue<int> kScrollBarNames[] = {
    {static_cast<int>(ui::ScrollBars::None), "ssNone"},
    {static_cast<int>(ui::ScrollBars::Horizontal), "ssHorizontal"},
    {static_cast<int>(ui::ScrollBars::Vertical), "ssVertical"},
    {static_cast<int>(ui::ScrollBars::Both), "ssBoth"}};

// The reader has no kind of its own for booleans: true and false arrive as identifiers, so the
// observed value has to be one too.
TLayoutValue BooleanValue(bool AValue) {
  return IdentifierValue(AValue ? "true" : "false");
}

// Splits the set into its bits: fsBold | fsItalic gives [fsBold, fsItalic], and an empty set gives
// [], the same as an empty list in a layout.
TLayoutValue FontStyleValue(TFontStyles AStyle) {
  std::vector<TLayoutValue> items;
  for (const auto& named : kFontStyleNames) {
    if ((AStyle & named.value) != 0) items.push_back(IdentifierValue(named.name));
  }
  return ListValue(std::move(items));
}

// Where a property is read back: the form, its control (nullptr for the form's own), and the
// layout's value, which only handlers use: they can be named only by comparing with what the
// class publishes under that name.
struct Probe {
  // The members are references and a plain pointer, so a probe is valid only while the form and
  // the expected value exist. It is built for a single call of an observe function.
  TForm& form;
  const TControl* control;
  const TLayoutValue& expected;
  template <class T>
  const T& As() const {
    // The cast is to a reference, so a control of another class throws std::bad_cast, and a null
    // control must not get this far. Callers compare the control's class with ClassOf before they
    // use a row that casts.
    return dynamic_cast<const T&>(*control);
  }
};

// What the built form has for one property, in the layout's terms.
using TObserve = TLayoutValue (*)(const Probe& AProbe);

// Tells how to read one property back from a built form. A row belongs to one control class, to
// "TControl" when the property is read the same way for all controls, or to "TForm".
struct ObservedProperty {
  std::string_view objectClass;  // "TForm" for the form's own properties
  std::string_view property;
  TObserve observe;  // nullptr: accepted by the loader and meant to change nothing
};

// A handler property as the layout names it: the name, if the event is the one the form's class
// publishes under that name.
TLayoutValue HandlerValue(const Probe& AProbe, TNotifyEvent AEvent) {
  // An event is a bound method and has no name to read back, so the test goes the other way. It
  // looks up the handler published under the layout's name, binds it to this form and compares the
  // two events. The texts in parentheses match no handler name, so a failed comparison states
  // which step went wrong.
  if (!AEvent) return IdentifierValue("(no handler)");
  const TPublishedHandler* published =
      AProbe.form.FormClass().FindHandler(AProbe.expected.Identifier);
  // Make binds to AProbe.form, so an event with the right method but bound to another form object
  // counts as a different handler.
  if (published == nullptr || published->Make(AProbe.form) != AEvent) {
    return IdentifierValue("(another handler)");
  }
  // The events are equal, so the layout's own value is the right answer and the comparison that
  // follows succeeds.
  return AProbe.expected;
}

// The lambdas capture nothing, which lets them convert to the plain function pointer in the row.
// Left and Top appear twice: for the form they are accepted but not compared, for controls they
// are. A null observe is a deliberate exemption, unlike a missing row, which fails the test.
const ObservedProperty kObserved[] = {
    {"TForm", "Left", nullptr},  // the window system places the window
    {"TForm", "Top", nullptr},
    {"TForm", "ExplicitWidth", nullptr},
    {"TForm", "ExplicitHeight", nullptr},
    {"TForm", "TextHeight", nullptr},
    {"TForm", "OldCreateOrder", nullptr},
    {"TForm", "PixelsPerInch", nullptr},
    {"TForm", "ClientWidth", [](const Probe& P) { return IntegerValue(P.form.ClientWidth()); }},
    {"TForm", "ClientHeight", [](const Probe& P) { return IntegerValue(P.form.ClientHeight()); }},
    {"TForm", "Caption", [](const Probe& P) { return StringValue(P.form.Caption()); }},
    {"TForm", "Color", [](const Probe& P) { return NameOf(kColorNames, P.form.Color()); }},
    {"TForm", "Font.Charset",
     [](const Probe& P) { return NameOf(kCharsetNames, P.form.Font().Charset); }},
    {"TForm", "Font.Color",
     [](const Probe& P) { return NameOf(kColorNames, P.form.Font().Color); }},
    {"TForm", "Font.Height", [](const Probe& P) { return IntegerValue(P.form.Font().Height); }},
    {"TForm", "Font.Name", [](const Probe& P) { return StringValue(P.form.Font().Name); }},
    {"TForm", "Font.Style", [](const Probe& P) { return FontStyleValue(P.form.Font().Style); }},
    {"TForm", "OnCreate", [](const Probe& P) { return HandlerValue(P, P.form.OnCreate()); }},
    {"TForm", "OnDestroy", [](const Probe& P) { return HandlerValue(P, P.form.OnDestroy()); }},
    {"TControl", "Left", [](const Probe& P) { return IntegerValue(P.control->Left()); }},
    {"TControl", "Top", [](const Probe& P) { return IntegerValue(P.control->Top()); }},
    {"TControl", "Width", [](const Probe& P) { return IntegerValue(P.control->Width()); }},
    {"TControl", "Height", [](const Probe& P) { return IntegerValue(P.control->Height()); }},
    {"TControl", "TabOrder", [](const Probe& P) { return IntegerValue(P.control->TabOrder()); }},
    {"TButton", "Caption", [](const Probe& P) { return StringValue(P.As<TButton>().Caption()); }},
    {"TButton", "OnClick",
     [](const Probe& P) { return HandlerValue(P, P.As<TButton>().OnClick()); }},
    {"TEdit", "Text", [](const Probe& P) { return StringValue(P.As<TEdit>().Text()); }},
    {"TMemo", "Lines",
     [](const Probe& P) {
       // The lines stay in their order as a list of strings, and Canonical does not sort such a
       // list, so a memo with its lines swapped fails.
       std::vector<TLayoutValue> lines;
       for (const String& line : LinesOf(P.As<TMemo>())) lines.push_back(StringValue(line));
       return ListValue(std::move(lines));
     }},
    {"TMemo", "ScrollBars",
     [](const Probe& P) {
       return NameOf(kScrollBarNames, static_cast<int>(P.As<TMemo>().ScrollBars()));
     }},
    {"TMemo", "WordWrap", [](const Probe& P) { return BooleanValue(P.As<TMemo>().WordWrap()); }},
    {"TMemo", "ReadOnly", [](const Probe& P) { return BooleanValue(P.As<TMemo>().ReadOnly()); }},
};

// A dynamic_cast also succeeds for derived classes, so a control class derived from one of these
// would have to be tested before its parent. The answer is compared with the class name in the
// layout, and an unknown control therefore shows up as a mismatch.
std::string_view ClassOf(const TControl& AControl) {
  if (dynamic_cast<const TButton*>(&AControl) != nullptr) return "TButton";
  if (dynamic_cast<const TEdit*>(&AControl) != nullptr) return "TEdit";
  if (dynamic_cast<const TMemo*>(&AControl) != nullptr) return "TMemo";
  return "(another class)";
}

// nullptr when the property has no row: a layout that gains a property needs one here.
const ObservedProperty* FindObserved(std::string_view AClass, std::string_view AProperty) {
  for (const ObservedProperty& row : kObserved) {
    if (row.property != AProperty) continue;
    // The form is kept out of the shared rows. Left of a TMemo skips the "TForm" row and finds the
    // "TControl" one, while Width of the form finds nothing, because only controls have that row.
    if (row.objectClass == AClass || (row.objectClass == "TControl" && AClass != "TForm")) {
      return &row;
    }
  }
  return nullptr;
}

// A set of names is the same set in any order.
std::string Canonical(TLayoutValue AValue) {
  // The first item decides. A list of names is a set and gets sorted, but a list of strings holds
  // memo lines, where the order is part of the value. The test for an empty list has to come
  // before front().
  if (AValue.Kind == TLayoutValue::TKind::List && !AValue.Items.empty() &&
      AValue.Items.front().Kind == TLayoutValue::TKind::Identifier) {
    // Sorting works on the copy taken by value, so the caller's layout stays as read. [fsItalic,
    // fsBold] and [fsBold, fsItalic] both end up as [fsBold, fsItalic].
    std::sort(
        AValue.Items.begin(), AValue.Items.end(),
        [](const TLayoutValue& A, const TLayoutValue& B) { return A.Identifier < B.Identifier; });
  }
  return Dump(AValue);
}

// The value the built form must have for one property: the last layout of the chain that sets it.
struct ExpectedProperty {
  std::string object;  // the control's name; empty for the form
  // Selects the row of kObserved. For the form it is always "TForm", not the name of the actual
  // form class.
  std::string objectClass;
  TLayoutValue value;
  // The resource and line that supplied the value, carried along so that a failure points at the
  // layout line to look at.
  std::string where;  // "TFRMMAIN:12"
};

// What the layouts of a chain add up to, worked out by this test from the parsed text alone. The
// built form is then compared with it, so the loader does not vouch for itself.
struct ExpectedForm {
  std::string name;
  // Name and class, in the order of first declaration.
  std::vector<std::pair<std::string, std::string>> controls;
  // By object and property.
  std::map<std::pair<std::string, std::string>, ExpectedProperty> properties;
};

// The program's layouts of AClass's chain, read from the resources the program loads them from.
ExpectedForm ReadLayouts(const TFormClass& AClass) {
  std::vector<const TFormClass*> chain;
  // Walks from the class up to its root but inserts each one at the front, so the root comes
  // first. The loop below relies on this order: later layouts override earlier ones.
  for (const TFormClass* c = &AClass; c != nullptr; c = c->Parent()) chain.insert(chain.begin(), c);
  ExpectedForm expected;
  for (const TFormClass* c : chain) {
    // Reads through the global Application, so the fixture must have created it before this
    // function is called.
    const TLayout layout = ParseLayout(c->ResourceName(), Application->Resource(c->ResourceName()));
    // Assigned again for each layout, so the name in the most derived header remains.
    expected.name = layout.Form.Name;
    const auto add = [&](const TLayoutObject& AObject, const std::string& AName,
                         const std::string& AClassName) {
      for (const TLayoutProperty& p : AObject.Properties) {
        // Assigning through operator[] replaces an earlier entry for the same object and property,
        // together with its location. If the base sets a memo's Height to 4 and the derived layout
        // to 44, only 44 is kept, with the derived line. A list is replaced whole, not extended.
        expected.properties[{AName, p.Name}] = {AName, AClassName, p.Value,
                                                layout.Resource + ":" + std::to_string(p.Line)};
      }
    };
    // The empty name is the form's key. It cannot collide with a control, whose header must give a
    // name.
    add(layout.Form, "", "TForm");
    for (const TLayoutObject& control : layout.Controls) {
      const auto known =
          std::find_if(expected.controls.begin(), expected.controls.end(),
                       [&](const auto& AKnown) { return AKnown.first == control.Name; });
      // A re-opened control keeps the place and class of its first declaration, so it is listed
      // once. Its properties are still added below, where they override the earlier ones.
      if (known == expected.controls.end()) {
        expected.controls.emplace_back(control.Name, control.ClassName);
      }
      add(control, control.Name, control.ClassName);
    }
  }
  return expected;
}

// Every property of every layout of the form's chain, as the built form has it.
void ExpectTheLayoutsApplied(TForm& AForm) {
  // Starts from the form's actual class, so the same check serves the main form with its chain of
  // layouts and the base form alone.
  const ExpectedForm expected = ReadLayouts(AForm.FormClass());
  EXPECT_EQ(ToUtf8(AForm.Name()), expected.name);

  // Names and classes are collected in the form's own order. Comparing the whole list at once
  // catches a control that is missing, extra, out of order or of the wrong class.
  std::vector<std::pair<std::string, std::string>> built;
  for (const auto& control : AForm.Controls()) {
    built.emplace_back(ToUtf8(control->Name()), std::string(ClassOf(*control)));
  }
  // The loop below depends on this: with names and classes equal, FindControl has a control to
  // find and the casts in the rows fit. As a fatal check in a helper it returns from this function
  // only; the calling test goes on.
  ASSERT_EQ(built, expected.controls) << "the controls, in the order the layouts declare them";

  for (const auto& [key, property] : expected.properties) {
    // Gives a text such as "TFRMMAIN:12: btnCount.Left", so each mismatch can be traced to its
    // layout line.
    const std::string what = property.where + ": " +
                             (property.object.empty() ? expected.name : property.object) + "." +
                             key.second;
    const ObservedProperty* row = FindObserved(property.objectClass, key.second);
    // A property that no row can read back is a failure and not a silent gap. The loop goes on, so
    // one run reports all such properties.
    if (row == nullptr) {
      ADD_FAILURE() << what << " has no row in kObserved";
      continue;
    }
    if (row->observe == nullptr) continue;
    // The form's own properties have no control, and the "TForm" rows use only the form.
    const TControl* control =
        property.object.empty() ? nullptr : AForm.FindControl(FromUtf8(property.object));
    // The layout's value goes into the probe because the handler rows need its name. The other
    // rows ignore it.
    const TLayoutValue observed = row->observe({AForm, control, property.value});
    // Both sides pass through Canonical, so a set of font styles may be written in any order in
    // the layout.
    EXPECT_EQ(Canonical(observed), Canonical(property.value)) << what;
  }
}

// One value that must hold on the main form. It is read back through the same rows of kObserved
// but compared with the value written here, so changing it in a layout fails the test.
struct RelyCase {
  const char* object = nullptr;  // a control's name; "" for the form
  const char* objectClass = nullptr;
  const char* property = nullptr;
  TLayoutValue value;
};

// What users rely on, written out whatever the files say: the texts they read and type over,
// what Count runs, the order Tab follows, a log that scrolls and wraps and takes typing.
const RelyCase kMainFormRelies[] = {
    {"", "TForm", "Caption", StringValue(u"FrmMain")},
    {"", "TForm", "OnCreate", IdentifierValue("FormCreate")},
    {"", "TForm", "OnDestroy", IdentifierValue("FormDestroy")},
    {"edtNum", "TEdit", "Text", StringValue(u"100")},
    {"btnCount", "TButton", "Caption", StringValue(u"Count")},
    {"btnCount", "TButton", "OnClick", IdentifierValue("btnCountClick")},
    {"memMsg", "TMemo", "Lines", ListValue({StringValue(u"memMsg")})},
    {"memMsg", "TMemo", "ScrollBars", IdentifierValue("ssVertical")},
    {"memMsg", "TMemo", "WordWrap", BooleanValue(true)},
    {"memMsg", "TMemo", "ReadOnly", BooleanValue(false)},
    {"memMsg", "TMemo", "TabOrder", IntegerValue(0)},
    {"btnCount", "TButton", "TabOrder", IntegerValue(1)},
    {"edtNum", "TEdit", "TabOrder", IntegerValue(2)},
};

// Adds nothing to the fixture but its own suite name, and with it an application of its own.
class ProgramLayouts : public WithApplication {};

// The form comes from TForm::Create, the way the program makes it, so its layouts come from the
// program's resources and not from texts in this test.
TEST_F(ProgramLayouts, MainFormHasEveryValueOfBothLayouts) {
  const TFormPtr<TFrmMain> form = TForm::Create<TFrmMain>();
  ExpectTheLayoutsApplied(*form);
  EXPECT_EQ(form->memMsg, form->FindControl(u"memMsg"));
  EXPECT_EQ(form->btnCount, form->FindControl(u"btnCount"));
  EXPECT_EQ(form->edtNum, form->FindControl(u"edtNum"));
}

TEST_F(ProgramLayouts, BaseFormAloneHasTheBaseValues) {
  // Only the base layout applies here. This catches a base layout that works just because the main
  // form's layout overrides part of it.
  const TFormPtr<TFrmBase> form = TForm::Create<TFrmBase>();
  ExpectTheLayoutsApplied(*form);
  EXPECT_EQ(form->memMsg, form->FindControl(u"memMsg"));
}

TEST_F(ProgramLayouts, MainFormKeepsWhatUsersRelyOn) {
  const TFormPtr<TFrmMain> form = TForm::Create<TFrmMain>();
  for (const RelyCase& c : kMainFormRelies) {
    // The first character is the null terminator when the name is empty, which stands for the form
    // itself.
    const std::string what = std::string(*c.object ? c.object : "FrmMain") + "." + c.property;
    const ObservedProperty* row = FindObserved(c.objectClass, c.property);
    // A row without an observe function would leave the value unchecked, so it counts as a failure
    // here, and the check also guards the call below.
    ASSERT_TRUE(row != nullptr && row->observe != nullptr) << what;
    const TControl* control = *c.object ? form->FindControl(FromUtf8(c.object)) : nullptr;
    if (*c.object) {
      ASSERT_NE(control, nullptr) << what;
      // Confirms the class before the row casts the control to it.
      ASSERT_EQ(ClassOf(*control), c.objectClass) << what;
    }
    // Dump is enough without Canonical, since the only list in the table holds memo lines, whose
    // order counts. For OnClick the probe carries the name btnCountClick, and the result equals it
    // only if the button's event is the handler published under that name.
    EXPECT_EQ(Dump(row->observe({*form, control, c.value})), Dump(c.value)) << what;
  }
}

// What a screen reader speaks for each control: the text boxes show no name of their own, the
// button's caption says what it is.
TEST_F(ProgramLayouts, ControlsCarryTheNamesScreenReadersSpeak) {
  // These names come from the tables of the form classes and not from the layouts, so the
  // comparison with the layout files does not cover them.
  const TFormPtr<TFrmMain> form = TForm::Create<TFrmMain>();
  EXPECT_EQ(form->edtNum->AccessibleName(), u"Number");
  EXPECT_EQ(form->memMsg->AccessibleName(), u"Messages");
  EXPECT_EQ(form->btnCount->AccessibleName(), u"") << "its caption, \"Count\", is its name";
  const TFormPtr<TFrmBase> base = TForm::Create<TFrmBase>();
  EXPECT_EQ(base->memMsg->AccessibleName(), u"Messages") << "published by the base form";
}

}  // namespace
