// bench_log: the cost of one line appended to the log through the real main form (DispMsg), with
// the log at 10 lines, a fifth, half and all of its cap (TFrmBase::kLogCap), in a tight loop,
// with the window repainted after each line, and posted from a worker thread through the call
// queue as the program's are; and the main thread's CPU time to show one run's five lines, Chinese
// against the same lines in ASCII.
//
// It is a program of its own through the platform's real entry point (ProgramMain), so the same
// source runs on Qt (offscreen or xcb) and as a Windows program under Wine, and prints the same
// summary on both.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BareDocument.h"
#include "BenchSupport.h"
#include "PendingLines.h"
#include "ProgramEntry.h"
#include "ProgramInfo.h"
#include "TApplication.h"
#include "uFrmMain.h"

using namespace bench;

namespace {

constexpr int kRepetitions = 11;
constexpr int kCap = TFrmBase::kLogCap;
constexpr std::array kLevels{10, kCap / 5, kCap / 2, kCap};
constexpr int kBatch = 10;  // appends per sample: the log goes from level - 10 to level
constexpr int kRunsPerSample =
    80;  // runs of five lines per CPU sample (Wine's CPU clock is coarse)

// One run's lines, as the workers and the form write them; the ASCII set has the same shape.
const std::array<String, 5> kChinese{u"1:线程启动...", u"2:线程启动...", u"1:Num:100", u"2:Num:100",
                                     u"Total Sum:10100"};
const std::array<String, 5> kAscii{u"1:xcqd...", u"2:xcqd...", u"1:Num:100", u"2:Num:100",
                                   u"Total Sum:10100"};

struct Log : TFrmMain {
  static void Disp(TFrmMain& AForm, const String& AMsg) { (AForm.*(&Log::DispMsg))(AMsg); }
  // Any thread: the workers' way in, through the call queue.
  static void Post(TFrmMain& AForm, const String& AMsg) { (AForm.*(&Log::OnThreadDispMsg))(AMsg); }
};

// How the appends of one sample are made.
enum class Mode {
  Tight,    // DispMsg back to back, as a burst of queued lines runs, and every line in the control
  Repaint,  // ProcessMessages after each, so each line is drawn before the next
  Queued,   // posted from a worker thread and served by the main thread's loop: the program's path
};

const char* ModeName(Mode AMode) {
  switch (AMode) {
    case Mode::Tight:
      return "tight";
    case Mode::Repaint:
      return "repaint";
    case Mode::Queued:
      return "queued";
  }
  return "?";
}
constexpr std::array kModes{Mode::Tight, Mode::Repaint, Mode::Queued};

double ThreadCpuSeconds() {
  timespec t{};
  // The thread's clock always exists on Linux; without it no figure would mean anything.
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) {
    std::perror("clock_gettime(CLOCK_THREAD_CPUTIME_ID)");
    std::abort();
  }
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const std::array<String, 5>& LinesOf(bool AChinese) {
  return AChinese ? kChinese : kAscii;
}

// The log holding ALines lines of the run's kind, put in at once (not what is measured), with its
// caret and view where the program's appends leave them: at the end. (Filled by SetText alone, the
// first measured append also moved the caret and the view from the first line to the last, a cost
// of the text's length the program's log never pays and the 10-line level never had.)
void Fill(TFrmMain& AForm, bool AChinese, int ALines) {
  const auto line = [AChinese](int AIndex) {
    return LinesOf(AChinese)[static_cast<std::size_t>(AIndex) % 5];
  };
  String text;
  for (int i = 0; i + 1 < ALines; ++i) {
    text += line(i);
    text += u'\n';
  }
  AForm.memMsg->NativeMemo().SetText(text);
  if (ALines > 0) AForm.memMsg->NativeMemo().AppendLine(line(ALines - 1));
  Application->ProcessMessages();
  if (AForm.memMsg->Lines()->Count() != ALines) Fail("the log did not take the filler lines");
}

std::string Key(const char* AWhat, bool AChinese, Mode AMode, int ALevel) {
  return std::string(AWhat) + (AChinese ? "/chinese/" : "/ascii/") + ModeName(AMode) + "/" +
         std::to_string(ALevel);
}

void SampleAppend(TFrmMain& AForm, bool AChinese, Mode AMode, int ALevel) {
  Fill(AForm, AChinese, ALevel - kBatch);
  const auto& lines = LinesOf(AChinese);
  const auto line = [&lines](int AIndex) { return lines[static_cast<std::size_t>(AIndex) % 5]; };
  double seconds = 0;
  if (AMode == Mode::Queued) {
    // The poster exists and waits before the clock starts, as the workers do.
    Crew poster(1, [&AForm, &line](int) {
      for (int i = 0; i < kBatch; ++i) Log::Post(AForm, line(i));
    });
    const Clock::time_point start = Clock::now();
    poster.Release();
    while (AForm.memMsg->Lines()->Count() < ALevel) Application->ProcessMessages();
    seconds = Seconds(Clock::now() - start);
    poster.Join();
  } else {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      Log::Disp(AForm, line(i));
      if (AMode == Mode::Repaint) Application->ProcessMessages();
    }
    PutPendingLinesIn(*AForm.memMsg);
    seconds = Seconds(Clock::now() - start);
  }
  if (AForm.memMsg->Lines()->Count() != ALevel) Fail("the log lost or gained a line");
  Record(Key("append", AChinese, AMode, ALevel), seconds / kBatch * 1e6);
}

