// pastesteps.exe: what each call of a paste costs on this platform, for texts
// of the sizes given, timed on the program's own code, linked in: ReadContent
// (desktop/window_ops.cpp), OfferClipboardText and RenderOfferedText
// (desktop/clipboard.cpp). No Ctrl+V is sent: it would land in whatever has
// the focus.
//
// A second thread of this process is the program: it has a main window, the
// clipboard's owner, and a box of its own under it (in-process, so any size
// goes in), both in the control registry (desktop/controls.cpp) as the
// program's are. At a press it times ReadContent and OfferClipboardText; in
// WM_RENDERFORMAT it times RenderOfferedText. The main thread is the reader:
// it opens the clipboard with its window and asks for one format, which makes
// the system send WM_RENDERFORMAT to the owner's thread. The render has to
// come from another thread than the reader's: on the same thread the message
// would be a direct call and its cost would not show. The reader's
// GetClipboardData less the owner's RenderOfferedText and less the reader's
// GetClipboardData of the same text already on the clipboard (put there for
// good with RenderOfferedTextForGood) is what the message itself costs
// (delivery and the switches between the threads). After each read the reader
// empties the clipboard (not timed), as pastetimer.exe does.
//
// Under Wine a process hands its own GetClipboardData what it put on the
// clipboard itself, so a reader thread does not pay the copy of the text from
// the wineserver that another application pays. The reads are therefore timed
// a second time by a reader process (this exe, started with --reader).
//
// Each press is read once by a reader asking for CF_UNICODETEXT, as most
// applications do, and once by one asking for CF_TEXT.
//
//   pastesteps.exe REPEAT SIZE [SIZE ...]
//
// Prints one line per size: "size N" followed by "CALL NS" pairs, each the
// median over the repetitions, in nanoseconds:
//   ReadContent, OfferClipboardText      the press (every press of the size)
//   OfferClipboardText:CALL              OfferClipboardText's own calls, as it
//                                        notes them (VANTREL_CALL_DONE, this
//                                        exe is built with VANTREL_CALL_TIMES):
//                                        each name's time in a press, added
//                                        up; OfferClipboardText:CALL:calls is
//                                        how many times a press made it
//   memcpy                               SIZE bytes between buffers in memory
//   FORMAT:reader:CALL                   the reader thread's OpenClipboard,
//                                        GetClipboardData, GlobalLock+read,
//                                        CloseClipboard
//   FORMAT:owner:RenderOfferedText       inside that GetClipboardData
//   FORMAT:message                       what is left of it
//   FORMAT:process:...                   the same for the reader process
//   FORMAT:ready:reader:CALL, FORMAT:ready:process:reader:CALL
//                                        the reads of a text already there
// with FORMAT CF_UNICODETEXT or CF_TEXT; then "failed N", the presses not
// taken and the reads that did not get the whole text.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#include "../../e2e/tools/tool_window.h"
#include "desktop/clipboard.h"
#include "desktop/controls.h"
#include "desktop/fatal.h"
#include "desktop/timing.h"
#include "desktop/window_ops.h"

// ReadContent and the registry end the program this way; so does this tool.
[[noreturn]] void vantrel::FatalError(const char* what) {
  std::fprintf(stderr, "pastesteps: %s\n", what);
  std::exit(1);
}

