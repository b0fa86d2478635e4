// The message queue and the message loop of the program's thread.
// - SendMessageA calls the window procedure directly and returns its result;
//   a handle that names no window fails with ERROR_INVALID_WINDOW_HANDLE.
// - PostMessageA queues the message and returns at once; a NULL window makes a
//   thread message, which DispatchMessageA hands to no window.
// - GetMessageA/W waits for a message for the window (or its children), for the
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
// - PeekMessage with PM_QS_ flags that leave out PM_QS_SENDMESSAGE serves no
//   message another thread sends (below: runs no other program's step).
// - GetMessageTime is the time of the message taken last.
// - What other programs do at their times (Desktop::otherProgramAt) happens
//   when the thread next looks at its queue or waits (GetMessage, PeekMessage,
//   MsgWaitForMultipleObjects): where a message another thread sends is
//   delivered.
// - GetMessage blocks as a thread does, and time passes while it sleeps. On
//   each look, first everything due by now happens, in the order of its time
//   (at one time: the user's steps, Desktop::whileProgramWaits; then other
//   programs' steps; then the reads of the program in front, whose request
//   for a promised format reaches the owner as WM_RENDERFORMAT, a sent
//   message; then a clipboard manager that may look); then a message is taken
//   if there is one. With none, the thread sleeps (the clock moves on) until
//   the earliest of what is scheduled next and the next timer this call would
//   take, and looks again. A timer due before a step comes first; at the
//   same time the step's messages come first, as posted before input before
//   WM_TIMER has it.
// - MsgWaitForMultipleObjects (sim/input.cpp) serves the same schedule while
//   it waits. Asked for QS_TIMER it also ends when a timer of the thread is
//   due, and for QS_POSTMESSAGE when a posted message that is not input waits
//   (here: any in the queue, as for input). What the test scheduled ends the
//   wait whatever the mask: a step may send or post.
// - The test's idle steps (Desktop::onIdle: the user who looks at the
//   program, then acts) run only once the program has settled: nothing to
//   take, nothing scheduled, and no timer running that this call would take.
//   A press waiting on a timer is not idle. GetMessage that wakes for nothing
//   but the program's own timers for kNeverSettlesMs on the clock fails the
//   scenario, as it does with nothing at all left ("would wait forever"): a
//   timer that never stops is a program that never settles.
// - InSendMessage is TRUE while a message another sender sent (Desktop::send)
//   is being handled, in whatever the handler calls; the program's own sends to
//   its own windows do not change it.
// - TranslateMessage turns a key-down message into WM_CHAR/WM_SYSCHAR, posted
//   so that the character is the next message taken, in the character set of
//   the window the key is for: a UTF-16 unit for a Unicode window, the bytes of
//   the ANSI code page for an ANSI one ('?' for what the code page cannot hold;
//   a multi-byte character as one message per byte). A VK_PACKET key (SendInput
//   with KEYEVENTF_UNICODE) makes the character it carried.
// - GetMessageA/PeekMessageA hand a character message over in the ANSI code
//   page: a UTF-16 unit becomes its bytes ('?' for what the code page cannot
//   hold, each half of a surrogate pair among it), the first one now, the rest
//   as the next messages. GetMessageW/PeekMessageW hand it over as UTF-16: the
//   bytes of a multi-byte character are taken together.
// - DispatchMessageA to a Unicode window converts back, holding a lead byte
//   until its character is whole; DispatchMessageW to an ANSI window converts
//   to bytes, one call per byte, holding the first half of a surrogate pair.
//   What is in the right character set goes through unchanged. SendMessageA
//   hands wParam on as it is. Input methods' own messages (WM_IME_CHAR, the
//   composition) are not modelled.
// Documented in: lmc nf-winuser-sendmessage, nf-winuser-postmessagew,
// nf-winuser-getmessage, nf-winuser-peekmessagew, nf-winuser-translatemessage,
// nf-winuser-settimer, nf-winuser-getmessagetime, nf-winuser-insendmessage, inputdev/wm-char,
// nf-winuser-sendinput (KEYEVENTF_UNICODE); ONT 2005-04-26 (thread messages), 2005-11-04
// (WM_QUIT), 2018-09-06 (Unicode windows), 2018-11-01 (DispatchMessageA/W).

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>
#include <optional>
#include <string>

#include "sim/machine.h"

