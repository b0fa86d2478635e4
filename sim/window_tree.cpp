// Window classes, creating windows, the tree of parents, children and owners,
// and destroying windows.
// - Class names compare without regard to case; a class the program registers
//   is found before a system class of the same name, and registering a name
//   twice fails with ERROR_CLASS_ALREADY_EXISTS.
// - CreateWindowExW makes a window of a system class (EDIT) a Unicode window
//   (IsWindowUnicode; CREATESTRUCTW with WM_NCCREATE and WM_CREATE); a class the
//   program registered with RegisterClassA stays ANSI whichever call makes it.
// - CreateWindowExA sends WM_NCCREATE, then WM_CREATE; FALSE from the first or
//   -1 from the second destroys the window and the call returns NULL. A child
//   needs a parent (ERROR_TLW_WITH_WSCHILD); a top-level window given a parent
//   is owned by that parent's top-level window; an overlapped window gets a
//   caption; WS_VISIBLE shows the window once it is made.
// - DestroyWindow destroys the owned windows first, hides and deactivates the
//   window, sends WM_DESTROY parent first and WM_NCDESTROY children first, and
//   refuses another thread's window (ERROR_ACCESS_DENIED).
// - A handle is never reused, so a stale handle stays invalid.
// Documented in: lmc nf-winuser-registerclassexa, nf-winuser-createwindowexa,
// nf-winuser-createwindowexw, nf-winuser-iswindowunicode, nf-winuser-destroywindow,
// winmsg/wm-destroy, winmsg/wm-ncdestroy; ONT 2018-09-06 (Unicode windows).

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "sim/machine.h"

