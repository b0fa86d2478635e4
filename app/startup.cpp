#include "app/startup.h"

#include "app/form.h"
#include "app/keyboard.h"
#include "app/slots.h"
#include "desktop/clipboard.h"
#include "desktop/hotkeys.h"
#include "desktop/message_box.h"
#include "desktop/timing.h"
#include "desktop/win32.h"

namespace vantrel {
namespace {

constexpr int kMaxCleanupRoutines = 8;
// GetMessageW fails once when another program sends us what cannot be carried
// between processes; only a long unbroken run of failures means the queue is gone.
constexpr int kMaxMessageFailures = 1000;

CleanupRoutine g_cleanup[kMaxCleanupRoutines];
int g_cleanupCount = 0;
bool g_loopStarted = false;
bool g_formPrepared = false;

void GlobalInitialiser() {}
void Cleanup() {}

void PrepareForm() { g_formPrepared = true; }

// Dispatches what is waiting; a waiting WM_QUIT stays for the message loop.
// Messages are taken and dispatched with the "W" calls, as everywhere the
// program takes input: a character typed into a box then reaches it as the
// UTF-16 unit it was typed as, where the "A" calls would pass it through the
// ANSI code page and turn what that cannot hold into '?'.
void DispatchWaitingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Offers the message to its window and then to each ancestor; the first window
// with a pre-translation of its own that claims it consumes it.
bool PreTranslate(const MSG& msg) {
  for (HWND hwnd = msg.hwnd; hwnd; hwnd = GetParent(hwnd)) {
    Control* control = FindControlByWindow(hwnd);
    if (control && control->kind == ControlKind::Window && KeyboardFilter(hwnd, msg)) return true;
  }
  return false;
}

// No child of the window has a close box: a WM_CLOSE (or the system menu's
// Close) that reaches one was sent by another program, and would take the
// child's text with it. The child stays. The "W" calls keep a box the Unicode
// window it was made as.
LRESULT CALLBACK ChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)) return 0;
  // Each child keeps its own procedure in its user data.
  return CallWindowProcW(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)), hwnd,
                         message, wParam, lParam);
}

void KeepChildrenOpen(HWND main) {
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    SetWindowLongPtrW(
        child, GWLP_USERDATA,
        SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChildProc)));
  }
}

// A WM_QUIT another program posts ends the loop with the windows still there.
// They go now, as on a close: a window's destruction hands the text it promised
// on the clipboard over for good, which would otherwise die with the process
// while the application it was pasted into has yet to read it.
void DestroyWindowsLeft() {
  while (LoadedForm* form = FormAt(0)) {
    const Control* window = form->window();
    if (!window || !window->hwnd || !DestroyWindow(window->hwnd)) return;
  }
}

void Append(char*& out, const char* end, const char* text) {
  while (*text && out < end) *out++ = *text++;
}

}  // namespace

void RegisterCleanupRoutine(CleanupRoutine routine) {
  for (int i = 0; i < g_cleanupCount; ++i) {
    if (g_cleanup[i] == routine) return;
  }
  if (g_cleanupCount < kMaxCleanupRoutines) g_cleanup[g_cleanupCount++] = routine;
}

void LoadWindow(FormNumber number) {
  const FormDescription& form = MainFormDescription();
  if (!g_formPrepared || number != form.number) FatalError("The form to load does not exist.");

  DispatchWaitingMessages();
  SuppressEvents();
  HWND main = BuildMainWindow(form);
  if (!main) FatalError("The main window or one of its controls could not be created.");
  KeepChildrenOpen(main);
  LoadedForm* loaded = FindForm(form.number);
  // Children were created from the last in form order to the first; they are shown
  // in that same order, without activating anything.
  for (std::size_t n = 0; n < form.controlCount; ++n) {
    const ControlDescription& description = form.controls[form.controlCount - 1 - n];
    HWND child = FindControl(*loaded, description.number)->hwnd;
    ShowWindow(child, description.visible ? SW_SHOWNA : SW_HIDE);
  }
  DispatchWaitingMessages();
  VANTREL_MARK("pumped");
  AllowEvents();

  EventRecord created;
  created.form = form.number;
  created.control = form.window.number;
  created.event = kCreatedEvent;
  RaiseEvent(created);
  VANTREL_MARK("created");

  // The created event's handler may have closed the window.
  if (!IsWindow(main)) return;
  if (form.window.visible) ShowWindow(main, SW_SHOW);
  VANTREL_MARK("shown");
}

int MessageLoop() {
  g_loopStarted = true;
  if (!AnyFormLoaded()) return 0;
  int failures = 0;
  for (;;) {
    MSG msg;
    // The program has no idle work, so the loop waits in GetMessageW ("W" so that
    // typed characters stay whole, as in DispatchWaitingMessages).
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      DestroyWindowsLeft();
      return static_cast<int>(msg.wParam);
    }
    if (got == -1) {
      // Not a message, and not the end: the texts live on.
      if (++failures >= kMaxMessageFailures) FatalError("The message queue failed.");
      continue;
    }
    failures = 0;
    HandleMessage(msg);
  }
}

void HandleMessage(const MSG& msg) {
  if (PreTranslate(msg)) return;
  TranslateMessage(&msg);
  // The message was taken with a "W" call; only the "W" dispatch hands its
  // character on unconverted.
  DispatchMessageW(&msg);
}

void WindowGone() {
  if (!AnyFormLoaded() && g_loopStarted) PostQuitMessage(0);
}

void ResetProcessState() {
  g_cleanupCount = 0;
  g_loopStarted = g_formPrepared = false;
  ClearRegistry();
  ResetHotkeys();
}

int StartRoutine() {
  VANTREL_MARK("entry");
  ResetProcessState();
  PrepareForm();
  GlobalInitialiser();
  RegisterCleanupRoutine(&Cleanup);
  LoadWindow(kMainForm);
  return MessageLoop();
}

void OrderlyShutdown(int /*exitCode*/) {
  // From here on no handler runs, whatever arrives.
  SuppressEvents();
  g_formPrepared = false;
  for (int i = 0; i < g_cleanupCount; ++i) g_cleanup[i]();
  g_cleanupCount = 0;
}

int RunProgram() {
  const int quitCode = StartRoutine();
  OrderlyShutdown(quitCode);
  return quitCode;
}

[[noreturn]] void FatalError(const char* what) {
  SuppressEvents();
  char text[512];
  char* out = text;
  const char* end = text + sizeof text - 1;
  Append(out, end, "Vantrel met a run-time error and has to close.\r\n\r\n");
  Append(out, end, what);
  Append(out, end, "\r\n\r\nError code ");
  // The code is a DWORD: shown unsigned, whatever its top bit.
  Append(out, end, MessageText(static_cast<std::int64_t>(GetLastError())).c_str());
  Append(out, end, ".");
  *out = '\0';
  // Our own words: shown readable on every system should any of them leave ASCII.
  ShowTextBox(nullptr, text, TextCodePage::Own, "Vantrel - run-time error", TextCodePage::Own,
              MB_ICONERROR);
  // The cleanup routines do not run after a fatal error.
  g_cleanupCount = 0;
  OrderlyShutdown(-1);
  ExitProcess(static_cast<UINT>(-1));
}

}  // namespace vantrel
