// The state of the simulated machine, shared by the Win32 face and the driver.
// Internal to sim/: neither the program nor the tests include this.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/desktop.h"
#include "sim/win32_sim.h"

namespace sim::detail {

// Handle values: each kind in a range of its own, never reused within a Desktop,
// so that a stale handle stays recognisably stale.
inline constexpr std::uintptr_t kWindowBase = 0x00010000;
inline constexpr std::uintptr_t kGdiBase = 0x01000000;
inline constexpr std::uintptr_t kDcBase = 0x02000000;
inline constexpr std::uintptr_t kBlockBase = 0x03000000;
inline constexpr std::uintptr_t kIconBase = 0x04000000;
inline constexpr std::uintptr_t kCursorBase = 0x05000000;
inline constexpr std::uintptr_t kProgramModule = 0x7F000000;
inline constexpr std::uintptr_t kNtdllModule = 0x7E000000;
inline constexpr std::uintptr_t kProcessHandleBase = 0x5000000;  // + process id
inline constexpr std::uintptr_t kTokenHandleBase = 0x6000000;    // + process id

// Metrics of the simulated window frames. The caption and the menu bar are
// given at 96 DPI and scale with the system DPI (captionHeight(), menuHeight());
// the frames and edges keep their widths at every DPI.
inline constexpr int kCaptionHeight96 = 23;
inline constexpr int kFixedFrame = 3;
inline constexpr int kSizingFrame = 4;
inline constexpr int kBorder = 1;
inline constexpr int kClientEdge = 2;
inline constexpr int kStaticEdge = 1;
inline constexpr int kMenuHeight96 = 19;

enum class WindowKind { Plain, Edit, MessageBox, OtherProgram };

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  ATOM atom = 0;
  bool builtin = false;
  WindowKind kind = WindowKind::Plain;
};

struct Window {
  HWND handle = nullptr;
  WindowKind kind = WindowKind::Plain;
  std::string className;
  UINT classStyle = 0;
  HBRUSH classBackground = nullptr;
  WNDPROC proc = nullptr;  // always a real procedure, never a cookie
  DWORD style = 0;
  DWORD exStyle = 0;
  UINT_PTR id = 0;
  LONG_PTR userData = 0;
  std::vector<unsigned char> extra;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // Z order, top first
  RECT rect{};                 // parent client coordinates; screen for a top-level window
  std::string text;
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
  bool ours = true;      // a window of the program's thread
  DWORD process = 1000;  // its process (kProgramProcess for the program's)
  DWORD integrity = SECURITY_MANDATORY_MEDIUM_RID;  // its process's
  // Another program's frame window: the window of another process inside it
  // that has the keyboard focus while the frame is in front (their threads'
  // input is one, as a frame's and the window it hosts are).
  HWND hostedFocus = nullptr;
  bool programCreated = false;  // made by the program's CreateWindowEx
  // A Unicode window: its procedure takes characters as UTF-16 units. A system
  // class's window made with CreateWindowExW; an ANSI window takes them as bytes
  // of the ANSI code page.
  bool unicode = false;
  // Characters on their way to the procedure in the other character set: the
  // bytes of a multi-byte character begun (for a Unicode window), or the first
  // half of a surrogate pair (for an ANSI one).
  std::string charBytes;
  char16_t charHigh = 0;
  bool destroying = false;
  bool destroyed = false;
  // EDIT state. The text is kept in UTF-16, as a Common Controls 6 edit keeps it
  // even in a window made with CreateWindowExA; `text` is unused.
  std::u16string wide;
  std::string typedBytes;  // the first bytes of a multi-byte character typed (ANSI window)
  DWORD selStart = 0;
  DWORD selEnd = 0;
  DWORD limit = 32767;
  HFONT font = nullptr;
  bool modified = false;
  // ---- per-monitor DPI (sim/display.cpp)
  // A top-level window's DPI since the last WM_DPICHANGED; 0 for the system DPI.
  int dpi = 0;

  bool isChild() const { return (style & WS_CHILD) != 0; }
  bool alive() const { return !destroyed; }
};

