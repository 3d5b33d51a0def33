// The main window with real widgets: runs, failed runs, the log's rules, and the window's
// lifetime.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Conversions.h"
#include "ExceptionReport.h"
#include "MainFormFixture.h"
#include "MemoText.h"
#include "NativeUi.h"
#include "RecordingApplication.h"
#include "TApplication.h"
#include "TCallQueue.h"
#include "TEvent.h"
#include "TMonitor.h"
#include "TTaskbarProgress.h"
#include "TThread.h"
#include "TTimer.h"
#include "TestApplication.h"
#include "UiTestDriver.h"
#include "VirtualWorkWaits.h"
#include "uFrmMain.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 30s;

// Reaches the form's protected posting operation, as a worker's callback does.
struct FormAccess : TFrmMain {
  static void Post(TFrmBase& AForm, const String& AMsg) {
    (AForm.*(&FormAccess::OnThreadDispMsg))(AMsg);
  }
};

// Ends the application's message loop at the test's deadline, and says it did.
class LoopDeadline : public TObject {
 public:
  explicit LoopDeadline(bool& APassed) : FPassed(APassed) {
    FTimer.SetInterval(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline).count()));
    FTimer.SetOnTimer(TNotifyEvent::Of<&LoopDeadline::Passed>(this));
    FTimer.SetEnabled(true);
  }

 private:
  void Passed(TObject* /*Sender*/) {
    FPassed = true;
    FTimer.SetEnabled(false);
    Application->Terminate();
  }
  bool& FPassed;
  TTimer FTimer;
};

class MainFormTest : public MainFormFixture {
 protected:
  // Serves the call queue until ADone holds; every call that ran is followed by a check.
  bool ServeUntil(const std::function<bool()>& ADone) {
    return TCallQueue::ServeUntil(ADone, kDeadline);
  }

  bool LogHas(const String& ALine) const {
    const auto lines = LinesOf(*Form->memMsg);
    return std::find(lines.begin(), lines.end(), ALine) != lines.end();
  }

  // Presses Count with ANum in the box and serves until the button is enabled again. Fails the
  // test if the button came back before the total was in the log.
  void RunOnce(const String& ANum) {
    ui::test::SetText(*Form->edtNum, ANum);
    ui::test::Click(*Form->btnCount);
    EXPECT_FALSE(Form->btnCount->Enabled()) << "the button stays disabled during a run";
    bool enabledEarly = false;
    ASSERT_TRUE(TCallQueue::ServeUntil(
        [&] {
          const bool enabled = Form->btnCount->Enabled();
          const auto lines = LinesOf(*Form->memMsg);
          if (enabled && (lines.empty() || lines.back().rfind(u"Total Sum:", 0) != 0)) {
            enabledEarly = true;
          }
          return enabled;
        },
        kDeadline))
        << "the run did not end";
    EXPECT_FALSE(enabledEarly) << "the button was enabled before the total was logged";
  }
};

struct RunCase {
  const char* name;
  String box;
  String num;    // the text after "Num:" in each worker's second line
  String total;  // the text after "Total Sum:"
};

