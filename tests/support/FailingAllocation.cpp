#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

// The thread's allocations until the one that fails (0: none is to fail); -1 once it has failed.
thread_local int TheCountdown = 0;

void* Allocate(std::size_t ASize) noexcept {
  if (TheCountdown > 0 && --TheCountdown == 0) {
    TheCountdown = -1;
    return nullptr;
  }
  // The global operator new itself: there is nothing lower to build it on.
  return std::malloc(ASize == 0 ? 1 : ASize);  // NOLINT(cppcoreguidelines-no-malloc)
}

}  // namespace

FailingAllocation::FailingAllocation(int AOrdinal) {
  TheCountdown = AOrdinal;
}

FailingAllocation::~FailingAllocation() {
  TheCountdown = 0;
}

bool FailingAllocation::Failed() const {
  return TheCountdown == -1;
}

// The replaceable forms that new expressions and the library's default forms reach; each pair
// allocates and frees with malloc and free, so that a sanitizer sees matching calls.
void* operator new(std::size_t ASize) {
  if (void* block = Allocate(ASize)) return block;
  throw std::bad_alloc();
}

void* operator new(std::size_t ASize, const std::nothrow_t& /*ATag*/) noexcept {
  return Allocate(ASize);
}

void operator delete(void* ABlock) noexcept {
  std::free(ABlock);  // NOLINT(cppcoreguidelines-no-malloc): operator new's malloc
}

void operator delete(void* ABlock, std::size_t /*ASize*/) noexcept {
  std::free(ABlock);  // NOLINT(cppcoreguidelines-no-malloc): operator new's malloc
}

void operator delete(void* ABlock, const std::nothrow_t& /*ATag*/) noexcept {
  std::free(ABlock);  // NOLINT(cppcoreguidelines-no-malloc): operator new's malloc
}
