// Showing, enabling, activation and focus.
// - One window is active (in the foreground). Activating another sends the
//   old one WM_NCACTIVATE(FALSE) and WM_ACTIVATE(WA_INACTIVE); when activation
//   moves between threads every top-level window of the thread gets
//   WM_ACTIVATEAPP; the new one gets WM_NCACTIVATE(TRUE) and WM_ACTIVATE, whose
//   default handling sets the focus to it unless it is minimised.
// - SetFocus activates the window's top-level window first, then sends
//   WM_KILLFOCUS to the old focus and WM_SETFOCUS to the new; the focus cannot
//   go to another thread's window (ERROR_ACCESS_DENIED).
// - Hiding, minimising or destroying the active window activates its owner or
//   else the topmost usable top-level window.
// - ShowWindow returns whether the window was visible before and sends
//   WM_SHOWWINDOW before it shows; EnableWindow returns whether it was
//   disabled, and sends WM_CANCELMODE (when disabling) and WM_ENABLE.
// - GetGUIThreadInfo tells a thread's active and focus windows: the
//   program's own, or, for another program's thread in front, its window (a
//   frame hosting another process's window: that window has the focus, for both
//   threads). Thread 0 is the foreground thread. cbSize must be set.
// Documented in: lmc nf-winuser-getguithreadinfo, nf-winuser-showwindow, nf-winuser-setfocus,
// nf-winuser-enablewindow, inputdev/wm-activate, winmsg/wm-activateapp,
// winmsg/wm-showwindow; ONT 2005-08-08, 2014-05-21.

#include <vector>

#include "sim/machine.h"

namespace sim::detail {

namespace {

void sendToOurTopLevels(UINT message, WPARAM wParam, LPARAM lParam) {
  std::vector<HWND> targets;
  for (HWND h : g->zOrder) {
    if (Window* w = ourLive(h)) targets.push_back(w->handle);
  }
  for (HWND h : targets) deliver(live(h), message, wParam, lParam);
}

}  // namespace

void killFocus() {
  HWND old = g->focus;
  if (!old) return;
  g->focus = nullptr;
  deliver(live(old), WM_KILLFOCUS, 0, 0);
}

void activate(HWND target, int how, bool raiseIt) {
  Machine& m = *g;
  Window* t = live(target);
  if (t && t->isChild()) {
    target = topLevelOf(target);
    t = live(target);
  }
  if (raiseIt && t) placeTop(*t);
  const HWND old = m.foreground;
  if (old == target) return;
  Window* o = live(old);
  const bool oldOurs = o && o->ours;
  const bool newOurs = t && t->ours;
  m.foreground = target;
  if (oldOurs) {
    deliver(o, WM_NCACTIVATE, FALSE, 0);
    deliver(o, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, (o->style & WS_MINIMIZE) ? 1 : 0), H(target));
  }
  if (oldOurs && !newOurs) {
    sendToOurTopLevels(WM_ACTIVATEAPP, FALSE, 0);
    killFocus();
  }
  if (!oldOurs && newOurs) {
    m.threadKeys = m.physical;  // the keyboard state catches up with the program
    sendToOurTopLevels(WM_ACTIVATEAPP, TRUE, 0);
  }
  if (newOurs && m.foreground == target) {
    deliver(t, WM_NCACTIVATE, TRUE, 0);
    deliver(t, WM_ACTIVATE, MAKEWPARAM(how, (t->style & WS_MINIMIZE) ? 1 : 0), H(old));
    // Nobody took the focus into the new active window: it leaves the old one.
    if (m.foreground == target && m.focus && m.focus != target && !isDescendant(target, m.focus)) {
      killFocus();
    }
  }
}

void activateNext(Window* leaving) {
  Machine& m = *g;
  if (!leaving || m.foreground != leaving->handle) return;
  auto usable = [&](Window* w) {
    return w && w != leaving && !w->destroying && (w->style & WS_VISIBLE) &&
           !(w->style & WS_DISABLED) && !(w->style & WS_MINIMIZE);
  };
  HWND next = nullptr;
  if (Window* ow = live(leaving->owner); usable(ow)) next = ow->handle;
  if (!next) {
    for (HWND h : m.zOrder) {
      if (usable(live(h))) {
        next = h;
        break;
      }
    }
  }
  activate(next, WA_ACTIVE, false);
}

