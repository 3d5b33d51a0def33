// set_clipboard < TEXT: puts the UTF-8 text read from stdin on the clipboard as CF_UNICODETEXT, as
// a Windows program copies, and exits 0; 1 when the clipboard cannot be had. Under Wine a text
// set this way is the Windows clipboard's own: it never passes through X, which caps what it
// hands on at about 256 KB.

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "WindowsApi.h"

namespace {

std::string ReadAll(FILE* AFile) {
  std::string bytes;
  char chunk[1 << 16];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), AFile)) > 0;) bytes.append(chunk, n);
  return bytes;
}

}  // namespace

int main() {
  _setmode(_fileno(stdin), _O_BINARY);
  const std::string utf8 = ReadAll(stdin);
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (units == 0 && !utf8.empty()) {
    std::fprintf(stderr, "set_clipboard: the input is not UTF-8\n");
    return 1;
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (static_cast<SIZE_T>(units) + 1) * sizeof(wchar_t));
  auto* chars = block != nullptr ? static_cast<wchar_t*>(GlobalLock(block)) : nullptr;
  if (chars == nullptr) {
    std::fprintf(stderr, "set_clipboard: no memory for %d characters\n", units);
    return 1;
  }
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), chars, units);
  chars[units] = L'\0';
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr)) {
    std::fprintf(stderr, "set_clipboard: cannot open the clipboard\n");
    GlobalFree(block);
    return 1;
  }
  EmptyClipboard();
  // The system owns the block from here on.
  const bool set = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  CloseClipboard();
  if (!set) {
    std::fprintf(stderr, "set_clipboard: SetClipboardData failed (%lu)\n", GetLastError());
    GlobalFree(block);
    return 1;
  }
  return 0;
}