namespace {

using vantrel::FindForm;

constexpr vantrel::FormNumber kForm = 1;
constexpr vantrel::ControlNumber kWindow = 0;
constexpr vantrel::ControlNumber kBox = 1;

constexpr UINT kSetText = WM_APP + 1;  // lParam: the text for the box
constexpr UINT kPress = WM_APP + 2;    // lParam: two times; answers whether the clipboard took it
constexpr UINT kPut = WM_APP + 3;      // the press, and every format put for good at once

constexpr int kFormats = 2;
const UINT kFormat[kFormats] = {CF_UNICODETEXT, CF_TEXT};
const char* const kFormatName[kFormats] = {"CF_UNICODETEXT", "CF_TEXT"};

// The columns of one repetition: the press (its two calls, then the calls
// OfferClipboardText notes, by name), then per format the reads.
constexpr int kMostCallNames = 16;
enum Press { kReadContent, kOffer, kOfferCalls, kPressSteps = kOfferCalls + kMostCallNames };
enum Read {
  kOpen,
  kGet,
  kRender,
  kMessage,
  kRead,
  kClose,
  kProcessOpen,
  kProcessGet,
  kProcessRender,
  kProcessMessage,
  kProcessRead,
  kReadyOpen,
  kReadyGet,
  kReadyRead,
  kReadyProcessOpen,
  kReadyProcessGet,
  kReadyProcessRead,
  kReadSteps
};
const char* const kReadNames[kReadSteps] = {"reader:OpenClipboard",
                                            "reader:GetClipboardData",
                                            "owner:RenderOfferedText",
                                            "message",
                                            "reader:GlobalLock+read",
                                            "reader:CloseClipboard",
                                            "process:reader:OpenClipboard",
                                            "process:reader:GetClipboardData",
                                            "process:owner:RenderOfferedText",
                                            "process:message",
                                            "process:reader:GlobalLock+read",
                                            "ready:reader:OpenClipboard",
                                            "ready:reader:GetClipboardData",
                                            "ready:reader:GlobalLock+read",
                                            "ready:process:reader:OpenClipboard",
                                            "ready:process:reader:GetClipboardData",
                                            "ready:process:reader:GlobalLock+read"};
// Per repetition: memcpy, then two presses (one a reader) per format, then the reads.
constexpr int kPressesPerRepeat = 2 * kFormats;
constexpr int kColumns = 1 + kPressesPerRepeat * kPressSteps + kFormats * kReadSteps;

LARGE_INTEGER g_frequency;
std::atomic<long long> g_renderNs{0};
// What the owner window has offered on the clipboard.
vantrel::Offer g_offer;
// The names OfferClipboardText noted, in the order first seen, and how many
// times the last press noted each.
const char* g_callNames[kMostCallNames];
int g_callCounts[kMostCallNames];
int g_callNameCount = 0;

// Adds what the press's OfferClipboardText noted to its columns.
void AddOfferCalls(long long* columns) {
  const vantrel::TimedCall* calls = nullptr;
  const int count = vantrel::TimingCalls(&calls);
  for (int n = 0; n < g_callNameCount; ++n) g_callCounts[n] = 0;
  for (int i = 0; i < count; ++i) {
    int n = 0;
    while (n < g_callNameCount && std::strcmp(g_callNames[n], calls[i].call) != 0) ++n;
    if (n == g_callNameCount) {
      if (n == kMostCallNames) continue;
      g_callNames[g_callNameCount++] = calls[i].call;
      g_callCounts[n] = 0;
    }
    columns[n] += calls[i].ns;
    ++g_callCounts[n];
  }
}

long long Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart * 1000000000LL / g_frequency.QuadPart;
}

// The median of `count` values, `stride` apart from `first`.
long long Median(const long long* first, int count, int stride) {
  long long column[1024];
  count = std::min(count, 1024);
  for (int r = 0; r < count; ++r) column[r] = first[r * stride];
  std::nth_element(column, column + count / 2, column + count);
  return column[count / 2];
}

// The length of the text the reader got, in characters of the format asked
// for, as the application in front reads it.
size_t ReadText(HANDLE data, UINT format) {
  const void* text = data ? GlobalLock(data) : nullptr;
  if (!text) return 0;
  const size_t length = format == CF_UNICODETEXT
                            ? wcsnlen(static_cast<const wchar_t*>(text), GlobalSize(data) / 2)
                            : strnlen(static_cast<const char*>(text), GlobalSize(data));
  GlobalUnlock(data);
  return length;
}