struct Posted {
  MSG msg{};
  // A character message (WM_CHAR, WM_SYSCHAR, WM_DEADCHAR, WM_SYSDEADCHAR):
  // wParam is a UTF-16 unit, else a byte of the ANSI code page.
  bool wide = false;
  char16_t packet = 0;    // VK_PACKET key message: the character SendInput carried
  bool input = false;     // carries the key state of its moment
  bool hardware = false;  // a keyboard input message: served after the posted ones
  std::array<BYTE, 256> keys{};
};

// The machine's millisecond clock.
using Clock = std::uint64_t;

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  DWORD period = 0;
  Clock due = 0;  // on the clock
};

struct Hotkey {
  HWND hwnd = nullptr;
  int id = 0;
  UINT modifiers = 0;
  UINT vk = 0;
  bool otherProgram = false;
};

struct Block {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  UINT flags = 0;
  int locks = 0;
  bool freed = false;
  bool clipboardOwned = false;
  bool programAllocated = false;
};

enum class GdiType { Brush, Font, Region, Pen, Bitmap, Palette };

struct GdiObject {
  GdiType type = GdiType::Brush;
  COLORREF color = 0;
  int sysColor = -1;  // a system colour brush follows its colour
  RECT rect{};
  bool stock = false;
  bool deleted = false;
  bool nullBrush = false;
  // ---- a font the program made (sim/gdi.cpp): what it was made from
  LOGFONTA logFont{};
  // ---- a monochrome bitmap (sim/gdi.cpp): its size and which pixels are black
  int width = 0, height = 0;
  std::vector<bool> black = {};
};

struct DeviceContext {
  HWND hwnd = nullptr;
  RECT paintClip{};
  bool hasClipRegion = false;
  RECT clipRegion{};
  HGDIOBJ font = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  bool released = false;
  PaintRecord* record = nullptr;  // where this DC's drawing is written down
  // ---- a memory device context (sim/gdi.cpp) and the bitmap selected into it
  bool memory = false;
  HGDIOBJ bitmap = nullptr;
};

struct Icon {
  std::string resource;
  int cx = 0;
  int cy = 0;
  bool destroyed = false;
};

struct BoxFrame {
  HWND box = nullptr;
  bool ended = false;
  bool quitSeen = false;
};

struct ClipboardFormat {
  UINT format = 0;
  int block = -1;  // -1: rendered on request (never, here)
};

// Process ids: the program's, and the first of the other programs'.
inline constexpr DWORD kProgramProcess = 1000;
inline constexpr DWORD kFirstOtherProcess = 2000;

