// The driver face of the simulated desktop: what a test uses to be the user and
// the rest of the machine while the program runs on the Win32 face
// (sim/win32_sim.h). One Desktop lives at a time; the Win32 functions act on it.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/win32_sim.h"

namespace sim {

// Accessible roles (ROLE_SYSTEM_*) a screen reader gets.
inline constexpr long kRoleClient = 10;
inline constexpr long kRoleStaticText = 41;
inline constexpr long kRoleText = 42;

// The keyboard layouts a thread can have: US, and US-Dvorak, whose keys carry
// other virtual keys (the V key's scan code is 0x34 there, 0x2F on US).
enum class KeyboardLayout : std::uint8_t { Us, UsDvorak };

struct Options {
  int screenWidth = 1024;
  int screenHeight = 768;
  // The system's ANSI code page (CP_ACP): 1252 as on a Western system, 936, or
  // 65001 (Windows' option "Use Unicode UTF-8 for worldwide language support").
  UINT ansiCodePage = 1252;
  // The user's locale (GetUserDefaultLCID) and the language of the active
  // keyboard layout, which the clipboard takes as the text's locale when a
  // program places text without CF_LOCALE.
  LCID userLocale = 0x0409;
  LANGID keyboardLanguage = 0x0409;
  // The layout of every thread, the program's and other programs', until
  // Desktop::setKeyboardLayoutOf gives one its own.
  KeyboardLayout keyboardLayout = KeyboardLayout::Us;
  // Wine instead of Windows: ntdll exports wine_get_version, and the events of
  // one SendInput call may have the user's keys between them
  // (pressBetweenNextInjectedEvents).
  bool wine = false;
  // The system DPI (GetDeviceCaps LOGPIXELSX and LOGPIXELSY): 96 at a display
  // scale of 100 %, 120 at 125 %, 144 at 150 %, 192 at 200 %. Set when the user
  // signs in, so fixed for a Desktop. The caption and the stock fonts follow it
  // (the rules are in sim/geometry.cpp and sim/gdi.cpp); the program is seen as
  // system-DPI aware, so nothing is stretched.
  int systemDpi = 96;
  // The line of DEFAULT_GUI_FONT at 96 DPI when the system's GUI font is
  // another than Wine's Western one: 16 for WenQuanYi Zen Hei, the font of a
  // Chinese Wine. 0 keeps Wine's Western font (12 at 96 DPI; sim/gdi.cpp).
  int guiFontLine96 = 0;
  // ---- monitors of their own DPI (sim/display.cpp)
  // The monitors, the primary first. Empty: one monitor, the screen, at the
  // system DPI. Otherwise the primary's size and DPI are the screen's and the
  // system DPI, whatever screenWidth, screenHeight and systemDpi say.
  struct Monitor {
    RECT rect;  // on the virtual screen
    int dpi;
  };
  std::vector<Monitor> monitors = {};
  // Windows before 10: user32.dll has none of the per-monitor DPI calls
  // (GetProcAddress finds none), and a window keeps the system DPI on every
  // monitor (the system stretches it there); no WM_DPICHANGED.
  bool windows7 = false;
  // The advance of a character of DEFAULT_GUI_FONT at 96 DPI (an em of 11),
  // scaled with the em: 0 keeps Wine's Western font's 5; a Chinese font's
  // Latin letters and digits are wider (7).
  int guiFontCharWidth96 = 0;
};

struct MessageBoxInfo {
  HWND owner;
  // The bytes given to MessageBoxA; for MessageBoxW, the UTF-8 form of its texts.
  std::string text;
  std::string caption;
  UINT style;
  bool unicode = false;  // shown through MessageBoxW
  // What the user reads: MessageBoxA's bytes read in the system's ANSI code page,
  // MessageBoxW's texts as they are.
  std::u16string shownText;
  std::u16string shownCaption;
};

// One line of a DrawTextA call as it lands: its characters (line breaks taken
// out) and the top of the line in the device context's coordinates.
struct TextLine {
  std::string text;
  int top;
};

struct DrawTextCall {
  std::string text;
  RECT rect;
  UINT format;
  HFONT font;
  COLORREF textColor;
  int bkMode;
  std::vector<TextLine> lines;  // every line, the empty ones included
};

struct FillCall {
  RECT rect;
  COLORREF color;
};

struct PaintRecord {
  RECT clip;
  std::vector<DrawTextCall> texts;
  std::vector<FillCall> fills;
  int objectsCreated = 0;
  int objectsDeleted = 0;
  int stockObjectsDeleted = 0;
  // an edit box's WM_CTLCOLOREDIT (or WM_CTLCOLORSTATIC) answer and the DC colours it set
  HBRUSH ctlBrush = nullptr;
  COLORREF ctlBrushColor = 0;
  COLORREF ctlTextColor = 0;
  COLORREF ctlBkColor = 0;
  bool ctlColorSent = false;
  UINT ctlColorMessage = 0;  // WM_CTLCOLOREDIT or WM_CTLCOLORSTATIC
  int ctlBkMode = 0;
};

struct InjectedKey {
  BYTE vk;
  DWORD flags;  // KEYEVENTF_*: KEYUP, EXTENDEDKEY
  WORD scan = 0;
};

// One platform call of the program: its name, its main arguments (handles and
// pointers as their values), and its text argument where it has one.
struct Call {
  std::string fn;
  std::vector<intptr_t> args;
  std::string text;
};

// A message the desktop delivered to one of the program's window procedures.
struct Delivery {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// What ExitProcess throws; Desktop::run() catches it. It derives from nothing,
// so that no catch clause of the program takes it by accident.
class ProcessExit {
 public:
  explicit ProcessExit(UINT code) : code_(code) {}
  UINT code() const { return code_; }