HWND setFocus(HWND hwnd) {
  Machine& m = *g;
  if (!hwnd) {
    const HWND old = m.focus;
    killFocus();
    return old;
  }
  Window* w = liveOrError(hwnd);
  if (!w) return nullptr;
  if (!w->ours) {
    m.lastError = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  const HWND top = topLevelOf(hwnd);
  const HWND before = m.focus;
  if (m.foreground != top) activate(top, WA_ACTIVE, true);
  if (!live(hwnd)) return nullptr;
  const HWND old = m.focus;
  if (old == hwnd) return before;
  // The focus moves first: during WM_KILLFOCUS, GetFocus already names the new window.
  m.focus = hwnd;
  if (old) deliver(live(old), WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (m.focus == hwnd) deliver(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return before;
}

bool enableWindow(Window* w, bool enable) {
  const bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable == !wasDisabled) return wasDisabled;
  if (enable) {
    w->style &= ~static_cast<DWORD>(WS_DISABLED);
  } else {
    w->style |= WS_DISABLED;
    deliver(w, WM_CANCELMODE, 0, 0);
  }
  deliver(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

bool showWindow(Window* w, int command) {
  const bool was = (w->style & WS_VISIBLE) != 0;
  const bool topLevel = !w->isChild();
  auto show = [&] {
    if (!(w->style & WS_VISIBLE)) {
      deliver(w, WM_SHOWWINDOW, TRUE, 0);
      w->style |= WS_VISIBLE;
    }
  };
  switch (command) {
    case SW_HIDE:
      if (!was) return false;
      deliver(w, WM_SHOWWINDOW, FALSE, 0);
      w->style &= ~static_cast<DWORD>(WS_VISIBLE);
      if (topLevel) activateNext(w);
      return true;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      show();
      if (command == SW_SHOWNOACTIVATE) w->style &= ~static_cast<DWORD>(WS_MINIMIZE);
      return was;
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
    case SW_SHOWMINNOACTIVE:
      show();
      w->style |= WS_MINIMIZE;
      if (topLevel) activateNext(w);
      return was;
    case SW_SHOWMINIMIZED:
      show();
      w->style |= WS_MINIMIZE;
      if (topLevel && w->ours) activate(w->handle, WA_ACTIVE, true);
      return was;
    default:  // SW_SHOW, SW_SHOWNORMAL, SW_RESTORE, SW_SHOWMAXIMIZED, SW_SHOWDEFAULT
      show();
      if (command != SW_SHOW) w->style &= ~static_cast<DWORD>(WS_MINIMIZE);
      if (topLevel && w->ours) activate(w->handle, WA_ACTIVE, true);
      return was;
  }
}

}  // namespace sim::detail

using namespace sim::detail;

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  log("IsWindowVisible", {H(hwnd)});
  for (Window* w = live(hwnd); w; w = w->isChild() ? live(w->parent) : nullptr) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!w->isChild()) return TRUE;
  }
  return FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  log("IsWindowEnabled", {H(hwnd)});
  Window* w = live(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  log("EnableWindow", {H(hwnd), enable});
  Window* w = liveOrError(hwnd);
  if (!w) return FALSE;
  return enableWindow(w, enable != FALSE) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND hwnd) {
  log("IsIconic", {H(hwnd)});
  Window* w = live(hwnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND hwnd, int command) {
  log("ShowWindow", {H(hwnd), command});
  Window* w = liveOrError(hwnd);
  if (!w) return FALSE;
  return showWindow(w, command) ? TRUE : FALSE;
}

HWND WINAPI GetFocus() {
  log("GetFocus", {});
  // The focus of the program's thread: it stays through the deactivating
  // WM_ACTIVATE and goes only with the WM_KILLFOCUS that follows.
  Machine& m = M();
  Window* f = live(m.focus);
  return f && f->ours ? m.focus : nullptr;
}

HWND WINAPI SetFocus(HWND hwnd) {
  log("SetFocus", {H(hwnd)});
  M();
  return setFocus(hwnd);
}

HWND WINAPI GetActiveWindow() {
  log("GetActiveWindow", {});
  Window* f = live(M().foreground);
  return f && f->ours ? f->handle : nullptr;
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
  log("SetActiveWindow", {H(hwnd)});
  Machine& m = M();
  Window* w = live(hwnd);
  if (hwnd && (!w || !w->ours)) {
    m.lastError = w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE;
    return nullptr;
  }
  Window* f = live(m.foreground);
  const HWND old = f && f->ours ? f->handle : nullptr;
  activate(hwnd ? topLevelOf(hwnd) : nullptr, WA_ACTIVE, true);
  return old;
}

BOOL WINAPI GetGUIThreadInfo(DWORD threadId, PGUITHREADINFO info) {
  log("GetGUIThreadInfo", {static_cast<intptr_t>(threadId), H(info)});
  Machine& m = M();
  if (!info || info->cbSize != sizeof(GUITHREADINFO)) {
    m.lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  const Window* front = live(m.foreground);
  DWORD process = kProgramProcess;
  if (threadId == 0) {
    if (front) process = front->process;
  } else {
    process = threadId - 1;  // one thread a process
  }
  if (!integrityOf(process)) {
    m.lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  const DWORD size = info->cbSize;
  *info = GUITHREADINFO{};
  info->cbSize = size;
  if (process == kProgramProcess) {
    info->hwndActive = front && front->ours ? front->handle : nullptr;
    info->hwndFocus = ourLive(m.focus) ? m.focus : nullptr;
  } else if (front && !front->ours) {
    const Window* hosted = live(front->hostedFocus);
    if (front->process == process || (hosted && hosted->process == process)) {
      info->hwndActive = front->handle;
      info->hwndFocus = hosted ? hosted->handle : front->handle;
    }
  }
  return TRUE;
}

HWND WINAPI GetForegroundWindow() {
  log("GetForegroundWindow", {});
  return M().foreground;
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
  log("SetForegroundWindow", {H(hwnd)});
  M();
  Window* w = live(hwnd);
  if (!w) return FALSE;
  activate(topLevelOf(hwnd), WA_ACTIVE, true);
  return TRUE;
}