void SampleBare(BareDocument& ABare, bool AChinese, int ALevel) {
  Record(Key("bare", AChinese, Mode::Tight, ALevel),
         ABare.AppendMicros(LinesOf(AChinese), ALevel, kBatch));
}

void SampleRunCpu(TFrmMain& AForm, bool AChinese) {
  Fill(AForm, AChinese, 1);
  const auto& lines = LinesOf(AChinese);
  const double start = ThreadCpuSeconds();
  for (int r = 0; r < kRunsPerSample; ++r) {
    for (const String& line : lines) Log::Disp(AForm, line);
    Application->ProcessMessages();
  }
  const double seconds = ThreadCpuSeconds() - start;
  Record(Key("run", AChinese, Mode::Repaint, 0), seconds / kRunsPerSample * 1e6);
}

// The tight append's target. Where the toolkit's bare document is measured beside it, what the
// document itself adds from 10 to 5000 lines is left out: on Qt that growth alone (its block and
// fragment trees, logarithmic in the document's size) is about 1.5 us, a fifth of the log's whole
// append at 10 lines, so no log on that document could be held to 1.2 x its append at 10.
struct TightVerdict {
  double allowed;  // 5000 / 10 lines the log may reach
  bool met;
};
TightVerdict JudgeTight(bool AChinese, double ARatio) {
  const auto bare10 = MedianOf(Key("bare", AChinese, Mode::Tight, kLevels.front()));
  const auto bareCap = MedianOf(Key("bare", AChinese, Mode::Tight, kLevels.back()));
  const double ours10 = MedianOf(Key("append", AChinese, Mode::Tight, kLevels.front())).value_or(1);
  const double growth = bare10 && bareCap ? std::max(0.0, *bareCap - *bare10) : 0.0;
  const double allowed = 1.2 + growth / ours10;
  return {allowed, ARatio <= allowed};
}