// The program's side: the owner's window procedure, on the owner's thread.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kSetText:
      SetWindowTextA(vantrel::GetWindowHandle(kForm, kBox), reinterpret_cast<const char*>(lParam));
      return 0;
    case kPress: {
      long long* t = reinterpret_cast<long long*>(lParam);
      long long at = Now();
      vantrel::TextCopy text = vantrel::ReadContent(kForm, kBox);
      t[kReadContent] = Now() - at;
      vantrel::TimingCallsBegin();
      at = Now();
      const bool offered = vantrel::OfferClipboardText(g_offer, hwnd, std::move(text));
      t[kOffer] = Now() - at;
      AddOfferCalls(t + kOfferCalls);
      return offered ? 1 : 0;
    }
    case kPut: {
      const bool offered =
          vantrel::OfferClipboardText(g_offer, hwnd, vantrel::ReadContent(kForm, kBox));
      vantrel::RenderOfferedTextForGood(g_offer, hwnd);
      return offered ? 1 : 0;
    }
    case WM_RENDERFORMAT: {
      const long long start = Now();
      vantrel::RenderOfferedText(g_offer, static_cast<UINT>(wParam));
      g_renderNs = Now() - start;
      return 0;
    }
    case WM_RENDERALLFORMATS:
      vantrel::RenderOfferedTextForGood(g_offer, hwnd);
      return 0;
    case WM_DESTROYCLIPBOARD:
      vantrel::DropOfferedText(g_offer);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

struct OwnerStart {
  HANDLE ready;
  HWND window;
};

// Registers the owner's form, window and box, as the program's start-up does.
DWORD WINAPI OwnerThread(LPVOID parameter) {
  OwnerStart* start = static_cast<OwnerStart*>(parameter);
  vantrel::LoadedForm* form = vantrel::LoadForm(kForm, nullptr, 0);
  vantrel::Control* window =
      form ? vantrel::AddControl(*form, kWindow, vantrel::ControlKind::Window) : nullptr;
  vantrel::Control* box =
      form ? vantrel::AddControl(*form, kBox, vantrel::ControlKind::EditBox) : nullptr;
  HWND owner = nullptr;
  if (window && box) {
    window->hwnd = owner = MakeToolWindow("PasteStepsOwner", "PasteStepsOwner", OwnerProc,
                                          WS_OVERLAPPEDWINDOW, 0, 0, 200, 100);
    box->hwnd = owner ? CreateWindowExA(0, "EDIT", "",
                                        WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0,
                                        0, 144, 64, owner, nullptr, nullptr, nullptr)
                      : nullptr;
    if (box->hwnd) SendMessageA(box->hwnd, EM_LIMITTEXT, 0, 0);
  }
  start->window = box && box->hwnd ? owner : nullptr;
  SetEvent(start->ready);  // start is not ours after this
  RunMessageLoop();
  return 0;
}

// The reader process: at each signal it reads the clipboard as the reader thread
// does and leaves its times in memory shared with the exe that started it.
// The shared memory: a command (the format to ask for, -1 to end), then the answer.
enum Shared { kCommand, kSharedOpen, kSharedGet, kSharedRead, kSharedGot, kSharedCount };

// Waits for the event while answering the messages sent to this thread's
// windows: emptying the clipboard sends WM_DESTROYCLIPBOARD to its last owner,
// and waits for the answer. False when the other process ended first, so that
// neither waits for ever for one that is gone.
bool WaitPumping(HANDLE event, HANDLE otherProcess) {
  const HANDLE handles[2] = {event, otherProcess};
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_ALLINPUT);
    if (woke != WAIT_OBJECT_0 + 2) return woke == WAIT_OBJECT_0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
}

void Name(char* out, size_t size, const char* what, unsigned long id) {
  std::snprintf(out, size, "PasteSteps%s%lu", what, id);
}

// One read: OpenClipboard, GetClipboardData, the read, then (emptied, not
// timed) CloseClipboard; the times into t[0..3], the length got returned.
size_t TimedRead(HWND reader, UINT format, long long* t) {
  size_t got = 0;
  long long at = Now();
  auto step = [&](int n) {
    const long long now = Now();
    t[n] = now - at;
    at = now;
  };
  if (!OpenClipboard(reader)) return 0;
  step(0);
  HANDLE data = GetClipboardData(format);
  step(1);
  got = ReadText(data, format);
  step(2);
  EmptyClipboard();
  at = Now();
  CloseClipboard();
  step(3);
  return got;
}

