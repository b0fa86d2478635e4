// The driver face: the test as the user and as the rest of the machine.
#include "sim/desktop.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "sim/machine.h"

namespace sim {

using namespace detail;

namespace {

// Gives driver calls the one Machine behind g, and turns a call made with no Desktop alive into a
// std::logic_error instead of a null dereference. Some members, such as post() and keyDown(), call
// it just for that check.
Machine& machine() {
  if (!g) throw std::logic_error("no sim::Desktop exists");
  return *g;
}

// Runs a driver action that may run the program's code. Outside run() a
// scenario failure reaches the test as std::runtime_error; inside, it travels on
// to run(), which reports it.
template <typename F>
auto guarded(F&& f) -> decltype(f()) {
  // A nested call, made from a step or an answer while the program runs, must not translate the
  // failure: run() has to see the Failure itself. Outside run(), Failure is the one type converted
  // below; a std::logic_error or a ProcessExit passes through unchanged.
  if (machine().running) return f();
  try {
    return f();
  } catch (const Failure& e) {
    throw std::runtime_error(e.what());
  }
}

Window& known(HWND h) {
  Window* w = win(h);
  if (!w) throw std::logic_error("not a window of the simulated desktop");
  return *w;
}

Window& edit(HWND h) {
  Window& w = known(h);
  if (w.kind != WindowKind::Edit) throw std::logic_error("not an EDIT window");
  return w;
}

// Works on g directly, so the constructor must have set it. Atoms are handed out in the order of
// the calls: EDIT gets the first free one, Static the next.
void addBuiltinClass(const char* name, WNDPROC proc, WindowKind kind, UINT style) {
  auto c = std::make_unique<WindowClass>();
  c->name = name;
  c->proc = proc;
  c->kind = kind;
  c->style = style;
  c->builtin = true;
  c->atom = g->nextAtom++;
  g->classes.push_back(std::move(c));
}

}  // namespace

Desktop::Desktop(Options options) {
  // Checked before g is touched. A constructor that throws gets no destructor call, so a refused
  // second Desktop leaves the first one's machine in place.
  if (g) throw std::logic_error("only one sim::Desktop may exist at a time");
  g = new Machine();
  g->options = options;
  if (!options.monitors.empty()) {
    // The primary monitor is the screen, and its DPI the system's.
    const Options::Monitor& primary = options.monitors.front();
    // A primary monitor of {0, 0, 1920, 1080} at 144 DPI makes the screen 1920 by 1080 and the
    // system DPI 144. The copy in g->options is changed, not the caller's options.
    g->options.screenWidth = primary.rect.right - primary.rect.left;
    g->options.screenHeight = primary.rect.bottom - primary.rect.top;
    g->options.systemDpi = primary.dpi;
  }
  resetCookies();
  initGdi();
  addBuiltinClass("EDIT", &editProc, WindowKind::Edit, CS_DBLCLKS | CS_PARENTDC);
  addBuiltinClass("Static", &staticProc, WindowKind::Plain, CS_DBLCLKS | CS_PARENTDC);
}

Desktop::~Desktop() {
  delete g;
  // A null g lets the next Desktop pass the constructor's check, and makes driver calls in between
  // throw.
  g = nullptr;
  resetCookies();
}

int Desktop::run(int (*entry)()) {
  Machine& m = machine();
  if (m.ran) throw std::logic_error("Desktop::run may be called once per Desktop");
  // Set before entry() is called and not taken back, so a run that ended in a failure also uses up
  // the Desktop's single run.
  m.ran = true;
  m.running = true;
  int code = 0;
  std::optional<std::string> error;
  try {
    code = entry();
  } catch (const ProcessExit& e) {
    // The exit code is a UINT and comes back as an int: ExitProcess(0xFFFFFFFF) gives -1.
    code = static_cast<int>(e.code());
  } catch (const Failure& f) {
    // Kept for later rather than thrown here, so that the process is ended first: a test that
    // catches the error finds exited() true and running() false.
    error = f.what();
  } catch (...) {
    // An exception of some other type leaves run() with its own type, but the same end of the
    // process has to happen before it goes on.
    m.running = false;
    m.exited = true;
    endProcessWindows();
    throw;
  }
  m.running = false;
  m.exited = true;
  endProcessWindows();
  // A failure noted in the machine is reported even when entry() returned normally or exited, for
  // instance after a catch (...) in the program swallowed the Failure. It also takes precedence
  // over the one caught above.
  if (m.failure) throw std::runtime_error(*m.failure);
  if (error) throw std::runtime_error(*error);
  return code;
}

bool Desktop::running() const { return machine().running; }
bool Desktop::exited() const { return machine().exited; }

void Desktop::onIdle(std::function<void()> step) {
  // The program has nothing left to do: the other program's thread gets to what is
  // due first.
  machine().idle.push_back([step = std::move(step)] {
    otherProgramRuns();
    step();
  });
}
int Desktop::idleStepsLeft() const { return static_cast<int>(machine().idle.size()); }

void Desktop::onMessageBox(std::function<int(const MessageBoxInfo&)> answer) {
  machine().boxAnswer = std::move(answer);
}

// This and the other members that return a reference give the machine's own list, not a snapshot.
// Copy it if it has to outlive the Desktop.
const std::vector<MessageBoxInfo>& Desktop::messageBoxes() const { return machine().boxes; }
bool Desktop::messageBoxOpen() const { return !machine().boxFrames.empty(); }
const std::vector<UINT>& Desktop::beeps() const { return machine().beeps; }
HWND Desktop::messageBoxWindow() const {
  const Machine& m = machine();
  // boxFrames is a stack: a box opened from within another is pushed after it, so the back is the
  // innermost.
  return m.boxFrames.empty() ? nullptr : m.boxFrames.back().box;
}

void Desktop::pump() {
  Machine& m = machine();
  // The loop runs on behalf of the innermost open box, or with no frame when none is open.
  // Dispatching runs window procedures, hence guarded().
  guarded([&] { pumpModal(m.boxFrames.empty() ? nullptr : &m.boxFrames.back()); });
}

void Desktop::failCreateWindow(int nth) { machine().failCreateCountdown = nth; }
void Desktop::failNextGetMessage() { machine().failGetMessage = true; }
int Desktop::postedMessages() const { return static_cast<int>(machine().queue.size()); }
bool Desktop::quitPending() const { return machine().quitPending; }

// ---- screen and windows

void Desktop::setScreen(int width, int height) {
  // Just these two numbers change: no window is moved or told, and the entries of
  // Options::monitors stay as they were.
  machine().options.screenWidth = width;
  machine().options.screenHeight = height;
}

HWND Desktop::topLevel(std::string_view title) const {
  // The search goes from the top of the Z order, so of two windows with the same title the upper
  // one is found. The title must match in full.
  for (HWND h : machine().zOrder) {
    Window* w = live(h);
    if (w && w->ours && w->programCreated && !w->isChild() && w->text == title) return h;
  }
  return nullptr;
}

HWND Desktop::child(HWND parent, int id) const {
  Window* p = live(parent);
  if (!p) return nullptr;
  for (HWND c : p->children) {
    Window* w = live(c);
    // Direct children alone are searched, and the first match wins when ids repeat. The cast
    // extends the sign, so an id of -1 looks for a UINT_PTR with all bits set.
    if (w && w->id == static_cast<UINT_PTR>(id)) return c;
  }
  return nullptr;
}

std::vector<HWND> Desktop::children(HWND parent) const {
  Window* p = live(parent);
  return p ? p->children : std::vector<HWND>{};
}

std::vector<HWND> Desktop::createdWindows() const {
  std::vector<HWND> out;
  for (const auto& w : machine().windows) {
    // There is no check with live() here, unlike in topLevel(); ask exists() whether a handle
    // still names a live window.
    if (w->programCreated) out.push_back(w->handle);
  }
  return out;
}

std::string Desktop::className(HWND h) const { return known(h).className; }
std::string Desktop::text(HWND h) const {
  const Window& w = known(h);
  // An EDIT keeps its text as UTF-16 in wide, other windows keep ANSI bytes in text. So text()
  // converts for an EDIT and wideText() converts for the rest.
  return w.kind == WindowKind::Edit ? toAnsi(w.wide) : w.text;
}
std::u16string Desktop::wideText(HWND h) const {
  const Window& w = known(h);
  return w.kind == WindowKind::Edit ? w.wide : fromAnsi(w.text);
}
DWORD Desktop::style(HWND h) const { return known(h).style; }
DWORD Desktop::exStyle(HWND h) const { return known(h).exStyle; }
RECT Desktop::windowRect(HWND h) const { return screenRect(known(h)); }
RECT Desktop::clientRect(HWND h) const { return clientArea(known(h)); }
bool Desktop::exists(HWND h) const { return live(h) != nullptr; }
bool Desktop::visible(HWND h) const { return (known(h).style & WS_VISIBLE) != 0; }
// Looks at the window's own WS_DISABLED bit: a child of a disabled parent still counts as enabled.
bool Desktop::enabled(HWND h) const { return !(known(h).style & WS_DISABLED); }
bool Desktop::topmost(HWND h) const { return (known(h).exStyle & WS_EX_TOPMOST) != 0; }
bool Desktop::minimized(HWND h) const { return (known(h).style & WS_MINIMIZE) != 0; }
HWND Desktop::parent(HWND h) const { return known(h).parent; }
HWND Desktop::owner(HWND h) const { return known(h).owner; }

HICON Desktop::icon(HWND h, int which) const {
  const Window& w = known(h);
  // Any value of which other than ICON_BIG gives the small icon.
  return which == ICON_BIG ? w.iconBig : w.iconSmall;
}

std::optional<Desktop::IconInfo> Desktop::iconInfo(HICON icon) const {
  const Machine& m = machine();
  // A value that is no icon handle gives nullopt. A destroyed icon is still described, with
  // destroyed set, so a test can tell the two apart.
  const auto i = handleIndex(icon, kIconBase, 4, m.icons.size());
  if (!i) return std::nullopt;
  return IconInfo{m.icons[*i].resource, m.icons[*i].cx, m.icons[*i].cy, m.icons[*i].destroyed};
}

HFONT Desktop::font(HWND h) const { return edit(h).font; }
std::pair<DWORD, DWORD> Desktop::selection(HWND h) const {
  const Window& w = edit(h);
  // selStart may lie after selEnd, so the pair is put in order: a start of 7 and an end of 3 give
  // {3, 7}.
  return {std::min(w.selStart, w.selEnd), std::max(w.selStart, w.selEnd)};
}
DWORD Desktop::textLimit(HWND h) const { return edit(h).limit; }

HWND Desktop::focus() const {
  const Machine& m = machine();
  Window* f = live(m.foreground);
  // m.focus can still name a window while another program is in front, so it is reported just when
  // the foreground window is the program's.
  return f && f->ours ? m.focus : nullptr;
}

HWND Desktop::active() const { return machine().foreground; }

std::vector<HWND> Desktop::topLevelZOrder() const {
  std::vector<HWND> out;
  for (HWND h : machine().zOrder) {
    if (live(h)) out.push_back(h);
  }
  return out;
}

PaintRecord Desktop::paint(HWND window) {
  Window& w = known(window);
  // known() gives the client area; the overload called here then checks that the window is live
  // and belongs to the program.
  return paint(window, clientArea(w));
}

PaintRecord Desktop::paint(HWND window, RECT clip) {
  Machine& m = machine();
  Window* w = live(window);
  if (!w || !w->ours) throw std::logic_error("paint: not a live window of the program");
  // Must come before done exists: a nested paint() that throws here then leaves the outer paint's
  // record and target alone.
  if (m.paintRecord) throw std::logic_error("paint: already painting");
  PaintRecord record;
  record.clip = clip;
  m.paintTarget = window;
  m.paintClip = clip;
  m.paintPending = true;
  // The machine writes into this local record through the pointer while WM_PAINT is handled, so
  // the pointer must not outlast this call.
  m.paintRecord = &record;
  struct Done {
    Machine& m;
    // Runs on every way out, a throwing handler included. Without it the machine would keep a
    // pointer to a dead record, and the next paint() would be refused as already painting.
    ~Done() {
      m.paintRecord = nullptr;
      m.paintPending = false;
      m.paintTarget = nullptr;
    }
  } done{m};
  guarded([&] { return deliver(w, WM_PAINT, 0, 0); });
  return record;
}

int Desktop::liveGdiObjects() const {
  int n = 0;
  for (const GdiObject& o : machine().gdi) {
    // Stock objects belong to the system, so they do not count as something the program has left
    // undeleted.
    if (!o.stock && !o.deleted) ++n;
  }
  return n;
}

int Desktop::gdiFaults() const { return machine().gdiFaults; }

LRESULT Desktop::send(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Machine& m = machine();
  // Counted back on every path: a failure thrown out of the handler included.
  struct FromOther {
    // A depth and not a flag, because a handler may lead to another send(): when the inner one
    // ends, the count goes from 2 to 1 and the outer message still counts as another program's.
    int& depth;
    explicit FromOther(int& d) : depth(d) { ++depth; }
    ~FromOther() { --depth; }
  } fromOther(m.sendsFromOthers);
  return guarded([&] { return sendMessage(h, message, wParam, lParam); });
}

void Desktop::post(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  machine();
  postMessage(h, message, wParam, lParam);
}

void Desktop::close(HWND h) {
  Window* w = live(h);
  if (!w) throw std::logic_error("close: not a live window");
  if (w->style & WS_DISABLED) return;  // a disabled window's close box does nothing
  guarded([&] { return sendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0); });
}