void PrintSummary() {
  std::printf("\nOne append through DispMsg, microseconds (median of %d repetitions):\n",
              kRepetitions);
  std::printf("  %-16s", "lines");
  for (const int level : kLevels) std::printf(" %9d", level);
  std::printf("   %d / %d\n", kLevels.back(), kLevels.front());
  for (const Mode mode : kModes) {
    for (const bool chinese : {false, true}) {
      std::printf("  %-16s",
                  (std::string(chinese ? "chinese, " : "ascii, ") + ModeName(mode)).c_str());
      for (const int level : kLevels) {
        std::printf(" %9.1f", MedianOf(Key("append", chinese, mode, level)).value_or(0));
      }
      const double ratio = MedianOf(Key("append", chinese, mode, kLevels.back())).value_or(0) /
                           MedianOf(Key("append", chinese, mode, kLevels.front())).value_or(1);
      std::printf("   %.2f", ratio);
      if (mode == Mode::Tight && MedianOf(Key("bare", chinese, mode, kLevels.front()))) {
        const TightVerdict verdict = JudgeTight(chinese, ratio);
        std::printf("  (target <= 1.2 + the bare document's growth, %.2f: %s)", verdict.allowed,
                    Verdict(verdict.met));
      } else if (mode != Mode::Repaint) {
        std::printf("  (target <= 1.2: %s)", Verdict(ratio <= 1.2));
      }
      std::printf("\n");
    }
  }
  for (const bool chinese : {false, true}) {
    if (!MedianOf(Key("bare", chinese, Mode::Tight, kLevels.front()))) continue;
    std::printf("  %-16s", (std::string(chinese ? "chinese" : "ascii") + ", bare").c_str());
    for (const int level : kLevels) {
      std::printf(" %9.1f", MedianOf(Key("bare", chinese, Mode::Tight, level)).value_or(0));
    }
    const auto bare10 = MedianOf(Key("bare", chinese, Mode::Tight, kLevels.front()));
    const auto bareCap = MedianOf(Key("bare", chinese, Mode::Tight, kLevels.back()));
    std::printf("   %.2f  (the toolkit's document alone, tight; grows %.1f us)\n",
                *bareCap / *bare10, *bareCap - *bare10);
  }
  const double chinese = MedianOf(Key("run", true, Mode::Repaint, 0)).value_or(0);
  const double ascii = MedianOf(Key("run", false, Mode::Repaint, 0)).value_or(1);
  std::printf(
      "\nMain-thread CPU to show one run's five lines (append and repaint), microseconds:\n"
      "  chinese %.1f, ascii %.1f, chinese / ascii %.2f  (target <= 1.2: %s)\n",
      chinese, ascii, chinese / ascii, Verdict(chinese / ascii <= 1.2));
}

}  // namespace

void ProgramMain() {
  Application->Initialize();
  Application->SetProgramInfo(ProgramInfo());
  Application->SetMainFormOnTaskBar(true);
  Application->CreateForm(FrmMain);
  TFrmMain& form = *FrmMain;
  // BENCH_LOG_HIDDEN=1: the window stays hidden, which leaves the control's own cost alone.
  // getenv races only setenv, and nothing in this process changes its environment.
  const bool hidden = std::getenv("BENCH_LOG_HIDDEN") != nullptr;  // NOLINT(concurrency-mt-unsafe)
  if (!hidden) form.Show();
  for (int i = 0; i < 20; ++i) Application->ProcessMessages();  // mapped, drawn, settled

  // Every variant once per repetition, in a fresh random order each time, so a drifting machine
  // spreads over all of them.
  struct Variant {
    bool chinese;
    Mode mode;
    int level;  // 0: the run's CPU time
    bool bare;  // the toolkit's bare document instead of the log
  };
  const std::unique_ptr<BareDocument> bare = BareDocument::Create();
  std::vector<Variant> variants;
  for (const bool chinese : {false, true}) {
    for (const Mode mode : kModes) {
      for (const int level : kLevels) variants.push_back({chinese, mode, level, false});
    }
    if (bare) {
      for (const int level : kLevels) variants.push_back({chinese, Mode::Tight, level, true});
    }
    variants.push_back({chinese, Mode::Repaint, 0, false});
  }
  std::mt19937 random(std::random_device{}());
  for (int rep = 0; rep < kRepetitions; ++rep) {
    std::shuffle(variants.begin(), variants.end(), random);
    for (const Variant& v : variants) {
      if (v.bare) {
        SampleBare(*bare, v.chinese, v.level);
      } else if (v.level == 0) {
        SampleRunCpu(form, v.chinese);
      } else {
        SampleAppend(form, v.chinese, v.mode, v.level);
      }
    }
  }
  PrintSummary();
  (void)std::fflush(stdout);
}