namespace sim::detail {

namespace {

// Turns window handles into records, keeps the links between parents, children and owners, and
// takes windows from creation to destruction. A handle encodes an index into g->windows, so almost
// every call starts by looking its record up there. Creation finds a class, fills a new record,
// links it into its parent's children or the Z order, and then delivers the creation messages.
// Destruction marks the subtree, moves activation and focus away, sends its messages, forgets the
// windows and unlinks the top one last. Message handlers run in the middle of these steps and may
// change the shared Machine, so handles are looked up again afterwards.
HWND handleOf(std::size_t index) { return reinterpret_cast<HWND>(kWindowBase + index * 4); }

}  // namespace

// Finds the record even when the window is already destroyed, because records stay in g->windows.
// Callers that need a usable window go through live instead; win suits code that walks or unlinks
// the tree while parts of it are dying.
Window* win(HWND h) {
  if (!g) return nullptr;
  const auto i = handleIndex(h, kWindowBase, 4, g->windows.size());
  return i ? g->windows[*i].get() : nullptr;
}

Window* live(HWND h) {
  Window* w = win(h);
  return w && w->alive() ? w : nullptr;
}

// The opening of most calls that take a window: a handle that names no live
// window fails the call with ERROR_INVALID_WINDOW_HANDLE.
Window* liveOrError(HWND h) {
  Window* w = live(h);
  if (!w && g) g->lastError = ERROR_INVALID_WINDOW_HANDLE;
  return w;
}

// Gives null for another program's window as well as for a dead one, so a caller cannot tell the
// two apart from the result.
Window* ourLive(HWND h) {
  Window* w = live(h);
  return w && w->ours ? w : nullptr;
}

// The handle comes from the size before the push, so the first window has index 0 and the fourth
// index 3, at kWindowBase + 12. The record lives on the heap behind a unique_ptr, so the returned
// reference stays valid when the vector grows, for example when a WM_CREATE handler creates more
// windows.
Window& newWindow() {
  auto w = std::make_unique<Window>();
  w->handle = handleOf(g->windows.size());
  g->windows.push_back(std::move(w));
  return *g->windows.back();
}

// Each call takes the next process number, so two such windows count as belonging to different
// processes. The window is not put into the Z order here; that is left to the caller.
Window& newOtherProgramWindow(const char* className) {
  Window& w = newWindow();
  w.kind = WindowKind::OtherProgram;
  w.className = className;
  w.proc = &otherProgramProc;
  w.ours = false;
  w.process = g->nextProcess++;
  return w;
}

// Strict: a window is not its own descendant, so callers that mean "this window or anything inside
// it" compare the handle as well. The climb uses win, so it still works while an ancestor is being
// destroyed.
bool isDescendant(HWND ancestor, HWND h) {
  Window* w = win(h);
  while (w && w->parent) {
    if (w->parent == ancestor) return true;
    w = win(w->parent);
  }
  return false;
}

// A top-level window gives its own handle back, and a handle with no record gives null. Owners are
// not followed; GetAncestor does that for GA_ROOTOWNER.
HWND topLevelOf(HWND h) {
  Window* w = win(h);
  while (w && w->isChild() && w->parent) w = win(w->parent);
  return w ? w->handle : nullptr;
}

namespace {

// Flags the whole subtree before a message goes out. A handler that calls DestroyWindow on one of
// these windows then gets an immediate success from destroyWindow instead of starting a second
// round of messages.
void markDestroying(Window* w) {
  w->destroying = true;
  for (HWND c : w->children) {
    if (Window* cw = live(c)) markDestroying(cw);
  }
}

void sendDestroy(Window* w) {
  deliver(w, WM_DESTROY, 0, 0);
  // The list is copied after the parent's WM_DESTROY, so children made or removed by that handler
  // are taken into account, while changes made by the children's own handlers cannot upset the
  // loop.
  const std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    if (Window* cw = live(c)) sendDestroy(cw);
  }
}

// Drops what the Machine still holds for the window: focus, foreground, queued messages, hot keys,
// timers and clipboard roles. If the program had the clipboard open through this window, the
// window is cleared but clipOpener stays Program, so the clipboard still counts as open.
void forget(Window* w) {
  Machine& m = *g;
  const HWND h = w->handle;
  w->destroyed = true;
  if (m.focus == h) m.focus = nullptr;
  if (m.foreground == h) m.foreground = nullptr;
  std::erase_if(m.queue, [h](const Posted& p) { return p.msg.hwnd == h; });
  std::erase_if(m.hotkeys, [h](const Hotkey& k) { return !k.otherProgram && k.hwnd == h; });
  std::erase_if(m.timers, [h](const Timer& t) { return t.hwnd == h; });
  if (m.clipOwner == h) m.clipOwner = nullptr;
  if (m.clipOpener == Machine::Opener::Program && m.clipOpenWindow == h) m.clipOpenWindow = nullptr;
}

void sendNcDestroy(Window* w) {
  const std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    if (Window* cw = live(c)) sendNcDestroy(cw);
  }
  deliver(w, WM_NCDESTROY, 0, 0);
  // Must follow the delivery: forget sets destroyed, and deliver drops messages for a destroyed
  // window, so the other order would lose WM_NCDESTROY.
  forget(w);
}

}  // namespace

// The record outlives this call, so w can still be read after forget has run on it. If A owns B
// and B owns C, destroying A finishes C, then B, and then starts on A itself.
bool destroyWindow(Window* w) {
  Machine& m = *g;
  if (w->destroying) return true;
  // Owned windows go first, each completely.
  std::vector<HWND> owned;
  // Handles are collected first because the recursive calls remove entries from zOrder, which
  // would invalidate a loop running over it. Each is looked up again below since destroying one
  // owned window may have taken another with it.
  for (HWND h : m.zOrder) {
    if (Window* o = live(h); o && o->owner == w->handle) owned.push_back(h);
  }
  for (HWND h : owned) {
    if (Window* o = live(h)) destroyWindow(o);
  }
  // Comes before activateNext, which skips windows marked as destroying; otherwise activation
  // could land on a window that is about to vanish.
  markDestroying(w);
  w->style &= ~static_cast<DWORD>(WS_VISIBLE);
  if (!w->isChild()) activateNext(w);
  if (m.focus && (m.focus == w->handle || isDescendant(w->handle, m.focus))) killFocus();
  sendDestroy(w);
  sendNcDestroy(w);
  if (w->isChild()) {
    // Only the top of the destroyed subtree is unlinked. Its descendants stay in the child lists
    // of dead records, where live filters them out.
    if (Window* p = win(w->parent)) removeFrom(p->children, w->handle);
  } else {
    removeFrom(m.zOrder, w->handle);
  }
  return true;
}