struct Machine {
  Options options;
  DWORD nextProcess = kFirstOtherProcess;
  bool blockSendInput = false;
  std::vector<std::string> registeredFormats;  // names of 0xC000, 0xC001, ...
  bool managerRuns = false;
  bool managerHonours = false;
  bool managerDue = false;  // the clipboard changed since it last looked
  // Desktop::clipboardManagerLags: it gets to a change this long after it, and
  // holds the clipboard open this long once it reads; a look is on its way.
  DWORD managerLagMs = 0;
  DWORD managerHoldMs = 0;
  bool managerLookComing = false;
  std::vector<std::optional<std::string>> managerReads;
  std::vector<std::optional<std::string>>
      holdingReaderReads;  // Desktop::readerHoldsClipboardThenAsks
  HWND managerWindow = nullptr;
  // Steps of the user while the program waits, by the clock, in order.
  std::deque<std::pair<Clock, std::function<void()>>> userSteps;
  // What other programs do at their times (Desktop::otherProgramAt), in order.
  std::multimap<Clock, std::function<void()>> otherSteps;
  // process
  bool running = false;
  bool ran = false;
  bool exited = false;
  std::optional<std::string> failure;
  std::deque<std::function<void()>> idle;
  std::function<int(const MessageBoxInfo&)> boxAnswer;
  std::vector<MessageBoxInfo> boxes;
  std::vector<BoxFrame> boxFrames;
  std::vector<UINT> beeps;
  int failCreateCountdown = 0;
  bool failGetMessage = false;
  DWORD lastError = 0;
  // Milliseconds since the machine started, never wrapping: GetTickCount is its
  // low 32 bits, GetTickCount64 all of it.
  Clock clock = 1000000;
  DWORD timerTick = 1;  // the system timer's resolution in milliseconds
  bool logging = true;  // calls and deliveries are written down
  std::vector<Call> calls;
  std::vector<Delivery> deliveries;
  std::vector<std::string> faults;
  // windows
  std::vector<std::unique_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
  std::vector<std::unique_ptr<Window>> windows;
  std::vector<HWND> zOrder;  // top-level windows, top first
  HWND foreground = nullptr;
  HWND focus = nullptr;
  int createCalls = 0;
  bool textLengthOverstated = false;
  // messages
  std::deque<Posted> queue;
  bool quitPending = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  DWORD lastMessageTime = 0;  // of the message GetMessageA or PeekMessageA took last
  bool hotkeyCame = false;    // a hotkey's WM_HOTKEY, since the queue was last looked at
  char16_t lastPacket = 0;    // the character of the VK_PACKET key message taken last
  int sendsFromOthers = 0;    // messages another sender sent that are being handled
  // Since when GetMessage has woken for nothing but the program's own timers
  // (kNeverSettlesMs).
  std::optional<Clock> onlyTimersSince;
  // keyboard
  std::array<BYTE, 256> physical{};
  std::array<BYTE, 256> threadKeys{};
  std::vector<Hotkey> hotkeys;
  std::vector<InjectedKey> injected;
  std::vector<InjectedKey> otherProgramKeys;
  std::vector<InjectedKey> otherProgramHotkeys;
  // The keyboard layouts threads switched to, by process (one thread each).
  std::map<DWORD, KeyboardLayout> threadLayouts;
  // Keys the user presses while the next SendInput call puts its events in, let
  // in after its first event (a system that does not keep them together).
  std::vector<BYTE> keysBetweenInjected;
  // The other program in front handles its keys at its own later step: a Ctrl+V
  // waiting there (when it is due on the clock), and what each one pasted.
  std::deque<Clock> otherPastesDue;
  DWORD otherReadDelay = 0;
  // Desktop::otherProgramReadsAfter(INFINITE): its thread never gets to them.
  bool otherNeverReads = false;
  UINT otherReadFormat = CF_TEXT;
  std::vector<std::optional<std::string>> otherProgramPastes;
  // GDI
  std::vector<GdiObject> gdi;
  std::vector<DeviceContext> dcs;
  std::array<COLORREF, 31> sysColors{};
  HWND paintTarget = nullptr;
  RECT paintClip{};
  bool paintPending = false;
  PaintRecord* paintRecord = nullptr;
  PaintRecord strayRecord;
  int gdiFaults = 0;
  std::vector<Icon> icons;
  // clipboard and memory
  std::vector<Block> blocks;
  bool failAlloc = false;
  bool failLock = false;
  bool markFreshMemory = true;  // uninitialised blocks are filled with 0xCD
  int memoryFaults = 0;
  enum class Opener { None, Program, Other } clipOpener = Opener::None;
  HWND clipOpenWindow = nullptr;
  long long clipOtherReleaseAt = -1;
  HWND clipOwner = nullptr;
  bool clipEmptiedByNullOwner = false;
  // As documented: after EmptyClipboard by an open without a window, SetClipboardData
  // fails. Many systems are lenient; a test shows both with the switch.
  bool strictNullOwner = true;
  bool failSetClipboardData = false;
  std::vector<ClipboardFormat> clipFormats;
  std::vector<ClipboardFormat> clipSynthesised;
  int clipWrites = 0;
  bool clipWrittenSinceOpen = false;  // the opening of the clipboard has counted as a write
  // The keyboard layout's language when the clipboard was last closed: the
  // locale of text placed without CF_LOCALE.
  LANGID clipLanguage = 0x0409;
  bool clipRendering = false;  // the owner is answering WM_RENDERFORMAT
};

extern Machine* g;

// ---- helpers shared by the sim's files
Machine& M();  // the live machine; a clear error when no Desktop exists
[[noreturn]] void fail(const std::string& what);  // records and throws sim::Failure
void fault(const std::string& what);
void log(const char* fn, std::initializer_list<intptr_t> args, std::string_view text = {});
inline intptr_t H(const void* handle) { return reinterpret_cast<intptr_t>(handle); }

// The index a handle stands for, when it is one of a kind whose handles are
// base + index * step for indexes below count.
inline std::optional<std::size_t> handleIndex(const void* handle, std::uintptr_t base,
                                              std::size_t step, std::size_t count) {
  const auto v = reinterpret_cast<std::uintptr_t>(handle);
  if (v < base || (v - base) % step || (v - base) / step >= count) return std::nullopt;
  return (v - base) / step;
}

