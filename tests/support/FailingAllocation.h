#pragma once

// One allocation made to fail, for code that must survive it: while a FailingAllocation exists,
// the test program's operator new throws std::bad_alloc at the Nth allocation of the thread that
// made it, once (FailingAllocation.cpp replaces the global operator new and delete of the
// programs that link it). Other threads allocate as usual.

class FailingAllocation {
 public:
  // AOrdinal 1: the thread's next allocation fails.
  explicit FailingAllocation(int AOrdinal);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // The allocation was reached and failed.
  bool Failed() const;
};