namespace sim::detail {

void runOtherSteps() {
  Machine& m = *g;
  while (!m.otherSteps.empty() && m.otherSteps.begin()->first <= m.clock) {
    auto step = std::move(m.otherSteps.begin()->second);
    m.otherSteps.erase(m.otherSteps.begin());
    step();
  }
}

bool runDue() {
  Machine& m = *g;
  bool ran = false;
  for (;;) {
    // The earliest of what is due; at one time the user first, then other
    // programs' steps, then the reads.
    enum class Kind { None, User, Other, Read } kind = Kind::None;
    Clock at = 0;
    auto consider = [&](Kind k, Clock t) {
      if (t <= m.clock && (kind == Kind::None || t < at)) {
        kind = k;
        at = t;
      }
    };
    if (!m.userSteps.empty()) consider(Kind::User, m.userSteps.front().first);
    if (!m.otherSteps.empty()) consider(Kind::Other, m.otherSteps.begin()->first);
    if (!m.otherPastesDue.empty() && !m.otherNeverReads) {
      consider(Kind::Read, m.otherPastesDue.front());
    }
    if (kind == Kind::None) break;
    ran = true;
    if (kind == Kind::User) {
      auto step = std::move(m.userSteps.front().second);
      m.userSteps.pop_front();
      step();
    } else if (kind == Kind::Other) {
      auto step = std::move(m.otherSteps.begin()->second);
      m.otherSteps.erase(m.otherSteps.begin());
      step();
    } else {
      otherProgramRuns();  // every read due, the clipboard manager's first
    }
    if (m.failure) return ran;
  }
  // A clipboard manager that may look now does.
  if (m.managerRuns && m.managerDue) {
    otherProgramRuns();
    ran = ran || !m.managerDue;
  }
  return ran;
}

std::optional<Clock> nextScheduled() {
  const Machine& m = *g;
  std::optional<Clock> next;
  auto consider = [&](Clock t) {
    if (!next || t < *next) next = t;
  };
  if (!m.userSteps.empty()) consider(m.userSteps.front().first);
  if (!m.otherSteps.empty()) consider(m.otherSteps.begin()->first);
  if (!m.otherPastesDue.empty() && !m.otherNeverReads) consider(m.otherPastesDue.front());
  // A clipboard manager kept from a change by another program's hold looks
  // once the hold ends.
  if (m.managerRuns && m.managerDue && m.clipOpener == Machine::Opener::Other &&
      m.clipOtherReleaseAt >= 0) {
    consider(static_cast<Clock>(m.clipOtherReleaseAt));
  }
  if (next && *next < m.clock) next = m.clock;
  return next;
}

std::optional<Clock> nextTimerDue() {
  std::optional<Clock> next;
  for (const Timer& t : g->timers) {
    if (!next || t.due < *next) next = t.due;
  }
  return next;
}

bool postedWaiting() {
  return std::any_of(g->queue.begin(), g->queue.end(),
                     [](const Posted& p) { return !p.input && !p.hardware; });
}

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
  p.msg = MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(g->clock), POINT{0, 0}};
  g->queue.push_back(p);
  return true;
}

void postInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
               const std::array<BYTE, 256>& keys, char16_t packet) {
  Posted p;
  p.packet = packet;
  p.msg = MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(g->clock), POINT{0, 0}};
  p.input = true;
  p.hardware = true;
  p.keys = keys;
  g->queue.push_back(p);
}

bool isCharMessage(UINT message) {
  return message == WM_CHAR || message == WM_SYSCHAR || message == WM_DEADCHAR ||
         message == WM_SYSDEADCHAR;
}

namespace {

// What the conversion of a character message to the caller's character set
// does to the queue: the messages after it that it joins, and the messages it
// leaves in its place as the next ones.
struct Converted {
  std::size_t joined = 0;
  std::vector<Posted> rest;
};

// The character message at `at` in the caller's character set.
Converted convertTaken(MSG* msg, std::size_t at, bool wide) {
  const std::deque<Posted>& queue = g->queue;
  const Posted& taken = queue[at];
  Converted out;
  if (!isCharMessage(taken.msg.message) || taken.wide == wide) return out;
  std::u16string units;
  std::string bytes;
  if (wide) {
    // The bytes of one character, as far as they are here.
    bytes.push_back(static_cast<char>(taken.msg.wParam));
    const std::size_t want = characterBytes(static_cast<unsigned char>(bytes[0]), CP_ACP);
    for (std::size_t i = at + 1; bytes.size() < want && i < queue.size(); ++i) {
      const Posted& next = queue[i];
      if (next.wide || next.msg.hwnd != taken.msg.hwnd || next.msg.message != taken.msg.message) {
        break;
      }
      bytes.push_back(static_cast<char>(next.msg.wParam));
      ++out.joined;
    }
    units = decode(bytes, CP_ACP).value_or(u"?");
    if (units.empty()) units = u"?";
    msg->wParam = units[0];
  } else {
    bytes = unitsToAnsi(std::u16string(1, static_cast<char16_t>(taken.msg.wParam)));
    msg->wParam = static_cast<unsigned char>(bytes[0]);
  }
  Posted rest = taken;
  rest.wide = wide;
  const std::size_t parts = wide ? units.size() : bytes.size();
  for (std::size_t i = 1; i < parts; ++i) {
    rest.msg.wParam = wide ? static_cast<WPARAM>(units[i])
                           : static_cast<WPARAM>(static_cast<unsigned char>(bytes[i]));
    out.rest.push_back(rest);
  }
  return out;
}

}  // namespace