 private:
  UINT code_;
};

// A fault of the scenario (a box nobody answers, a wait that would never end).
// Also unrelated to std::exception while it crosses the program's code; run()
// and the driver calls turn it into std::runtime_error.
class Failure {
 public:
  explicit Failure(std::string what) : what_(std::move(what)) {}
  const std::string& what() const { return what_; }

 private:
  std::string what_;
};

// The UTF-8 form of a UTF-16 text, for comparing what a reader got.
std::string toUtf8(std::u16string_view text);

class Desktop {
 public:
  explicit Desktop(Options options = {});  // a fresh machine
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // ---- the program's process
  // Runs entry() as the process: its return value, or the ExitProcess code.
  int run(int (*entry)());
  bool running() const;
  bool exited() const;  // the process has ended (run() returned or ExitProcess)
  // A step run when the program has settled: its GetMessage finds nothing to
  // take and nothing left to sleep for, no step of the user or of another
  // program scheduled, no read of the program in front coming, no timer of
  // its running (sim/message_loop.cpp). With none left, GetMessage fails the
  // scenario ("would wait forever").
  void onIdle(std::function<void()> step);
  int idleStepsLeft() const;
  void onMessageBox(std::function<int(const MessageBoxInfo&)> answer);
  const std::vector<MessageBoxInfo>& messageBoxes() const;
  bool messageBoxOpen() const;
  const std::vector<UINT>& beeps() const;  // MessageBeep calls, their types in order
  HWND messageBoxWindow() const;           // the open box (the innermost), or nullptr
  void pump();                             // dispatch what is posted, as a modal loop would
  void failCreateWindow(int nth);  // the nth CreateWindowEx call from now on fails (1 = the next)
  void failNextGetMessage();       // the next GetMessage (A or W) returns -1
  int postedMessages() const;      // messages waiting in the program's queue
  bool quitPending() const;        // PostQuitMessage was called and WM_QUIT not yet taken

