// clipwatcher.exe: another program that reads the clipboard on every change, as
// clipboard history and most clipboard managers do. A hidden window listens
// with AddClipboardFormatListener; on each WM_CLIPBOARDUPDATE it opens the
// clipboard (a few tries a short while apart while another program holds it),
// asks for CF_UNICODETEXT (a promised text is rendered by its owner for this
// request), copies it, closes the clipboard and logs what it got.
//
//   clipwatcher.exe LOG_FILE all|honour
//
// "all" reads every change. "honour" first looks for the registered formats by
// which a program asks such readers to leave its content alone, and skips the
// content when it finds one: "ExcludeClipboardContentFromMonitorProcessing"
// (any data, looked at without opening the clipboard), or
// "CanIncludeInClipboardHistory" / "CanUploadToCloudClipboard" holding the
// DWORD 0.
//
// Log lines, appended and flushed one at a time:
//   ready <hwnd>
//   read <ms> <seq> <tries> ok <hex>   the text's UTF-16LE bytes up to its zero,
//                                      in hex (empty for an empty text)
//   read <ms> <seq> <tries> none       no text, or the owner rendered none
//   read <ms> <seq> <tries> busy       still held by another program after the tries
//   skip <ms> <seq> exclude|history|cloud
// <ms> is GetTickCount64() when the change was handled, <seq>
// GetClipboardSequenceNumber() then, <tries> the OpenClipboard calls it took.
#include <windows.h>

#include "tool_window.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// How managers treat a busy clipboard: try again a few times, a little later.
constexpr int kOpenTries = 5;
constexpr DWORD kRetryMs = 10;

FILE* g_log = nullptr;
bool g_honour = false;
UINT g_exclude = 0;
UINT g_history = 0;
UINT g_cloud = 0;

int OpenWithRetries(HWND hwnd) {
  for (int tries = 1; tries <= kOpenTries; ++tries) {
    if (OpenClipboard(hwnd)) return tries;
    if (tries < kOpenTries) Sleep(kRetryMs);
  }
  return 0;
}

// Whether the (open) clipboard holds the format as a DWORD 0, the way a program
// says "not this one". Asking renders a promised marker.
bool SaysNo(UINT format) {
  if (!format || !IsClipboardFormatAvailable(format)) return false;
  HANDLE data = GetClipboardData(format);
  if (!data || GlobalSize(data) < sizeof(DWORD)) return false;
  const auto* value = static_cast<const DWORD*>(GlobalLock(data));
  if (!value) return false;
  const bool no = *value == 0;
  GlobalUnlock(data);
  return no;
}

void LogTextHex(const wchar_t* text, size_t units) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < units * sizeof(wchar_t); ++i) std::fprintf(g_log, "%02x", bytes[i]);
}

void ReadChange(HWND hwnd) {
  const unsigned long long now = GetTickCount64();
  const DWORD seq = GetClipboardSequenceNumber();
  if (g_honour && g_exclude && IsClipboardFormatAvailable(g_exclude)) {
    std::fprintf(g_log, "skip %llu %lu exclude\n", now, static_cast<unsigned long>(seq));
    std::fflush(g_log);
    return;
  }
  const int tries = OpenWithRetries(hwnd);
  if (!tries) {
    std::fprintf(g_log, "read %llu %lu %d busy\n", now, static_cast<unsigned long>(seq),
                 kOpenTries);
    std::fflush(g_log);
    return;
  }
  const char* skip = nullptr;
  if (g_honour) {
    if (SaysNo(g_history)) {
      skip = "history";
    } else if (SaysNo(g_cloud)) {
      skip = "cloud";
    }
  }
  if (skip) {
    CloseClipboard();
    std::fprintf(g_log, "skip %llu %lu %s\n", now, static_cast<unsigned long>(seq), skip);
    std::fflush(g_log);
    return;
  }
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (!text) {
    CloseClipboard();
    std::fprintf(g_log, "read %llu %lu %d none\n", now, static_cast<unsigned long>(seq), tries);
    std::fflush(g_log);
    return;
  }
  // Copied before the clipboard is given back, as a manager keeps its own copy.
  const size_t units = wcsnlen(text, GlobalSize(data) / sizeof(wchar_t));
  wchar_t* copy = new wchar_t[units + 1];
  std::wmemcpy(copy, text, units);
  copy[units] = L'\0';
  GlobalUnlock(data);
  CloseClipboard();
  std::fprintf(g_log, "read %llu %lu %d ok ", now, static_cast<unsigned long>(seq), tries);
  LogTextHex(copy, units);
  std::fputc('\n', g_log);
  std::fflush(g_log);
  delete[] copy;
}

LRESULT CALLBACK WatcherProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLIPBOARDUPDATE:
      ReadChange(hwnd);
      return 0;
    case WM_DESTROY:
      RemoveClipboardFormatListener(hwnd);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "all") && std::strcmp(argv[2], "honour"))) {
    std::fprintf(stderr, "usage: clipwatcher.exe LOG_FILE all|honour\n");
    return 2;
  }
  g_honour = !std::strcmp(argv[2], "honour");
  g_exclude = RegisterClipboardFormatA("ExcludeClipboardContentFromMonitorProcessing");
  g_history = RegisterClipboardFormatA("CanIncludeInClipboardHistory");
  g_cloud = RegisterClipboardFormatA("CanUploadToCloudClipboard");
  g_log = std::fopen(argv[1], "ab");
  if (!g_log) return 2;
  // Never shown: a manager sits in the background and never takes the focus.
  HWND hwnd = MakeToolWindow("VantrelTestClipWatcher", "ClipWatcher", WatcherProc, WS_OVERLAPPED, 0,
                             0, 100, 100);
  if (!hwnd || !AddClipboardFormatListener(hwnd)) return 1;
  WriteReady(g_log, hwnd);
  RunMessageLoop();
  std::fclose(g_log);
  return 0;
}