void Desktop::setSysColor(int index, COLORREF color) {
  // The valid indexes are 0 to 30; the check also keeps the write below inside the array.
  if (index < 0 || index >= 31) throw std::logic_error("setSysColor: no such colour");
  machine().sysColors[static_cast<std::size_t>(index)] = color;
}

void Desktop::changeSysColors(std::initializer_list<std::pair<int, COLORREF>> colors) {
  // All colours are in place before the first message goes out, so a handler that reads several
  // sees the whole new scheme. A bad index throws here, with the earlier colours already set and
  // nobody told.
  for (const auto& [index, color] : colors) setSysColor(index, color);
  // As SetSysColors does: every top-level window is told, the program's among them.
  const std::vector<HWND> windows = machine().zOrder;
  // The loop walks a copy, because a handler may create, destroy or raise windows and so change
  // zOrder. For the same reason each handle is checked with live() just before its turn.
  for (HWND h : windows) {
    if (Window* w = live(h); w && w->ours) send(h, WM_SYSCOLORCHANGE, 0, 0);
  }
}

const std::vector<Delivery>& Desktop::deliveries() const { return machine().deliveries; }
void Desktop::clearDeliveries() { machine().deliveries.clear(); }

// ---- keyboard

void Desktop::keyDown(BYTE vk) {
  machine();
  keyEvent(vk, false);
}

