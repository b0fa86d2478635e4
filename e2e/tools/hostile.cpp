// hostile.exe: another program that sends Vantrel's windows what any program
// on the desktop may send them, in bulk. Vantrel must keep running, keep its
// texts and paste nothing because of it.
//
//   hostile.exe REPORT_FILE SEED ROUNDS [ID ...]
//
// In this order, each step's counts appended to REPORT_FILE when it is done:
//   feedback  ROUNDS times, to the main window and to each child: message
//             0x8075 with random wParam and lParam, once sent and once posted.
//             A value whose low 32 bits are 33001-33010 (an identifier the
//             program hands out for its keys) is drawn again: a real key's
//             identifier is that key's press, whoever sends it.
//   zero      0x8075 with wParam 0, and with each ID, to every child.
//   hotkey    WM_HOTKEY to the main window, posted and sent, with identifiers
//             out of the program's range (0, 1, 33000, 33011, 0x7FFFFFFF,
//             0xFFFFFFFF, ROUNDS random ones) and with each ID (identifiers in
//             the range whose keys the program could not register), each with
//             a random lParam.
//   settext   WM_SETTEXT of 2 MiB to each text box, which cannot be carried
//             between processes: every send is expected to fail.
// The last line is "done".
//
//   hostile.exe REPORT_FILE close
//
// WM_CLOSE sent, WM_SYSCOMMAND SC_CLOSE sent and WM_CLOSE posted to every
// child of the window: "close sent N failed F posted P failed Q". Then "done".
//
//   hostile.exe REPORT_FILE flood MILLISECONDS ID sent|posted|both [close|quit]
//
// For MILLISECONDS, presses of the key whose identifier is ID as fast as they
// go (each thread yields the processor between two, so that on a machine of
// two cores the asker below gets to run): one thread sends them, or posts
// them, or one of each, each in turn
// WM_HOTKEY to the window and the notification 0x8075 to its first label
// (child 100). A third
// thread asks F2's box (child 120) for its text with WM_GETTEXT every 20 ms.
// With close (quit), WM_CLOSE (WM_QUIT) is posted to the window half-way, and
// the times until the window is hidden (its destruction has begun) and until
// it is gone are noted, watched for up to kWatchAfterMs past the flood's end.
// Lines: "flood sent N slowest S posted P asks A longest L wrong W" (S the
// longest a send waited, L the longest an answer took, both in ms, until the
// end was posted; W the answers that were not F2's text as it was before),
// then "hidden after H" (ms) or "hidden never", "gone after G" or "gone
// never", then "done".
//
// Exit code 0 when all of it was sent, 2 for bad usage, 3 when no Vantrel
// window was found.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/slots.h"
#include "desktop/controls.h"
#include "desktop/hotkeys.h"