// Keeps CTest's names short: the case's name, not its bytes.
void PrintTo(const RunCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

class MainFormRuns : public MainFormTest, public testing::WithParamInterface<RunCase> {};

TEST_P(MainFormRuns, BothWorkersReportThenTheTotalThenTheButton) {
  const RunCase& c = GetParam();
  RunOnce(c.box);

  const auto lines = LinesOf(*Form->memMsg);
  ASSERT_EQ(lines.size(), 6u) << "memMsg, two lines per worker, the total";
  EXPECT_EQ(lines[0], u"memMsg");
  EXPECT_EQ(lines[5], u"Total Sum:" + c.total);
  for (const String tag : {u"1:", u"2:"}) {
    std::vector<String> own;
    for (std::size_t i = 1; i < 5; ++i) {
      if (lines[i].rfind(tag, 0) == 0) own.push_back(lines[i]);
    }
    ASSERT_EQ(own.size(), 2u) << ToUtf8(tag);
    EXPECT_EQ(own[0], tag + u"线程启动...") << "start line first";
    EXPECT_EQ(own[1], tag + u"Num:" + c.num);
  }
  EXPECT_TRUE(Form->btnCount->Enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Box, MainFormRuns,
    testing::Values(RunCase{"Hundred", u"100", u"100", u"10100"},
                    RunCase{"NotANumberCountsZero", u"abc", u"0", u"0"},
                    RunCase{"EmptyBoxCountsZero", u"", u"0", u"0"},
                    RunCase{"LeadingSpaceIsSkipped", u" 7", u"7", u"56"},
                    RunCase{"TrailingSpaceCountsZero", u"7 ", u"0", u"0"},
                    RunCase{"HexDollar", u"$10", u"16", u"272"},
                    RunCase{"DecimalOutOfRangeCountsZero", u"2147483648", u"0", u"0"},
                    RunCase{"SumsWrapInThirtyTwoBits", u"65536", u"65536", u"65536"}),
    [](const testing::TestParamInfo<RunCase>& AInfo) { return std::string(AInfo.param.name); });

TEST_F(MainFormTest, PressDuringRunIsIgnoredAndTheNextPressStartsAFreshRun) {
  ui::test::SetText(*Form->edtNum, u"100");
  ui::test::Click(*Form->btnCount);
  ui::test::Click(*Form->btnCount);  // disabled: must not start anything
  ASSERT_TRUE(ServeUntil([&] { return Form->btnCount->Enabled(); }));
  EXPECT_EQ(LinesOf(*Form->memMsg).size(), 6u);

  RunOnce(u"100");
  const auto lines = LinesOf(*Form->memMsg);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines.back(), u"Total Sum:10100") << "the counters start from zero again";
}

TEST_F(MainFormTest, LogStartsWithItsOneLayoutLine) {
  EXPECT_EQ(LinesOf(*Form->memMsg), std::vector<String>{u"memMsg"});
}

TEST_F(MainFormTest, LogIsEmptiedOnlyOnceItHoldsMoreThanTheCap) {
  constexpr int kCap = TFrmBase::kLogCap;
  TMemo& memo = *Form->memMsg;
  for (int i = memo.Lines()->Count(); i < kCap; ++i) memo.Lines()->Add(IntToStr(i));
  ASSERT_EQ(memo.Lines()->Count(), kCap);

  FormAccess::Post(*Form, u"one over the cap");  // on the main thread: runs at once
  EXPECT_EQ(memo.Lines()->Count(), kCap + 1);
  EXPECT_EQ((*memo.Lines())[kCap], u"one over the cap");

  FormAccess::Post(*Form, u"after the cap");
  EXPECT_EQ(LinesOf(memo), std::vector<String>{u"after the cap"});
}

// A failure line carries the system's text, which may not fit the log's width.
TEST_F(MainFormTest, LineWiderThanTheLogCountsOnceTowardTheCap) {
  String wide = u"1:Count failed:";
  for (int i = 0; i < 40; ++i) wide += u" too wide";
  FormAccess::Post(*Form, wide);
  EXPECT_EQ(Form->memMsg->Lines()->Count(), 2);
  EXPECT_EQ((*Form->memMsg->Lines())[1], wide);
  FormAccess::Post(*Form, u"after");
  EXPECT_EQ(LinesOf(*Form->memMsg), (std::vector<String>{u"memMsg", wide, u"after"}));
}

// Wrapped at words, such a line took the toolkit minutes to lay out; it is one line of the log.
TEST_F(MainFormTest, LogTakesAMegabyteOnOneLineAsOneLine) {
  const String line(std::size_t{1} << 20, u'x');
  FormAccess::Post(*Form, line);
  FormAccess::Post(*Form, u"after");
  EXPECT_EQ(LinesOf(*Form->memMsg), (std::vector<String>{u"memMsg", line, u"after"}));
}

// One rule for what a line is, on every backend (the log's cap counts these lines). Each row is a
// message appended to an empty log: its lines and the log's text after it.
struct LineBreakCase {
  const char* name;
  String message;
  std::vector<String> lines;
  String text;
};
void PrintTo(const LineBreakCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

class LogLineBreaks : public MainFormTest, public testing::WithParamInterface<LineBreakCase> {};

TEST_P(LogLineBreaks, EachBreakEndsOneLineAndComesBackAsALineFeed) {
  const LineBreakCase& c = GetParam();
  TMemo& memo = *Form->memMsg;
  memo.Clear();
  memo.Lines()->Add(c.message);
  EXPECT_EQ(memo.Lines()->Count(), static_cast<int>(c.lines.size()));
  EXPECT_EQ(LinesOf(memo), c.lines);
  EXPECT_EQ(memo.Text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Message, LogLineBreaks,
    testing::Values(
        LineBreakCase{"LineFeed", u"a\nb", {u"a", u"b"}, u"a\nb\n"},
        LineBreakCase{"CarriageReturnAlone", u"a\rb", {u"a", u"b"}, u"a\nb\n"},
        LineBreakCase{"CarriageReturnLineFeedIsOneBreak", u"a\r\nb", {u"a", u"b"}, u"a\nb\n"},
        LineBreakCase{"LineFeedCarriageReturnIsTwo", u"a\n\rb", {u"a", u"", u"b"}, u"a\n\nb\n"},
        LineBreakCase{"CarriageReturnBeforeCrLfIsTwo", u"a\r\r\nb", {u"a", u"", u"b"}, u"a\n\nb\n"},
        LineBreakCase{"ParagraphSeparator", u"a\u2029b", {u"a", u"b"}, u"a\nb\n"},
        LineBreakCase{"TrailingCarriageReturnEndsAnEmptyLine", u"a\r", {u"a", u""}, u"a\n\n"},
        LineBreakCase{"LineSeparatorStaysInItsLine", u"a\u2028b", {u"a\u2028b"}, u"a\u2028b\n"},
        LineBreakCase{"TabVerticalTabFormFeedAndNextLineStayInTheirLine",
                      u"a\tb\vc\fd\u0085e",
                      {u"a\tb\vc\fd\u0085e"},
                      u"a\tb\vc\fd\u0085e\n"},
        LineBreakCase{"NoBreakSpaceStaysWhatItIs", u"a\u00a0b", {u"a\u00a0b"}, u"a\u00a0b\n"},
        LineBreakCase{"QtsOwnMarksGoInAsReplacementCharacters",
                      u"a\ufdd0b\ufdd1c",
                      {u"a\ufffdb\ufffdc"},
                      u"a\ufffdb\ufffdc\n"}),
    [](const testing::TestParamInfo<LineBreakCase>& AInfo) {
      return std::string(AInfo.param.name);
    });

// Qt's own marks go in as U+FFFD however the user puts them in, as they are appended: the same
// one line on every backend.
TEST_F(MainFormTest, QtsOwnMarksPastedOrTypedGoInAsReplacementCharacters) {
  TMemo& memo = *Form->memMsg;
  ui::test::PasteInto(memo, u"a\ufdd0b");
  EXPECT_EQ(LinesOf(memo), (std::vector<String>{u"memMsg", u"a\ufffdb"}));
  ui::test::TypeInto(memo, u"\ufdd1c");
  EXPECT_EQ(LinesOf(memo), (std::vector<String>{u"memMsg", u"a\ufffdb\ufffdc"}));
  EXPECT_EQ(memo.Text(), u"memMsg\na\ufffdb\ufffdc");
}

// The log's rules for its lines, one for every backend: a line appended after what the user
// typed without a break starts its own line, and an index outside the lines throws.
TEST_F(MainFormTest, LineAddedAfterTypedTextStartsItsOwnAndIndexesOutsideTheLinesThrow) {
  TMemo& memo = *Form->memMsg;
  ui::test::TypeInto(memo, u"typed");
  FormAccess::Post(*Form, u"after");
  EXPECT_EQ(LinesOf(memo), (std::vector<String>{u"memMsg", u"typed", u"after"}));
  EXPECT_EQ(memo.Text(), u"memMsg\ntyped\nafter\n");
  const int count = memo.Lines()->Count();
  EXPECT_EQ((*memo.Lines())[count - 1], u"after");
  for (const int index : {-1, count, count + 1}) {
    EXPECT_THROW((*memo.Lines())[index], std::out_of_range) << index;
  }
}

// A line is long past kLongLine units, its break not counted: from there a memo wraps the cheap
// way (see each backend).
TEST(MemoLongLines, ALineIsLongOnePastTheLimitWithoutItsBreak) {
  const String limit(ui::kLongLine, u'x');
  const struct {
    const char* what;
    String text;
    bool holdsLong;
  } cases[] = {
      {"empty", u"", false},
      {"at the limit", limit, false},
      {"at the limit, with its breaks", limit + u"\r\n" + limit + u"\n", false},
      {"one past it", limit + u"x", true},
      {"one past it after a short line", u"a\u2029" + limit + u"x", true},
      {"two lines at the limit, one CR between them", limit + u"\r" + limit, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::HoldsLongLine(c.text), c.holdsLong) << c.what;
  EXPECT_FALSE(ui::IsLongLine(ui::kLongLine));
  EXPECT_TRUE(ui::IsLongLine(ui::kLongLine + 1));
}

// The rule for the user's edits at the log's limit: whole or not at all, and never refused when
// it leaves the text no longer, or within the limit.
TEST(MemoLimit, AnEditIsRefusedOnlyWhenItLeavesTheTextLongerThanTheLimitAndThanBefore) {
  constexpr std::size_t kMax = ui::kMemoMaxLength;
  const struct {
    const char* what;
    std::size_t length, removed, added;
    bool fits;
  } cases[] = {
      {"empty log, paste of the limit", 0, 0, kMax, true},
      {"empty log, one more", 0, 0, kMax + 1, false},
      {"reaches the limit", kMax - 2, 0, 2, true},
      {"one past it", kMax - 2, 0, 3, false},
      {"at the limit, a character", kMax, 0, 1, false},
      {"at the limit, a character over a selection", kMax, 1, 1, true},
      {"at the limit, a shorter replacement", kMax, 10, 3, true},
      {"over the limit (appends), a character", kMax + 50, 0, 1, false},
      {"over the limit, a deletion", kMax + 50, 5, 0, true},
      {"over the limit, a replacement as long", kMax + 50, 5, 5, true},
      {"over the limit, one longer", kMax + 50, 5, 6, false},
      {"a replacement that ends within it", kMax + 50, 100, 40, true},
      {"whole text replaced by the limit", kMax + 50, kMax + 50, kMax, true},
      {"removed beyond the text counts as the text", 10, 20, kMax, true},
      {"a paste as long as memory", 1, 0, SIZE_MAX, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::MemoEditFits(c.length, c.removed, c.added), c.fits) << c.what;
  }
}

// A line's number reach: each digit or number sign counts how far back the nearest letter before
// it is, the line's start counting as one.
TEST(MemoNumbers, ReachSumsEachNumbersDistanceFromTheLetterBeforeIt) {
  const struct {
    const char* what;
    std::u16string_view text;
    std::uint64_t reach;
  } cases[] = {
      {"empty", u"", 0},
      {"digits from the line's start", u"777", 1 + 2 + 3},
      {"a letter before them", u"ab77", 1 + 2},
      {"a letter between them", u"77a7", 1 + 2 + 1},
      {"spaces lengthen the distance and count nothing", u"7  7", 1 + 4},
      {"each line on its own, the greatest counts", u"77\n7\r\n777\r7\u20297", 6},
      {"a U+2028 does not end a line", u"7\u20287", 1 + 3},
      {"number signs and other scripts' digits", u"$1,5%\u0667", 1 + 2 + 3 + 4 + 5 + 6},
      {"a mark after a digit counts as one", u"7\u0301", 1 + 2},
      {"a mark after a letter is a letter", u"a\u03017", 1},
      {"a mark at a line's start too", u"\u03017", 1},
      {"a right-to-left letter, a CJK one", u"\u05d07\u6c497", 1 + 1},
      {"a letter outside the BMP, as a pair", u"\U0001D4007", 1},
      {"an emoji is no letter: its two units count", u"\U0001F6007", 3},
      {"a lone surrogate goes as what it follows", u"7\xD800", 1 + 2},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::NumberReach({c.text}), c.reach) << c.what;
  EXPECT_EQ(ui::NumberReach({u"7", u"7\n", u"7"}), 3u) << "texts read as one";
}

// The rule for the user's edits on numbers: refused when a line it leaves reaches past the limit
// and past what it touched before; the length rule holds beside it.
TEST(MemoNumbers, AnEditIsRefusedWhenItLeavesALineReachingPastTheLimit) {
  const String run(ui::kMemoMaxNumberRun, u'7');
  const String six(6000, u'7');    // two of these with a letter between are within the limit
  const String over(20000, u'7');  // as the program may put it in
  const struct {
    const char* what;
    String before, removed, inserted, after;
    bool fits;
    std::size_t length = 0;  // 0: the text's own
  } cases[] = {
      {"a line of the longest run", u"", u"", run, u"", true},
      {"a digit more", u"", u"", run + u"7", u"", false},
      {"a digit typed after the run", run, u"", u"7", u"", false},
      {"a letter typed after it", run, u"", u"a", u"", true},
      {"a digit after that letter: the line's reach counts", run + u"a", u"", u"7", u"", false},
      {"the run on a line of its own", run + u"\r\n", u"", run, u"", true},
      {"a space typed before the run", u"", u"", u" ", run, false},
      {"a letter typed before it", u"", u"", u"a", run, true},
      {"a break typed before it", u"", u"", u"7\n", run, true},
      {"the letter between two runs replaced by a digit", six, u"a", u"7", six, false},
      {"a line over the limit, a letter typed into it", over, u"", u"a", u"", true},
      {"a line over the limit, a digit", over, u"", u"7", u"", false},
      {"a line over the limit shortened", over, u"77", u"7", u"", true},
      {"a line over the limit before the edit's line", over + u"\n", u"", u"7", u"", true},
      {"number signs and other scripts' digits", u"", u"", String(9999, u'\u0667') + u"$$", u"",
       false},
      {"a mark after the run", run, u"", u"\u0301", u"", false},
      {"a mark after a letter after it", run + u"a", u"", u"\u0301", u"", true},
      {"within both rules but past the length limit", u"a", u"", u"b", u"", false,
       ui::kMemoMaxLength},
  };
  for (const auto& c : cases) {
    const std::size_t length =
        c.length > 0 ? c.length
                     : ui::MemoUnits(c.before) + ui::MemoUnits(c.removed) + ui::MemoUnits(c.after);
    EXPECT_EQ(ui::MemoEditFits(ui::TMemoEdit{.Length = length,
                                             .Before = c.before,
                                             .Removed = c.removed,
                                             .Inserted = c.inserted,
                                             .After = c.after}),
              c.fits)
        << c.what;
  }
}

// Digits pasted or typed into the log stop at the rule on numbers with a beep, on each backend,
// and the log keeps what it had; letters and line breaks still go in.
TEST_F(MainFormTest, PasteAndTypingOfDigitsStopWhereALineReachesTooFar) {
  TMemo& memo = *Form->memMsg;
  const String run(ui::kMemoMaxNumberRun, u'7');
  const String start = memo.Text();
  const int refused = ui::test::RefusedEdits(memo);

  ui::test::PasteInto(memo, run + u"7");
  EXPECT_EQ(memo.Text(), start) << "one digit too many: refused whole";
  EXPECT_EQ(ui::test::RefusedEdits(memo), refused + 1);
  ui::test::PasteInto(memo, run);
  EXPECT_EQ(memo.Text(), start + run) << "the longest run goes in";
  ui::test::TypeInto(memo, u"7");
  EXPECT_EQ(memo.Text(), start + run) << "no digit typed after it";
  EXPECT_EQ(ui::test::RefusedEdits(memo), refused + 2);
  ui::test::TypeInto(memo, u" x\n");
  ui::test::PasteInto(memo, run);
  EXPECT_EQ(memo.Text(), start + run + u" x\n" + run) << "spaces and letters after it, a new line";
  EXPECT_EQ(ui::test::RefusedEdits(memo), refused + 2);
}

// The user's pastes and typing stop at the log's limit with a beep and leave the log as it was;
// the program's own lines go in however long the log is.
TEST_F(MainFormTest, PasteAndTypingStopAtTheLogsLimitAndTheWorkersLinesDoNot) {
  TMemo& memo = *Form->memMsg;
  // Lines of letters the toolkits lay out quickly, up to one unit short of the limit.
  const String line(60000, u'x');
  String full;
  while (full.size() + line.size() + 1 < ui::kMemoMaxLength) full += line + u"\n";
  full += String(ui::kMemoMaxLength - 1 - full.size(), u'y');
  memo.NativeMemo().SetText(full);
  ASSERT_EQ(memo.Text().size(), ui::kMemoMaxLength - 1);
  const int refused = ui::test::RefusedEdits(memo);

  ui::test::PasteInto(memo, u"ab");
  EXPECT_EQ(memo.Text(), full) << "a paste past the limit is refused whole";
  EXPECT_EQ(ui::test::RefusedEdits(memo), refused + 1);
  ui::test::PasteInto(memo, u"a");
  EXPECT_EQ(memo.Text(), full + u"a") << "a paste that reaches the limit goes in";
  ui::test::TypeInto(memo, u"b");
  EXPECT_EQ(memo.Text(), full + u"a") << "so does no typed character after it";
  ui::test::TypeInto(memo, u"\n");
  EXPECT_EQ(ui::test::RefusedEdits(memo), refused + 3);

  FormAccess::Post(*Form, u"1:Num:100");
  EXPECT_EQ(memo.Text(), full + u"a\n1:Num:100\n") << "the worker's line goes in";
  ui::test::PasteInto(memo, u"c");
  ui::test::TypeInto(memo, u"d");
  EXPECT_EQ(memo.Text(), full + u"a\n1:Num:100\n") << "past the limit the user adds nothing";
  EXPECT_EQ(ui::test::RefusedEdits(memo), refused + 5);
  EXPECT_EQ(static_cast<std::size_t>(memo.Lines()->Count()), LinesOf(memo).size());
}

// A message holding a line break is two lines toward the cap, as the log shows it.
TEST_F(MainFormTest, LineBreaksInsideAMessageCountTowardTheCap) {
  TMemo& memo = *Form->memMsg;
  for (int i = memo.Lines()->Count(); i < TFrmBase::kLogCap - 1; ++i) {
    memo.Lines()->Add(IntToStr(i));
  }
  FormAccess::Post(*Form, u"at the cap\rover it");
  ASSERT_EQ(memo.Lines()->Count(), TFrmBase::kLogCap + 1);
  FormAccess::Post(*Form, u"after the cap");
  EXPECT_EQ(LinesOf(memo), std::vector<String>{u"after the cap"});
}

TEST_F(MainFormTest, EmptyMessageAppendsAnEmptyLine) {
  FormAccess::Post(*Form, u"");
  EXPECT_EQ(LinesOf(*Form->memMsg), (std::vector<String>{u"memMsg", u""}));
}

TEST_F(MainFormTest, LinePostedFromAnotherThreadWaitsForTheMainThread) {
  std::thread poster([this] { FormAccess::Post(*Form, u"from a worker"); });
  poster.join();
  EXPECT_EQ(Form->memMsg->Lines()->Count(), 1) << "nothing may touch the log off the main thread";

  TCallQueue::ServePending();
  EXPECT_EQ(LinesOf(*Form->memMsg), (std::vector<String>{u"memMsg", u"from a worker"}));
}

// The form's monitor is what keeps the workers' status reports apart. While another thread holds
// it, every report of a run waits at it, however the workers' ends fall: no total, no button.
TEST_F(MainFormTest, StatusReportsWaitForTheFormsMonitor) {
  testsupport::Guarded<bool> held;
  testsupport::Guarded<bool> release;
  std::thread holder([&] {
    const TMonitor::Lock lock(Form);  // as the form's own reports enter it
    held.Update([](bool& AHeld) { AHeld = true; });
    (void)release.WaitUntil([](bool AGo) { return AGo; });
  });
  ASSERT_TRUE(held.WaitUntil([](bool AHeld) { return AHeld; }));

  ui::test::SetText(*Form->edtNum, u"3");
  ui::test::Click(*Form->btnCount);
  const bool allWaited = TMonitor::WaitForWaiters(Form, static_cast<int>(TFrmMain::kWorkerCount),
                                                  std::chrono::milliseconds(kDeadline));
  TCallQueue::ServePending();  // whatever the workers posted before their reports
  const bool totalEarly = LogHas(u"Total Sum:12");
  const bool enabledEarly = Form->btnCount->Enabled();
  release.Update([](bool& AGo) { AGo = true; });
  holder.join();

  EXPECT_TRUE(allWaited) << "a status report did not wait for the form's monitor";
  EXPECT_FALSE(totalEarly) << "the total was written while the monitor was held";
  EXPECT_FALSE(enabledEarly) << "the button came back while the monitor was held";
  ASSERT_TRUE(ServeUntil([this] { return Form->btnCount->Enabled(); }));
  EXPECT_TRUE(LogHas(u"Total Sum:12"));
}

// The runtime's one reporting point is also the message loop's: a queued call that throws there
// is reported through it, once, and the loop goes on.
TEST_F(MainFormTest, CallThatThrowsInTheMessageLoopIsReportedThroughTheRuntime) {
  static std::vector<std::string> reports;  // main thread: the loop reports there
  reports.clear();
  const rtl::TExceptionReporter backends =
      rtl::SetExceptionReporter([](const char*, const char* AWhat) { reports.push_back(AWhat); });
  std::thread poster(
      [] { TThread::Queue([] { throw std::runtime_error("queued call failed"); }); });
  poster.join();  // the loop's wake-up is posted by now
  FApp->ProcessMessages();
  rtl::SetExceptionReporter(backends);
  EXPECT_EQ(reports, std::vector<std::string>{"queued call failed"});
}

// The backend comes up (its waker installed), then its start fails.
class FailingStart final : public ui::NativeApplication {
 public:
  explicit FailingStart(std::unique_ptr<ui::NativeApplication> AReal) : FReal(std::move(AReal)) {}
  void Initialize() override {
    FReal->Initialize();
    throw std::runtime_error("the window system went away");
  }
  void SetProgramIdentity(std::string_view AName, std::string_view AVersion,
                          std::string_view ADesktopId) override {
    FReal->SetProgramIdentity(AName, AVersion, ADesktopId);
  }
  std::unique_ptr<ui::NativeForm> CreateForm() override { return FReal->CreateForm(); }
  std::unique_ptr<ui::NativeTaskProgress> CreateTaskProgress(ui::NativeForm& AForm) override {
    return FReal->CreateTaskProgress(AForm);
  }
  std::unique_ptr<ui::NativeTimer> CreateTimer(std::function<void()> AOnTick) override {
    return FReal->CreateTimer(std::move(AOnTick));
  }
  void RunLoop() override { FReal->RunLoop(); }
  void Quit() override { FReal->Quit(); }
  void ProcessMessages() override { FReal->ProcessMessages(); }
  void Finalize() override { FReal->Finalize(); }
  std::string_view Resource(std::string_view AName) const override {
    return FReal->Resource(AName);
  }

 private:
  std::unique_ptr<ui::NativeApplication> FReal;
};

// A second attempt used to report that the queue was already open instead of the cause.
TEST(ApplicationStart, FailedStartLeavesNothingSoEachAttemptMeetsItsCause) {
  for (int attempt = 1; attempt <= 2; ++attempt) {
    TApplication app(std::make_unique<FailingStart>(ui::test::NewNativeApplication()));
    try {
      app.Initialize();
      ADD_FAILURE() << "attempt " << attempt << " came up";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "the window system went away") << "attempt " << attempt;
    }
    EXPECT_FALSE(TCallQueue::IsOpen()) << "attempt " << attempt;
  }
  auto app = NewTestApplication();  // and a working backend comes up after them
  EXPECT_TRUE(TCallQueue::IsOpen());
  bool ran = false;
  std::thread poster([&ran] { TThread::Queue([&ran] { ran = true; }); });
  poster.join();
  app->ProcessMessages();
  EXPECT_TRUE(ran) << "the new backend's waker serves the queue";
}

// A timer's owner may let it go from its own tick: the tick ends cleanly, and none follows.
TEST_F(MainFormTest, TimerDestroyedByItsOwnTickEndsCleanly) {
  struct Ticking : TObject {
    std::unique_ptr<TTimer> timer = std::make_unique<TTimer>();
    int ticks = 0;
    void Tick(TObject* /*Sender*/) {
      ++ticks;
      timer.reset();
      Application->Terminate();
    }
  } ticking;
  ticking.timer->SetInterval(1);
  ticking.timer->SetOnTimer(TNotifyEvent::Of<&Ticking::Tick>(&ticking));
  ticking.timer->SetEnabled(true);
  bool passed = false;
  {
    const LoopDeadline deadline(passed);
    FApp->Run();
  }
  EXPECT_FALSE(passed) << "no tick within the deadline";
  EXPECT_EQ(ticking.ticks, 1);
  EXPECT_EQ(ticking.timer, nullptr);
}

// Lifetime: the application's tear-down joins the workers.

using Clock = std::chrono::steady_clock;

TEST_F(MainFormTest, ClosingWhileIdleEndsPromptlyAndReportsNothing) {
  TMemo* memo = Form->memMsg;
  ASSERT_EQ(memo->Lines()->Count(), 1);
  const auto start = Clock::now();
  Form->BeforeDestruction();  // hides and joins both waiting workers, controls still alive
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_EQ(memo->Lines()->Count(), 1) << "no worker reported anything";
  EXPECT_FALSE(Form->Visible());
}

// What the destroy handler finds in the program's tear-down: the window already hidden (a close
// during a run must not show its total or its button again), every control alive, and the call
// queue still served (so the status calls of a run that is ending can complete).
class DestroyProbe : public TObject {
 public:
  explicit DestroyProbe(TFrmMain& AForm) : FForm(AForm) {
    AForm.SetOnDestroy(TNotifyEvent::Of<&DestroyProbe::Destroyed>(this));
  }

  bool ran = false;
  bool visible = true;
  bool controlsAlive = false;
  bool queueServed = false;

 private:
  void Destroyed(TObject* Sender) {
    ran = true;
    visible = FForm.Visible();
    controlsAlive = FForm.memMsg->Lines()->Count() > 0 && FForm.btnCount != nullptr;
    bool served = false;
    std::thread poster([&served] { TThread::Queue([&served] { served = true; }); });
    poster.join();
    queueServed =
        TCallQueue::IsOpen() && TCallQueue::ServeUntil([&served] { return served; }, kDeadline);
    FForm.FormDestroy(Sender);
  }
  TFrmMain& FForm;
};

TEST_F(MainFormTest, TearDownHidesTheWindowAndServesTheQueueBeforeTheDestroyHandler) {
  ui::test::ShowAndWait(*Form);
  ASSERT_TRUE(Form->Visible());
  DestroyProbe probe(*Form);
  FApp.reset();  // the program's tear-down
  ASSERT_TRUE(probe.ran);
  EXPECT_FALSE(probe.visible) << "the destroy handler ran before the window was hidden";
  EXPECT_TRUE(probe.controlsAlive);
  EXPECT_TRUE(probe.queueServed) << "the call queue was shut before the forms were destroyed";
}

// A long run: the workers count on real time, so the close comes while they count.
class MainFormRealTimeTest : public MainFormTest {
 protected:
  MainFormRealTimeTest() { FWorkWaits = {WorkWaits::RealTime, WorkWaits::RealTime}; }
};

TEST_F(MainFormRealTimeTest, ClosingDuringALongRunEndsPromptly) {
  ui::test::SetText(*Form->edtNum, u"1000000");
  ui::test::Click(*Form->btnCount);
  ASSERT_TRUE(ServeUntil([&] { return Form->memMsg->Lines()->Count() == 5; }));

  // Close from inside the running message loop, as the window's close button would.
  std::thread closer([] { TThread::Queue([] { FrmMain->Close(); }); });
  closer.join();
  const auto start = Clock::now();
  FApp->Run();   // returns once the close has ended the loop
  FApp.reset();  // the tear-down: both workers stop mid-count and are joined
  EXPECT_LT(Clock::now() - start, 2s);
}

// Failed runs: a worker's clock breaks in the middle of its count.

struct FailureCase {
  const char* name;
  std::vector<MainFormFixture::WorkWaits> clocks;
  std::set<String> failureLines;
};
void PrintTo(const FailureCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

class MainFormFailures : public MainFormTest, public testing::WithParamInterface<FailureCase> {
 protected:
  MainFormFailures() { FWorkWaits = GetParam().clocks; }
};

TEST_P(MainFormFailures, FailureIsLoggedWithoutATotalAndTheNextPressCountsAgain) {
  const FailureCase& c = GetParam();
  ui::test::SetText(*Form->edtNum, u"100");
  ui::test::Click(*Form->btnCount);
  ASSERT_TRUE(ServeUntil([&] { return Form->btnCount->Enabled(); }))
      << "the button did not come back after the failure";

  const auto lines = LinesOf(*Form->memMsg);
  std::set<String> failures;
  for (const String& line : lines) {
    EXPECT_NE(line.rfind(u"Total Sum:", 0), 0u) << "a failed run's partial total was logged";
    if (line.find(u"Count failed") != String::npos) failures.insert(line);
  }
  EXPECT_EQ(failures, c.failureLines);
  EXPECT_EQ(lines.size(), 5u + c.failureLines.size()) << "memMsg, the workers' own lines, failures";

  RunOnce(u"100");  // the failed workers were replaced by working ones
  const auto after = LinesOf(*Form->memMsg);
  ASSERT_EQ(after.size(), lines.size() + 5u);
  const std::set<String> second(after.begin() + static_cast<std::ptrdiff_t>(lines.size()),
                                after.end() - 1);
  EXPECT_EQ(second,
            (std::set<String>{u"1:线程启动...", u"1:Num:100", u"2:线程启动...", u"2:Num:100"}));
  EXPECT_EQ(after.back(), u"Total Sum:10100");
}

const String kFailed = u":Count failed: " + FromUtf8(MainFormFixture::kBreakMessage);
using WC = MainFormFixture::WorkWaits;

INSTANTIATE_TEST_SUITE_P(
    Break, MainFormFailures,
    testing::Values(
        FailureCase{"FirstWorker", {WC::Breaking, WC::Virtual}, {u"1" + kFailed}},
        FailureCase{"SecondWorker", {WC::Virtual, WC::Breaking}, {u"2" + kFailed}},
        FailureCase{"BothWorkers", {WC::Breaking, WC::Breaking}, {u"1" + kFailed, u"2" + kFailed}}),
    [](const testing::TestParamInfo<FailureCase>& AInfo) { return std::string(AInfo.param.name); });

// Worker 1's wait for its next start fails right after its first run, while worker 2 holds in the
// middle of its own. The failure must not count as a worker of that run: the run keeps its total
// and its button until worker 2 is done, and the next run finds a new worker 1.
class MainFormFailingWaitTest : public MainFormTest {
 protected:
  MainFormFailingWaitTest() { FWorkWaits = {WorkWaits::FailingWait, WorkWaits::Holding}; }
};

TEST_F(MainFormFailingWaitTest, WorkerThatFailsBetweenRunsIsReplacedAndCostsNoRunItsTotal) {
  ui::test::SetText(*Form->edtNum, u"100");
  ui::test::Click(*Form->btnCount);
  const String failed = u"1:Count failed: the wait for the next start failed";
  const bool logged = ServeUntil([&] { return LogHas(failed); });
  const bool enabledMidRun = Form->btnCount->Enabled();
  ReleaseHeld();
  ASSERT_TRUE(logged) << "the failure was not logged";
  EXPECT_FALSE(enabledMidRun) << "the button came back while worker 2 was counting";
  ASSERT_TRUE(ServeUntil([&] { return Form->btnCount->Enabled(); }));
  EXPECT_EQ(LinesOf(*Form->memMsg).back(), u"Total Sum:10100");

  RunOnce(u"7");
  const auto lines = LinesOf(*Form->memMsg);
  EXPECT_EQ(lines.back(), u"Total Sum:56") << "the next run, on a new worker 1";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), failed), 1);
}

// Worker 1 fails while worker 2 is still counting, on real time.
class MainFormFailingRunTest : public MainFormTest {
 protected:
  MainFormFailingRunTest() { FWorkWaits = {WorkWaits::Breaking, WorkWaits::RealTime}; }

  void PressAndWaitForTheFailure() {
    ui::test::SetText(*Form->edtNum, u"1000000");
    ui::test::Click(*Form->btnCount);
    // Returns as soon as the line is in, before the replacement posted after it has run.
    ASSERT_TRUE(ServeUntil([&] { return LogHas(u"1" + kFailed); }));
  }
};

TEST_F(MainFormFailingRunTest, DestroyedWhileTheReplacementIsPendingEndsPromptly) {
  PressAndWaitForTheFailure();
  const auto start = Clock::now();
  FApp.reset();  // the form's tear-down meets the pending replacement
  EXPECT_LT(Clock::now() - start, kDeadline) << "worker 2 ran its count out";
}

TEST_F(MainFormFailingRunTest, ClosingDuringAFailingRunEndsPromptly) {
  PressAndWaitForTheFailure();
  std::thread closer([] { TThread::Queue([] { FrmMain->Close(); }); });
  closer.join();
  const auto start = Clock::now();
  FApp->Run();  // the replacement runs, then the close
  EXPECT_FALSE(Form->btnCount->Enabled()) << "worker 2 is still counting";
  FApp.reset();
  EXPECT_LT(Clock::now() - start, kDeadline) << "worker 2 ran its count out";
}

// The desktop's progress (recorded instead of shown): from the click to the end of the run, rising
// to 1 and cleared once the total is written, cleared at once when the run is cut short. The
// timer that reads the workers exists only meanwhile, so an idle program has nothing ticking.

using ProgressEvent = RecordingApplication::Event;

class MainFormProgressTest : public MainFormTest {
 protected:
  std::unique_ptr<ui::NativeApplication> NewNative() override {
    return std::make_unique<RecordingApplication>(ui::test::NewNativeApplication(), FRecord);
  }

  // Runs the real message loop, where the progress timer ticks, until AStop holds after a
  // progress event; false if the deadline came first. Qt's loop runs once per application.
  bool RunUntil(const std::function<bool()>& AStop) {
    FRecord.onEvent = [this, AStop] {
      if (AStop()) FApp->Terminate();
    };
    bool passed = false;
    {
      LoopDeadline deadline(passed);
      FApp->Run();
    }
    FRecord.onEvent = nullptr;
    return !passed;
  }

  bool Cleared() const { return !FRecord.events.empty() && !FRecord.events.back().visible; }

  // The faults of a shown run's events: a first value other than 0, a fall, a value outside
  // 0..1, a clear before the end or none at the end.
  static std::vector<std::string> Faults(const std::vector<ProgressEvent>& AEvents) {
    std::vector<std::string> faults;
    if (AEvents.empty() || !AEvents.front().visible || AEvents.front().fraction != 0.0) {
      faults.emplace_back("the run does not start at 0");
    }
    for (std::size_t i = 0; i < AEvents.size(); ++i) {
      const ProgressEvent& e = AEvents[i];
      if (!e.visible) {
        if (i + 1 != AEvents.size())
          faults.push_back("cleared before the end: event " + std::to_string(i));
        continue;
      }
      if (e.fraction < 0.0 || e.fraction > 1.0)
        faults.push_back("out of range: event " + std::to_string(i));
      if (i > 0 && AEvents[i - 1].visible && e.fraction < AEvents[i - 1].fraction) {
        faults.push_back("falls at event " + std::to_string(i));
      }
    }
    if (AEvents.empty() || AEvents.back().visible) faults.emplace_back("not cleared at the end");
    return faults;
  }

  RecordingApplication::Record FRecord;
};

// Worker 1 holds at its 50th step while worker 2 runs its 100: the ticks read 150 of 200 steps
// until worker 1 goes on.
class MainFormHeldProgressTest : public MainFormProgressTest {
 protected:
  MainFormHeldProgressTest() { FWorkWaits = {WorkWaits::Holding, WorkWaits::Virtual}; }
};

TEST_F(MainFormHeldProgressTest, RisesToOneAndIsClearedOnceTheTotalIsWritten) {
  EXPECT_EQ(FRecord.timersMade, 0u) << "an idle form has a timer";
  ui::test::SetText(*Form->edtNum, u"100");
  ui::test::Click(*Form->btnCount);
  bool sawHeld = false;
  std::vector<String> logAtClear;
  ASSERT_TRUE(RunUntil([&] {
    const ProgressEvent& e = FRecord.events.back();
    if (e.visible && e.fraction == 0.75 && !sawHeld) {
      sawHeld = true;  // a tick read both workers mid-run
      ReleaseHeld();
    }
    if (!e.visible) logAtClear = LinesOf(*Form->memMsg);
    return !e.visible;
  })) << "no clear within the deadline";
  ReleaseHeld();  // whatever happened, the worker must not wait out the deadline

  EXPECT_TRUE(sawHeld) << "no tick showed 150 of 200 steps";
  EXPECT_EQ(Faults(FRecord.events), std::vector<std::string>{});
  ASSERT_GE(FRecord.events.size(), 2u);
  EXPECT_EQ(FRecord.events[FRecord.events.size() - 2].fraction, 1.0) << "shown full before clear";
  ASSERT_FALSE(logAtClear.empty());
  EXPECT_EQ(logAtClear.back(), u"Total Sum:10100") << "cleared before the total was written";
  ASSERT_TRUE(ServeUntil([&] { return Form->btnCount->Enabled(); }));
  EXPECT_EQ(FRecord.timersAlive, 0u) << "a timer is left after the run";
}

TEST_F(MainFormProgressTest, RunWithoutStepsShowsNothingAndMakesNoTimer) {
  RunOnce(u"0");
  RunOnce(u"-5");
  EXPECT_TRUE(FRecord.events.empty());
  EXPECT_EQ(FRecord.timersMade, 0u);
}

TEST_F(MainFormProgressTest, ShownValuesStayWithinZeroToOne) {
  // Through the form's progress object itself: the values a native progress may be given.
  TTaskbarProgress progress(*Form);
  for (const double value : {-0.5, 0.25, 2.0, std::nan("")}) progress.SetProgress(value);
  progress.Clear();
  ASSERT_EQ(FRecord.events.size(), 5u);
  const std::vector<double> shown{FRecord.events[0].fraction, FRecord.events[1].fraction,
                                  FRecord.events[2].fraction, FRecord.events[3].fraction};
  EXPECT_EQ(shown, (std::vector<double>{0.0, 0.25, 1.0, 0.0}));
  EXPECT_FALSE(FRecord.events[4].visible);
}

// A worker that fails cuts the run short: cleared with the failure, never shown full.
class MainFormFailingProgressTest : public MainFormProgressTest {
 protected:
  MainFormFailingProgressTest() { FWorkWaits = {WorkWaits::Breaking, WorkWaits::Virtual}; }
};

TEST_F(MainFormFailingProgressTest, IsClearedWithTheFailureAndNeverShownFull) {
  ui::test::SetText(*Form->edtNum, u"100");
  ui::test::Click(*Form->btnCount);
  std::vector<String> logAtClear;
  ASSERT_TRUE(RunUntil([&] {
    if (!Cleared()) return false;
    logAtClear = LinesOf(*Form->memMsg);
    return true;
  }));
  ASSERT_TRUE(ServeUntil([&] { return Form->btnCount->Enabled(); }));
  EXPECT_EQ(Faults(FRecord.events), std::vector<std::string>{});
  for (const ProgressEvent& e : FRecord.events) EXPECT_LT(e.fraction, 1.0);
  EXPECT_TRUE(std::find(logAtClear.begin(), logAtClear.end(), u"1" + kFailed) != logAtClear.end())
      << "cleared before the failure was logged";
  EXPECT_EQ(FRecord.timersAlive, 0u);

  RunOnce(u"100");  // the next run, on the replaced worker, is shown again
  EXPECT_EQ(FRecord.events.back().visible, false);
  EXPECT_EQ(FRecord.events[FRecord.events.size() - 2].fraction, 1.0);
}

// The window closed during a long run on real time: the progress goes with it.
class MainFormClosedProgressTest : public MainFormProgressTest {
 protected:
  MainFormClosedProgressTest() { FWorkWaits = {WorkWaits::RealTime, WorkWaits::RealTime}; }
};

TEST_F(MainFormClosedProgressTest, IsClearedWhenTheWindowClosesMidRun) {
  ui::test::SetText(*Form->edtNum, u"1000000");
  ui::test::Click(*Form->btnCount);
  ASSERT_TRUE(RunUntil([&] {
    if (FRecord.events.size() < 3) return false;  // 0, then two ticks
    FrmMain->Close();
    return false;  // the close ends the loop
  }));
  EXPECT_EQ(FRecord.events.size(), 3u) << "ticks went on after the close ended the loop";
  FApp.reset();  // the tear-down: the form goes mid-run
  EXPECT_EQ(Faults(FRecord.events), std::vector<std::string>{});
  for (const ProgressEvent& e : FRecord.events) EXPECT_LT(e.fraction, 1.0);
  EXPECT_EQ(FRecord.timersAlive, 0u);
}

// A failed worker whose replacement the system cannot give a thread: the failure is logged, the
// dead worker stays in its slot, and a press tries again instead of starting a run that no worker
// would ever finish (the button would never come back).
class MainFormNoReplacementTest : public MainFormTest {
 protected:
  MainFormNoReplacementTest() { FWorkWaits = {WorkWaits::Breaking, WorkWaits::Virtual}; }
  static constexpr const char* kNoThread = "cannot create thread: Resource temporarily unavailable";
};

TEST_F(MainFormNoReplacementTest, IsLoggedAndEachPressTriesAgainUntilTheWorkerIsMade) {
  int refusals = 2;  // the replacement after the failure, then the first press's retry
  TFrmMain::SetWorkWaitsFactory([&refusals]() -> std::unique_ptr<TWorkWaits> {
    if (refusals > 0) {
      --refusals;
      throw EThread(kNoThread);
    }
    return std::make_unique<testsupport::VirtualWorkWaits>();
  });
  const String noThread = u"1:Count failed: " + FromUtf8(kNoThread);
  ui::test::SetText(*Form->edtNum, u"100");
  ui::test::Click(*Form->btnCount);
  ASSERT_TRUE(ServeUntil([&] { return Form->btnCount->Enabled(); }));
  EXPECT_TRUE(LogHas(noThread));  // worker 2's lines may come before or after it

  const std::size_t before = LinesOf(*Form->memMsg).size();
  ui::test::Click(*Form->btnCount);  // still no thread: said so, and nothing starts
  EXPECT_TRUE(Form->btnCount->Enabled());
  const auto lines = LinesOf(*Form->memMsg);
  ASSERT_EQ(lines.size(), before + 1);
  EXPECT_EQ(lines.back(), noThread);

  RunOnce(u"100");  // the worker is made now, and the run counts
  EXPECT_EQ(LinesOf(*Form->memMsg).back(), u"Total Sum:10100");
}

// A worker the form cannot make: its creation fails inside FormCreate, as TWorkThread::Create
// fails when the system has no thread or no event to give. The start-up ends with that error, and
// the worker already made is joined.
struct CreationFault {
  const char* Name;
  std::size_t FailingWorker;  // 0 or 1: by order of creation
  std::function<void()> Fail;
  const char* Message;
};

void PrintTo(const CreationFault& AFault, std::ostream* AOut) {
  *AOut << AFault.Name;
}

class MainFormCreationFailureTest : public testing::TestWithParam<CreationFault> {
 protected:
  void TearDown() override { TFrmMain::SetWorkWaitsFactory(nullptr); }
};

TEST_P(MainFormCreationFailureTest, StartUpEndsWithTheErrorAndNoForm) {
  const CreationFault& fault = GetParam();
  std::size_t created = 0;
  TFrmMain::SetWorkWaitsFactory([&]() -> std::unique_ptr<TWorkWaits> {
    if (created++ == fault.FailingWorker) fault.Fail();
    return std::make_unique<testsupport::VirtualWorkWaits>();
  });
  auto app = NewTestApplication();
  try {
    app->CreateForm(FrmMain);
    ADD_FAILURE() << "the form came up without its worker";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), fault.Message);
  }
  EXPECT_EQ(app->MainForm(), nullptr) << "the application keeps the form that failed";
  const auto start = Clock::now();
  app.reset();
  EXPECT_LT(Clock::now() - start, kDeadline) << "the worker made first was not joined";
}

INSTANTIATE_TEST_SUITE_P(
    , MainFormCreationFailureTest,
    testing::Values(CreationFault{"FirstThreadCannotBeCreated", 0,
                                  [] {
                                    throw EThread(
                                        "cannot create thread: Resource temporarily unavailable");
                                  },
                                  "cannot create thread: Resource temporarily unavailable"},
                    CreationFault{"SecondWorkersEventCannotBeMade", 1,
                                  [] { throw ESyncObjectException("cannot create event"); },
                                  "cannot create event"}),
    [](const testing::TestParamInfo<CreationFault>& AInfo) { return AInfo.param.Name; });

}  // namespace
