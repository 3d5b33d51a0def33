// The Win32 backend on real windows: geometry and fonts at the screen's DPI, the log's line rules
// (drawn and held), keyboard navigation, what screen readers get, the close request, and the
// call queue's pump.

#include <gtest/gtest.h>

#include <oleacc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cwchar>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Conversions.h"
#include "MainFormFixture.h"
#include "TApplication.h"
#include "TButton.h"
#include "TCallQueue.h"
#include "TEdit.h"
#include "TThread.h"
#include "TTimer.h"
#include "UiTestDriver.h"
#include "Win32Application.h"
#include "Win32Control.h"
#include "Win32Form.h"
#include "Win32TaskbarProgress.h"
#include "Win32Timer.h"
#include "uFrmMain.h"

namespace {

using namespace std::chrono_literals;
using ui::win32::FromControlBreaks;
using ui::win32::FromWide;
using ui::win32::Scale;

constexpr auto kDeadline = 10s;

HWND HandleOf(const TControl& AControl) {
  return dynamic_cast<ui::win32::Win32Control&>(AControl.Native()).Handle();
}

HWND HandleOf(const TForm& AForm) {
  return dynamic_cast<ui::win32::Win32Form&>(AForm.Native()).Handle();
}

// Runs any message loop's way (GetMessage, DispatchMessage: no dialog navigation, none of ours)
// until ADone holds or the deadline passes, as a modal loop would.
bool PumpUntil(const std::function<bool()>& ADone) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + kDeadline;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (ADone()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
  }
}

class Win32BackendTest : public MainFormFixture {
 protected:
  void SetUp() override {
    MainFormFixture::SetUp();
    if (HasFatalFailure()) return;
    Window = HandleOf(*Form);
    Dpi = ui::win32::DpiOf(Window);
  }