void Desktop::keyUp(BYTE vk) {
  machine();
  keyEvent(vk, true);
}

void Desktop::press(BYTE vk) {
  keyDown(vk);
  keyUp(vk);
}

void Desktop::press(std::initializer_list<BYTE> chord) {
  // {VK_CONTROL, 'V'} becomes Ctrl down, V down, V up, Ctrl up, so the modifier is held for the
  // whole press of V.
  for (BYTE vk : chord) keyDown(vk);
  for (auto it = std::rbegin(chord); it != std::rend(chord); ++it) keyUp(*it);
}

void Desktop::type(std::string_view ascii) {
  for (char c : ascii) {
    // The Enter key makes a carriage return, so a newline in the text is typed as Enter.
    const unsigned char ch = c == '\n' ? '\r' : static_cast<unsigned char>(c);
    const SHORT scan = vkScan(ch);
    // Characters before the one without a key have already been typed when this throws.
    if (scan == -1) throw std::logic_error(std::string("type: no key makes the character ") + c);
    const BYTE vk = static_cast<BYTE>(scan & 0xFF);
    // The low byte of scan is the virtual key, the high byte the modifiers: 1 Shift, 2 Ctrl, 4
    // Alt. On a US layout 'A' is 0x0141, so key 0x41 is pressed with Shift around it.
    const int shifts = (scan >> 8) & 0xFF;
    std::vector<BYTE> mods;
    // A modifier the test already holds is neither pressed nor released here, so it stays down
    // afterwards. One that is held but not needed is not lifted either.
    if ((shifts & 1) && !keyIsDown(VK_SHIFT)) mods.push_back(VK_SHIFT);
    if ((shifts & 2) && !keyIsDown(VK_CONTROL)) mods.push_back(VK_CONTROL);
    if ((shifts & 4) && !keyIsDown(VK_MENU)) mods.push_back(VK_MENU);
    for (BYTE m : mods) keyDown(m);
    press(vk);
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) keyUp(*it);
  }
}