  // ---- screen and windows
  void setScreen(int width, int height);
  HWND topLevel(std::string_view title) const;  // a live top-level window of the program
  HWND child(HWND parent, int id) const;
  std::vector<HWND> children(HWND parent) const;  // Z order, top first
  std::vector<HWND> createdWindows() const;       // every window the program created, in order
  std::string className(HWND) const;
  // Window text (an edit's text), without sending messages: as the ANSI calls
  // give it, and as the user sees it.
  std::string text(HWND) const;
  std::u16string wideText(HWND) const;
  // On: WM_GETTEXTLENGTH answers twice the text's length, as Windows may when it
  // leaves room for double-byte characters (the answer is only ever at least the
  // length). Off for a fresh Desktop.
  void setTextLengthOverstated(bool on);
  DWORD style(HWND) const;
  DWORD exStyle(HWND) const;
  RECT windowRect(HWND) const;  // screen coordinates
  RECT clientRect(HWND) const;
  bool exists(HWND) const;
  bool visible(HWND) const;  // WS_VISIBLE on the window itself
  bool enabled(HWND) const;
  bool topmost(HWND) const;
  bool minimized(HWND) const;
  HWND parent(HWND) const;
  HWND owner(HWND) const;
  HICON icon(HWND, int which) const;  // WM_SETICON state: ICON_BIG / ICON_SMALL
  struct IconInfo {
    std::string resource;
    int cx;
    int cy;
    bool destroyed;
  };
  std::optional<IconInfo> iconInfo(HICON) const;  // what LoadImageA loaded, and whether it is gone
  // What a screen reader in another process reads of a window through the
  // system's default accessible object: its role (kRole*) and name (the rules:
  // sim/accessibility.cpp; Options::wine picks Wine's).
  struct Accessible {
    long role;
    std::string name;
  };
  Accessible accessible(HWND) const;
  HFONT font(HWND edit) const;  // an edit's WM_SETFONT font
  std::pair<DWORD, DWORD> selection(HWND edit) const;
  DWORD textLimit(HWND edit) const;
  HWND focus() const;
  HWND active() const;                        // the foreground window, ours or another program's
  std::vector<HWND> topLevelZOrder() const;   // all top-level windows, top first
  PaintRecord paint(HWND window);             // full client area
  PaintRecord paint(HWND window, RECT clip);  // the update area (may be empty)
  int liveGdiObjects() const;                 // objects the program created and has not deleted
  int gdiFaults() const;                      // deletes of deleted or stock objects
  LRESULT send(HWND, UINT, WPARAM, LPARAM);   // like SendMessageA from another sender
  void post(HWND, UINT, WPARAM, LPARAM);
  void close(HWND);                       // the user clicks the close box: WM_SYSCOMMAND SC_CLOSE
  void setSysColor(int index, COLORREF);  // quietly, as before the program starts
  // The user picks another colour scheme while the program runs: the colours
  // change and every top-level window gets WM_SYSCOLORCHANGE.
  void changeSysColors(std::initializer_list<std::pair<int, COLORREF>> colors);
  // every message delivered to a window procedure of the program, in order
  const std::vector<Delivery>& deliveries() const;
  void clearDeliveries();

  // ---- the keyboard (the user)
  void keyDown(BYTE vk);
  void keyUp(BYTE vk);
  void press(BYTE vk);                             // down then up
  void press(std::initializer_list<BYTE> chord);   // all down in order, then up in reverse
  void type(std::string_view ascii);               // key presses (Shift where needed)
  void typeChar(HWND target, unsigned char byte);  // a WM_CHAR posted to target
  // Characters as an input method, the on-screen keyboard or the emoji panel
  // deliver them: SendInput with KEYEVENTF_UNICODE, a key down and up per
  // UTF-16 unit (a surrogate pair as two).
  void typeUnicode(std::u16string_view text);
  bool keyIsDown(BYTE vk) const;

