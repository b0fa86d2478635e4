// The message queue and the message loop of the program's thread.
// - SendMessageA calls the window procedure directly and returns its result;
//   a handle that names no window fails with ERROR_INVALID_WINDOW_HANDLE.
// - PostMessageA queues the message and returns at once; a NULL window makes a
//   thread message, which DispatchMessageA hands to no window.
// - GetMessageA waits for a message for the window (or its children), for the
//   thread only (-1), or for any; with a range, only messages inside it. It
//   returns 0 for WM_QUIT and -1 on error. Posted messages are served before
//   input (keyboard) messages, whatever their order of arrival; WM_TIMER of a
//   due timer only after both, and WM_QUIT, from PostQuitMessage, only when
//   nothing else is waiting.
// - SetTimer on a window: WM_TIMER (id, 0) once the period has passed on the
//   clock, made when the queue is looked at and nothing else is waiting, so a
//   late timer brings one message, not a pile; the next is due a period after
//   it was taken. SetTimer again with the same window and id starts the period
//   anew. KillTimer, and the window's destruction, end it. A timer procedure
//   or a timer without a window is not modelled.
// - GetMessageTime is the time of the message taken last.
// - InSendMessage is TRUE while a message another sender sent (Desktop::send)
//   is being handled, in whatever the handler calls; the program's own sends to
//   its own windows do not change it.
// - TranslateMessage turns a key-down message into WM_CHAR/WM_SYSCHAR, posted
//   so that the character is the next message taken.
// Documented in: lmc nf-winuser-sendmessage, nf-winuser-postmessagew,
// nf-winuser-getmessage, nf-winuser-peekmessagew, nf-winuser-translatemessage,
// nf-winuser-settimer, nf-winuser-getmessagetime, nf-winuser-insendmessage; ONT 2005-04-26 (thread
// messages), 2005-11-04 (WM_QUIT).

#include <algorithm>
#include <optional>
#include <string>

#include "sim/machine.h"

namespace sim::detail {

LRESULT deliver(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!w || w->destroyed) return 0;
  if (w->ours && g->logging) g->deliveries.push_back(Delivery{w->handle, message, wParam, lParam});
  return callProc(w->proc, w->handle, message, wParam, lParam);
}

LRESULT sendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = liveOrError(hwnd);
  if (!w) return 0;
  return deliver(w, message, wParam, lParam);
}

bool postMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd) {
    Window* w = liveOrError(hwnd);
    if (!w) return false;
    if (!w->ours) return true;  // another program's queue: not ours to model
  }
  Posted p;
  p.msg = MSG{hwnd, message, wParam, lParam, g->clock, POINT{0, 0}};
  g->queue.push_back(p);
  return true;
}

void postInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
               const std::array<BYTE, 256>& keys) {
  Posted p;
  p.msg = MSG{hwnd, message, wParam, lParam, g->clock, POINT{0, 0}};
  p.input = true;
  p.hardware = true;
  p.keys = keys;
  g->queue.push_back(p);
}

bool takeMessage(MSG* msg, HWND filter, UINT min, UINT max, bool remove, bool allowQuit) {
  Machine& m = *g;
  const bool threadOnly = filter == reinterpret_cast<HWND>(-1);
  auto wanted = [&](const Posted& p) {
    const MSG& q = p.msg;
    if (threadOnly) {
      if (q.hwnd) return false;
    } else if (filter && q.hwnd != filter && !isDescendant(filter, q.hwnd)) {
      return false;
    }
    return !(min || max) || (q.message >= min && q.message <= max);
  };
  // Posted messages first, then input: a message posted after a key press is
  // still taken before it.
  auto it = std::find_if(m.queue.begin(), m.queue.end(),
                         [&](const Posted& p) { return !p.hardware && wanted(p); });
  if (it == m.queue.end()) {
    it = std::find_if(m.queue.begin(), m.queue.end(),
                      [&](const Posted& p) { return p.hardware && wanted(p); });
  }
  if (it != m.queue.end()) {
    *msg = it->msg;
    if (remove) {
      if (it->input) m.threadKeys = it->keys;
      m.queue.erase(it);
      m.lastMessageTime = msg->time;
    }
    return true;
  }
  for (Timer& t : m.timers) {
    if (t.due > m.clock) continue;
    const Posted p{MSG{t.hwnd, WM_TIMER, t.id, 0, m.clock, POINT{0, 0}}};
    if (!wanted(p)) continue;
    *msg = p.msg;
    if (remove) {
      t.due = m.clock + t.period;
      m.lastMessageTime = msg->time;
    }
    return true;
  }
  if (allowQuit && m.quitPending) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(m.quitCode), 0, m.clock, POINT{0, 0}};
    if (remove) m.quitPending = false;
    return true;
  }
  return false;
}

bool translateMessage(const MSG* msg) {
  if (!msg) return false;
  const UINT t = msg->message;
  if (t != WM_KEYDOWN && t != WM_KEYUP && t != WM_SYSKEYDOWN && t != WM_SYSKEYUP) return false;
  if (t == WM_KEYDOWN || t == WM_SYSKEYDOWN) {
    const int ch = charFor(static_cast<BYTE>(msg->wParam), g->threadKeys);
    if (ch >= 0) {
      // The character comes next, ahead of anything posted earlier.
      Posted p;
      p.msg = MSG{msg->hwnd,
                  t == WM_KEYDOWN ? static_cast<UINT>(WM_CHAR) : static_cast<UINT>(WM_SYSCHAR),
                  static_cast<WPARAM>(ch),
                  msg->lParam,
                  g->clock,
                  POINT{0, 0}};
      g->queue.push_front(p);
    }
  }
  return true;
}

