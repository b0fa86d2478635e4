// pastesteps.exe: what each call of a paste costs on this platform, for texts
// of the sizes given. A box of its own holds the text (in-process, so any size
// goes in); then, REPEAT times each, the calls a paste makes are timed one by
// one, beside a memcpy of the same bytes: first as Vantrel makes them (the text
// read into a buffer of its own, then copied into a zero-initialised block),
// then as the floor does (the text read straight into the block). Both open the
// clipboard with a window of their own, as the two programs do. No Ctrl+V is
// sent: it would land in whatever has the focus.
//
//   pastesteps.exe REPEAT SIZE [SIZE ...]
//
// Prints one line per size: "size N" followed by "CALL NS" pairs, each the
// median over the repetitions, in nanoseconds.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSteps = 14;
const char* const kNames[kSteps] = {"GetWindowTextLengthA",
                                    "malloc+GetWindowTextA",
                                    "GlobalAlloc(ZEROINIT)+Lock",
                                    "memcpy-into-block",
                                    "OpenClipboard",
                                    "EmptyClipboard",
                                    "SetClipboardData",
                                    "CloseClipboard",
                                    "memcpy",
                                    "floor:GlobalAlloc+GetWindowTextA",
                                    "floor:OpenClipboard",
                                    "floor:EmptyClipboard",
                                    "floor:SetClipboardData",
                                    "floor:CloseClipboard"};
LARGE_INTEGER g_frequency;

long long Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart * 1000000000LL / g_frequency.QuadPart;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int repeat = std::atoi(argv[1]);
  QueryPerformanceFrequency(&g_frequency);
  HWND owner = CreateWindowExA(0, "STATIC", "PasteSteps", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  HWND box = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 144, 64,
                             owner, nullptr, nullptr, nullptr);
  if (!box) return 1;
  SendMessageA(box, EM_LIMITTEXT, 0, 0);
  for (int a = 2; a < argc; ++a) {
    const size_t size = std::strtoull(argv[a], nullptr, 10);
    // Lines of 78 printable characters and CR LF, as a user's text would be.
    char* text = static_cast<char*>(std::malloc(size + 1));
    char* copy = static_cast<char*>(std::malloc(size + 1));
    if (!text || !copy) return 1;
    for (size_t i = 0; i < size; ++i) {
      const size_t column = i % 80;
      text[i] = column == 78 ? '\r' : column == 79 ? '\n' : static_cast<char>('!' + column);
    }
    text[size] = '\0';
    std::memset(copy, 0, size + 1);
    SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    long long* times = static_cast<long long*>(std::calloc(kSteps * repeat, sizeof(long long)));
    for (int r = 0; r < repeat; ++r) {
      long long* t = times + r * kSteps;
      long long at = Now();
      auto step = [&](int n) {
        const long long now = Now();
        t[n] = now - at;
        at = now;
      };
      const int length = GetWindowTextLengthA(box);
      step(0);
      char* read = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
      GetWindowTextA(box, read, length + 1);
      step(1);
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(length) + 1);
      void* bytes = GlobalLock(block);
      step(2);
      std::memcpy(bytes, read, static_cast<size_t>(length) + 1);
      GlobalUnlock(block);
      step(3);
      OpenClipboard(owner);
      step(4);
      EmptyClipboard();
      step(5);
      if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
      step(6);
      CloseClipboard();
      step(7);
      std::free(read);
      at = Now();
      std::memcpy(copy, text, size + 1);
      step(8);
      if (copy[size / 2] != text[size / 2]) return 1;
      at = Now();
      const int floorLength = GetWindowTextLengthA(box);
      HGLOBAL floorBlock = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(floorLength) + 1);
      char* into = static_cast<char*>(GlobalLock(floorBlock));
      GetWindowTextA(box, into, floorLength + 1);
      GlobalUnlock(floorBlock);
      step(9);
      OpenClipboard(owner);
      step(10);
      EmptyClipboard();
      step(11);
      if (!SetClipboardData(CF_TEXT, floorBlock)) GlobalFree(floorBlock);
      step(12);
      CloseClipboard();
      step(13);
    }
    std::printf("size %llu", static_cast<unsigned long long>(size));
    for (int n = 0; n < kSteps; ++n) {
      long long column[1024];
      const int count = std::min(repeat, 1024);
      for (int r = 0; r < count; ++r) column[r] = times[r * kSteps + n];
      std::nth_element(column, column + count / 2, column + count);
      std::printf(" %s %lld", kNames[n], column[count / 2]);
    }
    std::printf("\n");
    std::fflush(stdout);
    std::free(times);
    std::free(text);
    std::free(copy);
  }
  return 0;
}
