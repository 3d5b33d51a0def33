#pragma once

// What the main window's log must hold, run after run: the lines it held before, then the lines of
// one run in an order the call queue allows (each worker's own lines in the order it posted them,
// the workers' lines interleaved in any way, the total after all of them), each message going
// through the log's cap (more than TFrmBase::kLogCap lines: empty it first).

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "String.h"
#include "uFrmBase.h"

class LogModel {
 public:
  static constexpr auto kCap = static_cast<std::size_t>(TFrmBase::kLogCap);

  explicit LogModel(std::vector<String> ALines) : FLines(std::move(ALines)) {}

  const std::vector<String>& Lines() const { return FLines; }
  // Lines put in by other means than a run (a fill up to the cap); they count like any other.
  void Reset(std::vector<String> ALines) { FLines = std::move(ALines); }

  // AActual is the log after one run whose workers posted AWorkers (one list each) and, after all
  // of them, ALast (a total) if any. On a match the model takes AActual and the result is empty;
  // otherwise it says what differs and the model is unchanged.
  std::string TakeRun(const std::vector<String>& AActual,
                      const std::vector<std::vector<String>>& AWorkers,
                      const std::optional<String>& ALast) {
    std::vector<std::size_t> taken(AWorkers.size(), 0);
    std::vector<String> order;
    std::string firstMismatch;
    if (TryOrders(AActual, AWorkers, ALast, taken, order, firstMismatch)) {
      FLines = AActual;
      return {};
    }
    return firstMismatch.empty() ? "no order of the run's lines fits" : firstMismatch;
  }

 private:
  // Every interleaving of the workers' lists that keeps each one's order, tried until one fits:
  // ATaken says how much of each list AOrder holds so far.
  bool TryOrders(const std::vector<String>& AActual,
                 const std::vector<std::vector<String>>& AWorkers,
                 const std::optional<String>& ALast, std::vector<std::size_t>& ATaken,
                 std::vector<String>& AOrder, std::string& AFirstMismatch) const {
    bool complete = true;
    for (std::size_t w = 0; w < AWorkers.size(); ++w) {
      if (ATaken[w] == AWorkers[w].size()) continue;
      complete = false;
      AOrder.push_back(AWorkers[w][ATaken[w]++]);
      const bool fits = TryOrders(AActual, AWorkers, ALast, ATaken, AOrder, AFirstMismatch);
      --ATaken[w];
      AOrder.pop_back();
      if (fits) return true;
    }
    if (!complete) return false;
    std::vector<String> whole = AOrder;
    if (ALast) whole.push_back(*ALast);
    std::string mismatch = Compare(AActual, whole);
    if (mismatch.empty()) return true;
    if (AFirstMismatch.empty()) AFirstMismatch = std::move(mismatch);
    return false;
  }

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