LRESULT dispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;  // a thread message goes nowhere
  Window* w = liveOrError(msg->hwnd);
  if (!w) return 0;
  return deliver(w, msg->message, msg->wParam, msg->lParam);
}

}  // namespace sim::detail

using namespace sim::detail;

LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  log("SendMessageA", {H(hwnd), message, static_cast<intptr_t>(wParam), lParam});
  M();
  return sendMessage(hwnd, message, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  log("PostMessageA", {H(hwnd), message, static_cast<intptr_t>(wParam), lParam});
  return postMessage(hwnd, message, wParam, lParam) ? TRUE : FALSE;
}

namespace {

// The program ended or failed: nothing it does may carry on as if it had not.
void stopIfOver() {
  if (g->failure) throw sim::Failure(*g->failure);
}

}  // namespace

namespace {

BOOL getMessage(const char* name, LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  log(name, {H(hwnd), filterMin, filterMax});
  Machine& m = M();
  stopIfOver();
  if (m.failGetMessage) {
    m.failGetMessage = false;
    m.lastError = ERROR_NOT_ENOUGH_MEMORY;
    return -1;
  }
  if (!msg || (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !live(hwnd))) {
    m.lastError = msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER;
    return -1;
  }
  for (;;) {
    if (takeMessage(msg, hwnd, filterMin, filterMax, true, true)) {
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    if (m.idle.empty()) {
      // Nothing else will happen: the program sleeps until a timer falls due (one
      // that is due already was not for this call).
      std::optional<DWORD> next;
      for (const Timer& t : m.timers) {
        if (t.due > m.clock && (!next || t.due < *next)) next = t.due;
      }
      if (!next) {
        fail(
            std::string("the program would wait forever: ") + name + " found no message and no idle step is "
            "left");
      }
      m.clock = *next;
      continue;
    }
    auto step = std::move(m.idle.front());
    m.idle.pop_front();
    try {
      step();
    } catch (const std::exception& e) {
      fail(std::string("an idle step failed: ") + e.what());
    }
    stopIfOver();
  }
}

BOOL peekMessage(const char* name, LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax,
                 UINT removeMsg) {
  log(name, {H(hwnd), filterMin, filterMax, removeMsg});
  M();
  stopIfOver();
  if (!msg) return FALSE;
  return takeMessage(msg, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0, true) ? TRUE
                                                                                          : FALSE;
}

}  // namespace

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  return getMessage("GetMessageA", msg, hwnd, filterMin, filterMax);
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  return getMessage("GetMessageW", msg, hwnd, filterMin, filterMax);
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  return peekMessage("PeekMessageA", msg, hwnd, filterMin, filterMax, removeMsg);
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  return peekMessage("PeekMessageW", msg, hwnd, filterMin, filterMax, removeMsg);
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  log("TranslateMessage", {msg ? H(msg->hwnd) : 0, msg ? static_cast<intptr_t>(msg->message) : 0});
  M();
  return translateMessage(msg) ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  log("DispatchMessageA", {msg ? H(msg->hwnd) : 0, msg ? static_cast<intptr_t>(msg->message) : 0});
  M();
  return dispatchMessage(msg);
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  log("DispatchMessageW", {msg ? H(msg->hwnd) : 0, msg ? static_cast<intptr_t>(msg->message) : 0});
  M();
  return dispatchMessage(msg);
}

LONG WINAPI GetMessageTime() {
  log("GetMessageTime", {});
  return static_cast<LONG>(M().lastMessageTime);
}

BOOL WINAPI InSendMessage() {
  log("InSendMessage", {});
  return M().sendsFromOthers > 0 ? TRUE : FALSE;
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  log("SetTimer", {H(hwnd), static_cast<intptr_t>(id), elapse, proc ? 1 : 0});
  Machine& m = M();
  if (proc || !hwnd) fail("SetTimer: only a timer that posts WM_TIMER to a window is modelled");
  Window* w = liveOrError(hwnd);
  if (!w) return 0;
  if (!w->ours) {
    m.lastError = ERROR_ACCESS_DENIED;
    return 0;
  }
  // Shorter periods are raised to USER_TIMER_MINIMUM.
  const DWORD period = std::max<DWORD>(elapse, 10);
  std::erase_if(m.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  m.timers.push_back(Timer{hwnd, id, period, m.clock + period});
  return 1;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  log("KillTimer", {H(hwnd), static_cast<intptr_t>(id)});
  Machine& m = M();
  if (std::erase_if(m.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; })) {
    return TRUE;
  }
  m.lastError = ERROR_INVALID_PARAMETER;
  return FALSE;
}

void WINAPI PostQuitMessage(int exitCode) {
  log("PostQuitMessage", {exitCode});
  Machine& m = M();
  m.quitPending = true;
  m.quitCode = exitCode;
}
