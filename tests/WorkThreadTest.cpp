/*
 * Counts to 100 once in real time; callbacks on the worker's thread record results under a lock,
 * and the test waits for the status report before checking them.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <vector>
#include <condition_variable>

#include "uWorkThread.h"

namespace {
struct Recorder {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<String> messages;
  int overs = 0;
  std::int32_t sum = 0;
  void OnMsg(const String& AMsg) { std::lock_guard g(lock); messages.push_back(AMsg); }
  // Stores the sum under the same lock as the count, so a waiter that sees overs also sees its
  // sum.
  void OnStatus(TWorkThread* Sender, TWorkStatus) { { std::lock_guard g(lock); ++overs; sum = Sender->Sum(); } changed.notify_all(); }
};
}

TEST(Smoke, Run) {
  Recorder r;
  // Declared after r, so destroyed first: the thread is joined while its callbacks' target still
  // exists.
  auto w = TWorkThread::Create();
  w->SetOnDispMsg(TOnDispMsg::Of<&Recorder::OnMsg>(&r));
  w->SetOnWorkStatus(TOnWorkStatus::Of<&Recorder::OnStatus>(&r));
  w->SetTagID(2);
  w->SetNum(100);
  w->StartWork();
  std::unique_lock g(r.lock);
  ASSERT_TRUE(r.changed.wait_for(g, std::chrono::seconds(10), [&]{ return r.overs == 1; }));
  // 100 * 101 / 2 = 5050.
  EXPECT_EQ(r.sum, 5050);
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0], u"2:线程启动...");
  EXPECT_EQ(r.messages[1], u"2:Num:100");
}
