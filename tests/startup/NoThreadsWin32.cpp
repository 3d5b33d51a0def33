// Linked into a copy of the Windows program with -Wl,--wrap=pthread_create: every thread the
// C++ runtime asks for (std::thread, which the workers use) fails as when the process is out of
// threads, which Wine gives no way to arrange from outside.

#include <pthread.h>

#include <cerrno>

extern "C" int __wrap_pthread_create(pthread_t* /*AThread*/, const pthread_attr_t* /*AAttr*/,
                                     void* (* /*AStart*/)(void*), void* /*AArg*/) {
  return EAGAIN;
}
