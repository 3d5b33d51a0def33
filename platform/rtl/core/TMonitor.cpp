#include "TMonitor.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

struct MonitorEntry {
  std::thread::id owner;
  int depth = 0;    // how often the owner has entered
  int waiters = 0;  // threads blocked in Enter; the entry lives while they wait
  std::condition_variable released;
};

struct MonitorTable {
  std::mutex lock;  // guards entries and every field of every entry
  std::unordered_map<const void*, MonitorEntry> entries;
  std::condition_variable waiting;  // a thread began to wait in Enter (WaitForWaiters)
};

MonitorTable& Table() {
  static MonitorTable table;  // never destroyed before a thread that may still enter
  return table;
}

}  // namespace

void TMonitor::Enter(const void* AObject) {
  MonitorTable& table = Table();
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock guard(table.lock);
  MonitorEntry& entry = table.entries[AObject];  // node-based map: the reference stays valid
  if (entry.depth > 0 && entry.owner == self) {
    ++entry.depth;
    return;
  }
  ++entry.waiters;
  table.waiting.notify_all();
  entry.released.wait(guard, [&entry] { return entry.depth == 0; });
  --entry.waiters;
  entry.owner = self;
  entry.depth = 1;
}

void TMonitor::Exit(const void* AObject) {
  MonitorTable& table = Table();
  std::unique_lock guard(table.lock);
  const auto it = table.entries.find(AObject);
  if (it == table.entries.end() || it->second.depth == 0 ||
      it->second.owner != std::this_thread::get_id()) {
    throw ESyncLockException("monitor exited by a thread that does not hold it");
  }
  MonitorEntry& entry = it->second;
  if (--entry.depth > 0) return;
  entry.owner = {};
  if (entry.waiters > 0) {
    entry.released.notify_one();
  } else {
    table.entries.erase(it);
  }
}

bool TMonitor::WaitForWaiters(const void* AObject, int ACount, std::chrono::milliseconds ATimeout) {
  MonitorTable& table = Table();
  std::unique_lock guard(table.lock);
  return table.waiting.wait_for(guard, ATimeout, [&] {
    const auto it = table.entries.find(AObject);
    return it != table.entries.end() && it->second.waiters >= ACount;
  });
}