Window* win(HWND h);          // any window ever made, or null
Window* live(HWND h);         // a window that is not destroyed, or null
Window* liveOrError(HWND h);  // live(h), or null with ERROR_INVALID_WINDOW_HANDLE set
Window* ourLive(HWND h);      // a live window of the program's thread
Window& newWindow();
// A window of a process of its own, hidden, that answers like any other program's.
Window& newOtherProgramWindow(const char* className);

// window manager
// Runs what other programs do that is due by now (Desktop::otherProgramAt).
void runOtherSteps();
// Runs everything scheduled that is due by now, in time order: the user's steps
// (Desktop::whileProgramWaits), other programs' steps, the reads of the program
// in front, and a clipboard manager that may look. True when anything ran.
bool runDue();
// When the next scheduled thing of those happens (now at the earliest), or
// nothing when none is.
std::optional<Clock> nextScheduled();
// When the thread's first timer falls due, or nothing when none runs.
std::optional<Clock> nextTimerDue();
// Whether a posted message that is not input (QS_POSTMESSAGE) waits in the queue.
bool postedWaiting();
// GetMessage waking for nothing but the program's own timers this long fails
// the scenario: the program never settles.
inline constexpr Clock kNeverSettlesMs = 60000;
// Whether a GetMessage or PeekMessage call with this filter takes the message.
bool wantedBy(const MSG& msg, HWND filter, UINT min, UINT max);
LRESULT deliver(Window* w, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT callProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
WNDPROC decodeProc(WNDPROC maybeCookie);
WNDPROC cookieFor(WNDPROC proc);
void resetCookies();
LRESULT sendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool postMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void postInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
               const std::array<BYTE, 256>& keys, char16_t packet = 0);
// `wide`: taken or dispatched by a "W" call (characters as UTF-16 units), else
// by an "A" one (bytes of the ANSI code page).
bool takeMessage(MSG* msg, HWND filter, UINT min, UINT max, bool remove, bool allowQuit, bool wide);
bool translateMessage(const MSG* msg);
LRESULT dispatchMessage(const MSG* msg, bool wide);
bool isCharMessage(UINT message);
// A key of the keyboard's Unicode packet (SendInput with KEYEVENTF_UNICODE).
void unicodeKeyEvent(char16_t unit, bool up);
LRESULT defWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool destroyWindow(Window* w);
bool showWindow(Window* w, int command);
void activate(HWND target, int how, bool raise);
void activateNext(Window* leaving);
HWND setFocus(HWND hwnd);
bool enableWindow(Window* w, bool enable);
HWND topLevelOf(HWND h);
bool isDescendant(HWND ancestor, HWND h);
void raise(HWND h);
void placeTop(Window& w);  // the top of its band: topmost windows stay above the others
void removeFrom(std::vector<HWND>& list, HWND h);
void killFocus();  // the focus leaves the program's windows
RECT screenRect(const Window& w);
RECT clientArea(const Window& w);  // {0,0,w,h}
int systemDpi();
int scaleToSystemDpi(int pixelsAt96);  // MulDiv(pixels, system DPI, 96)
int captionHeight();
int menuHeight();
void endProcessWindows();

// edit control
LRESULT CALLBACK editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK otherProgramProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// the built-in Static class (sim/accessibility.cpp)
LRESULT CALLBACK staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// GDI
void initGdi();
HDC beginPaint(HWND hwnd, PAINTSTRUCT* ps);
void endPaint(HDC dc);
DeviceContext* dcOf(HDC dc);
HGDIOBJ stockObject(int index);
int lineHeight(HGDIOBJ font);  // the height of a line of text in the font, in pixels
HBRUSH sysColorBrush(int index);
std::optional<COLORREF> brushColor(HBRUSH brush);
int fillRect(HDC dc, const RECT* rect, HBRUSH brush);
int drawText(HDC dc, const char* text, int count, RECT* rect, UINT format);
HGDIOBJ selectObject(HDC dc, HGDIOBJ object);
COLORREF setTextColor(HDC dc, COLORREF color);
COLORREF setBkColor(HDC dc, COLORREF color);
bool empty(const RECT& r);