bool wantedBy(const MSG& q, HWND filter, UINT min, UINT max) {
  if (filter == reinterpret_cast<HWND>(-1)) {
    if (q.hwnd) return false;
  } else if (filter && q.hwnd != filter && !isDescendant(filter, q.hwnd)) {
    return false;
  }
  return !(min || max) || (q.message >= min && q.message <= max);
}

bool takeMessage(MSG* msg, HWND filter, UINT min, UINT max, bool remove, bool allowQuit,
                 bool wide) {
  Machine& m = *g;
  m.hotkeyCame = false;  // looked at
  auto wanted = [&](const Posted& p) { return wantedBy(p.msg, filter, min, max); };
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
    const auto at = static_cast<std::size_t>(it - m.queue.begin());
    const Converted converted = convertTaken(msg, at, wide);
    if (remove) {
      if (it->input) m.threadKeys = it->keys;
      m.lastPacket = it->packet;
      const auto first = m.queue.begin() + static_cast<std::ptrdiff_t>(at);
      m.queue.insert(
          m.queue.erase(first, first + 1 + static_cast<std::ptrdiff_t>(converted.joined)),
          converted.rest.begin(), converted.rest.end());
      m.lastMessageTime = msg->time;
    }
    return true;
  }
  for (Timer& t : m.timers) {
    if (t.due > m.clock) continue;
    const Posted p{MSG{t.hwnd, WM_TIMER, t.id, 0, static_cast<DWORD>(m.clock), POINT{0, 0}}};
    if (!wanted(p)) continue;
    *msg = p.msg;
    if (remove) {
      t.due = m.clock + t.period;
      m.lastMessageTime = msg->time;
    }
    return true;
  }
  if (allowQuit && m.quitPending) {
    *msg = MSG{nullptr,    WM_QUIT, static_cast<WPARAM>(m.quitCode), 0, static_cast<DWORD>(m.clock),
               POINT{0, 0}};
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
    const int ch = msg->wParam == VK_PACKET
                       ? g->lastPacket
                       : charFor(static_cast<BYTE>(msg->wParam), g->threadKeys);
    if (ch >= 0) {
      // The character in the character set of its window; it comes next, ahead of
      // anything posted earlier.
      const Window* target = live(msg->hwnd);
      Posted p;
      p.msg = MSG{msg->hwnd,
                  t == WM_KEYDOWN ? static_cast<UINT>(WM_CHAR) : static_cast<UINT>(WM_SYSCHAR),
                  static_cast<WPARAM>(ch),
                  msg->lParam,
                  static_cast<DWORD>(g->clock),
                  POINT{0, 0}};
      if (!target || target->unicode) {
        p.wide = true;
        g->queue.push_front(p);
      } else {
        const std::string bytes = unitsToAnsi(std::u16string(1, static_cast<char16_t>(ch)));
        for (std::size_t i = bytes.size(); i-- > 0;) {
          p.msg.wParam = static_cast<unsigned char>(bytes[i]);
          g->queue.push_front(p);
        }
      }
    }
  }
  return true;
}