int RunReader(unsigned long id) {
  char name[64];
  Name(name, sizeof name, "Go", id);
  HANDLE go = OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
  Name(name, sizeof name, "Done", id);
  HANDLE done = OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
  Name(name, sizeof name, "Times", id);
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
  HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!go || !done || !mapping || !parent) return 1;
  auto* shared = static_cast<volatile long long*>(
      MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kSharedCount * sizeof(long long)));
  HWND reader = CreateWindowExA(0, "STATIC", "PasteStepsReader", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                100, nullptr, nullptr, nullptr, nullptr);
  if (!shared || !reader) return 1;
  for (;;) {
    if (!WaitPumping(go, parent) || shared[kCommand] < 0) break;
    long long times[4] = {0, 0, 0, 0};
    const size_t got = TimedRead(reader, static_cast<UINT>(shared[kCommand]), times);
    shared[kSharedOpen] = times[0];
    shared[kSharedGet] = times[1];
    shared[kSharedRead] = times[2];
    shared[kSharedGot] = static_cast<long long>(got);
    SetEvent(done);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QueryPerformanceFrequency(&g_frequency);
  if (argc == 3 && std::strcmp(argv[1], "--reader") == 0) {
    return RunReader(std::strtoul(argv[2], nullptr, 10));
  }
  if (argc < 3) return 2;
  const int repeat = std::atoi(argv[1]);
  if (repeat < 1) return 2;
  HWND reader = CreateWindowExA(0, "STATIC", "PasteSteps", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
  OwnerStart ownerStart = {CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr};
  HANDLE ownerThread = CreateThread(nullptr, 0, OwnerThread, &ownerStart, 0, nullptr);
  if (!reader || !ownerThread) return 1;
  WaitForSingleObject(ownerStart.ready, INFINITE);
  HWND owner = ownerStart.window;
  if (!owner) return 1;
  // The reader process, and what it shares with this one.
  const unsigned long id = GetCurrentProcessId();
  char name[64];
  Name(name, sizeof name, "Go", id);
  HANDLE go = CreateEventA(nullptr, FALSE, FALSE, name);
  Name(name, sizeof name, "Done", id);
  HANDLE done = CreateEventA(nullptr, FALSE, FALSE, name);
  Name(name, sizeof name, "Times", id);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      kSharedCount * sizeof(long long), name);
  if (!go || !done || !mapping) return 1;
  auto* shared = static_cast<volatile long long*>(
      MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kSharedCount * sizeof(long long)));
  char exe[MAX_PATH];
  char command[MAX_PATH + 64];
  if (!shared || !GetModuleFileNameA(nullptr, exe, sizeof exe)) return 1;
  std::snprintf(command, sizeof command, "\"%s\" --reader %lu", exe, id);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &child)) {
    return 1;
  }
  CloseHandle(child.hThread);
  // One read by the reader process into t[0..2]; the length it got.
  auto readThere = [&](UINT format, long long* t) -> size_t {
    shared[kCommand] = format;
    SetEvent(go);
    if (!WaitPumping(done, child.hProcess)) return 0;
    t[0] = shared[kSharedOpen];
    t[1] = shared[kSharedGet];
    t[2] = shared[kSharedRead];
    return static_cast<size_t>(shared[kSharedGot]);
  };
  for (int a = 2; a < argc; ++a) {
    const size_t size = std::strtoull(argv[a], nullptr, 10);
    // Lines of 78 printable characters and CR LF, as a user's text would be.
    char* text = static_cast<char*>(std::malloc(size + 1));
    char* copy = static_cast<char*>(std::malloc(size + 1));
    long long* times = static_cast<long long*>(std::calloc(kColumns * repeat, sizeof(long long)));
    if (!text || !copy || !times) return 1;
    for (size_t i = 0; i < size; ++i) {
      const size_t column = i % 80;
      text[i] = column == 78 ? '\r' : column == 79 ? '\n' : static_cast<char>('!' + column);
    }
    text[size] = '\0';
    std::memset(copy, 0, size + 1);
    SendMessageA(owner, kSetText, 0, reinterpret_cast<LPARAM>(text));
    int failed = 0;
    for (int r = 0; r < repeat; ++r) {
      long long* row = times + r * kColumns;
      long long at = Now();
      std::memcpy(copy, text, size + 1);
      row[0] = Now() - at;
      if (copy[size / 2] != text[size / 2]) return 1;
      long long* presses = row + 1;
      for (int f = 0; f < kFormats; ++f) {
        const UINT format = kFormat[f];
        long long* t = row + 1 + kPressesPerRepeat * kPressSteps + f * kReadSteps;
        // The reader thread.
        long long* press = presses + (2 * f) * kPressSteps;
        g_renderNs = 0;
        if (!SendMessageA(owner, kPress, 0, reinterpret_cast<LPARAM>(press))) ++failed;
        long long read[4] = {0, 0, 0, 0};
        if (TimedRead(reader, format, read) != size) ++failed;
        t[kOpen] = read[0];
        t[kGet] = read[1];
        t[kRender] = g_renderNs;
        t[kRead] = read[2];
        t[kClose] = read[3];
        if (!SendMessageA(owner, kPut, 0, 0)) ++failed;
        if (TimedRead(reader, format, read) != size) ++failed;
        t[kReadyOpen] = read[0];
        t[kReadyGet] = read[1];
        t[kReadyRead] = read[2];
        t[kMessage] = t[kGet] - t[kRender] - t[kReadyGet];
        // The reader process.
        press = presses + (2 * f + 1) * kPressSteps;
        g_renderNs = 0;
        if (!SendMessageA(owner, kPress, 0, reinterpret_cast<LPARAM>(press))) ++failed;
        if (readThere(format, read) != size) ++failed;
        t[kProcessOpen] = read[0];
        t[kProcessGet] = read[1];
        t[kProcessRender] = g_renderNs;
        t[kProcessRead] = read[2];
        if (!SendMessageA(owner, kPut, 0, 0)) ++failed;
        if (readThere(format, read) != size) ++failed;
        t[kReadyProcessOpen] = read[0];
        t[kReadyProcessGet] = read[1];
        t[kReadyProcessRead] = read[2];
        // Both reads copy the text from the wineserver into the reader: what the
        // promise's read takes beyond that and the owner's render is the message.
        t[kProcessMessage] = t[kProcessGet] - t[kProcessRender] - t[kReadyProcessGet];
      }
    }
    std::printf("size %llu", static_cast<unsigned long long>(size));
    // The press: every press of the size, both readers' and both formats'.
    const char* const pressNames[kOfferCalls] = {"ReadContent", "OfferClipboardText"};
    for (int n = 0; n < kOfferCalls + g_callNameCount; ++n) {
      long long column[1024];
      int count = 0;
      for (int r = 0; r < repeat; ++r) {
        for (int p = 0; p < kPressesPerRepeat && count < 1024; ++p) {
          column[count++] = times[r * kColumns + 1 + p * kPressSteps + n];
        }
      }
      if (n < kOfferCalls) {
        std::printf(" %s %lld", pressNames[n], Median(column, count, 1));
      } else {
        std::printf(" OfferClipboardText:%s %lld OfferClipboardText:%s:calls %d",
                    g_callNames[n - kOfferCalls], Median(column, count, 1),
                    g_callNames[n - kOfferCalls], g_callCounts[n - kOfferCalls]);
      }
    }
    std::printf(" memcpy %lld", Median(times, repeat, kColumns));
    for (int f = 0; f < kFormats; ++f) {
      const long long* first = times + 1 + kPressesPerRepeat * kPressSteps + f * kReadSteps;
      for (int n = 0; n < kReadSteps; ++n) {
        std::printf(" %s:%s %lld", kFormatName[f], kReadNames[n],
                    Median(first + n, repeat, kColumns));
      }
    }
    std::printf(" failed %d\n", failed);
    std::fflush(stdout);
    std::free(times);
    std::free(text);
    std::free(copy);
  }
  shared[kCommand] = -1;
  SetEvent(go);
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hProcess);
  PostMessageA(owner, WM_CLOSE, 0, 0);
  WaitForSingleObject(ownerThread, INFINITE);
  CloseHandle(ownerThread);
  CloseHandle(ownerStart.ready);
  return 0;
}