// When the process ends its windows vanish without a message.
void endProcessWindows() {
  Machine& m = *g;
  for (auto& w : m.windows) {
    if (w->ours && !w->destroyed) {
      w->destroyed = true;
      w->destroying = true;
    }
  }
  std::erase_if(m.zOrder, [](HWND h) { return !live(h); });
  if (!live(m.foreground)) m.foreground = nullptr;
  m.focus = nullptr;
  m.queue.clear();
  m.quitPending = false;
  std::erase_if(m.hotkeys, [](const Hotkey& k) { return !k.otherProgram; });
  m.timers.clear();
  if (m.clipOpener == Machine::Opener::Program) {
    m.clipOpener = Machine::Opener::None;
    m.clipOpenWindow = nullptr;
  }
}

}  // namespace sim::detail

using namespace sim::detail;

namespace {

// Takes either a string or an atom packed into the pointer, as MAKEINTRESOURCE does. The first
// match in m.classes wins, so the order of that list decides which of two classes with the same
// name is found.
WindowClass* findClass(LPCSTR name) {
  Machine& m = *g;
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    const ATOM atom = LOWORD(reinterpret_cast<std::uintptr_t>(name));
    for (auto& c : m.classes) {
      if (c->atom == atom) return c.get();
    }
    return nullptr;
  }
  const std::string_view n(name);
  for (auto& c : m.classes) {
    // The sizes are compared first because std::equal is given no end for the second range and
    // would read past a shorter name. The casts to unsigned char keep toupper defined for
    // characters above 127.
    if (c->name.size() == n.size() &&
        std::equal(n.begin(), n.end(), c->name.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) ==
                 std::toupper(static_cast<unsigned char>(b));
        })) {
      return c.get();
    }
  }
  return nullptr;
}

// Makes a printable copy of a name that may be an atom: atom 5 becomes "#5" instead of being read
// as a string at address 5. Null gives an empty string.
std::string textArg(LPCSTR s) {
  if (!s) return {};
  if (IS_INTRESOURCE(s)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(s));
  return s;
}

ATOM registerClass(const WNDCLASSEXA& wc) {
  Machine& m = *g;
  if (!wc.lpszClassName || !wc.lpfnWndProc) {
    m.lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  // Only a class the program registered blocks the name. A built-in one may be shadowed, after
  // which findClass meets the program's class first and a second registration fails.
  if (WindowClass* c = findClass(wc.lpszClassName); c && !c->builtin) {
    m.lastError = ERROR_CLASS_ALREADY_EXISTS;
    return 0;
  }
  auto c = std::make_unique<WindowClass>();
  c->name = textArg(wc.lpszClassName);
  c->style = wc.style;
  // The procedure may be a cookie obtained from GetClassInfoA or GetWindowLongPtrA. Decoding it
  // here keeps real procedures in the class records.
  c->proc = decodeProc(wc.lpfnWndProc);
  c->clsExtra = wc.cbClsExtra;
  c->wndExtra = wc.cbWndExtra;
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->iconSmall = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  c->atom = m.nextAtom++;
  m.classes.insert(m.classes.begin(), std::move(c));  // found before a built-in of the same name
  return m.classes.front()->atom;
}

}  // namespace

// Widens the older structure so both registration calls share registerClass; the added small icon
// is null. The log call also acts as the guard that a desktop exists, since it goes through M(),
// which throws when there is none.
ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  log("RegisterClassA", {}, wc ? textArg(wc->lpszClassName) : std::string());
  if (!wc) return 0;
  WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                 wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                 wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
  return registerClass(ex);
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  log("RegisterClassExA", {}, wc ? textArg(wc->lpszClassName) : std::string());
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    M().lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  return registerClass(*wc);
}