void Desktop::typeChar(HWND target, unsigned char byte) {
  machine();
  if (!live(target)) throw std::logic_error("typeChar: not a live window");
  // No key event takes place: the key state does not change and the focus plays no part. The last
  // argument is the message's lParam, a repeat count of 1.
  postMessage(target, WM_CHAR, byte, 1);
}

void Desktop::typeUnicode(std::u16string_view text) {
  machine();
  // U+1F600 is the pair D83D DE00 and so makes four events: D83D down and up, then DE00 down and
  // up.
  for (const char16_t unit : text) {
    unicodeKeyEvent(unit, false);
    unicodeKeyEvent(unit, true);
  }
}

bool Desktop::keyIsDown(BYTE vk) const { return (machine().physical[vk] & 0x80) != 0; }

// ---- other programs

HWND Desktop::otherProgramWindow(std::string_view title) {
  Machine& m = machine();
  Window& w = newOtherProgramWindow("OtherProgramWindow");
  w.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS;
  w.exStyle = WS_EX_WINDOWEDGE;
  w.text = std::string(title);
  w.rect = RECT{100, 100, 500, 400};
  // zOrder is top first, so this puts the window at the bottom, from where raise() brings it up.
  // It has to be in this list for copyingWindow() and otherProgramOpensClipboard() to find it.
  m.zOrder.push_back(w.handle);
  raise(w.handle);
  return w.handle;
}