  // The control's rectangle in the form's client coordinates.
  RECT BoundsOf(const TControl& AControl) const {
    RECT r;
    GetWindowRect(HandleOf(AControl), &r);
    MapWindowPoints(nullptr, Window, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  // Every control where the layout puts it at ADpi, with the form's font at ADpi.
  void ExpectControlsAt(UINT ADpi) const {
    SCOPED_TRACE(testing::Message() << "at " << ADpi << " dpi");
    ASSERT_FALSE(Form->Controls().empty());
    for (const auto& control : Form->Controls()) {
      const RECT r = BoundsOf(*control);
      const std::string name = ToUtf8(control->Name());
      EXPECT_EQ(r.left, Scale(control->Left(), ADpi)) << name;
      EXPECT_EQ(r.top, Scale(control->Top(), ADpi)) << name;
      EXPECT_EQ(r.right - r.left, Scale(control->Width(), ADpi)) << name;
      EXPECT_EQ(r.bottom - r.top, Scale(control->Height(), ADpi)) << name;

      auto* font = reinterpret_cast<HFONT>(SendMessageW(HandleOf(*control), WM_GETFONT, 0, 0));
      LOGFONTW lf{};
      ASSERT_NE(font, nullptr) << name;
      ASSERT_NE(GetObjectW(font, sizeof(lf), &lf), 0) << name;
      EXPECT_EQ(FromWide(lf.lfFaceName, std::wcslen(lf.lfFaceName)), Form->Font().Name) << name;
      EXPECT_EQ(lf.lfHeight, MulDiv(Form->Font().Height, static_cast<int>(ADpi), 96)) << name;
    }
  }

  HWND Window = nullptr;
  UINT Dpi = 96;
};

// Counts the access violations raised while it exists, handled or not: under Wine, as on 64-bit
// Windows, one inside a window procedure that the system called back is swallowed, and the
// program goes on as if nothing had happened.
class AccessViolations {
 public:
  AccessViolations() : FHandler(AddVectoredExceptionHandler(1, &Seen)) { TheCount.store(0); }
  ~AccessViolations() { RemoveVectoredExceptionHandler(FHandler); }
  AccessViolations(const AccessViolations&) = delete;
  AccessViolations& operator=(const AccessViolations&) = delete;
  int Count() const { return TheCount.load(); }

 private:
  static LONG CALLBACK Seen(EXCEPTION_POINTERS* AInfo) {
    if (AInfo->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) ++TheCount;
    return EXCEPTION_CONTINUE_SEARCH;
  }
  static inline std::atomic<int> TheCount{0};
  PVOID FHandler;
};

// Each control's window goes with its control, its last messages handled by the control's own
// subclass and then by its window class; the log's window, recreated once, too.
TEST_F(Win32BackendTest, ControlsAndTheirWindowsAreDestroyedWithoutAFault) {
  const AccessViolations faults;
  Form->memMsg->SetScrollBars(ui::ScrollBars::Both);
  ui::test::ShowAndWait(*Form);
  const HWND log = HandleOf(*Form->memMsg);
  FApp.reset();  // the form and its controls
  EXPECT_FALSE(IsWindow(log));
  EXPECT_EQ(faults.Count(), 0);
}

// The layout's values themselves are the layout suite's; here, that the window shows them.
TEST_F(Win32BackendTest, LayoutIsScaledToTheScreenAndEveryControlHasTheFormsFont) {
  RECT client;
  GetClientRect(Window, &client);
  EXPECT_EQ(client.right, Scale(Form->ClientWidth(), Dpi));
  EXPECT_EQ(client.bottom, Scale(Form->ClientHeight(), Dpi));
  ExpectControlsAt(Dpi);
}

// Moved to a monitor of another DPI, the window takes the place Windows suggests for it there and
// lays its controls and font out again at that DPI, and back. The message is sent here: Wine gives
// every monitor one DPI and never sends it.
TEST_F(Win32BackendTest, ADpiChangeRescalesTheLayoutAndTakesTheSuggestedPlace) {
  for (const UINT dpi : {192u, 144u, Dpi}) {
    const RECT suggested{40, 30, 40 + Scale(400, dpi), 30 + Scale(380, dpi)};
    SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT placed;
    GetWindowRect(Window, &placed);
    EXPECT_TRUE(EqualRect(&placed, &suggested)) << "at " << dpi << " dpi";
    ExpectControlsAt(dpi);
  }
}

TEST_F(Win32BackendTest, FormIsAnUnownedTopLevelWindowWithTheProgramsIconAndCaption) {
  EXPECT_EQ(GetWindow(Window, GW_OWNER), nullptr);
  EXPECT_EQ(GetAncestor(Window, GA_PARENT), GetDesktopWindow());
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(Window, GWL_STYLE));
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  EXPECT_NE(GetWindowLongPtrW(Window, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  EXPECT_NE(SendMessageW(Window, WM_GETICON, ICON_BIG, 0), 0) << "MAINICON from the .exe";
  EXPECT_NE(SendMessageW(Window, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_EQ(Form->Caption(), u"FrmMain");
}

TEST_F(Win32BackendTest, ResourcesAreTheExecutablesOwnData) {
  const std::string_view base = FApp->Native().Resource("TFRMBASE");
  EXPECT_NE(base.find("form FrmBase: TFrmBase"), std::string_view::npos);
  EXPECT_FALSE(FApp->Native().Resource("TFRMMAIN").empty());
  EXPECT_TRUE(FApp->Native().Resource("NOSUCHLAYOUT").empty());
}

// The log's line rules, hidden and on screen (where lines go in with drawing held back).

struct LineCase {
  const char* name;
  std::function<void(TMemo&)> steps;
  std::vector<String> lines;
  String text;
};

std::ostream& operator<<(std::ostream& AOut, const LineCase& ACase) {
  return AOut << ACase.name;
}

void Add(TMemo& AMemo, const String& AText) {
  AMemo.Lines()->Add(AText);
}

const LineCase kLineCases[] = {
    {"EmptyHoldsNoLine", [](TMemo&) {}, {}, u""},
    {"AddedLine", [](TMemo& m) { Add(m, u"a"); }, {u"a"}, u"a\n"},
    {"AddedEmptyLine", [](TMemo& m) { Add(m, u""); }, {u""}, u"\n"},
    {"TypedTextWithoutABreakIsALine",
     [](TMemo& m) { ui::test::TypeInto(m, u"abc"); },
     {u"abc"},
     u"abc"},
    {"TypedBreakEndsTheLine",
     [](TMemo& m) { ui::test::TypeInto(m, u"abc\n"); },
     {u"abc"},
     u"abc\n"},
    {"AddAfterTypedTextStartsItsOwnLine",
     [](TMemo& m) {
       ui::test::TypeInto(m, u"abc");
       Add(m, u"x");
     },
     {u"abc", u"x"},
     u"abc\nx\n"},
    {"AddedBreakSplitsTheLine", [](TMemo& m) { Add(m, u"a\nb"); }, {u"a", u"b"}, u"a\nb\n"},
    {"ChineseText",
     [](TMemo& m) { Add(m, u"1:线程启动..."); },
     {u"1:线程启动..."},
     u"1:线程启动...\n"},
    {"ClearWhileLinesGoIn",
     [](TMemo& m) {
       Add(m, u"a");
       Add(m, u"b");
       m.Clear();
       Add(m, u"c");
     },
     {u"c"},
     u"c\n"},
    {"AddAfterTheCaretMovedStillGoesAtTheEnd",
     [](TMemo& m) {
       Add(m, u"a");
       SendMessageW(HandleOf(m), EM_SETSEL, 0, 0);
       Add(m, u"b");
     },
     {u"a", u"b"},
     u"a\nb\n"},
    {"AddAfterTheUserRemovedTheLastBreakStartsItsOwnLine",
     [](TMemo& m) {
       Add(m, u"a");
       SendMessageW(HandleOf(m), EM_SETSEL, 1, 3);
       SendMessageW(HandleOf(m), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
       Add(m, u"b");
     },
     {u"a", u"b"},
     u"a\nb\n"},
    {"TextSetWithBreaks",
     [](TMemo& m) { m.NativeMemo().SetText(u"a\nb\n\nc"); },
     {u"a", u"b", u"", u"c"},
     u"a\nb\n\nc"},
};

class MemoLines : public Win32BackendTest,
                  public testing::WithParamInterface<std::tuple<LineCase, bool>> {};

TEST_P(MemoLines, CountLinesAndTextAgree) {
  const auto& [c, shown] = GetParam();
  if (shown) ui::test::ShowAndWait(*Form);
  TMemo& memo = *Form->memMsg;
  memo.Clear();
  c.steps(memo);
  EXPECT_EQ(memo.Lines()->Count(), static_cast<int>(c.lines.size()));
  EXPECT_EQ(LinesOf(memo), c.lines);
  EXPECT_EQ(memo.Text(), c.text);
  EXPECT_THROW((*memo.Lines())[memo.Lines()->Count()], std::out_of_range);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoLines,
                         testing::Combine(testing::ValuesIn(kLineCases), testing::Bool()),
                         [](const testing::TestParamInfo<MemoLines::ParamType>& AInfo) {
                           return std::string(std::get<0>(AInfo.param).name) +
                                  (std::get<1>(AInfo.param) ? "_Shown" : "_Hidden");
                         });

// The control's own line messages count rows; the log counts the text's lines, as on Qt.
TEST_F(Win32BackendTest, WrappedLineCountsOnceShownOnSeveralRows) {
  TMemo& memo = *Form->memMsg;
  memo.Clear();
  String words;
  for (int i = 0; i < 60; ++i) words += u"word" + IntToStr(i) + u" ";
  words += u"end";
  memo.Lines()->Add(words);
  ASSERT_GT(SendMessageW(HandleOf(memo), EM_GETLINECOUNT, 0, 0), 1)
      << "60 words do not fit in one row of the log";
  EXPECT_EQ(LinesOf(memo), std::vector<String>{words});
  EXPECT_EQ(memo.Text(), words + u"\n");

  memo.SetWordWrap(false);
  EXPECT_EQ(LinesOf(memo), std::vector<String>{words});
}

String Words() {
  String words;
  for (int i = 0; i < 60; ++i) words += u"word" + IntToStr(i) + u" ";
  return words + u"end";
}

void PutOnClipboard(HWND AOwner, const String& AText) {
  ASSERT_TRUE(OpenClipboard(AOwner));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (AText.size() + 1) * sizeof(wchar_t));
  ASSERT_NE(block, nullptr);
  auto* chars = static_cast<wchar_t*>(GlobalLock(block));
  std::copy(AText.begin(), AText.end(), chars);
  chars[AText.size()] = L'\0';
  GlobalUnlock(block);
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
  CloseClipboard();
}

// A line longer than the limit turns wrapping off (a 60-word line then counts once) until it is
// gone, whichever way it came in: appended, or pasted by the user.
TEST_F(Win32BackendTest, LogHoldingALongLineDoesNotWrapUntilItIsGone) {
  ui::test::ShowAndWait(*Form);
  TMemo& memo = *Form->memMsg;
  const String longLine(ui::kLongLine + 1, u'x');
  // The rows the control shows: more than its lines while a line wraps.
  const auto rows = [&memo] {
    return static_cast<int>(SendMessageW(HandleOf(memo), EM_GETLINECOUNT, 0, 0));
  };
  memo.Clear();
  memo.Lines()->Add(Words());
  const int wrapped = rows();
  ASSERT_GT(wrapped, 2) << "the words do not wrap";
  EXPECT_EQ(memo.Lines()->Count(), 1);

  memo.Lines()->Add(longLine);
  EXPECT_EQ(LinesOf(memo), (std::vector<String>{Words(), longLine}));
  EXPECT_TRUE(memo.WordWrap()) << "the setting stays";
  memo.Clear();
  memo.Lines()->Add(Words());
  EXPECT_EQ(rows(), wrapped) << "wraps again once the long line is gone";

  HWND log = HandleOf(memo);
  PutOnClipboard(log, String(64 * 1024, u'y'));
  const int length = GetWindowTextLengthW(log);
  SendMessageW(log, EM_SETSEL, static_cast<WPARAM>(length), static_cast<LPARAM>(length));
  SendMessageW(log, WM_PASTE, 0, 0);
  FApp->ProcessMessages();  // the paste waits for the window without word wrap
  EXPECT_EQ(memo.Text(), Words() + u"\n" + String(64 * 1024, u'y'));
  EXPECT_EQ(memo.Lines()->Count(), 2);
  memo.Lines()->Add(u"after the paste");
  EXPECT_EQ(memo.Lines()->Count(), 3);

  // The user selects the pasted line and deletes it.
  log = HandleOf(memo);
  const auto pasted = static_cast<WPARAM>(Words().size() + 2);
  SendMessageW(log, EM_SETSEL, pasted, pasted + 64 * 1024);
  SendMessageW(log, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
  FApp->ProcessMessages();
  EXPECT_EQ(memo.Text(), Words() + u"\n\nafter the paste\n");
  EXPECT_EQ(memo.Lines()->Count(), 3);
  // A row a line, and the empty one after the last break.
  EXPECT_EQ(rows(), 4) << "waits while the user's edit can be undone";
  memo.Lines()->Add(u"next");
  FApp->ProcessMessages();
  EXPECT_EQ(rows(), wrapped + 3) << "wraps again once the next line has emptied the undo";
}

// Pastes from the Windows clipboard, as Ctrl+V, Shift+Insert and the control's menu ask for them
// (WM_PASTE): the memo puts the text in itself, in pieces from the message loop.

// The control's own text, asked of the EDIT class: the window's messages answer as the memo.
String ControlText(const TMemo& AMemo) {
  WNDCLASSEXW edit{};
  edit.cbSize = sizeof(edit);
  if (GetClassInfoExW(nullptr, L"EDIT", &edit) == FALSE) return String();
  HWND log = HandleOf(AMemo);
  const LRESULT length = CallWindowProcW(edit.lpfnWndProc, log, WM_GETTEXTLENGTH, 0, 0);
  std::wstring buffer(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
  const LRESULT copied = CallWindowProcW(edit.lpfnWndProc, log, WM_GETTEXT, buffer.size(),
                                         reinterpret_cast<LPARAM>(buffer.data()));
  return FromWide(buffer.data(), static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
}

void Paste(TMemo& AMemo, const String& AText) {
  PutOnClipboard(HandleOf(AMemo), AText);
  SendMessageW(HandleOf(AMemo), WM_PASTE, 0, 0);
}

// Until the control holds all the memo reports; a paste on its way is reported whole.
bool PasteLanded(const TMemo& AMemo) {
  return PumpUntil(
      [&AMemo] { return ControlText(AMemo) == ui::win32::ToControlBreaks(AMemo.Text()); });
}

void PutCaretAtTheEnd(const TMemo& AMemo) {
  const auto length = static_cast<WPARAM>(GetWindowTextLengthW(HandleOf(AMemo)));
  SendMessageW(HandleOf(AMemo), EM_SETSEL, length, static_cast<LPARAM>(length));
}

String LongLine(char16_t AChar) {
  return String(ui::kLongLine + 1, AChar);
}

// Lines "line 0" to "line N-1" with ABreak between them, none after the last.
String NumberedLines(int ACount, const String& ABreak) {
  String text;
  for (int i = 0; i < ACount; ++i) text += (i > 0 ? ABreak : u"") + u"line " + IntToStr(i);
  return text;
}

struct PastedBreaks {
  const char* name;
  String pasted;
  std::vector<String> lines;
  String text;
};

std::ostream& operator<<(std::ostream& AOut, const PastedBreaks& ACase) {
  return AOut << ACase.name;
}

const PastedBreaks kPastedBreaks[] = {
    {"CrLf", u"a\r\nb", {u"a", u"b"}, u"a\nb"},
    {"LoneLf", u"a\nb", {u"a", u"b"}, u"a\nb"},
    {"LoneCr", u"a\rb", {u"a", u"b"}, u"a\nb"},
    {"ParagraphSeparator", u"a\u2029b", {u"a", u"b"}, u"a\nb"},
    {"CrBeforeCrLf", u"a\r\r\nb", {u"a", u"", u"b"}, u"a\n\nb"},
    {"LfBeforeCr", u"a\n\rb", {u"a", u"", u"b"}, u"a\n\nb"},
    {"BreakAtTheEnd", u"a\rb\r", {u"a", u"b"}, u"a\nb\n"},
    {"LineSeparatorStaysInItsLine", u"a\u2028b", {u"a\u2028b"}, u"a\u2028b"},
    {"QtsMarksBecomeReplacements", u"\uFDD0x\uFDD1", {u"\uFFFDx\uFFFD"}, u"\uFFFDx\uFFFD"},
    {"LongLineAmongLoneCrs",
     u"a\r" + LongLine(u'x') + u"\rb",
     {u"a", LongLine(u'x'), u"b"},
     u"a\n" + LongLine(u'x') + u"\nb"},
    {"ManyLinesBrokenByCr", NumberedLines(1000, u"\r"), {}, NumberedLines(1000, u"\n")},
};

class PastedLines : public Win32BackendTest, public testing::WithParamInterface<PastedBreaks> {};

// The control breaks its rows at CR LF only: each line the memo counts must be a row of its own
// (without word wrap where a line is long, and the short ones do not wrap), and a text of lines
// that end in CR alone must not reach the control as one row, wrapped in quadratic time.
TEST_P(PastedLines, EachLineTheLogCountsIsARowOfTheControl) {
  const PastedBreaks& c = GetParam();
  std::vector<String> lines = c.lines;
  if (lines.empty()) {  // the numbered lines
    for (int i = 0; i < 1000; ++i) lines.push_back(u"line " + IntToStr(i));
  }
  TMemo& memo = *Form->memMsg;
  memo.Clear();
  Paste(memo, c.pasted);
  ASSERT_TRUE(PasteLanded(memo));
  EXPECT_EQ(memo.Text(), c.text);
  EXPECT_EQ(memo.Lines()->Count(), static_cast<int>(lines.size()));
  EXPECT_EQ(LinesOf(memo), lines);
  EXPECT_EQ(ControlText(memo), ui::win32::ToControlBreaks(c.text));
  // The control shows one row more after a final break.
  const auto rows = lines.size() + (c.text.ends_with(u"\n") ? 1 : 0);
  EXPECT_EQ(SendMessageW(HandleOf(memo), EM_GETLINECOUNT, 0, 0), static_cast<LRESULT>(rows));
}

INSTANTIATE_TEST_SUITE_P(Cases, PastedLines, testing::ValuesIn(kPastedBreaks),
                         [](const testing::TestParamInfo<PastedBreaks>& AInfo) {
                           return std::string(AInfo.param.name);
                         });

// A paste of a long line into a log that wraps waits for a window without word wrap, made from a
// message posted to the window. Whatever makes the window again before that message arrives must
// not lose the paste (the message went to the old window, destroyed with it).
TEST_F(Win32BackendTest, PasteWaitingForAWindowWithoutWrapSurvivesTheWindowBeingMadeAgain) {
  const String pasted = LongLine(u'p');
  const struct {
    const char* what;
    std::function<void(TMemo&)> remake;
    String text;
  } cases[] = {
      {"scroll bars changed", [](TMemo& m) { m.SetScrollBars(ui::ScrollBars::Both); },
       u"memMsg\n" + pasted},
      {"word wrap off", [](TMemo& m) { m.SetWordWrap(false); }, u"memMsg\n" + pasted},
      {"a long line appended", [](TMemo& m) { m.Lines()->Add(LongLine(u'q')); },
       u"memMsg\n" + pasted + u"\n" + LongLine(u'q') + u"\n"},
  };
  for (const auto& c : cases) {
    TMemo& memo = *Form->memMsg;
    memo.NativeMemo().SetText(u"memMsg\n");
    memo.SetWordWrap(true);
    memo.SetScrollBars(ui::ScrollBars::Vertical);
    PutCaretAtTheEnd(memo);
    Paste(memo, pasted);
    c.remake(memo);
    ASSERT_TRUE(PasteLanded(memo)) << c.what;
    EXPECT_EQ(memo.Text(), c.text) << c.what;
  }
}

// Between the pieces of a paste, what reads or changes the log finds the paste whole: as if it had
// gone in at once when it was asked for.
TEST_F(Win32BackendTest, WhatTouchesTheLogDuringAPasteFindsItWhole) {
  constexpr int kLines = 20000;
  const String pasted = NumberedLines(kLines, u"\n");
  const String whole = u"memMsg\n" + NumberedLines(kLines, u"\n");
  const struct {
    const char* what;
    std::function<void(TMemo&)> during;
    String text;
  } cases[] = {
      {"a character typed goes after it",
       [](TMemo& m) { SendMessageW(HandleOf(m), WM_CHAR, L'z', 0); }, whole + u"z"},
      {"a line appended goes after it", [](TMemo& m) { m.Lines()->Add(u"after"); },
       whole + u"\nafter\n"},
      {"the count is of all of it", [](TMemo& m) { EXPECT_EQ(m.Lines()->Count(), 1 + kLines); },
       whole},
      {"a new text replaces it", [](TMemo& m) { m.NativeMemo().SetText(u"new"); }, u"new"},
      {"another program reads it whole, and waits for nothing",
       [&whole](TMemo& m) {
         const String expected = ui::win32::ToControlBreaks(whole);
         const HWND log = HandleOf(m);
         EXPECT_EQ(SendMessageW(log, WM_GETTEXTLENGTH, 0, 0),
                   static_cast<LRESULT>(expected.size()));
         std::wstring buffer(expected.size() + 1, L'?');
         EXPECT_EQ(
             SendMessageW(log, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())),
             static_cast<LRESULT>(expected.size()));
         EXPECT_EQ(FromWide(buffer.data(), expected.size()), expected);
         EXPECT_EQ(buffer.back(), L'\0');
         EXPECT_EQ(ui::win32::WindowText(log), expected);
         EXPECT_LT(ControlText(m).size(), expected.size()) << "the reads waited for the paste";
       },
       whole},
      {"a second paste goes after it", [](TMemo& m) { Paste(m, u"\rsecond"); },
       whole + u"\nsecond"},
  };
  for (const auto& c : cases) {
    TMemo& memo = *Form->memMsg;
    memo.NativeMemo().SetText(u"memMsg\n");
    PutCaretAtTheEnd(memo);
    Paste(memo, pasted);
    ASSERT_LT(ControlText(memo).size(), ui::win32::ToControlBreaks(whole).size())
        << "the paste went in at once: " << c.what;
    EXPECT_EQ(memo.Text(), whole) << c.what;
    c.during(memo);
    ASSERT_TRUE(PasteLanded(memo)) << c.what;
    EXPECT_EQ(memo.Text(), c.text) << c.what;
  }
}

// The user's keys during a paste wait for it, the window answering meanwhile, and act once it is
// in, in order and with the keyboard as it was: what is typed lands where the user put it.
TEST_F(Win32BackendTest, KeysDuringAPasteWaitForItAndActInOrder) {
  constexpr int kLines = 20000;
  const String whole = u"memMsg\n" + NumberedLines(kLines, u"\n");
  TMemo& memo = *Form->memMsg;
  memo.NativeMemo().SetText(u"memMsg\n");
  PutCaretAtTheEnd(memo);
  Paste(memo, NumberedLines(kLines, u"\n"));
  // A key as the loop hands it over, with Ctrl down or up.
  const auto press = [&memo](WPARAM AKey, bool AControl) {
    std::array<BYTE, 256> keys{};
    ASSERT_TRUE(GetKeyboardState(keys.data()));
    std::array<BYTE, 256> pressed = keys;
    pressed[VK_CONTROL] = AControl ? 0x80 : 0;
    SetKeyboardState(pressed.data());
    SendMessageW(HandleOf(memo), WM_KEYDOWN, AKey, 1);
    SetKeyboardState(keys.data());
  };
  SendMessageW(HandleOf(memo), WM_CHAR, L'z', 1);
  press(VK_HOME, true);  // to the start of the text; Home alone: of the last line
  SendMessageW(HandleOf(memo), WM_CHAR, L'a', 1);
  ASSERT_LT(ControlText(memo).size(), ui::win32::ToControlBreaks(whole).size())
      << "the keys put the paste in first";
  ASSERT_TRUE(PasteLanded(memo));
  EXPECT_EQ(memo.Text(), u"a" + whole + u"z");
}

// As the control's own paste: it replaces the selection, leaves the caret after what it put in,
// and one undo takes it back, however many pieces it went in as, and on a window made again for
// it.
TEST_F(Win32BackendTest, PasteReplacesTheSelectionLeavesTheCaretAfterItAndUndoesWhole) {
  const struct {
    const char* what;
    String pasted;
  } cases[] = {
      {"a short line", u"pasted"},
      {"many lines", NumberedLines(20000, u"\r\n")},
      {"a long line", LongLine(u'p')},
  };
  for (const auto& c : cases) {
    TMemo& memo = *Form->memMsg;
    memo.NativeMemo().SetText(u"memMsg\nselected\n");
    SendMessageW(HandleOf(memo), EM_SETSEL, 8, 16);
    Paste(memo, c.pasted);
    ASSERT_TRUE(PasteLanded(memo)) << c.what;
    EXPECT_EQ(memo.Text(), u"memMsg\n" + FromControlBreaks(c.pasted) + u"\n") << c.what;
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(HandleOf(memo), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 8 + c.pasted.size()) << c.what;
    EXPECT_EQ(end, start) << c.what;
    SendMessageW(HandleOf(memo), EM_UNDO, 0, 0);
    EXPECT_EQ(memo.Text(), u"memMsg\nselected\n") << c.what;
  }
}

// A paste or a typed character that takes the log's last long line away leaves the control's undo:
// the window is made again for wrapping only once the undo is gone, so the long line comes back.
TEST_F(Win32BackendTest, UndoBringsBackALongLineThatAPasteOrATypedCharacterReplaced) {
  const struct {
    const char* what;
    std::function<void(TMemo&)> replace;
    String replaced;
  } cases[] = {
      {"a paste", [](TMemo& m) { Paste(m, u"short"); }, u"short"},
      {"a typed character", [](TMemo& m) { SendMessageW(HandleOf(m), WM_CHAR, L'z', 0); }, u"z"},
  };
  for (const auto& c : cases) {
    TMemo& memo = *Form->memMsg;
    memo.Clear();
    memo.Lines()->Add(Words());
    memo.Lines()->Add(LongLine(u'l'));
    const auto from = static_cast<WPARAM>(Words().size() + 2);
    SendMessageW(HandleOf(memo), EM_SETSEL, from, from + ui::kLongLine + 1);
    c.replace(memo);
    ASSERT_TRUE(PasteLanded(memo)) << c.what;
    FApp->ProcessMessages();  // the look for long lines after the edit
    EXPECT_EQ(memo.Text(), Words() + u"\n" + c.replaced + u"\n") << c.what;
    SendMessageW(HandleOf(memo), WM_CHAR, 0x1A, 0);  // Ctrl+Z
    EXPECT_EQ(memo.Text(), Words() + u"\n" + LongLine(u'l') + u"\n") << c.what;
  }
}

// Another program's EM_REPLACESEL is the user's edit: its text goes in as the memo takes text.
TEST_F(Win32BackendTest, ReplacedTextGoesInAsAppendedTextDoes) {
  TMemo& memo = *Form->memMsg;
  PutCaretAtTheEnd(memo);
  SendMessageW(HandleOf(memo), EM_REPLACESEL, TRUE,
               reinterpret_cast<LPARAM>(L"a\xFDD0"
                                        L"b\nc"));
  EXPECT_EQ(LinesOf(memo), (std::vector<String>{u"memMsg", u"a\ufffdb", u"c"}));
  EXPECT_EQ(ControlText(memo), u"memMsg\r\na\ufffdb\r\nc");
}

// The log goes with its form in the middle of a paste (the window closed): the rest goes nowhere.
TEST_F(Win32BackendTest, LogDestroyedDuringAPasteTakesNoMoreOfIt) {
  const AccessViolations faults;
  TMemo& memo = *Form->memMsg;
  PutCaretAtTheEnd(memo);
  Paste(memo, NumberedLines(20000, u"\n"));
  const HWND log = HandleOf(memo);
  FApp.reset();
  EXPECT_FALSE(IsWindow(log));
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(faults.Count(), 0);
}

// A worker's way into the log: the form's posting operation, which on the main thread writes the
// line at once.
struct LogAccess : TFrmMain {
  static void Post(TFrmBase& AForm, const String& AMsg) {
    (AForm.*(&LogAccess::OnThreadDispMsg))(AMsg);
  }
};

// The form's own line cap, on screen, where lines go in with drawing held back: the count each
// line sees must be the control's, held or not.
TEST_F(Win32BackendTest, ShownLogHoldsTheCapsLinesBeyondTheDefaultTextLimitAndShowsTheLast) {
  constexpr int kCap = TFrmBase::kLogCap;
  ui::test::ShowAndWait(*Form);
  TMemo& memo = *Form->memMsg;
  memo.Clear();
  for (int i = 0; i <= kCap; ++i) LogAccess::Post(*Form, u"line " + IntToStr(i));
  ASSERT_EQ(memo.Lines()->Count(), kCap + 1) << "the cap's lines are not yet more than the cap";
  EXPECT_GT(memo.Text().size(), 30000u);
  EXPECT_EQ((*memo.Lines())[0], u"line 0");
  EXPECT_EQ((*memo.Lines())[kCap], u"line " + IntToStr(kCap));
  LogAccess::Post(*Form, u"after the cap");
  EXPECT_EQ(LinesOf(memo), std::vector<String>{u"after the cap"});

  for (int i = 0; i < 100; ++i) LogAccess::Post(*Form, IntToStr(i));
  FApp->ProcessMessages();  // the loop draws the log again
  HWND log = HandleOf(memo);
  EXPECT_TRUE(IsWindowVisible(log));
  const LRESULT firstVisible = SendMessageW(log, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(firstVisible, 80) << "scrolled to the newest lines";
}

// The lines of a burst appended to the log on screen go into the control together, when the loop
// draws it again; whatever comes first finds them there.
TEST_F(Win32BackendTest, LinesOfABurstGoInTogetherAndWhatComesFirstFindsThemIn) {
  const String whole = u"first\na\nb\nc\n";
  const struct {
    const char* what;
    std::function<void(TMemo&)> first;
    String text;
  } cases[] = {
      {"the loop, which draws the log again", [this](TMemo&) { FApp->ProcessMessages(); }, whole},
      {"another program reads them",
       [&whole](TMemo& m) {
         EXPECT_EQ(SendMessageW(HandleOf(m), WM_GETTEXTLENGTH, 0, 0),
                   static_cast<LRESULT>(ui::win32::ToControlBreaks(whole).size()));
       },
       whole},
      {"a character typed goes after them",
       [](TMemo& m) { SendMessageW(HandleOf(m), WM_CHAR, L'z', 0); }, whole + u"z"},
      {"the memo's own reads",
       [](TMemo& m) {
         EXPECT_EQ((*m.Lines())[3], u"c");
         EXPECT_EQ(m.Text(), u"first\na\nb\nc\n");
       },
       whole},
      {"a new text replaces them", [](TMemo& m) { m.NativeMemo().SetText(u"new"); }, u"new"},
      {"a window made again", [](TMemo& m) { m.NativeMemo().SetScrollBars(ui::ScrollBars::Both); },
       whole},
  };
  ui::test::ShowAndWait(*Form);
  TMemo& memo = *Form->memMsg;
  for (const auto& c : cases) {
    memo.NativeMemo().SetText(u"first\n");
    FApp->ProcessMessages();
    for (const char16_t* line : {u"a", u"b", u"c"}) memo.Lines()->Add(line);
    EXPECT_EQ(memo.Lines()->Count(), 4) << c.what;
    ASSERT_EQ(ControlText(memo), u"first\r\n") << "the lines went in one by one: " << c.what;
    c.first(memo);
    EXPECT_EQ(ControlText(memo), ui::win32::ToControlBreaks(c.text)) << c.what;
    EXPECT_EQ(memo.Text(), c.text) << c.what;
    FApp->ProcessMessages();
    EXPECT_TRUE(IsWindowVisible(HandleOf(memo))) << c.what;
  }
}

TEST_F(Win32BackendTest, LogKeepsTextTabOrderAndFontWhenItsScrollBarsChange) {
  TMemo& memo = *Form->memMsg;
  memo.Lines()->Add(u"second");
  HWND before = HandleOf(memo);
  HWND nextBefore = GetWindow(before, GW_HWNDNEXT);
  memo.SetScrollBars(ui::ScrollBars::Both);
  HWND after = HandleOf(memo);
  EXPECT_NE(GetWindowLongPtrW(after, GWL_STYLE) & WS_HSCROLL, 0);
  EXPECT_EQ(LinesOf(memo), (std::vector<String>{u"memMsg", u"second"}));
  EXPECT_EQ(GetWindow(after, GW_HWNDNEXT), nextBefore) << "same place in the z-order";
  EXPECT_EQ(SendMessageW(after, WM_GETFONT, 0, 0),
            SendMessageW(HandleOf(*Form->btnCount), WM_GETFONT, 0, 0));
  memo.Lines()->Add(String(40000, u'x'));  // still no text limit
  EXPECT_EQ((*memo.Lines())[2].size(), 40000u);
}

// Wine's proxies fall short of Windows' in places (see below).
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// What a screen reader gets for a window through Active Accessibility: the object that
// AccessibleObjectFromWindow finds (WM_GETOBJECT first, the system's standard one otherwise).
struct Spoken {
  HRESULT found = E_FAIL;  // of AccessibleObjectFromWindow
  String name;             // empty: none
  LONG role = 0;
  String value;
};

Spoken SpokenAs(HWND AWindow, LONG AObject = OBJID_CLIENT) {
  Spoken spoken;
  IAccessible* object = nullptr;
  spoken.found = AccessibleObjectFromWindow(AWindow, static_cast<DWORD>(AObject), IID_IAccessible,
                                            reinterpret_cast<void**>(&object));
  if (FAILED(spoken.found) || object == nullptr) return spoken;
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  const auto take = [](BSTR AText, String& AOut) {
    if (AText == nullptr) return;
    AOut = FromWide(AText, SysStringLen(AText));
    SysFreeString(AText);
  };
  BSTR text = nullptr;
  if (object->get_accName(self, &text) == S_OK) take(text, spoken.name);
  text = nullptr;
  if (object->get_accValue(self, &text) == S_OK) take(text, spoken.value);
  VARIANT role;
  VariantInit(&role);
  if (object->get_accRole(self, &role) == S_OK && role.vt == VT_I4) spoken.role = role.lVal;
  VariantClear(&role);
  object->Release();
  return spoken;
}

TEST_F(Win32BackendTest, ScreenReadersGetEachControlsRoleNameAndText) {
  // Wine's BUTTON proxy answers ROLE_SYSTEM_CLIENT where Windows' says push button (Wine 8.0 and
  // 10.0 alike).
  const LONG buttonRole = UnderWine() ? ROLE_SYSTEM_CLIENT : ROLE_SYSTEM_PUSHBUTTON;
  const struct {
    const char* what;
    HWND window;
    String name;
    LONG role;
    String value;
  } expected[] = {
      {"the form's client area, named by its caption", Window, u"FrmMain", ROLE_SYSTEM_CLIENT, u""},
      {"the number box", HandleOf(*Form->edtNum), u"Number", ROLE_SYSTEM_TEXT, u"100"},
      {"the button, named by its caption", HandleOf(*Form->btnCount), u"Count", buttonRole, u""},
      {"the log", HandleOf(*Form->memMsg), u"Messages", ROLE_SYSTEM_TEXT, u"memMsg\r\n"},
  };
  for (const auto& e : expected) {
    const Spoken spoken = SpokenAs(e.window);
    ASSERT_EQ(spoken.found, S_OK) << e.what;
    EXPECT_EQ(spoken.name, e.name) << e.what;
    EXPECT_EQ(spoken.role, e.role) << e.what;
    EXPECT_EQ(spoken.value, e.value) << e.what;
  }
  // The window object itself (title bar, frame): Wine gives one, but it answers neither name nor
  // role (Wine 8.0 and 10.0 alike).
  const Spoken frame = SpokenAs(Window, OBJID_WINDOW);
  EXPECT_EQ(frame.found, S_OK);
  if (!UnderWine()) {
    EXPECT_EQ(frame.name, u"FrmMain");
    EXPECT_EQ(frame.role, ROLE_SYSTEM_WINDOW);
  }
}

TEST_F(Win32BackendTest, AccessibleNameOutlivesTheLogsNewWindowAndEmptyGivesTheSystemsBack) {
  TMemo& memo = *Form->memMsg;
  memo.SetScrollBars(ui::ScrollBars::Both);  // a new window under the same control
  EXPECT_EQ(SpokenAs(HandleOf(memo)).name, u"Messages");
  memo.Lines()->Add(u"second");
  EXPECT_EQ(SpokenAs(HandleOf(memo)).value, u"memMsg\r\nsecond\r\n") << "the text as it is now";

  TEdit& edit = *Form->edtNum;
  edit.SetAccessibleName(u"");
  const Spoken unnamed = SpokenAs(HandleOf(edit));
  EXPECT_EQ(unnamed.name, u"") << "a text box with no label has no name of its own";
  EXPECT_EQ(unnamed.role, ROLE_SYSTEM_TEXT);
}

// COM's rule of identity: whichever interface of an object a client holds, asking it for IUnknown
// gives the same pointer, and asking for another interface of the object gives one that keeps its
// name. Forwarding every other interface to the system's object handed out that object instead.
TEST_F(Win32BackendTest, NamedAccessibleObjectIsOneObjectThroughEachOfItsInterfaces) {
  IAccessible* object = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(HandleOf(*Form->edtNum), static_cast<DWORD>(OBJID_CLIENT),
                                       IID_IAccessible, reinterpret_cast<void**>(&object)),
            S_OK);
  IUnknown* identity = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  const struct {
    const char* name;
    const IID& iid;
  } interfaces[] = {{"IDispatch", IID_IDispatch},
                    {"IAccessible", IID_IAccessible},
                    {"IOleWindow", IID_IOleWindow},
                    {"IEnumVARIANT", IID_IEnumVARIANT}};
  int found = 0;
  for (const auto& i : interfaces) {
    IUnknown* other = nullptr;
    if (object->QueryInterface(i.iid, reinterpret_cast<void**>(&other)) != S_OK) continue;
    ++found;
    IUnknown* otherIdentity = nullptr;
    ASSERT_EQ(other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&otherIdentity)), S_OK);
    EXPECT_EQ(otherIdentity, identity) << i.name;
    IAccessible* back = nullptr;
    ASSERT_EQ(other->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&back)), S_OK)
        << i.name;
    BSTR name = nullptr;
    ASSERT_EQ(back->get_accName(self, &name), S_OK) << i.name;
    EXPECT_EQ(FromWide(name, SysStringLen(name)), u"Number") << i.name;
    SysFreeString(name);
    back->Release();
    otherIdentity->Release();
    other->Release();
  }
  EXPECT_GT(found, 2) << "the object has only IDispatch and IAccessible";
  identity->Release();
  object->Release();
}

struct ClickCounter {
  int clicks = 0;
  void Clicked(TObject* /*Sender*/) { ++clicks; }
};

// BM_CLICK straight to the control, as no user could send it to a disabled button: Wine's
// BUTTON reports it all the same.
TEST_F(Win32BackendTest, DisabledButtonRunsNoHandler) {
  ClickCounter counter;
  TButton& button = *Form->btnCount;
  button.SetOnClick(TNotifyEvent::Of<&ClickCounter::Clicked>(&counter));
  button.SetEnabled(false);
  SendMessageW(HandleOf(button), BM_CLICK, 0, 0);
  EXPECT_EQ(counter.clicks, 0);
  button.SetEnabled(true);
  SendMessageW(HandleOf(button), BM_CLICK, 0, 0);
  EXPECT_EQ(counter.clicks, 1);
}

TEST_F(Win32BackendTest, FirstControlHasTheFocusAndTabFollowsTheTabOrder) {
  ui::test::ShowAndWait(*Form);
  // The layouts' tab order, as the form read it; after the last, Tab comes back round.
  std::vector<const TControl*> order;
  for (const auto& control : Form->Controls()) {
    if (control->TabOrder() >= 0) order.push_back(control.get());
  }
  std::stable_sort(order.begin(), order.end(), [](const TControl* A, const TControl* B) {
    return A->TabOrder() < B->TabOrder();
  });
  ASSERT_GE(order.size(), 2u);
  EXPECT_TRUE(order.front()->Focused()) << "TabOrder 0 is focused when the window first shows";
  order.push_back(order[0]);
  order.push_back(order[1]);
  for (std::size_t i = 1; i < order.size(); ++i) {
    const TControl* next = order[i];
    ASSERT_TRUE(ui::test::PressTab(*Form));
    FApp->ProcessMessages();
    EXPECT_TRUE(next->Focused()) << ToUtf8(next->Name());
  }
  EXPECT_EQ(LinesOf(*Form->memMsg), std::vector<String>{u"memMsg"}) << "Tab typed nothing";
}

// A control is on its form's list exactly as long as it exists: a destroyed one left there would
// be reached again by the next DPI change or font.
TEST_F(Win32BackendTest, DestroyedControlLeavesItsFormsList) {
  auto& native = static_cast<ui::win32::Win32Form&>(Form->Native());
  const std::size_t before = native.Controls().size();
  auto button = native.CreateButton([] {});
  EXPECT_EQ(native.Controls().size(), before + 1);
  button.reset();
  EXPECT_EQ(native.Controls().size(), before);
}

TEST_F(Win32BackendTest, CloseButtonOnlyAsksAndTheLoopEnds) {
  ui::test::ShowAndWait(*Form);
  SendMessageW(Window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(Window)) << "the application destroys the window in its tear-down";
  FApp->ProcessMessages();   // leaves the quit for the loop
  FApp->Native().RunLoop();  // returns at once: the main form asked to end it
  EXPECT_TRUE(IsWindow(Window));
}

TEST_F(Win32BackendTest, QueuedCallsRunInOrderFromAnyMessageLoopAndOneThatThrowsStopsNone) {
  std::vector<int> ran;
  std::thread poster([&ran] {
    TThread::Queue([&ran] { ran.push_back(1); });
    TThread::Queue([] { throw std::runtime_error("a failing call"); });
    TThread::Queue([&ran] { ran.push_back(3); });
  });
  poster.join();
  // Not our loop: a modal loop of the system's serves the queue the same way.
  ASSERT_TRUE(PumpUntil([&ran] { return ran.size() == 2; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST_F(Win32BackendTest, ProcessMessagesRunsWhatIsPending) {
  bool ran = false;
  std::thread poster([&ran] { TThread::Queue([&ran] { ran = true; }); });
  poster.join();  // the post's wake-up message is in the queue by now
  FApp->ProcessMessages();
  EXPECT_TRUE(ran);
}

TEST_F(Win32BackendTest, RunLoopServesTheQueueUntilAQueuedCallEndsIt) {
  std::vector<int> ran;
  std::thread poster([&ran] {
    for (int i = 0; i < 100; ++i) TThread::Queue([&ran, i] { ran.push_back(i); });
    TThread::Queue([] { Application->Terminate(); });
  });
  FApp->Native().RunLoop();
  poster.join();
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
}

// The taskbar button's progress through the shell's own object, on the real window: made, called
// while shown and cleared; and on a window that has gone, where the calls fail without harm.
TEST_F(Win32BackendTest, TaskbarProgressUsesTheShellsTaskbarObject) {
  ui::test::ShowAndWait(*Form);
  ui::win32::Win32TaskbarProgress progress(Window);
  ASSERT_TRUE(progress.HasTaskbar()) << std::hex << progress.LastResult();
  for (const double fraction : {0.0, 0.5, 1.0}) {
    progress.Set(fraction);
    EXPECT_EQ(progress.LastResult(), S_OK) << fraction;
  }
  progress.Clear();
  EXPECT_EQ(progress.LastResult(), S_OK);
}

TEST_F(Win32BackendTest, TaskbarProgressOfAWindowThatIsGoneDoesNoHarm) {
  HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(gone, nullptr);
  DestroyWindow(gone);
  ui::win32::Win32TaskbarProgress progress(gone);
  progress.Set(0.5);  // Windows fails these (Wine's taskbar object takes any window)
  progress.Set(0.75);
  progress.Clear();
}

// A timer ticks from any message loop, not only ours (a modal loop's, here).
TEST_F(Win32BackendTest, TimerTicksFromAnyMessageLoop) {
  struct Ticks : TObject {
    void OnTick(TObject* /*Sender*/) { ++count; }
    int count = 0;
  } ticks;
  TTimer timer;
  timer.SetInterval(10);
  timer.SetOnTimer(TNotifyEvent::Of<&Ticks::OnTick>(&ticks));
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&ticks] { return ticks.count >= 3; }));
}

// A WM_TIMER may still be in the queue when its timer goes (KillTimer leaves it there). A new
// timer made where the old one was must not take it for its own: timers were told apart by their
// address.
TEST_F(Win32BackendTest, AGoneTimersLastTickReachesNoOtherTimer) {
  auto& app = dynamic_cast<ui::win32::Win32Application&>(FApp->Native());
  HWND queueWindow = FindWindowExW(HWND_MESSAGE, nullptr, L"UiCallQueue", nullptr);
  ASSERT_NE(queueWindow, nullptr);
  alignas(ui::win32::Win32Timer) unsigned char place[sizeof(ui::win32::Win32Timer)];
  int firstTicks = 0;
  int secondTicks = 0;
  auto* first = new (place) ui::win32::Win32Timer(app, [&firstTicks] { ++firstTicks; });
  first->Start(1);
  // The first timer's WM_TIMER, seen on its way to the window.
  WPARAM firstId = 0;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (firstId == 0 && std::chrono::steady_clock::now() < deadline) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_TIMER && msg.hwnd == queueWindow) firstId = msg.wParam;
      DispatchMessageW(&msg);
    }
  }
  ASSERT_NE(firstId, 0u) << "the first timer never ticked";
  ASSERT_GE(firstTicks, 1);
  first->~Win32Timer();
  auto* second = new (place) ui::win32::Win32Timer(app, [&secondTicks] { ++secondTicks; });
  second->Start(60'000);
  PostMessageW(queueWindow, WM_TIMER, firstId, 0);  // the first timer's, late
  FApp->ProcessMessages();
  EXPECT_EQ(secondTicks, 0);
  second->~Win32Timer();
}

}  // namespace