// keyboard
// A key event going into the input stream. The user's keys carry the scan code
// of their key in the layout of the thread in front; injected ones what the
// sender gave (0 when it gave none).
struct KeyEventScan {
  WORD code = 0;
  bool extended = false;
};
void keyEvent(BYTE vk, bool up, std::optional<KeyEventScan> injected = std::nullopt);
int charFor(BYTE vk, const std::array<BYTE, 256>& keys);
SHORT vkScan(unsigned char ch);
// The key's scan code in a layout; an extended key's with 0xE0 in the high byte.
UINT scanCodeOf(UINT vk, KeyboardLayout layout = KeyboardLayout::Us);
KeyboardLayout layoutOfProcess(DWORD process);
UINT currentModifiers(const std::array<BYTE, 256>& keys);
// The other program's thread runs: it handles the Ctrl+Vs that are due, each
// opening the clipboard once and reading CF_TEXT.
void otherProgramRuns();
// The clipboard changed and was closed: a clipboard manager will look.
void clipboardChanged();
// A reader that holds the clipboard open (window) asks for CF_UNICODETEXT and closes it.
void holdingReaderAsks(HWND window);

// code pages
UINT ansiCodePage();
// The bytes as UTF-16, or nothing for a code page the desktop does not know.
std::optional<std::u16string> decode(std::string_view bytes, UINT codePage);
std::string utf8(std::u16string_view text);
// The text in a code page, '?' for what it cannot hold (usedDefault then set), or
// nothing for a code page the desktop does not know.
std::optional<std::string> encode(std::u16string_view text, UINT codePage,
                                  bool* usedDefault = nullptr);
// A locale's ANSI code page.
UINT localeCodePage(LCID locale);
// How many bytes the character that starts with this byte takes in a code page.
std::size_t characterBytes(unsigned char first, UINT codePage);
// One UTF-16 unit, or a surrogate pair, in the ANSI code page; '?' for what it
// cannot hold, a lone half of a pair among it.
std::string unitsToAnsi(std::u16string_view units);

// clipboard and memory
bool openClipboard(HWND hwnd);
bool closeClipboard();
HANDLE clipboardData(UINT format);
Block* blockOf(HGLOBAL h);
HGLOBAL blockHandle(std::size_t index);
HGLOBAL allocBlock(UINT flags, std::size_t bytes, bool program);
void freeClipboardBlocks();
bool otherHoldsClipboard();
void setClipboardText(std::string_view text, HWND owner);
void setClipboardUnicodeText(std::u16string_view text, HWND owner);
// The number RegisterClipboardFormatA gave the name, or 0 when it gave none.
UINT registeredFormatNumber(const Machine& m, const char* name);
// Whether the content carries a marker that asks clipboard managers and history
// to leave it alone.
bool markedPrivate();
// A CF_UNICODETEXT block's text, up to its first zero.
std::u16string unicodeOf(const Block& b);
std::u16string unicodeOf(const char* data, std::size_t size);
// Text in the ANSI code page and back.
std::u16string fromAnsi(std::string_view bytes);
std::string toAnsi(std::u16string_view text);
// A format promised without data is asked of its owner (WM_RENDERFORMAT).
void renderIfPromised(UINT format);
// Tells the owner, when it is a window of the program, that its content is gone.
void tellOwnerEmptied();

// ---- per-monitor DPI (sim/display.cpp) and fonts (sim/gdi.cpp)
inline constexpr std::uintptr_t kUser32Module = 0x7D000000;
// The DPI of a window: its top-level window's since the last WM_DPICHANGED,
// else the system DPI.
int windowDpi(const Window& w);
// A process's integrity level: the program's is medium; another program's is
// that of its windows. Nothing for a process that has never had a window.
std::optional<DWORD> integrityOf(DWORD process);
// What the program finds in user32.dll by name (null on Windows 7).
FARPROC user32Export(const char* name);
int fontEm(HGDIOBJ font);         // the character height (em) of a font, in pixels
int fontCharWidth(HGDIOBJ font);  // the advance of each character
LOGFONTA logFontOf(HGDIOBJ font);

// message boxes
int messageBox(MessageBoxInfo info);
void pumpModal(BoxFrame* frame);

}  // namespace sim::detail
