// pastesteps.exe: what each call of a paste costs on this platform, for texts
// of the sizes given. A box of its own holds the text (in-process, so any size
// goes in); then, REPEAT times each, the calls a paste makes are timed one by
// one, beside a memcpy of the same bytes: first as Vantrel makes them (the text
// read into a buffer of its own, then copied into a zero-initialised block),
// then as the floor does (the text read straight into the block). Both open the
// clipboard with a window of their own, as the two programs do. No Ctrl+V is
// sent: it would land in whatever has the focus.
//
// Then, REPEAT times again, the paste by promise as Vantrel makes it now: a
// second thread of this process, with a window of its own, is the owner. At the
// press it makes the block and puts a delayed-rendered CF_TEXT on the
// clipboard; the main thread, the reader, opens the clipboard with its window
// and asks for CF_TEXT, which makes the system send WM_RENDERFORMAT to the
// owner's thread, where the block is handed over with SetClipboardData. The
// render has to come from another thread than the reader's: on the same thread
// the message would be a direct call and its cost would not show. The owner's
// time inside its handler is taken apart from the reader's GetClipboardData,
// so that the difference is what the message itself costs (delivery and the
// switches between the threads). Beside it, the reader's GetClipboardData when
// the text is on the clipboard already, as the floor puts it. After each read
// the reader empties the clipboard (not timed), as pastetimer.exe does.
//
// Under Wine a process hands its own GetClipboardData what it put on the
// clipboard itself, so a reader thread does not pay the copy of the text from
// the wineserver that another application pays. The reader's calls are
// therefore timed a second time by a reader process (this exe, started with
// --reader), as "promise:process:..." and "ready:process:..."; there
// "promise:process:message" is the reader's GetClipboardData less the owner's
// handler and less the reader's GetClipboardData of a text already there (the
// copy from the wineserver, which both reads make).
//
//   pastesteps.exe REPEAT SIZE [SIZE ...]
//
// Prints one line per size: "size N" followed by "CALL NS" pairs, each the
// median over the repetitions, in nanoseconds; the calls of the promise are
// named "promise:...", the reader's read of a text already there "ready:...",
// and "promise:failed" counts the reads that did not get the whole text.
#include <windows.h>

#include <algorithm>
#include <atomic>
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

long long Median(const long long* times, int steps, int n, int repeat) {
  long long column[1024];
  const int count = std::min(repeat, 1024);
  for (int r = 0; r < count; ++r) column[r] = times[r * steps + n];
  std::nth_element(column, column + count / 2, column + count);
  return column[count / 2];
}

// The paste by promise. The owner's calls are timed on its thread, the reader's
// on the main thread; "promise:message" is the reader's GetClipboardData less
// the owner's time in its handler.
constexpr int kPromiseSteps = 15;
const char* const kPromiseNames[kPromiseSteps] = {
    "promise:GlobalAlloc(ZEROINIT)+copy",
    "promise:OpenClipboard",
    "promise:EmptyClipboard",
    "promise:SetClipboardData(NULL)",
    "promise:IsClipboardFormatAvailable",
    "promise:CloseClipboard",
    "promise:reader:OpenClipboard",
    "promise:reader:GetClipboardData",
    "promise:owner:WM_RENDERFORMAT",
    "promise:message",
    "promise:reader:GlobalLock+read",
    "promise:reader:CloseClipboard",
    "ready:reader:OpenClipboard",
    "ready:reader:GetClipboardData",
    "ready:reader:GlobalLock+read"};
constexpr UINT kPromise = WM_APP + 1;  // the press, by promise: answers whether it was taken
constexpr UINT kPut = WM_APP + 2;      // the press, the text on the clipboard at once

struct Press {
  const char* text;
  size_t size;
  long long* times;  // kPromiseSteps of them
};

HGLOBAL g_offered = nullptr;  // the owner thread's block, kept until it is asked for
std::atomic<long long> g_renderNs{0};

HGLOBAL MakeBlock(const char* text, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + 1);
  if (!block) return nullptr;
  void* bytes = GlobalLock(block);
  if (!bytes) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(bytes, text, size + 1);
  GlobalUnlock(block);
  return block;
}