  // ---- other programs
  HWND otherProgramWindow(std::string_view title = "Other");  // visible, not activated
  // The same, of a process that runs as administrator (a higher integrity level
  // than the program's): injected input does not reach it.
  HWND elevatedProgramWindow(std::string_view title = "Admin");
  // An application of a process of its own, shown inside another program's
  // frame window (a child of it), with the keyboard focus while the frame is in
  // front: the application reads its pastes, through a window of its own.
  HWND hostedProgramWindow(HWND frame);
  // The next SendInput call inserts none of its events (input blocked, say by
  // another desktop in front) and answers 0.
  void blockNextSendInput();
  // A clipboard manager of another process: on every change of the clipboard it
  // opens it and asks for CF_UNICODETEXT, before the application in front gets
  // to its next paste; honouring, it skips content marked
  // "ExcludeClipboardContentFromMonitorProcessing" or with
  // "CanIncludeInClipboardHistory" 0. Each read: the text in UTF-8, or nullopt
  // when skipped.
  void clipboardManagerRuns(bool honoursMarkers);
  // The manager gets to each change only afterMilliseconds later (its thread
  // busy elsewhere: the press that made the change may be over by then), reads
  // it, and keeps the clipboard open holdsMilliseconds more. Its request for a
  // promised format is a message sent to the program's thread, as every
  // reader's. 0, 0 for a fresh Desktop: it asks at once.
  void clipboardManagerLags(DWORD afterMilliseconds, DWORD holdsMilliseconds);
  const std::vector<std::optional<std::string>>& readsOfClipboardManager() const;
  // A reader of another process (a hidden window of its own) opens the clipboard
  // now and holds it; asksAfterMilliseconds later it asks for CF_UNICODETEXT,
  // then closes the clipboard. Its request for a promised text is a message
  // sent to the program's thread, taken only while the program serves sent
  // messages (here: while it waits in GetMessage or MsgWaitForMultipleObjects);
  // the reader holds the clipboard until then. Each read: the text in UTF-8, or
  // nullopt.
  void readerHoldsClipboardThenAsks(DWORD asksAfterMilliseconds);
  const std::vector<std::optional<std::string>>& readsOfHoldingReader() const;
  void activate(HWND);  // the user clicks a window (ours or another program's)
  void holdHotkey(UINT modifiers, UINT vk);
  // Wine's interleaving of injected input (the rule: sim/input.cpp): the user
  // presses vk while the program's next SendInput call puts its events in, and
  // the key arrives after the first of them.
  void pressBetweenNextInjectedEvents(BYTE vk);
  const std::vector<InjectedKey>& keysReceivedByOtherProgram() const;
  // hotkeys of other programs that a key press set off, as {vk, modifiers}
  const std::vector<InjectedKey>& hotkeysTakenByOtherProgram() const;
  // The other program in front pastes as the system's edit control does: when its
  // thread handles the V of a Ctrl+V it opens the clipboard once and reads CF_TEXT.
  // Its thread runs while the program waits (GetMessage,
  // MsgWaitForMultipleObjects) and before each idle step, so keys sent in a
  // burst are read after the burst; a Ctrl+V not yet due
  // (otherProgramReadsAfter) waits for the clock, and the program's GetMessage
  // sleeps until it.
  // Each paste: the text, or nullopt when the clipboard was busy or held no text
  // (not written down while logging is off).
  const std::vector<std::optional<std::string>>& pastesOfOtherProgram() const;
  // The other program gets to a Ctrl+V only this long after it was sent (0: at
  // its next step). INFINITE: it never does (its thread hangs), and nothing
  // waits for it; the program settles without its read.
  void otherProgramReadsAfter(DWORD milliseconds);
  // The format the other program asks for when it pastes: CF_TEXT for a fresh
  // Desktop, or CF_UNICODETEXT, as most applications do (its pastes are then
  // written down in UTF-8).
  void otherProgramReadsFormat(UINT format);
  // The user does `step` this many milliseconds from now, while the program
  // waits for something else: in MsgWaitForMultipleObjects, or asleep in
  // GetMessage, which sleeps until it before any idle step. Steps run in the
  // order of their times.
  void whileProgramWaits(DWORD afterMilliseconds, std::function<void()> step);
  // Another program acts `afterMilliseconds` from now, whatever the program is
  // doing: the step runs when the program's thread next looks at its queue or
  // waits at or after that time (where a message another thread sends is
  // delivered; sends in the step count as another program's). With nothing
  // to take, the program's GetMessage sleeps until the next such step, before
  // any idle step.
  void otherProgramAt(DWORD afterMilliseconds, std::function<void()> step);
  // The user switches the keyboard layout to one of this language.
  void setKeyboardLanguage(LANGID language);
  // The thread of a window (the program's, or another program's) switches to a
  // layout of its own.
  void setKeyboardLayoutOf(HWND window, KeyboardLayout layout);