// Windows made earlier keep working because createWindow copied the name, style, background and
// procedure into them. If the class had shadowed a built-in one, the built-in one is found again
// afterwards.
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  log("UnregisterClassA", {H(instance)}, textArg(className));
  Machine& m = *g;
  WindowClass* c = findClass(className);
  if (!c || c->builtin) {
    m.lastError = ERROR_CLASS_DOES_NOT_EXIST;
    return FALSE;
  }
  std::erase_if(m.classes, [c](const std::unique_ptr<WindowClass>& p) { return p.get() == c; });
  return TRUE;
}

// The procedure is handed out as a cookie, so the caller may register it again or pass it to
// CallWindowProcA, but not call it directly. The class name in the result is the caller's own
// pointer, not a copy.
BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wc) {
  log("GetClassInfoA", {H(instance)}, textArg(className));
  WindowClass* c = findClass(className);
  if (!c || !wc) {
    M().lastError = ERROR_CLASS_DOES_NOT_EXIST;
    return FALSE;
  }
  *wc = WNDCLASSA{c->style, cookieFor(c->proc), c->clsExtra,   c->wndExtra, c->instance,
                  c->icon,  c->cursor,          c->background, nullptr,     className};
  return TRUE;
}

int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  log("GetClassNameA", {H(hwnd), size});
  Window* w = live(hwnd);
  if (!w || !buffer || size <= 0) {
    M().lastError = ERROR_INVALID_WINDOW_HANDLE;
    return 0;
  }
  // One place is kept for the terminator: "Edit" into a buffer of 3 gives "Ed" and returns 2. A
  // size of 1 gives an empty string and returns 0.
  const std::size_t n =
      std::min<std::size_t>(w->className.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, w->className.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

namespace {

// CreateWindowExA (windowNameW null) and CreateWindowExW (windowNameA null; the
// class name made narrow).
HWND createWindow(DWORD exStyle, LPCSTR className, LPCSTR windowNameA, LPCWSTR classNameW,
                  LPCWSTR windowNameW, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  Machine& m = *g;
  ++m.createCalls;
  // Lets a test make a chosen call fail: with a countdown of 2 the next call succeeds and the one
  // after it fails. At 0 the check is off again.
  if (m.failCreateCountdown > 0 && --m.failCreateCountdown == 0) {
    m.lastError = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  WindowClass* c = findClass(className);
  if (!c) {
    m.lastError = ERROR_CANNOT_FIND_WND_CLASS;
    return nullptr;
  }
  Window* p = nullptr;
  // HWND_MESSAGE passes without a lookup and leaves p null, so it counts as no parent: a WS_CHILD
  // window asked for with it is refused below.
  if (parent && parent != HWND_MESSAGE) {
    p = liveOrError(parent);
    if (!p) return nullptr;
  }
  if ((style & WS_CHILD) && !p) {
    m.lastError = ERROR_TLW_WITH_WSCHILD;
    return nullptr;
  }
  Window& w = newWindow();
  // A system class has a procedure for each character set; the call picks one.
  // A class the program registered has the one it was given (an "A" one here).
  w.unicode = classNameW && c->builtin;
  w.kind = c->kind;
  w.className = c->name;
  w.classStyle = c->style;
  w.classBackground = c->background;
  w.proc = c->proc;
  // WS_VISIBLE is held back because showWindow sends WM_SHOWWINDOW only for a window that is still
  // hidden. With the bit already set, the show at the end would skip that message.
  w.style = style & ~static_cast<DWORD>(WS_VISIBLE);
  if (!(style & WS_CHILD)) w.style |= WS_CLIPSIBLINGS;
  if (!(style & (WS_CHILD | WS_POPUP)))
    w.style |= WS_CAPTION;  // an overlapped window has a caption
  w.exStyle = exStyle;
  if ((w.style & WS_CAPTION) == WS_CAPTION || (w.style & WS_DLGFRAME) ||
      (exStyle & WS_EX_DLGMODALFRAME)) {
    w.exStyle |= WS_EX_WINDOWEDGE;
  }
  w.instance = instance;
  w.programCreated = true;
  w.extra.assign(static_cast<std::size_t>(std::max(0, c->wndExtra)), 0);
  if (w.kind == WindowKind::Edit && (style & ES_MULTILINE)) w.limit = 32767;
  if (style & WS_CHILD) {
    w.parent = parent;
    w.id = reinterpret_cast<UINT_PTR>(menu);
  } else if (p) {
    w.owner = topLevelOf(parent);
  }
  const int sw = m.options.screenWidth;
  const int sh = m.options.screenHeight;
  // The default in x decides for both coordinates, and the default in width for both sizes,
  // whatever y and height hold. On a 1024 by 768 screen a top-level window gets 768 by 576 at (32,
  // 32).
  if (x == CW_USEDEFAULT) {
    x = (style & WS_CHILD) ? 0 : 32;
    y = (style & WS_CHILD) ? 0 : 32;
  }
  if (width == CW_USEDEFAULT) {
    width = (style & WS_CHILD) ? 0 : sw * 3 / 4;
    height = (style & WS_CHILD) ? 0 : sh * 3 / 4;
  }
  w.rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  // A new child goes to the bottom of its siblings; a new top-level window to the top of its band.
  if (style & WS_CHILD) {
    p->children.push_back(w.handle);
  } else {
    m.zOrder.push_back(w.handle);
    // The window must be in the list under a live handle before this; raise then moves it above
    // the ordinary windows but below the topmost ones.
    raise(w.handle);
  }
  CREATESTRUCTA cs{
      param,       instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
      windowNameA, className, exStyle};
  CREATESTRUCTW csW{
      param,       instance,   menu,   parent, height, width, y, x, static_cast<LONG>(style),
      windowNameW, classNameW, exStyle};
  // Both structures are locals that outlive the two deliveries, and the pointer matches the
  // window's character set. They carry the style as the caller gave it, WS_VISIBLE included, and
  // the coordinates after the defaults were filled in.
  const LPARAM created = w.unicode ? reinterpret_cast<LPARAM>(&csW) : reinterpret_cast<LPARAM>(&cs);
  const HWND h = w.handle;
  if (!deliver(&w, WM_NCCREATE, 0, created)) {
    if (Window* ww = live(h)) destroyWindow(ww);
    m.lastError = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  // The handler may have destroyed the window and still returned success, so the handle is checked
  // again after each creation message.
  if (!live(h)) return nullptr;
  if (deliver(&w, WM_CREATE, 0, created) == -1) {
    if (Window* ww = live(h)) destroyWindow(ww);
    return nullptr;
  }
  if (!live(h)) return nullptr;
  if (style & WS_VISIBLE) showWindow(&w, SW_SHOW);
  if (style & WS_MINIMIZE) w.style |= WS_MINIMIZE;
  return h;
}

}  // namespace

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
  log("CreateWindowExA",
      {static_cast<intptr_t>(exStyle), static_cast<intptr_t>(style), x, y, width, height, H(parent),
       H(menu)},
      textArg(className) + "|" + textArg(windowName));
  return createWindow(exStyle, className, windowName, nullptr, nullptr, style, x, y, width, height,
                      parent, menu, instance, param);
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
  // Class names here are ASCII.
  std::string narrow;
  // Keeps the low byte of each character, which is exact for ASCII. The narrow copy is used for
  // the lookup and the log; the wide pointer goes along unchanged and is what tells createWindow
  // that this was the wide call.
  for (LPCWSTR c = className; c && *c; ++c) narrow.push_back(static_cast<char>(*c));
  const std::u16string name = windowName ? std::u16string(windowName) : std::u16string();
  log("CreateWindowExW",
      {static_cast<intptr_t>(exStyle), static_cast<intptr_t>(style), x, y, width, height, H(parent),
       H(menu)},
      narrow + "|" + utf8(name));
  if (!className) {
    M().lastError = ERROR_CANNOT_FIND_WND_CLASS;
    return nullptr;
  }
  return createWindow(exStyle, narrow.c_str(), nullptr, className, windowName, style, x, y, width,
                      height, parent, menu, instance, param);
}

BOOL WINAPI IsWindowUnicode(HWND hwnd) {
  log("IsWindowUnicode", {H(hwnd)});
  const Window* w = live(hwnd);
  return w && w->unicode ? TRUE : FALSE;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
  log("DestroyWindow", {H(hwnd)});
  Window* w = liveOrError(hwnd);
  if (!w) return FALSE;
  if (!w->ours) {
    g->lastError = ERROR_ACCESS_DENIED;
    return FALSE;
  }
  return destroyWindow(w);
}

BOOL WINAPI IsWindow(HWND hwnd) {
  log("IsWindow", {H(hwnd)});
  return live(hwnd) ? TRUE : FALSE;
}

BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  log("IsChild", {H(parent), H(hwnd)});
  return live(parent) && live(hwnd) && isDescendant(parent, hwnd) ? TRUE : FALSE;
}

// A child reports its parent and a popup its owner. An overlapped window gives null even when it
// has an owner, which GetWindow with GW_OWNER would show.
HWND WINAPI GetParent(HWND hwnd) {
  log("GetParent", {H(hwnd)});
  Window* w = liveOrError(hwnd);
  if (!w) return nullptr;
  if (w->isChild()) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
  log("GetAncestor", {H(hwnd), flags});
  Window* w = live(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return w->isChild() ? w->parent : GetDesktopWindow();
    case GA_ROOT:
      return topLevelOf(hwnd);
    case GA_ROOTOWNER: {
      // Climbs to the top of the child chain first, then from owner to owner while the owner is
      // alive. A dead owner ends the climb at the last live window.
      Window* r = live(topLevelOf(hwnd));
      while (r && r->owner && live(r->owner)) r = live(r->owner);
      return r ? r->handle : nullptr;
    }
    default:
      return nullptr;
  }
}

HWND WINAPI GetDesktopWindow() { return reinterpret_cast<HWND>(kWindowBase - 4); }

HWND WINAPI GetWindow(HWND hwnd, UINT command) {
  log("GetWindow", {H(hwnd), command});
  Window* w = liveOrError(hwnd);
  if (!w) return nullptr;
  // Both arms are existing lists, so this binds a reference without copying, and the iterators
  // below belong to that same list. The front of the list is the top of the Z order, so
  // GW_HWNDNEXT goes downwards.
  const std::vector<HWND>& sib =
      w->isChild() && live(w->parent) ? live(w->parent)->children : g->zOrder;
  auto it = std::find(sib.begin(), sib.end(), hwnd);
  switch (command) {
    case GW_CHILD:
      return w->children.empty() ? nullptr : w->children.front();
    case GW_HWNDFIRST:
      return sib.empty() ? nullptr : sib.front();
    case GW_HWNDLAST:
      return sib.empty() ? nullptr : sib.back();
    case GW_HWNDNEXT:
      return it == sib.end() || it + 1 == sib.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return it == sib.end() || it == sib.begin() ? nullptr : *(it - 1);
    case GW_OWNER:
      return w->owner;
    case GW_ENABLEDPOPUP:
      return nullptr;
    default:
      g->lastError = ERROR_INVALID_GW_COMMAND;
      return nullptr;
  }
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  log("GetDlgItem", {H(dialog), id});
  Window* w = liveOrError(dialog);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    // Going through unsigned zero-extends the id, so -1 is looked up as 4294967295. Only direct
    // children are searched, and with duplicate ids the one nearest the top wins.
    if (Window* cw = live(c); cw && cw->id == static_cast<UINT_PTR>(static_cast<unsigned>(id)))
      return c;
  }
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
  log("GetDlgCtrlID", {H(hwnd)});
  Window* w = liveOrError(hwnd);
  if (!w) return 0;
  return w->isChild() ? static_cast<int>(w->id) : 0;
}
