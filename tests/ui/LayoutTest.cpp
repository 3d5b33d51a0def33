// Form layouts: the reader (text to tree), the loader (tree to form) over small test form
// classes, and the program's own two layouts on the real forms.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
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
  switch (AValue.Kind) {
    case TLayoutValue::TKind::String:
      return "\"" + ToUtf8(AValue.Text) + "\"";
    case TLayoutValue::TKind::Integer:
      return std::to_string(AValue.Integer);
    case TLayoutValue::TKind::Identifier:
      return AValue.Identifier;
    case TLayoutValue::TKind::List: {
      std::string out = "[";
      for (const TLayoutValue& item : AValue.Items) {
        out += (out.size() > 1 ? ", " : "") + Dump(item);
      }
      return out + "]";
    }
  }
  return "?";
}

std::string Dump(const TLayoutObject& AObject) {
  std::string out = AObject.Name + ": " + AObject.ClassName + " @" + std::to_string(AObject.Line);
  for (const TLayoutProperty& p : AObject.Properties) {
    out += "\n  " + p.Name + " = " + Dump(p.Value) + " @" + std::to_string(p.Line);
  }
  return out;
}

std::string Dump(const TLayout& ALayout) {
  std::string out = "form " + Dump(ALayout.Form) + "\nextends " + ALayout.Extends;
  for (const TLayoutObject& control : ALayout.Controls) out += "\ncontrol " + Dump(control);
  return out;
}

// The message of the ELayoutError that AAction throws; a test failure if it throws none.
template <class F>
std::string ErrorOf(F AAction) {
  try {
    AAction();
  } catch (const ELayoutError& e) {
    return e.what();
  }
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
  EXPECT_EQ(layout.Resource, "TFRMSAMPLE");
  EXPECT_EQ(Dump(layout), kSampleDump);
}

TEST(LayoutReader, LineEndingsAndAByteOrderMarkDoNotChangeTheTree) {
  std::string crlf;
  for (char c : kSample) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string bom = "\xEF\xBB\xBF" + std::string(kSample);
  std::string noFinalBreak(kSample);
  noFinalBreak.pop_back();
  for (const std::string& text : {crlf, bom, noFinalBreak}) {
    EXPECT_EQ(Dump(ParseLayout("TFRMSAMPLE", text)), kSampleDump);
  }
}

TEST(LayoutReader, HeaderWithoutExtendsAndEmptyObjects) {
  const TLayout layout = ParseLayout("R", "form F: TF\ncontrol a: TEdit\ncontrol b: TEdit\n");
  EXPECT_EQ(Dump(layout), "form F: TF @1\nextends \ncontrol a: TEdit @2\ncontrol b: TEdit @3");
}