  // ---- clipboard and memory
  void otherProgramOpensClipboard(int forMilliseconds = -1);
  void otherProgramClosesClipboard();
  void otherProgramSetsClipboardText(std::string_view);
  void otherProgramSetsClipboardUnicodeText(std::u16string_view);
  // CF_TEXT bytes up to the first zero. Reading is asking for it, as another program
  // would: a format promised by the program (delayed rendering) is rendered first.
  std::optional<std::string> clipboardText() const;
  // CF_UNICODETEXT up to the first zero, asked for the same way; made from
  // CF_TEXT as the system makes it when only that was placed.
  std::optional<std::u16string> clipboardUnicodeText() const;
  std::optional<std::vector<char>> clipboardBlock(UINT format) const;
  std::vector<UINT> clipboardFormats() const;
  // The same, each with what was placed, without asking for anything (no promise
  // is rendered): the block's bytes, or nullopt for a format promised and not
  // yet rendered.
  std::vector<std::pair<UINT, std::optional<std::vector<char>>>> clipboardPlaced() const;
  UINT registeredFormat(std::string_view name) const;  // 0 when never registered
  bool clipboardOpen() const;
  HWND clipboardOwner() const;
  // Writes of the clipboard: each opening in which SetClipboardData succeeded
  // (whatever number of formats it placed); a promised format filled in later is
  // the same write
  int clipboardWrites() const;
  // On for a fresh Desktop: after OpenClipboard(NULL) + EmptyClipboard, SetClipboardData
  // fails, as documented. Off: the lenient rule of many systems.
  void setStrictNullOwnerClipboard(bool);
  void failNextSetClipboardData();  // the system refuses the next block (out of memory)
  void failNextGlobalAlloc();
  void failNextGlobalLock();
  // Off: a block allocated without GMEM_ZEROINIT keeps whatever the memory held
  // instead of 0xCD, as on Windows. For runs that only measure; on for a fresh
  // Desktop, so that a missing terminator shows.
  void setMarkFreshMemory(bool on);
  int liveProgramBlocks() const;
  int memoryFaults() const;  // double frees, frees of clipboard-owned blocks, locks of freed blocks
  const std::vector<std::string>& faults() const;    // what each memory or GDI fault was
  const std::vector<InjectedKey>& injected() const;  // keybd_event calls, in order
  const std::vector<Call>& calls() const;
  std::vector<Call> calls(std::string_view fn) const;  // only those of one function
  void clearCalls();
  // Off: platform calls and deliveries are no longer written down (what was is
  // kept). For long runs that only measure; on for a fresh Desktop.
  void setLogging(bool on);

  DWORD now() const;  // the simulated clock, to the millisecond, as GetTickCount counts it
  // Moves the clock on; by 2^32 ms or more, GetTickCount goes round and comes back.
  void advance(std::uint64_t milliseconds);
  // The system timer's resolution: 1 ms for a fresh Desktop. With a coarser tick
  // (Windows' default is ~15.6 ms) a Sleep lasts until the first tick at or after
  // its time is up, and GetTickCount moves in steps of one tick.
  void setTimerTick(DWORD milliseconds);

  // ---- monitors of their own DPI (sim/display.cpp)
  // The user drags a top-level window onto another monitor (an index into
  // Options::monitors). Its top-left keeps its place relative to the monitor's,
  // scaled by the change of DPI. Where the DPI changes (not on Windows 7) the
  // window is asked for its size at the new DPI (WM_GETDPISCALEDSIZE; linear
  // scaling when it answers FALSE) and is sent WM_DPICHANGED with the
  // suggested rectangle, which it is expected to take; that rectangle is
  // returned.
  RECT moveToMonitor(HWND window, std::size_t monitor);
  int dpiOf(HWND window) const;  // what GetDpiForWindow answers
  struct FontInfo {
    int height;     // the em, in pixels
    int line;       // a line of text (tmHeight)
    int charWidth;  // every character's advance
    bool stock;
    bool deleted;
    std::string face;
  };
  std::optional<FontInfo> fontInfo(HFONT) const;
};

}  // namespace sim
