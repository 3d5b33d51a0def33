#pragma once

// The application with its main form, as the program builds it, for the suites that drive the
// real window. The form's workers run on virtual clocks (no real time passes, so long counts take
// milliseconds) unless a suite chooses otherwise, by order of creation, before SetUp.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

#include "String.h"
#include "TApplication.h"
#include "TMemo.h"
#include "TestApplication.h"
#include "TestSupport.h"
#include "UiTestDriver.h"
#include "VirtualWorkWaits.h"
#include "uFrmMain.h"

class MainFormFixture : public testing::Test {
 public:
  enum class WorkWaits {
    Virtual,
    RealTime,
    Breaking,     // virtual, and the fifth pause of its first run throws
    Holding,      // virtual, and pause kHoldAt of its first run waits for ReleaseHeld
    FailingWait,  // virtual, and its wait for a second start fails, as soon as its first run ends
  };
  static constexpr std::size_t kHoldAt = 50;
  static constexpr const char* kBreakMessage = "the step's clock broke";

 protected:
  void SetUp() override {
    TFrmMain::SetWorkWaitsFactory([this] { return NewWorkWaits(FWorkersCreated++); });
    FApp = NewTestApplication(NewNative());
    FApp->SetMainFormOnTaskBar(true);
    FApp->CreateForm(FrmMain);
    ASSERT_NE(FrmMain, nullptr);
    Form = FrmMain;
  }

  // The tear-down of the program: the form goes (its workers joined), then the application.
  void TearDown() override {
    FApp.reset();
    TFrmMain::SetWorkWaitsFactory(nullptr);
  }

  // The backend the application runs on: the build's own, unless a suite stands in for part.
  virtual std::unique_ptr<ui::NativeApplication> NewNative() {
    return ui::test::NewNativeApplication();
  }

  static std::vector<String> LinesOf(const TMemo& AMemo) {
    std::vector<String> lines;
    for (int i = 0; i < AMemo.Lines()->Count(); ++i) lines.push_back((*AMemo.Lines())[i]);
    return lines;
  }

  // Lets a Holding worker go on; any thread.
  void ReleaseHeld() {
    FRelease.Update([](bool& AGo) { AGo = true; });
  }

  // The clocks of the form's workers by order of creation: worker 1 and worker 2 in FormCreate,
  // then any replacement. Virtual past the end.
  std::vector<WorkWaits> FWorkWaits;
  std::unique_ptr<TApplication> FApp;
  TFrmMain* Form = nullptr;

 private:
  std::unique_ptr<TWorkWaits> NewWorkWaits(std::size_t AIndex) {
    const WorkWaits kind = AIndex < FWorkWaits.size() ? FWorkWaits[AIndex] : WorkWaits::Virtual;
    if (kind == WorkWaits::RealTime) return nullptr;
    auto clock = std::make_unique<testsupport::VirtualWorkWaits>();
    if (kind == WorkWaits::Breaking) {
      clock->SetOnPause([](std::size_t APause) {
        if (APause == 5) throw std::runtime_error(kBreakMessage);
      });
    }
    if (kind == WorkWaits::FailingWait) clock->SetFailingWait(2);
    if (kind == WorkWaits::Holding) {
      clock->SetOnPause([this](std::size_t APause) {
        if (APause != kHoldAt) return;
        // Released by the test, or at the deadline (the test has failed then).
        (void)FRelease.WaitUntil([](bool AGo) { return AGo; });
      });
    }
    return clock;
  }

  testsupport::Guarded<bool> FRelease;
  std::size_t FWorkersCreated = 0;  // main thread: the form creates its workers there
};