// The length of the text the reader got, as the application in front reads it.
size_t ReadText(HANDLE data) {
  const char* text = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
  if (!text) return 0;
  const size_t length = strnlen(text, GlobalSize(data));
  GlobalUnlock(data);
  return length;
}

bool Promise(HWND hwnd, const Press& press) {
  long long* t = press.times;
  long long at = Now();
  auto step = [&](int n) {
    const long long now = Now();
    t[n] = now - at;
    at = now;
  };
  HGLOBAL block = MakeBlock(press.text, press.size);
  step(0);
  const BOOL open = OpenClipboard(hwnd);
  step(1);
  if (!open) {
    if (block) GlobalFree(block);
    return false;
  }
  // Opened with our window, a successful EmptyClipboard makes it the owner.
  const bool owned = EmptyClipboard() != 0;
  step(2);
  SetClipboardData(CF_TEXT, nullptr);
  step(3);
  const bool promised = block && owned && IsClipboardFormatAvailable(CF_TEXT);
  step(4);
  CloseClipboard();
  step(5);
  if (promised) {
    g_offered = block;
  } else if (block) {
    GlobalFree(block);
  }
  return promised;
}

void Put(HWND hwnd, const Press& press) {
  HGLOBAL block = MakeBlock(press.text, press.size);
  if (block && OpenClipboard(hwnd)) {
    EmptyClipboard();
    if (SetClipboardData(CF_TEXT, block)) block = nullptr;
    CloseClipboard();
  }
  if (block) GlobalFree(block);
}

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kPromise:
      return Promise(hwnd, *reinterpret_cast<const Press*>(lParam)) ? 1 : 0;
    case kPut:
      Put(hwnd, *reinterpret_cast<const Press*>(lParam));
      return 0;
    case WM_RENDERFORMAT: {
      const long long start = Now();
      if (wParam == CF_TEXT && g_offered && SetClipboardData(CF_TEXT, g_offered)) {
        g_offered = nullptr;
      }
      g_renderNs = Now() - start;
      return 0;
    }
    case WM_DESTROYCLIPBOARD:
      // Emptied by someone else before the text was asked for: the promise is off.
      if (g_offered) GlobalFree(g_offered);
      g_offered = nullptr;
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

DWORD WINAPI OwnerThread(LPVOID parameter) {
  OwnerStart* start = static_cast<OwnerStart*>(parameter);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = OwnerProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "PasteStepsOwner";
  if (RegisterClassA(&windowClass)) {
    start->window = CreateWindowExA(0, "PasteStepsOwner", "PasteStepsOwner", WS_OVERLAPPEDWINDOW, 0,
                                    0, 200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
  }
  SetEvent(start->ready);  // start is not ours after this
  MSG msg;
  BOOL got;
  // -1 is an error, not a message and not the end: it ends the thread too.
  while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0 && got != -1) DispatchMessageA(&msg);
  return 0;
}

// The reader process: at each signal it reads the clipboard as the reader thread
// does and leaves its times in memory shared with the exe that started it.
constexpr int kProcessSteps = 8;
const char* const kProcessNames[kProcessSteps] = {
    "promise:process:reader:OpenClipboard",   "promise:process:reader:GetClipboardData",
    "promise:process:owner:WM_RENDERFORMAT",  "promise:process:message",
    "promise:process:reader:GlobalLock+read", "ready:process:reader:OpenClipboard",
    "ready:process:reader:GetClipboardData",  "ready:process:reader:GlobalLock+read"};
