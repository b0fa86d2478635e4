// Window procedures and the values behind GetWindowLongPtrA/SetWindowLongPtrA.
// - The GWLP_WNDPROC value may be a special value meaningful only to
//   CallWindowProcA rather than the procedure's address: here it always is, so
//   a program that calls it directly stops the test.
// - Replacing GWLP_WNDPROC returns the previous value; the window's class is
//   untouched. The "W" call makes the window a Unicode one, the "A" call an
//   ANSI one (IsWindowUnicode); CallWindowProcW calls like CallWindowProcA
//   (the messages the program sends through it need no translation here).
// - The 32-bit GetWindowLongA/SetWindowLongA refuse the pointer-sized indexes,
//   as on 64-bit Windows (ERROR_INVALID_INDEX).
// - Another thread's window cannot be changed (ERROR_ACCESS_DENIED), and
//   WS_EX_TOPMOST changes only through SetWindowPos.
// Documented in: lmc nf-winuser-setwindowlongptra, nf-winuser-callwindowproca;
// ONT 2003-12-01 (the value may be a cookie).

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "sim/machine.h"

namespace sim::detail {

// Window procedure cookies: what GWLP_WNDPROC hands out. Each cookie is the
// address of a trap that stops the test when it is called directly; only
// CallWindowProcA turns it back into the procedure it stands for.

namespace {

constexpr int kCookieCount = 64;
WNDPROC g_cookieTargets[kCookieCount] = {};

[[noreturn]] void cookieCalled(int n) {
  std::fprintf(stderr,
               "sim: window procedure value #%d (from GetWindowLongPtrA/SetWindowLongPtrA "
               "GWLP_WNDPROC) was called directly; only CallWindowProcA may call it\n",
               n);
  std::abort();
}

template <int N>
LRESULT CALLBACK cookieTrap(HWND, UINT, WPARAM, LPARAM) {
  cookieCalled(N);
}

template <int... N>
constexpr std::array<WNDPROC, sizeof...(N)> makeCookies(std::integer_sequence<int, N...>) {
  return {&cookieTrap<N>...};
}

constexpr auto kCookies = makeCookies(std::make_integer_sequence<int, kCookieCount>{});

}  // namespace

WNDPROC cookieFor(WNDPROC proc) {
  if (!proc) return nullptr;
  for (int i = 0; i < kCookieCount; ++i) {
    if (g_cookieTargets[i] == proc) return kCookies[i];
  }
  for (int i = 0; i < kCookieCount; ++i) {
    if (!g_cookieTargets[i]) {
      g_cookieTargets[i] = proc;
      return kCookies[i];
    }
  }
  fail("too many distinct window procedures for the simulated desktop's cookies");
}

WNDPROC decodeProc(WNDPROC p) {
  for (int i = 0; i < kCookieCount; ++i) {
    if (kCookies[i] == p) return g_cookieTargets[i];
  }
  return p;
}

void resetCookies() {
  for (auto& t : g_cookieTargets) t = nullptr;
}

LRESULT callProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  proc = decodeProc(proc);
  if (!proc) return 0;
  return proc(hwnd, message, wParam, lParam);
}

}  // namespace sim::detail

using namespace sim::detail;

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam,
                               LPARAM lParam) {
  log("CallWindowProcA", {H(hwnd), message, static_cast<intptr_t>(wParam), lParam});
  M();
  return callProc(proc, hwnd, message, wParam, lParam);
}

namespace {

LONG_PTR getLong(HWND hwnd, int index) {
  Window* w = liveOrError(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(cookieFor(w->proc));
    case GWLP_HINSTANCE:
      return H(w->instance);
    case GWLP_HWNDPARENT:
      return H(w->isChild() ? w->parent : w->owner);
    case GWLP_ID:
      return static_cast<LONG_PTR>(w->id);
    case GWLP_USERDATA:
      return w->userData;
    case GWL_STYLE:
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->exStyle);
    default:
      if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      g->lastError = ERROR_INVALID_INDEX;
      return 0;
  }
}

LONG_PTR setLong(HWND hwnd, int index, LONG_PTR value, bool wide = false) {
  Window* w = liveOrError(hwnd);
  if (!w) return 0;
  if (!w->ours) {
    g->lastError = ERROR_ACCESS_DENIED;
    return 0;
  }
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC: {
      old = reinterpret_cast<LONG_PTR>(cookieFor(w->proc));
      WNDPROC p = decodeProc(reinterpret_cast<WNDPROC>(value));
      if (!p) {
        g->lastError = ERROR_INVALID_PARAMETER;
        return 0;
      }
      w->proc = p;
      w->unicode = wide;
      return old;
    }
    case GWLP_HINSTANCE:
      old = H(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      old = H(w->owner);
      if (!w->isChild()) w->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWLP_ID:
      old = static_cast<LONG_PTR>(w->id);
      w->id = static_cast<UINT_PTR>(value);
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    case GWL_STYLE: {
      old = static_cast<LONG>(w->style);
      w->style = static_cast<DWORD>(value);
      return old;
    }
    case GWL_EXSTYLE: {
      old = static_cast<LONG>(w->exStyle);
      // Topmost is a Z order matter: only SetWindowPos changes it.
      w->exStyle = (static_cast<DWORD>(value) & ~static_cast<DWORD>(WS_EX_TOPMOST)) |
                   (w->exStyle & WS_EX_TOPMOST);
      return old;
    }
    default:
      if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
      }
      g->lastError = ERROR_INVALID_INDEX;
      return 0;
  }
}

// The ...Ptr setters: a style is 32 bits whatever the pointer's size.
LONG_PTR setLongPtr(HWND hwnd, int index, LONG_PTR value, bool wide) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    value = static_cast<LONG_PTR>(static_cast<DWORD>(value));
  }
  return setLong(hwnd, index, value, wide);
}

}  // namespace

LONG WINAPI GetWindowLongA(HWND hwnd, int index) {
  log("GetWindowLongA", {H(hwnd), index});
  if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT ||
      index == GWLP_USERDATA) {
    g->lastError = ERROR_INVALID_INDEX;  // pointer-sized: GetWindowLongPtrA on 64-bit Windows
    return 0;
  }
  return static_cast<LONG>(getLong(hwnd, index));
}

LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) {
  log("SetWindowLongA", {H(hwnd), index, value});
  if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT ||
      index == GWLP_USERDATA) {
    g->lastError = ERROR_INVALID_INDEX;
    return 0;
  }
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    return static_cast<LONG>(
        setLong(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
  }
  return static_cast<LONG>(setLong(hwnd, index, value));
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) {
  log("GetWindowLongPtrA", {H(hwnd), index});
  return getLong(hwnd, index);
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  log("SetWindowLongPtrA", {H(hwnd), index, value});
  return setLongPtr(hwnd, index, value, false);
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam,
                               LPARAM lParam) {
  log("CallWindowProcW", {H(hwnd), message, static_cast<intptr_t>(wParam), lParam});
  M();
  return callProc(proc, hwnd, message, wParam, lParam);
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
  log("GetWindowLongPtrW", {H(hwnd), index});
  return getLong(hwnd, index);
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  log("SetWindowLongPtrW", {H(hwnd), index, value});
  return setLongPtr(hwnd, index, value, true);
}
