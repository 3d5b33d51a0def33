// Preloaded into the program by start_failure_test.py: the program's own threads cannot be made,
// as when the process is out of threads (RLIMIT_NPROC, which a test run as root cannot arrange).
// Only threads made through the C++ runtime (std::thread, which the workers use) fail: the
// toolkit makes its own (Qt and GLib call pthread_create themselves) and still gets them, so a
// display still works and the failure can be shown there.

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstring>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

bool FromTheCppRuntime(void* ACaller) {
  Dl_info info{};
  return dladdr(ACaller, &info) != 0 && info.dli_fname != nullptr &&
         std::strstr(info.dli_fname, "libstdc++") != nullptr;
}

}  // namespace

extern "C" int pthread_create(pthread_t* AThread, const pthread_attr_t* AAttr,
                              void* (*AStart)(void*), void* AArg) {
  if (FromTheCppRuntime(__builtin_return_address(0))) return EAGAIN;
  // The next definition: the C library's, or a sanitizer's interceptor in front of it. dlsym
  // hands functions out as data pointers.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  return next != nullptr ? next(AThread, AAttr, AStart, AArg) : EAGAIN;
}