HWND Desktop::hostedProgramWindow(HWND frame) {
  machine();
  Window* f = live(frame);
  if (!f || f->ours) fail("hostedProgramWindow: the frame must be another program's window");
  Window& w = newOtherProgramWindow("HostedProgramWindow");
  w.style = WS_CHILD | WS_VISIBLE;
  w.parent = frame;
  // A child's rectangle is relative to its parent, so it starts at 0, 0 and takes the frame's
  // size: a frame of {100, 100, 500, 400} gives {0, 0, 400, 300}.
  w.rect = RECT{0, 0, f->rect.right - f->rect.left, f->rect.bottom - f->rect.top};
  // children is top first, so the new window goes above those already in the frame. It is not put
  // in zOrder, which holds top-level windows.
  f->children.insert(f->children.begin(), w.handle);
  f->hostedFocus = w.handle;
  return w.handle;
}

HWND Desktop::elevatedProgramWindow(std::string_view title) {
  HWND h = otherProgramWindow(title);
  live(h)->integrity = SECURITY_MANDATORY_HIGH_RID;
  return h;
}

std::string toUtf8(std::u16string_view text) { return detail::utf8(text); }

namespace {

// In time order; steps at the same time in the order they were given.
void scheduleUserStep(Machine& m, Clock at, std::function<void()> step) {
  // upper_bound finds the first step later than at, which places a new step behind those of the
  // same time. With steps at 100, 200 and 200, one at 150 goes second and another at 200 goes
  // last.
  const auto later = std::upper_bound(m.userSteps.begin(), m.userSteps.end(), at,
                                      [](Clock t, const auto& s) { return t < s.first; });
  m.userSteps.emplace(later, at, std::move(step));
}

}  // namespace

void Desktop::whileProgramWaits(DWORD afterMilliseconds, std::function<void()> step) {
  Machine& m = machine();
  // The delay is turned into an absolute time now: 250 ms asked for at clock 5000 is due at 5250,
  // whatever is scheduled afterwards.
  scheduleUserStep(m, m.clock + afterMilliseconds, std::move(step));
}