// The shared memory: a command (1 read, -1 end), then the reader's answer.
enum Shared { kCommand, kOpen, kGet, kRead, kGot, kSharedCount };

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
    long long times[3] = {0, 0, 0};
    size_t got = 0;
    long long at = Now();
    if (OpenClipboard(reader)) {
      times[0] = Now() - at;
      at = Now();
      HANDLE data = GetClipboardData(CF_TEXT);
      times[1] = Now() - at;
      at = Now();
      got = ReadText(data);
      times[2] = Now() - at;
      EmptyClipboard();
      CloseClipboard();
    }
    shared[kOpen] = times[0];
    shared[kGet] = times[1];
    shared[kRead] = times[2];
    shared[kGot] = static_cast<long long>(got);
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
  HWND owner = CreateWindowExA(0, "STATIC", "PasteSteps", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  HWND box = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 144, 64,
                             owner, nullptr, nullptr, nullptr);
  if (!box) return 1;
  SendMessageA(box, EM_LIMITTEXT, 0, 0);
  OwnerStart ownerStart = {CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr};
  HANDLE ownerThread = CreateThread(nullptr, 0, OwnerThread, &ownerStart, 0, nullptr);
  if (!ownerThread) return 1;
  WaitForSingleObject(ownerStart.ready, INFINITE);
  HWND promiser = ownerStart.window;
  if (!promiser) return 1;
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
  // One read by the reader process; false when it did not get `size` bytes.
  auto readThere = [&](size_t size) {
    shared[kCommand] = 1;
    SetEvent(go);
    return WaitPumping(done, child.hProcess) && static_cast<size_t>(shared[kGot]) == size;
  };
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
    long long* promised =
        static_cast<long long*>(std::calloc(kPromiseSteps * repeat, sizeof(long long)));
    int failed = 0;
    for (int r = 0; r < repeat; ++r) {
      long long* t = promised + r * kPromiseSteps;
      const Press press = {text, size, t};
      const bool offered = SendMessageA(promiser, kPromise, 0, reinterpret_cast<LPARAM>(&press));
      long long at = Now();
      auto step = [&](int n) {
        const long long now = Now();
        t[n] = now - at;
        at = now;
      };
      g_renderNs = 0;
      size_t got = 0;
      if (OpenClipboard(owner)) {
        step(6);
        HANDLE data = GetClipboardData(CF_TEXT);
        step(7);
        t[8] = g_renderNs;
        t[9] = t[7] - t[8];
        got = ReadText(data);
        step(10);
        EmptyClipboard();
        at = Now();
        CloseClipboard();
        step(11);
      }
      if (!offered || got != size) ++failed;
      SendMessageA(promiser, kPut, 0, reinterpret_cast<LPARAM>(&press));
      at = Now();
      got = 0;
      if (OpenClipboard(owner)) {
        step(12);
        HANDLE data = GetClipboardData(CF_TEXT);
        step(13);
        got = ReadText(data);
        step(14);
        EmptyClipboard();
        CloseClipboard();
      }
      if (got != size) ++failed;
    }
    std::printf("size %llu", static_cast<unsigned long long>(size));
    for (int n = 0; n < kSteps; ++n)
      std::printf(" %s %lld", kNames[n], Median(times, kSteps, n, repeat));
    for (int n = 0; n < kPromiseSteps; ++n) {
      std::printf(" %s %lld", kPromiseNames[n], Median(promised, kPromiseSteps, n, repeat));
    }
    long long* process =
        static_cast<long long*>(std::calloc(kProcessSteps * repeat, sizeof(long long)));
    for (int r = 0; r < repeat; ++r) {
      long long* t = process + r * kProcessSteps;
      long long pressTimes[kPromiseSteps];
      const Press press = {text, size, pressTimes};
      const bool offered = SendMessageA(promiser, kPromise, 0, reinterpret_cast<LPARAM>(&press));
      g_renderNs = 0;
      if (!readThere(size) || !offered) ++failed;
      t[0] = shared[kOpen];
      t[1] = shared[kGet];
      t[2] = g_renderNs;
      t[4] = shared[kRead];
      SendMessageA(promiser, kPut, 0, reinterpret_cast<LPARAM>(&press));
      if (!readThere(size)) ++failed;
      t[5] = shared[kOpen];
      t[6] = shared[kGet];
      t[7] = shared[kRead];
      // Both reads copy the text from the wineserver into the reader: what the
      // promise's read takes beyond that and the owner's handler is the message.
      t[3] = t[1] - t[2] - t[6];
    }
    for (int n = 0; n < kProcessSteps; ++n) {
      std::printf(" %s %lld", kProcessNames[n], Median(process, kProcessSteps, n, repeat));
    }
    std::free(process);
    std::printf(" promise:failed %d\n", failed);
    std::fflush(stdout);
    std::free(promised);
    std::free(times);
    std::free(text);
    std::free(copy);
  }
  shared[kCommand] = -1;
  SetEvent(go);
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hProcess);
  PostMessageA(promiser, WM_CLOSE, 0, 0);
  WaitForSingleObject(ownerThread, INFINITE);
  CloseHandle(ownerThread);
  CloseHandle(ownerStart.ready);
  return 0;
}
