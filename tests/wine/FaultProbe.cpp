// fault_probe MODE: a program that faults where nothing tells, for the check that every Wine run
// of ours fails on it (tests/wine/fault_check_test.sh). MODE:
//   none       no fault;
//   callback   a null pointer written to in a window procedure that the system calls back (as it
//              destroys the window): Wine, like 64-bit Windows, swallows that and goes on;
//   unhandled  the same write on the program's own path, which nobody handles;
//   freed-twice  a heap block freed twice, which Wine's heap lets pass unless it checks.
// Prints "survived" once past the fault and exits 0; a crash ends it with Wine's report.

#include <cstdio>
#include <cstring>

#include "WindowsApi.h"

namespace {

// volatile: the compiler must not reason the write away.
int* volatile TheNull = nullptr;

LRESULT CALLBACK FaultingProc(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
  if (AMessage == WM_DESTROY) *TheNull = 1;
  return DefWindowProcW(AWindow, AMessage, AWParam, ALParam);
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc == 2 ? argv[1] : "";
  if (std::strcmp(mode, "callback") == 0) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &FaultingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FaultProbe";
    HWND window = RegisterClassW(&wc) != 0
                      ? CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10,
                                        nullptr, nullptr, wc.hInstance, nullptr)
                      : nullptr;
    if (window == nullptr) {
      std::fprintf(stderr, "fault_probe: no window (%lu)\n", GetLastError());
      return 2;
    }
    DestroyWindow(window);
  } else if (std::strcmp(mode, "unhandled") == 0) {
    *TheNull = 2;
  } else if (std::strcmp(mode, "freed-twice") == 0) {
    void* volatile block = HeapAlloc(GetProcessHeap(), 0, 24);
    HeapFree(GetProcessHeap(), 0, block);
    HeapFree(GetProcessHeap(), 0, block);
  } else if (std::strcmp(mode, "none") != 0) {
    std::fprintf(stderr, "usage: fault_probe none|callback|unhandled|freed-twice\n");
    return 2;
  }
  std::printf("survived\n");
  return 0;
}