struct StringCase {
  const char* name;
  std::string_view literal;  // as written between the quotes
  String expected;
};
void PrintTo(const StringCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

class LayoutStrings : public testing::TestWithParam<StringCase> {};

TEST_P(LayoutStrings, DecodeToUtf16) {
  const std::string text = "form F: TF\n  Caption = \"" + std::string(GetParam().literal) + "\"\n";
  const TLayout layout = ParseLayout("R", text);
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

struct ErrorCase {
  const char* name;
  std::string_view text;
  std::string_view message;  // a fragment of what(), location included
};
void PrintTo(const ErrorCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

class LayoutReaderErrors : public testing::TestWithParam<ErrorCase> {};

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

TEST(LayoutReader, ErrorCarriesItsParts) {
  try {
    ParseLayout("TFRMX", "form F: TF\n  Left = x y\n");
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
  static const TFormClass& ClassInfo() {
    static const TFormClass info = TFormClass("TTestBase", "TTESTBASE", nullptr)
                                       .Control<&TTestBase::memLog>("memLog")
                                       .Handler<&TTestBase::Started>("Started");
    return info;
  }
  const TFormClass& FormClass() const override { return ClassInfo(); }

  TMemo* memLog = nullptr;
  int StartedCalls = 0;
  void Started(TObject* /*Sender*/) { ++StartedCalls; }
};

class TTestForm : public TTestBase {
 public:
  TTestForm() = default;
  static const TFormClass& ClassInfo() {
    static const TFormClass info = TFormClass("TTestForm", "TTESTFORM", &TTestBase::ClassInfo())
                                       .Control<&TTestForm::btnGo>("btnGo")
                                       .Control<&TTestForm::edtName>("edtName")
                                       .Handler<&TTestForm::GoClick>("GoClick")
                                       .Handler<&TTestForm::Stopped>("Stopped");
    return info;
  }
  const TFormClass& FormClass() const override { return ClassInfo(); }

  TButton* btnGo = nullptr;
  TEdit* edtName = nullptr;
  int GoCalls = 0;
  TObject* GoSender = nullptr;
  int StoppedCalls = 0;
  void GoClick(TObject* Sender) {
    ++GoCalls;
    GoSender = Sender;
  }
  void Stopped(TObject* /*Sender*/) { ++StoppedCalls; }
};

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

std::function<std::string_view(std::string_view)> LookUp(const TResources& AResources) {
  return [&AResources](std::string_view AName) -> std::string_view {
    const auto it = AResources.find(AName);
    return it == AResources.end() ? std::string_view() : std::string_view(it->second);
  };
}

std::vector<String> LinesOf(const TMemo& AMemo) {
  std::vector<String> lines;
  for (int i = 0; i < AMemo.Lines()->Count(); ++i) lines.push_back((*AMemo.Lines())[i]);
  return lines;
}

// Forms need the application and its windowing backend.
class WithApplication : public testing::Test {
 protected:
  static void SetUpTestSuite() { FApp = NewTestApplication().release(); }
  static void TearDownTestSuite() {
    delete FApp;
    FApp = nullptr;
  }
  static inline TApplication* FApp = nullptr;
};

class LayoutLoader : public WithApplication {
 protected:
  // A fresh test form with the layouts applied.
  TFormPtr<TTestForm> Load(const TResources& AResources) {
    TFormPtr<TTestForm> form(new TTestForm());
    LoadFormLayouts(*form, TTestForm::ClassInfo(), LookUp(AResources));
    return form;
  }
};

TEST_F(LayoutLoader, DerivedLayoutAddsReopensAndReplaces) {
  const TResources resources{{"TTESTBASE", std::string(kTestBase)},
                             {"TTESTFORM", std::string(kTestForm)}};
  const TFormPtr<TTestForm> form = Load(resources);

  EXPECT_EQ(form->Name(), u"TestForm");
  EXPECT_EQ(form->Caption(), u"Derived");
  EXPECT_EQ(form->ClientWidth(), 200);
  EXPECT_EQ(form->ClientHeight(), 100);
  EXPECT_EQ(form->Color(), clWindow);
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
  EXPECT_EQ(form->memLog, form->FindControl(u"memLog"));
  EXPECT_EQ(form->btnGo, form->FindControl(u"btnGo"));
  EXPECT_EQ(form->edtName, form->FindControl(u"edtName"));

  const TMemo& memo = *form->memLog;
  EXPECT_EQ(memo.Left(), 1);
  EXPECT_EQ(memo.Top(), 2);
  EXPECT_EQ(memo.Width(), 3);
  EXPECT_EQ(memo.Height(), 44);
  EXPECT_EQ(LinesOf(memo), std::vector<String>{u"three"}) << "re-opened Lines replace";
  EXPECT_FALSE(memo.WordWrap()) << "kept from the base layout";
  EXPECT_TRUE(memo.ReadOnly());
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

  // Handlers reach the form's own members.
  form->btnGo->Click();
  EXPECT_EQ(form->GoCalls, 1);
  EXPECT_EQ(form->GoSender, form->btnGo);
  ASSERT_TRUE(form->OnCreate());
  form->OnCreate()(form.get());
  EXPECT_EQ(form->StartedCalls, 1);
  ASSERT_TRUE(form->OnDestroy());
  form->OnDestroy()(form.get());
  EXPECT_EQ(form->StoppedCalls, 1);
}

TEST_F(LayoutLoader, ABaseFormLoadsAlone) {
  const TResources resources{{"TTESTBASE", std::string(kTestBase)}};
  TFormPtr<TTestBase> form(new TTestBase());
  LoadFormLayouts(*form, TTestBase::ClassInfo(), LookUp(resources));
  EXPECT_EQ(form->Name(), u"TestBase");
  EXPECT_EQ(form->Caption(), u"Base");
  ASSERT_NE(form->memLog, nullptr);
  EXPECT_EQ(LinesOf(*form->memLog), (std::vector<String>{u"one", u"two"}));
  EXPECT_FALSE(form->OnDestroy());
}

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

TEST_P(LayoutLoaderErrors, NameTheResourceAndTheLineAndLeaveTheFormUntouched) {
  const LoaderErrorCase& c = GetParam();
  TResources resources{{"TTESTBASE", std::string(c.base.empty() ? kTestBase : c.base)}};
  if (c.derived != "-") resources["TTESTFORM"] = c.derived.empty() ? kTestForm : c.derived;
  TFormPtr<TTestForm> form(new TTestForm());
  const std::string message =
      ErrorOf([&] { LoadFormLayouts(*form, TTestForm::ClassInfo(), LookUp(resources)); });
  EXPECT_NE(message.find(c.message), std::string::npos)
      << "message: " << message << "\nexpected: " << c.message;
  EXPECT_TRUE(form->Controls().empty());
  EXPECT_TRUE(form->Name().empty());
  EXPECT_FALSE(form->OnCreate());
  EXPECT_FALSE(form->OnDestroy()) << "a half-loaded form must not run a destroy handler";
}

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
      return std::string(AInfo.param.name);
    });

// ---------------------------------------------------------------------------------------------
// The program's layouts (res/FrmBase.layout, res/FrmMain.layout), as the program loads them.

class ProgramLayouts : public WithApplication {};

TEST_F(ProgramLayouts, MainFormHasEveryValueOfBothLayouts) {
  const TFormPtr<TFrmMain> form = TForm::Create<TFrmMain>();

  EXPECT_EQ(form->Name(), u"FrmMain");
  EXPECT_EQ(form->Caption(), u"FrmMain") << "the derived caption replaces the base one";
  EXPECT_EQ(form->ClientWidth(), 350);
  EXPECT_EQ(form->ClientHeight(), 325);
  EXPECT_EQ(form->Color(), clBtnFace);
  EXPECT_EQ(form->Font(), (TFont{u"Tahoma", -11, kDefaultCharset, clWindowText, 0}));
  EXPECT_TRUE(form->OnCreate());
  EXPECT_TRUE(form->OnDestroy());

  ASSERT_EQ(form->Controls().size(), 3u);
  ASSERT_NE(form->memMsg, nullptr);
  ASSERT_NE(form->btnCount, nullptr);
  ASSERT_NE(form->edtNum, nullptr);
  EXPECT_EQ(form->memMsg, form->FindControl(u"memMsg"));
  EXPECT_EQ(form->btnCount, form->FindControl(u"btnCount"));
  EXPECT_EQ(form->edtNum, form->FindControl(u"edtNum"));

  const TMemo& memo = *form->memMsg;
  EXPECT_EQ(memo.Left(), 8);
  EXPECT_EQ(memo.Top(), 128);
  EXPECT_EQ(memo.Width(), 334);
  EXPECT_EQ(memo.Height(), 193);
  EXPECT_EQ(memo.Lines()->Count(), 1);
  EXPECT_EQ((*memo.Lines())[0], u"memMsg");
  EXPECT_EQ(memo.ScrollBars(), ui::ScrollBars::Vertical);
  EXPECT_TRUE(memo.WordWrap());
  EXPECT_FALSE(memo.ReadOnly());
  EXPECT_EQ(memo.TabOrder(), 0);

  const TButton& button = *form->btnCount;
  EXPECT_EQ(button.Left(), 200);
  EXPECT_EQ(button.Top(), 40);
  EXPECT_EQ(button.Width(), 75);
  EXPECT_EQ(button.Height(), 25);
  EXPECT_EQ(button.Caption(), u"Count");
  EXPECT_EQ(button.TabOrder(), 1);
  EXPECT_TRUE(button.OnClick());
  EXPECT_EQ(button.OnClick().Data(), form.get()) << "the handler is bound to this form";

  const TEdit& edit = *form->edtNum;
  EXPECT_EQ(edit.Left(), 24);
  EXPECT_EQ(edit.Top(), 24);
  EXPECT_EQ(edit.Width(), 121);
  EXPECT_EQ(edit.Height(), 21);
  EXPECT_EQ(edit.Text(), u"100");
  EXPECT_EQ(edit.TabOrder(), 2);
}

TEST_F(ProgramLayouts, BaseFormAloneHasTheBaseValues) {
  const TFormPtr<TFrmBase> form = TForm::Create<TFrmBase>();
  EXPECT_EQ(form->Name(), u"FrmBase");
  EXPECT_EQ(form->Caption(), u"FrmBase");
  EXPECT_EQ(form->ClientWidth(), 350);
  EXPECT_EQ(form->ClientHeight(), 325);
  ASSERT_EQ(form->Controls().size(), 1u);
  ASSERT_NE(form->memMsg, nullptr);
  EXPECT_EQ(form->memMsg->Lines()->Count(), 1);
  EXPECT_FALSE(form->OnCreate());
}

}  // namespace