void Desktop::otherProgramAt(DWORD afterMilliseconds, std::function<void()> step) {
  Machine& m = machine();
  m.otherSteps.emplace(m.clock + afterMilliseconds, std::move(step));
}

void Desktop::blockNextSendInput() { machine().blockSendInput = true; }

void Desktop::clipboardManagerRuns(bool honoursMarkers) {
  Machine& m = machine();
  m.managerRuns = true;
  m.managerHonours = honoursMarkers;
}

void Desktop::clipboardManagerLags(DWORD afterMilliseconds, DWORD holdsMilliseconds) {
  Machine& m = machine();
  m.managerLagMs = afterMilliseconds;
  m.managerHoldMs = holdsMilliseconds;
}

const std::vector<std::optional<std::string>>& Desktop::readsOfClipboardManager() const {
  return machine().managerReads;
}

void Desktop::readerHoldsClipboardThenAsks(DWORD asksAfterMilliseconds) {
  Machine& m = machine();
  // The clipboard has one opener at a time, so the reader cannot take it from the program. A hold
  // by another program is simply replaced.
  if (m.clipOpener == Machine::Opener::Program) {
    throw std::logic_error("readerHoldsClipboardThenAsks: the program holds the clipboard open");
  }
  const HWND reader = newOtherProgramWindow("ClipboardReader").handle;  // hidden
  m.clipOpener = Machine::Opener::Other;
  m.clipOpenWindow = reader;
  // -1 means no timed release: the hold is not ended by the clock, but lasts until the reader has
  // asked.
  m.clipOtherReleaseAt = -1;
  scheduleUserStep(m, m.clock + asksAfterMilliseconds, [reader] { holdingReaderAsks(reader); });
}

const std::vector<std::optional<std::string>>& Desktop::readsOfHoldingReader() const {
  return machine().holdingReaderReads;
}

UINT Desktop::registeredFormat(std::string_view name) const {
  // A string_view need not end in a zero, so it is copied to get a C string.
  return registeredFormatNumber(machine(), std::string(name).c_str());
}

void Desktop::activate(HWND h) {
  Machine& m = machine();
  Window* w = live(h);
  if (!w) throw std::logic_error("activate: not a live window");
  const HWND top = topLevelOf(h);
  Window* t = live(top);
  guarded([&] {
    // A disabled window does not take the click; with no box open, nothing happens at all.
    if (t->ours && (t->style & WS_DISABLED)) {
      // A click on a window a box keeps disabled goes to the box.
      if (!m.boxFrames.empty()) detail::activate(m.boxFrames.back().box, WA_CLICKACTIVE, true);
      return;
    }
    detail::activate(top, WA_CLICKACTIVE, true);
    // The focus moves after the activation, as with a real click on a child. Activating can run
    // the program's handlers, which may destroy the child, so live(h) is asked again.
    if (w->ours && w->isChild() && !(w->style & WS_DISABLED) && live(h)) setFocus(h);
  });
}

void Desktop::pressBetweenNextInjectedEvents(BYTE vk) {
  machine().keysBetweenInjected.push_back(vk);
}

void Desktop::holdHotkey(UINT modifiers, UINT vk) {
  machine().hotkeys.push_back(Hotkey{nullptr, 0, modifiers, vk, true});
}

const std::vector<InjectedKey>& Desktop::keysReceivedByOtherProgram() const {
  return machine().otherProgramKeys;
}

const std::vector<InjectedKey>& Desktop::hotkeysTakenByOtherProgram() const {
  return machine().otherProgramHotkeys;
}

// ---- clipboard and memory

void Desktop::otherProgramOpensClipboard(int forMilliseconds) {
  Machine& m = machine();
  if (m.clipOpener == Machine::Opener::Program) {
    throw std::logic_error("otherProgramOpensClipboard: the program holds the clipboard open");
  }
  m.clipOpener = Machine::Opener::Other;
  m.clipOpenWindow = nullptr;
  // The first window in zOrder that is not the program's stands for the opener. With no such
  // window the clipboard is still held, but with a null window.
  for (HWND h : m.zOrder) {
    if (Window* w = live(h); w && !w->ours) {
      m.clipOpenWindow = h;
      break;
    }
  }
  // A negative time holds the clipboard until otherProgramClosesClipboard(). Otherwise the release
  // time is absolute: 50 ms from clock 1000 is 1050. The field is signed so that -1 can mark the
  // open end.
  m.clipOtherReleaseAt =
      forMilliseconds < 0 ? -1 : static_cast<long long>(m.clock) + forMilliseconds;
}

