#pragma once

// The build's backend with the desktop's progress recorded instead of shown, and its timers
// counted: for the suites that check what a form shows there and that nothing is left ticking.
// Everything else goes to the real backend. Main thread only, as the backend is.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "NativeUi.h"

class RecordingApplication final : public ui::NativeApplication {
 public:
  struct Event {
    bool visible;     // false: Clear
    double fraction;  // Set's argument; 0 for Clear
  };
  struct Record {
    std::vector<Event> events;
    std::size_t timersAlive = 0;
    std::size_t timersMade = 0;
    std::function<void()> onEvent;  // runs after each event is recorded
  };

  // ARecord outlives the application.
  RecordingApplication(std::unique_ptr<ui::NativeApplication> AReal, Record& ARecord)
      : FReal(std::move(AReal)), FRecord(ARecord) {}

  std::unique_ptr<ui::NativeTaskProgress> CreateTaskProgress(ui::NativeForm& /*AForm*/) override {
    return std::make_unique<Progress>(FRecord);
  }
  std::unique_ptr<ui::NativeTimer> CreateTimer(std::function<void()> AOnTick) override {
    return std::make_unique<CountedTimer>(FReal->CreateTimer(std::move(AOnTick)), FRecord);
  }

  void Initialize() override { FReal->Initialize(); }
  void SetProgramIdentity(std::string_view AName, std::string_view AVersion,
                          std::string_view ADesktopId) override {
    FReal->SetProgramIdentity(AName, AVersion, ADesktopId);
  }
  std::unique_ptr<ui::NativeForm> CreateForm() override { return FReal->CreateForm(); }
  void RunLoop() override { FReal->RunLoop(); }
  void Quit() override { FReal->Quit(); }
  void ProcessMessages() override { FReal->ProcessMessages(); }
  void Finalize() override { FReal->Finalize(); }
  std::string_view Resource(std::string_view AName) const override {
    return FReal->Resource(AName);
  }

 private:
  class Progress final : public ui::NativeTaskProgress {
   public:
    explicit Progress(Record& ARecord) : FRecord(ARecord) {}
    void Set(double AFraction) override { Add({true, AFraction}); }
    void Clear() override { Add({false, 0.0}); }

   private:
    void Add(Event AEvent) {
      FRecord.events.push_back(AEvent);
      if (FRecord.onEvent) FRecord.onEvent();
    }
    Record& FRecord;
  };

  class CountedTimer final : public ui::NativeTimer {
   public:
    CountedTimer(std::unique_ptr<ui::NativeTimer> AReal, Record& ARecord)
        : FReal(std::move(AReal)), FRecord(ARecord) {
      ++FRecord.timersAlive;
      ++FRecord.timersMade;
    }
    ~CountedTimer() override { --FRecord.timersAlive; }
    CountedTimer(const CountedTimer&) = delete;
    CountedTimer& operator=(const CountedTimer&) = delete;
    void Start(std::uint32_t AIntervalMs) override { FReal->Start(AIntervalMs); }
    void Stop() override { FReal->Stop(); }

   private:
    std::unique_ptr<ui::NativeTimer> FReal;
    Record& FRecord;
  };

  std::unique_ptr<ui::NativeApplication> FReal;
  Record& FRecord;
};
