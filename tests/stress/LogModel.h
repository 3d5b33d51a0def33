#pragma once

// What the main window's log must hold, run after run: the lines it held before, then the lines of
// one run in an order the call queue allows (each worker's own lines in the order it posted them,
// the two workers' lines interleaved in any way, the total after both), each message going through
// the log's cap (more than 5000 lines: empty it first).

#include <bit>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "String.h"

class LogModel {
 public:
  static constexpr std::size_t kCap = 5000;  // more than this many lines: the next message empties

  explicit LogModel(std::vector<String> ALines) : FLines(std::move(ALines)) {}

  const std::vector<String>& Lines() const { return FLines; }
  // Lines put in by other means than a run (a fill up to the cap); they count like any other.
  void Reset(std::vector<String> ALines) { FLines = std::move(ALines); }

  // AActual is the log after one run whose workers posted AWorker1 and AWorker2 and, after both,
  // ALast (a total) if any. On a match the model takes AActual and the result is empty; otherwise
  // it says what differs and the model is unchanged.
  std::string TakeRun(const std::vector<String>& AActual, const std::vector<String>& AWorker1,
                      const std::vector<String>& AWorker2, const std::optional<String>& ALast) {
    const std::size_t total = AWorker1.size() + AWorker2.size();
    std::string firstMismatch;
    // Each order is a choice of which of the run's first `total` messages come from worker 1.
    for (unsigned mask = 0; mask < (1u << total); ++mask) {
      if (static_cast<std::size_t>(std::popcount(mask)) != AWorker1.size()) continue;
      std::vector<String> order;
      std::size_t a = 0;
      std::size_t b = 0;
      for (std::size_t i = 0; i < total; ++i) {
        order.push_back((mask >> i & 1u) != 0 ? AWorker1[a++] : AWorker2[b++]);
      }
      if (ALast) order.push_back(*ALast);
      std::string mismatch = Compare(AActual, order);
      if (mismatch.empty()) {
        FLines = AActual;
        return {};
      }
      if (firstMismatch.empty()) firstMismatch = std::move(mismatch);
    }
    return firstMismatch.empty() ? "no order of the run's lines fits" : firstMismatch;
  }

 private:
  // Empty if AActual is the log after AOrder went in, one message at a time, through the cap.
  std::string Compare(const std::vector<String>& AActual, const std::vector<String>& AOrder) const {
    std::size_t count = FLines.size();
    std::optional<std::size_t> clearedAt;  // the last message that found the log over the cap
    for (std::size_t i = 0; i < AOrder.size(); ++i) {
      if (count > kCap) {
        count = 0;
        clearedAt = i;
      }
      ++count;
    }
    const std::size_t kept = clearedAt ? 0 : FLines.size();
    const std::size_t from = clearedAt.value_or(0);
    const std::size_t expected = kept + AOrder.size() - from;
    if (AActual.size() != expected) {
      return "the log holds " + std::to_string(AActual.size()) + " lines, not " +
             std::to_string(expected);
    }
    for (std::size_t i = 0; i < expected; ++i) {
      const String& want = i < kept ? FLines[i] : AOrder[from + i - kept];
      if (AActual[i] != want) {
        return "line " + std::to_string(i + 1) + " is '" + ToUtf8(AActual[i]) + "', not '" +
               ToUtf8(want) + "'";
      }
    }
    return {};
  }

  std::vector<String> FLines;
};