void Desktop::otherProgramClosesClipboard() {
  Machine& m = machine();
  // Does nothing when the clipboard is closed or the program itself holds it.
  if (m.clipOpener == Machine::Opener::Other) {
    m.clipOpener = Machine::Opener::None;
    m.clipOpenWindow = nullptr;
  }
}

namespace {

// The window of another program that copies something: the topmost one.
HWND copyingWindow(const Machine& m, const char* what) {
  // Checked before a window is chosen, so a refused copy changes nothing. The parameter what is
  // the caller's name, for the message.
  if (m.clipOpener == Machine::Opener::Program) {
    throw std::logic_error(std::string(what) + ": the program holds the clipboard open");
  }
  for (HWND h : m.zOrder) {
    if (Window* w = live(h); w && !w->ours) return h;
  }
  return nullptr;
}

}  // namespace

void Desktop::otherProgramSetsClipboardText(std::string_view text) {
  setClipboardText(text, copyingWindow(machine(), "otherProgramSetsClipboardText"));
}

void Desktop::otherProgramSetsClipboardUnicodeText(std::u16string_view text) {
  setClipboardUnicodeText(text, copyingWindow(machine(), "otherProgramSetsClipboardUnicodeText"));
}

std::optional<std::u16string> Desktop::clipboardUnicodeText() const {
  // As a reader gets it: made from another text format when it was not placed.
  std::optional<std::u16string> text;
  // Asking may run the program's handler for a promised format, although this member is const;
  // hence guarded(). The text stays nullopt when there is no block, or when it is freed or empty.
  guarded([&text] {
    if (const Block* b = blockOf(static_cast<HGLOBAL>(clipboardData(CF_UNICODETEXT)));
        b && !b->freed && b->size > 0) {
      text = unicodeOf(*b);
    }
  });
  return text;
}

void Desktop::setKeyboardLanguage(LANGID language) {
  machine().options.keyboardLanguage = language;
}

void Desktop::setKeyboardLayoutOf(HWND window, KeyboardLayout layout) {
  Machine& m = machine();
  const Window* w = live(window);
  if (!w) fail("setKeyboardLayoutOf: no such window");
  // The layout is stored by process, so it applies to the other windows of that process too.
  m.threadLayouts[w->process] = layout;
}

void Desktop::otherProgramReadsFormat(UINT format) { machine().otherReadFormat = format; }

std::optional<std::string> Desktop::clipboardText() const {
  auto block = clipboardBlock(CF_TEXT);
  // CF_OEMTEXT is tried when clipboardBlock() has nothing for CF_TEXT, and its bytes are returned
  // unconverted. An unrendered CF_TEXT promise comes back as an empty vector, which does not lead
  // here.
  if (!block) block = clipboardBlock(CF_OEMTEXT);
  // A promise nobody rendered (its owner gone) gives a reader no data at all.
  if (!block || block->empty()) return std::nullopt;
  // strnlen stops at the block's end if no zero comes first: four bytes without a zero give four
  // characters. A block that is a single zero gives an empty string, not nullopt.
  return std::string(block->data(), strnlen(block->data(), block->size()));
}

std::optional<std::vector<char>> Desktop::clipboardBlock(UINT format) const {
  // Reading is asking: a promised format is rendered first, as for any reader.
  guarded([format] { renderIfPromised(format); });
  const Machine& m = machine();
  for (const ClipboardFormat& f : m.clipFormats) {
    if (f.format != format) continue;
    // A negative block marks a format still without data after being asked for. It gives an empty
    // vector, which keeps it apart from nullopt, the answer for a format that is not listed or
    // whose block was freed.
    if (f.block < 0) return std::vector<char>{};
    const Block& b = m.blocks[static_cast<std::size_t>(f.block)];
    if (b.freed) return std::nullopt;
    return std::vector<char>(b.data.get(), b.data.get() + b.size);
  }
  return std::nullopt;
}

