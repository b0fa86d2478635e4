// receiver.exe: the application a paste lands in. A plain window that, on
// Ctrl+V, reads CF_TEXT (or, with "unicode", CF_UNICODETEXT, as most
// applications ask for) from the clipboard and appends what it got to a log;
// every character it is typed is logged too, so a test can tell a real paste
// from stray keys. Like the system's edit control it opens the clipboard once
// per Ctrl+V and pastes nothing when another program holds it.
//
//   receiver.exe LOG_FILE [unicode | unread]
//
// With "unread" it is an application busy elsewhere: it takes the keys of a
// Ctrl+V (the scan records below) and never gets round to reading the clipboard.
//
// Log records, appended and flushed one at a time:
//   paste <ms> ok <n> <queued>\n<n bytes>\n
//                                    the clipboard's CF_TEXT, up to its zero
//                                    (CF_UNICODETEXT: its UTF-16LE bytes); <queued> is
//                                    the V's message time, when the key was put in the
//                                    input stream (the low 32 bits of the tick count):
//                                    <ms> - <queued> is how long the V waited for us
//   paste <ms> busy 0 <queued>\n\n    another program held the clipboard open; right
//                                    before it, "holder <ms> <pid> <class>\n": the
//                                    process and window class it was opened with, as
//                                    seen just after the try (0 - when it is no longer
//                                    open, or was opened without a window)
//   paste <ms> none 0 <queued>\n\n    no text on the clipboard; right before it,
//                                    "owner <ms> <pid> <class> <formats>\n": the
//                                    clipboard's owner and how many formats it has
//   char <ms> <code>\n                a WM_CHAR
//   key <ms> <code> <mods>\n          a function key went down: F11 and F12 as a test's
//                                     mark in the stream of keys, F1-F10 when a press
//                                     reached this window instead of a hotkey; <mods>
//                                     1 Ctrl, 2 Shift, 4 Alt as held at that moment
//   scan <ms> <code> <up> <scan> <ext>\n
//                                     a key message of Ctrl or V: <up> 1 for a release,
//                                     <scan> bits 16-23 of its lParam, <ext> bit 24
// <ms> is GetTickCount64(). The first line written is "ready <hwnd>".
#include <windows.h>

#include "tool_window.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

FILE* g_log = nullptr;
bool g_unicode = false;
bool g_unread = false;

// The text's bytes up to its zero, which must lie within the block.
size_t TextBytes(const char* text, size_t size) {
  if (!g_unicode) return strnlen(text, size);
  const auto* units = reinterpret_cast<const wchar_t*>(text);
  return wcsnlen(units, size / sizeof(wchar_t)) * sizeof(wchar_t);
}

// "<pid> <class>" of a window, "0 -" for none; a class name's blanks as '_'.
void LogWindow(HWND window) {
  DWORD process = 0;
  char name[128] = "-";
  if (window) {
    GetWindowThreadProcessId(window, &process);
    if (GetClassNameA(window, name, sizeof name) <= 0) std::strcpy(name, "?");
    for (char* c = name; *c; ++c) {
      if (*c == ' ') *c = '_';
    }
  }
  std::fprintf(g_log, "%lu %s", static_cast<unsigned long>(process), name);
}

void LogPaste(HWND hwnd) {
  const unsigned long long now = GetTickCount64();
  const unsigned long queued = static_cast<unsigned long>(GetMessageTime());
  if (!OpenClipboard(hwnd)) {
    // Who holds it: asked at once, before the holder lets go.
    HWND holder = GetOpenClipboardWindow();
    std::fprintf(g_log, "holder %llu ", now);
    LogWindow(holder);
    std::fprintf(g_log, "\npaste %llu busy 0 %lu\n\n", now, queued);
    std::fflush(g_log);
    return;
  }
  HANDLE data = GetClipboardData(g_unicode ? CF_UNICODETEXT : CF_TEXT);
  const char* text = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
  if (!text) {
    std::fprintf(g_log, "owner %llu ", now);
    LogWindow(GetClipboardOwner());
    std::fprintf(g_log, " %d\npaste %llu none 0 %lu\n\n", CountClipboardFormats(), now, queued);
  } else {
    size_t size = GlobalSize(data);
    size_t n = TextBytes(text, size);
    std::fprintf(g_log, "paste %llu ok %llu %lu\n", now, static_cast<unsigned long long>(n),
                 queued);
    std::fwrite(text, 1, n, g_log);
    std::fputc('\n', g_log);
    GlobalUnlock(data);
  }
  CloseClipboard();
  std::fflush(g_log);
}

void LogKey(WPARAM key) {
  const unsigned mods = (GetKeyState(VK_CONTROL) < 0 ? 1u : 0u) |
                        (GetKeyState(VK_SHIFT) < 0 ? 2u : 0u) |
                        (GetKeyState(VK_MENU) < 0 ? 4u : 0u);
  std::fprintf(g_log, "key %llu %u %u\n", GetTickCount64(), static_cast<unsigned>(key), mods);
  std::fflush(g_log);
}

// What a program that forwards keys by scan code (a remote desktop client) sees
// of the keys of a paste.
void LogScan(UINT msg, WPARAM key, LPARAM lp) {
  if (key != VK_CONTROL && key != 'V') return;
  const bool up = msg == WM_KEYUP || msg == WM_SYSKEYUP;
  std::fprintf(g_log, "scan %llu %u %u %u %u\n", GetTickCount64(), static_cast<unsigned>(key),
               up ? 1u : 0u, static_cast<unsigned>((lp >> 16) & 0xFF),
               static_cast<unsigned>((lp >> 24) & 1));
  std::fflush(g_log);
}

LRESULT CALLBACK ReceiverProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= WM_KEYDOWN && msg <= WM_SYSKEYUP) LogScan(msg, wp, lp);
  switch (msg) {
    case WM_KEYDOWN:
      if (wp == 'V' && GetKeyState(VK_CONTROL) < 0 && !g_unread) LogPaste(hwnd);
      if (wp >= VK_F1 && wp <= VK_F12) LogKey(wp);
      return 0;
    case WM_SYSKEYDOWN:  // F10, and keys with Alt
      if (wp >= VK_F1 && wp <= VK_F12) LogKey(wp);
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_CHAR:
      std::fprintf(g_log, "char %llu %u\n", GetTickCount64(), static_cast<unsigned>(wp));
      std::fflush(g_log);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc == 3 ? argv[2] : "";
  g_unicode = !std::strcmp(mode, "unicode");
  g_unread = !std::strcmp(mode, "unread");
  if (argc != 2 && !(argc == 3 && (g_unicode || g_unread))) {
    std::fprintf(stderr, "usage: receiver.exe LOG_FILE [unicode | unread]\n");
    return 2;
  }
  g_log = std::fopen(argv[1], "ab");
  if (!g_log) return 2;
  // Top left, clear of Vantrel's centred window on a 1024 x 768 screen.
  HWND hwnd = MakeToolWindow("VantrelTestReceiver", "Receiver", ReceiverProc,
                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 160);
  if (!hwnd) return 1;
  WriteReady(g_log, hwnd);
  RunMessageLoop();
  std::fclose(g_log);
  return 0;
}