LRESULT dispatchMessage(const MSG* msg, bool wide) {
  if (!msg || !msg->hwnd) return 0;  // a thread message goes nowhere
  Window* w = liveOrError(msg->hwnd);
  if (!w) return 0;
  if (!isCharMessage(msg->message) || w->unicode == wide) {
    return deliver(w, msg->message, msg->wParam, msg->lParam);
  }
  std::u16string units;
  std::string bytes;
  if (wide) {
    // A UTF-16 unit for an ANSI procedure: its bytes, a surrogate pair whole.
    const auto unit = static_cast<char16_t>(msg->wParam);
    if (unit >= 0xD800 && unit < 0xDC00) {
      w->charHigh = unit;
      return 0;
    }
    const char16_t high = std::exchange(w->charHigh, 0);
    units = high && unit >= 0xDC00 && unit < 0xE000 ? std::u16string{high, unit}
                                                    : std::u16string(1, unit);
    bytes = unitsToAnsi(units);
  } else {
    // A byte for a Unicode procedure: its character once the last byte is here.
    w->charBytes.push_back(static_cast<char>(msg->wParam));
    if (w->charBytes.size() < characterBytes(static_cast<unsigned char>(w->charBytes[0]), CP_ACP)) {
      return 0;
    }
    units = decode(std::exchange(w->charBytes, {}), CP_ACP).value_or(u"?");
  }
  const HWND h = w->handle;
  LRESULT result = 0;
  const std::size_t parts = wide ? bytes.size() : units.size();
  for (std::size_t i = 0; i < parts; ++i) {
    const WPARAM part = wide ? static_cast<WPARAM>(static_cast<unsigned char>(bytes[i]))
                             : static_cast<WPARAM>(units[i]);
    result = deliver(live(h), msg->message, part, msg->lParam);
  }
  return result;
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

BOOL getMessage(const char* name, bool wide, LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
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
    // What fell due while the thread was busy happens first, in time order:
    // another program's request is a sent message, served before anything is
    // taken.
    if (runDue()) m.onlyTimersSince.reset();
    stopIfOver();
    if (takeMessage(msg, hwnd, filterMin, filterMax, true, true, wide)) {
      if (msg->message != WM_TIMER) m.onlyTimersSince.reset();
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    // Nothing to take: the thread sleeps until the next thing that happens in
    // time, what the test scheduled or one of its own timers.
    const std::optional<Clock> scheduled = nextScheduled();
    std::optional<Clock> next = scheduled;
    for (const Timer& t : m.timers) {
      const MSG tick{t.hwnd, WM_TIMER, t.id, 0, 0, POINT{0, 0}};
      if (t.due > m.clock && wantedBy(tick, hwnd, filterMin, filterMax) &&
          (!next || t.due < *next)) {
        next = t.due;
      }
    }
    if (next) {
      if (!scheduled) {
        // Only its own timers wake it: a program whose timer never stops never
        // settles, and the test's idle steps would wait for ever.
        if (!m.onlyTimersSince) m.onlyTimersSince = m.clock;
        if (*next - *m.onlyTimersSince > kNeverSettlesMs) {
          fail(std::string("the program would wait forever: ") + name + " found nothing but " +
               "its own timers for " + std::to_string(kNeverSettlesMs / 1000) + " s");
        }
      }
      m.clock = std::max(m.clock, *next);
      continue;
    }
    // The program has settled: nothing is scheduled and no timer runs. Only
    // now does the test's next idle step run.
    if (m.idle.empty()) {
      fail(std::string("the program would wait forever: ") + name +
           " found no message and no idle step is left");
    }
    m.onlyTimersSince.reset();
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

BOOL peekMessage(const char* name, bool wide, LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax,
                 UINT removeMsg) {
  log(name, {H(hwnd), filterMin, filterMax, removeMsg});
  M();
  // PM_QS_ flags that leave sent messages out serve none: what other
  // programs do waits for the next look.
  const UINT kinds = removeMsg & 0xFFFF0000u;
  if (!kinds || (kinds & PM_QS_SENDMESSAGE)) runOtherSteps();
  stopIfOver();
  if (!msg) return FALSE;
  return takeMessage(msg, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0, true, wide)
             ? TRUE
             : FALSE;
}

}  // namespace

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  return getMessage("GetMessageA", false, msg, hwnd, filterMin, filterMax);
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  return getMessage("GetMessageW", true, msg, hwnd, filterMin, filterMax);
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  return peekMessage("PeekMessageA", false, msg, hwnd, filterMin, filterMax, removeMsg);
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  return peekMessage("PeekMessageW", true, msg, hwnd, filterMin, filterMax, removeMsg);
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  log("TranslateMessage", {msg ? H(msg->hwnd) : 0, msg ? static_cast<intptr_t>(msg->message) : 0});
  M();
  return translateMessage(msg) ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  log("DispatchMessageA", {msg ? H(msg->hwnd) : 0, msg ? static_cast<intptr_t>(msg->message) : 0});
  M();
  return dispatchMessage(msg, false);
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  log("DispatchMessageW", {msg ? H(msg->hwnd) : 0, msg ? static_cast<intptr_t>(msg->message) : 0});
  M();
  return dispatchMessage(msg, true);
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
