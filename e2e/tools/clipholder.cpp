// clipholder.exe: another program that keeps the clipboard open. It opens the
// clipboard with a window of its own (an open without a window does not keep
// other processes out under Wine), optionally puts TEXT on it, and holds it
// until its window is closed (WM_CLOSE) or, with --ms, for that many
// milliseconds. With --ask, it is a reader that reads one format after another:
// N milliseconds after opening it asks for CF_TEXT (a promised text is asked
// of its owner meanwhile, while this holds the clipboard), appends
// "got <hex of the bytes>" (or "got none") to READY_FILE and lets go.
//
//   clipholder.exe [--ms N | --ask N] READY_FILE [TEXT]
//
// READY_FILE gets "ready <hwnd>" once the clipboard is open and "held <ms>" once
// it has let go: how long it kept the clipboard; the exit code is 0 after a
// normal release, 1 when the clipboard could not be opened.
#include <windows.h>

#include "tool_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT_PTR kReleaseTimer = 1;
constexpr UINT_PTR kAskTimer = 2;
const char* g_readyPath = nullptr;
ULONGLONG g_openedAt = 0;

void AskForText() {
  FILE* out = std::fopen(g_readyPath, "ab");
  if (!out) return;
  HANDLE data = GetClipboardData(CF_TEXT);
  const char* text = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
  std::fprintf(out, "got ");
  if (!text) std::fprintf(out, "none");
  for (const char* c = text; c && *c; ++c) {
    std::fprintf(out, "%02x", static_cast<unsigned char>(*c));
  }
  std::fprintf(out, "\n");
  if (text) GlobalUnlock(data);
  std::fclose(out);
}

LRESULT CALLBACK HolderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER:
      if (wp == kAskTimer) AskForText();
      if (wp == kReleaseTimer || wp == kAskTimer) DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY: {
      CloseClipboard();
      const ULONGLONG held = GetTickCount64() - g_openedAt;
      if (FILE* out = std::fopen(g_readyPath, "ab")) {
        std::fprintf(out, "held %llu\n", static_cast<unsigned long long>(held));
        std::fclose(out);
      }
      PostQuitMessage(0);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

bool PutText(const char* text) {
  size_t n = std::strlen(text);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n + 1);
  if (!block) return false;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return false;
  }
  std::memcpy(p, text, n + 1);
  GlobalUnlock(block);
  if (!SetClipboardData(CF_TEXT, block)) {
    GlobalFree(block);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  UINT ms = 0;
  UINT_PTR timer = kReleaseTimer;
  if (argc > 2 && (!std::strcmp(argv[1], "--ms") || !std::strcmp(argv[1], "--ask"))) {
    if (!std::strcmp(argv[1], "--ask")) timer = kAskTimer;
    ms = static_cast<UINT>(std::strtoul(argv[2], nullptr, 10));
    i = 3;
  }
  if (argc - i < 1 || argc - i > 2) {
    std::fprintf(stderr, "usage: clipholder.exe [--ms N | --ask N] READY_FILE [TEXT]\n");
    return 2;
  }
  HWND hwnd = MakeToolWindow("VantrelTestClipHolder", "ClipHolder", HolderProc, WS_OVERLAPPED, 0, 0,
                             100, 100);
  if (!hwnd || !OpenClipboard(hwnd)) return 1;
  g_openedAt = GetTickCount64();
  if (argc - i == 2) {
    EmptyClipboard();
    if (!PutText(argv[i + 1])) return 1;
  }
  g_readyPath = argv[i];
  if (ms) SetTimer(hwnd, timer, ms, nullptr);
  FILE* ready = std::fopen(argv[i], "wb");
  if (!ready) return 2;
  WriteReady(ready, hwnd);
  std::fclose(ready);
  RunMessageLoop();
  return 0;
}