std::vector<UINT> Desktop::clipboardFormats() const {
  std::vector<UINT> out;
  for (const ClipboardFormat& f : machine().clipFormats) out.push_back(f.format);
  return out;
}

std::vector<std::pair<UINT, std::optional<std::vector<char>>>> Desktop::clipboardPlaced() const {
  const Machine& m = machine();
  std::vector<std::pair<UINT, std::optional<std::vector<char>>>> out;
  for (const ClipboardFormat& f : m.clipFormats) {
    std::optional<std::vector<char>> bytes;
    if (f.block >= 0) {
      const Block& b = m.blocks[static_cast<std::size_t>(f.block)];
      // Here nullopt means a promise, so a freed block has to give an empty vector;
      // clipboardBlock() answers nullopt for that case.
      bytes.emplace();
      if (!b.freed) bytes->assign(b.data.get(), b.data.get() + b.size);
    }
    out.emplace_back(f.format, std::move(bytes));
  }
  return out;
}

bool Desktop::clipboardOpen() const {
  machine();
  // Called for its effect, as the result is dropped; clipOpener has to be read after it.
  otherHoldsClipboard();
  return g->clipOpener != Machine::Opener::None;
}

HWND Desktop::clipboardOwner() const { return machine().clipOwner; }
int Desktop::clipboardWrites() const { return machine().clipWrites; }
void Desktop::setStrictNullOwnerClipboard(bool strict) { machine().strictNullOwner = strict; }
// This and the next two set a flag, not a count: calling one twice before the failure happens
// still arms one failure.
void Desktop::failNextSetClipboardData() { machine().failSetClipboardData = true; }
void Desktop::failNextGlobalAlloc() { machine().failAlloc = true; }
void Desktop::failNextGlobalLock() { machine().failLock = true; }

int Desktop::liveProgramBlocks() const {
  int n = 0;
  for (const Block& b : machine().blocks) {
    // A block handed over to the clipboard belongs to the system and is no longer the program's to
    // free, so it does not count as left over.
    if (b.programAllocated && !b.freed && !b.clipboardOwned) ++n;
  }
  return n;
}

int Desktop::memoryFaults() const { return machine().memoryFaults; }
const std::vector<InjectedKey>& Desktop::injected() const { return machine().injected; }
const std::vector<Call>& Desktop::calls() const { return machine().calls; }

std::vector<Call> Desktop::calls(std::string_view fn) const {
  std::vector<Call> out;
  for (const Call& c : machine().calls) {
    // The matches are copied, so this result survives clearCalls(), unlike what the reference from
    // the other overload shows.
    if (c.fn == fn) out.push_back(c);
  }
  return out;
}

void Desktop::clearCalls() { machine().calls.clear(); }
void Desktop::setLogging(bool on) { machine().logging = on; }
void Desktop::setMarkFreshMemory(bool on) { machine().markFreshMemory = on; }
void Desktop::setTextLengthOverstated(bool on) { machine().textLengthOverstated = on; }

const std::vector<std::optional<std::string>>& Desktop::pastesOfOtherProgram() const {
  return machine().otherProgramPastes;
}
void Desktop::otherProgramReadsAfter(DWORD milliseconds) {
  Machine& m = machine();
  m.otherReadDelay = milliseconds;
  // Set on each call, so a later finite delay brings a hanging program back to reading.
  m.otherNeverReads = milliseconds == INFINITE;
}

// The clock is wider than a DWORD and the cast keeps the low 32 bits: a clock of 2^32 + 5 reads as
// 5. The timer tick is not applied here.
DWORD Desktop::now() const { return static_cast<DWORD>(machine().clock); }
// Moves the number alone: steps that fall due are not run by this call.
void Desktop::advance(std::uint64_t milliseconds) { machine().clock += milliseconds; }
void Desktop::setTimerTick(DWORD milliseconds) {
  // A tick of 0 is taken as 1, so timerTick is at least 1 ms.
  machine().timerTick = milliseconds ? milliseconds : 1;
}

const std::vector<std::string>& Desktop::faults() const { return machine().faults; }

}  // namespace sim