namespace {

using vantrel::kFeedbackMessage;
constexpr std::uint32_t kFirstId = vantrel::kFirstHotkeyId;
constexpr std::uint32_t kLastId = kFirstId + vantrel::kSlotCount - 1;
constexpr UINT kTimeoutMs = 5000;
// The oversized send never gets an answer: it fails when this runs out.
constexpr UINT kOversizedTimeoutMs = 1000;
constexpr std::size_t kOversized = 2u << 20;

FILE* g_report = nullptr;
std::uint64_t g_state = 0;

// xorshift64*: the same seed gives the same messages on every run.
std::uint64_t Random() {
  g_state ^= g_state >> 12;
  g_state ^= g_state << 25;
  g_state ^= g_state >> 27;
  return g_state * 2685821657736338717ull;
}

WPARAM RandomOutsideIds() {
  for (;;) {
    const auto value = static_cast<WPARAM>(Random());
    const auto low = static_cast<std::uint32_t>(value);
    if (low < kFirstId || low > kLastId) return value;
  }
}

struct Counts {
  unsigned sent = 0, sendFailed = 0, posted = 0, postFailed = 0;
};

void SendAndPost(HWND target, UINT message, WPARAM wParam, LPARAM lParam, Counts& counts) {
  DWORD_PTR result = 0;
  ++counts.sent;
  if (!SendMessageTimeoutA(target, message, wParam, lParam, SMTO_ABORTIFHUNG, kTimeoutMs,
                           &result)) {
    ++counts.sendFailed;
  }
  ++counts.posted;
  if (!PostMessageA(target, message, wParam, lParam)) ++counts.postFailed;
}

void Report(const char* step, const Counts& counts) {
  std::fprintf(g_report, "%s sent %u failed %u posted %u failed %u at %llu ms\n", step, counts.sent,
               counts.sendFailed, counts.posted, counts.postFailed, GetTickCount64());
  std::fflush(g_report);
}

std::string ClassOf(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

BOOL CALLBACK FindMain(HWND hwnd, LPARAM param) {
  char title[64] = {};
  GetWindowTextA(hwnd, title, sizeof title);
  if (std::strcmp(title, "Vantrel") == 0 && ClassOf(hwnd) != "#32770") {
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
  }
  return TRUE;
}

std::atomic<bool> g_flooding{true};
// Once the end is posted, what is sent no longer counts: the window is going.
std::atomic<bool> g_ending{false};

struct Flood {
  HWND main = nullptr;
  HWND label = nullptr;
  WPARAM id = 0;
  unsigned sent = 0, posted = 0, asks = 0, wrong = 0;
  ULONGLONG slowestSend = 0, longestAnswer = 0;
  char expected[256] = {};
};

DWORD WINAPI SendPresses(void* param) {
  auto* flood = static_cast<Flood*>(param);
  for (unsigned n = 0; g_flooding; ++n) {
    DWORD_PTR result = 0;
    const ULONGLONG start = GetTickCount64();
    if (n % 2) {
      SendMessageTimeoutA(flood->label, kFeedbackMessage, flood->id, 0, SMTO_ABORTIFHUNG,
                          kTimeoutMs, &result);
    } else {
      SendMessageTimeoutA(flood->main, WM_HOTKEY, flood->id, 0, SMTO_ABORTIFHUNG, kTimeoutMs,
                          &result);
    }
    const ULONGLONG took = GetTickCount64() - start;
    if (g_ending) continue;
    if (took > flood->slowestSend) flood->slowestSend = took;
    ++flood->sent;
    SwitchToThread();  // as fast as it goes, without keeping the asker off the processor
  }
  return 0;
}

DWORD WINAPI PostPresses(void* param) {
  auto* flood = static_cast<Flood*>(param);
  for (unsigned n = 0; g_flooding; ++n) {
    if (!PostMessageA(n % 2 ? flood->label : flood->main, n % 2 ? kFeedbackMessage : WM_HOTKEY,
                      flood->id, 0)) {
      Sleep(1);  // the queue is full: a moment for it to drain
      continue;
    }
    ++flood->posted;
    SwitchToThread();
  }
  return 0;
}

DWORD WINAPI AskForText(void* param) {
  auto* flood = static_cast<Flood*>(param);
  const HWND box = GetDlgItem(flood->main, 120);
  while (g_flooding) {
    char text[256] = {};
    DWORD_PTR result = 0;
    const ULONGLONG start = GetTickCount64();
    SendMessageTimeoutA(box, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, kTimeoutMs, &result);
    const ULONGLONG took = GetTickCount64() - start;
    if (g_ending) break;
    if (took > flood->longestAnswer) flood->longestAnswer = took;
    if (std::strcmp(text, flood->expected) != 0) ++flood->wrong;
    ++flood->asks;
    Sleep(20);
  }
  return 0;
}

int RunFlood(HWND main, unsigned milliseconds, WPARAM id, const char* kinds, const char* end) {
  Flood flood;
  flood.main = main;
  flood.label = GetDlgItem(main, 100);
  flood.id = id;
  DWORD_PTR got = 0;
  SendMessageTimeoutA(GetDlgItem(main, 120), WM_GETTEXT, sizeof flood.expected,
                      reinterpret_cast<LPARAM>(flood.expected), SMTO_ABORTIFHUNG, kTimeoutMs, &got);
  HANDLE threads[3];
  DWORD count = 0;
  threads[count++] = CreateThread(nullptr, 0, AskForText, &flood, 0, nullptr);
  if (std::strcmp(kinds, "posted") != 0) {
    threads[count++] = CreateThread(nullptr, 0, SendPresses, &flood, 0, nullptr);
  }
  if (std::strcmp(kinds, "sent") != 0) {
    threads[count++] = CreateThread(nullptr, 0, PostPresses, &flood, 0, nullptr);
  }
  const ULONGLONG start = GetTickCount64();
  ULONGLONG endedAt = 0, hiddenAt = 0;
  bool ended = false;
  auto noteHidden = [&] {
    if (ended && !hiddenAt && !IsWindowVisible(main)) hiddenAt = GetTickCount64();
  };
  while (GetTickCount64() - start < milliseconds) {
    if (end && !ended && GetTickCount64() - start >= milliseconds / 2) {
      g_ending = true;
      PostMessageA(main, std::strcmp(end, "quit") == 0 ? WM_QUIT : WM_CLOSE, 0, 0);
      endedAt = GetTickCount64();
      ended = true;
    }
    noteHidden();
    if (ended && !IsWindow(main)) break;
    Sleep(1);
  }
  g_flooding = false;
  WaitForMultipleObjects(count, threads, TRUE, 2 * kTimeoutMs);
  // Wine's X11 driver, with no window manager, holds a window's hiding for
  // two seconds: its destruction may end after the flood.
  constexpr ULONGLONG kWatchAfterMs = 5000;
  const ULONGLONG watchUntil = GetTickCount64() + kWatchAfterMs;
  while (ended && (!hiddenAt || IsWindow(main)) && GetTickCount64() < watchUntil) {
    noteHidden();
    Sleep(1);
  }
  const ULONGLONG goneAt = GetTickCount64();
  std::fprintf(g_report, "flood sent %u slowest %llu posted %u asks %u longest %llu wrong %u\n",
               flood.sent, flood.slowestSend, flood.posted, flood.asks, flood.longestAnswer,
               flood.wrong);
  if (ended && hiddenAt) {
    std::fprintf(g_report, "hidden after %llu\n", hiddenAt - endedAt);
  } else if (ended) {
    std::fprintf(g_report, "hidden never\n");
  }
  if (ended && !IsWindow(main)) {
    std::fprintf(g_report, "gone after %llu\n", goneAt - endedAt);
  } else if (ended) {
    std::fprintf(g_report, "gone never\n");
  }
  std::fprintf(g_report, "done\n");
  std::fclose(g_report);
  return 0;
}

int CloseChildren(HWND main) {
  Counts close;
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    DWORD_PTR result = 0;
    for (UINT message : {WM_CLOSE, WM_SYSCOMMAND}) {
      ++close.sent;
      if (!SendMessageTimeoutA(child, message, message == WM_SYSCOMMAND ? SC_CLOSE : 0, 0,
                               SMTO_ABORTIFHUNG, kTimeoutMs, &result)) {
        ++close.sendFailed;
      }
    }
    ++close.posted;
    if (!PostMessageA(child, WM_CLOSE, 0, 0)) ++close.postFailed;
  }
  Report("close", close);
  std::fprintf(g_report, "done\n");
  std::fclose(g_report);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool close = argc == 3 && std::strcmp(argv[2], "close") == 0;
  const bool flood = argc >= 6 && std::strcmp(argv[2], "flood") == 0;
  if (argc < 4 && !close) {
    std::fprintf(
        stderr,
        "usage: hostile.exe REPORT_FILE SEED ROUNDS [ID ...]\n"
        "       hostile.exe REPORT_FILE close\n"
        "       hostile.exe REPORT_FILE flood MILLISECONDS ID sent|posted|both [close|quit]\n");
    return 2;
  }
  g_report = std::fopen(argv[1], "ab");
  if (!g_report) return 2;
  if (close || flood) {
    HWND main = nullptr;
    EnumWindows(FindMain, reinterpret_cast<LPARAM>(&main));
    if (!main) {
      std::fprintf(stderr, "hostile: no Vantrel window\n");
      return 3;
    }
    if (close) return CloseChildren(main);
    return RunFlood(main, static_cast<unsigned>(std::strtoul(argv[3], nullptr, 0)),
                    static_cast<WPARAM>(std::strtoull(argv[4], nullptr, 0)), argv[5],
                    argc > 6 ? argv[6] : nullptr);
  }
  g_state = std::strtoull(argv[2], nullptr, 0) | 1;
  const unsigned rounds = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 0));
  std::vector<WPARAM> ids;
  for (int i = 4; i < argc; ++i)
    ids.push_back(static_cast<WPARAM>(std::strtoull(argv[i], nullptr, 0)));

  HWND main = nullptr;
  EnumWindows(FindMain, reinterpret_cast<LPARAM>(&main));
  if (!main) {
    std::fprintf(stderr, "hostile: no Vantrel window\n");
    return 3;
  }
  std::vector<HWND> windows = {main};
  std::vector<HWND> boxes;
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    windows.push_back(child);
    if (_stricmp(ClassOf(child).c_str(), "Edit") == 0) boxes.push_back(child);
  }
  std::fprintf(g_report, "windows %u boxes %u at %llu ms\n", static_cast<unsigned>(windows.size()),
               static_cast<unsigned>(boxes.size()), GetTickCount64());

  Counts feedback;
  for (unsigned round = 0; round < rounds; ++round) {
    for (HWND target : windows) {
      const WPARAM wParam = RandomOutsideIds();
      SendAndPost(target, kFeedbackMessage, wParam, static_cast<LPARAM>(Random()), feedback);
    }
  }
  Report("feedback", feedback);

  Counts zero;
  for (HWND target : windows) {
    SendAndPost(target, kFeedbackMessage, 0, 0, zero);
    for (WPARAM id : ids) SendAndPost(target, kFeedbackMessage, id, 0, zero);
  }
  Report("zero", zero);

  std::vector<WPARAM> hotkeys = {0, 1, kFirstId - 1, kLastId + 1, 0x7FFFFFFF, 0xFFFFFFFF};
  for (unsigned n = 0; n < rounds; ++n) hotkeys.push_back(RandomOutsideIds());
  hotkeys.insert(hotkeys.end(), ids.begin(), ids.end());
  Counts hotkey;
  for (WPARAM id : hotkeys) SendAndPost(main, WM_HOTKEY, id, static_cast<LPARAM>(Random()), hotkey);
  Report("hotkey", hotkey);

  std::string big(kOversized, 'H');
  unsigned carried = 0;
  for (HWND box : boxes) {
    DWORD_PTR result = 0;
    SetLastError(0);
    if (SendMessageTimeoutA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(big.c_str()),
                            SMTO_ABORTIFHUNG, kOversizedTimeoutMs, &result)) {
      ++carried;
    }
  }
  std::fprintf(g_report, "settext sent %u carried %u at %llu ms\n",
               static_cast<unsigned>(boxes.size()), carried, GetTickCount64());
  std::fprintf(g_report, "done\n");
  std::fclose(g_report);
  return 0;
}
