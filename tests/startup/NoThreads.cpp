// Preloaded into the program by start_failure_test.py: the system gives no thread, as when the
// process is out of threads (RLIMIT_NPROC), which a test run as root cannot arrange.

#include <pthread.h>

#include <cerrno>

extern "C" int pthread_create(pthread_t* /*AThread*/, const pthread_attr_t* /*AAttr*/,
                              void* (* /*AStart*/)(void*), void* /*AArg*/) {
  return EAGAIN;
}
