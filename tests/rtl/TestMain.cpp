#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"

namespace {

// A test that hangs (a deadlock in the code under test) ends the run with its name after a minute,
// instead of stalling until the test driver's timeout.
class HangWatch : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& AInfo) override {
    FWatchdog = std::make_unique<testsupport::Watchdog>(
        std::chrono::minutes(1), std::string(AInfo.test_suite_name()) + "." + AInfo.name());
  }
  void OnTestEnd(const testing::TestInfo&) override { FWatchdog.reset(); }

 private:
  std::unique_ptr<testsupport::Watchdog> FWatchdog;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new HangWatch);
  return RUN_ALL_TESTS();
}
