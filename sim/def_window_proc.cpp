// DefWindowProcA, and the window text calls built on WM_GETTEXT/WM_SETTEXT.
// - WM_NCCREATE keeps the window name as its text; WM_CLOSE destroys the
//   window; SC_CLOSE sends WM_CLOSE unless the class has CS_NOCLOSE; Alt+F4
//   becomes SC_CLOSE to the top-level window.
// - WM_GETTEXT copies at most wParam - 1 characters and a terminating NUL and
//   returns the count copied; WM_GETTEXTLENGTH returns at least the text's
//   length, and may return more (room for double-byte characters): a switch of
//   the Desktop makes it do so.
// - GetWindowTextA sends WM_GETTEXT to a window of the program's thread; for
//   another program's window it reads the text without sending anything.
// - GetWindowTextW reads an edit's UTF-16 text as it is (also through a Unicode
//   procedure that replaced the edit's and passes WM_GETTEXT on, as a program's
//   does). Any other window, and an
//   edit whose procedure was replaced by an ANSI one, answers through the ANSI
//   message, read back in the ANSI code page: what the code page cannot hold is
//   lost on the way, as it is when Windows translates a message for an ANSI
//   procedure.
// - WM_CTLCOLOR* answers the system colours and brushes.
// Documented in: lmc nf-winuser-defwindowproca, winmsg/wm-gettext,
// winmsg/wm-gettextlength, nf-winuser-getwindowtexta, winmsg/wm-close,
// menurc/wm-syscommand.

#include <algorithm>
#include <cstring>
#include <string>

#include "sim/machine.h"

namespace sim::detail {

LRESULT defWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = live(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_CLOSE:
      destroyWindow(w);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          if (!(w->classStyle & CS_NOCLOSE)) sendMessage(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case SC_MINIMIZE:
          showWindow(w, SW_MINIMIZE);
          return 0;
        case SC_RESTORE:
          showWindow(w, SW_RESTORE);
          return 0;
        default:
          return 0;
      }
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (lParam & (1 << 29))) {
        sendMessage(topLevelOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) setFocus(hwnd);
      return 0;
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      return TRUE;
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      const std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
      char* out = reinterpret_cast<char*>(lParam);
      std::memcpy(out, w->text.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size() * (g->textLengthOverstated ? 2 : 1));
    case WM_SETICON: {
      HICON icon = reinterpret_cast<HICON>(lParam);
      HICON old;
      if (wParam == ICON_BIG) {
        old = w->iconBig;
        w->iconBig = icon;
      } else {
        old = w->iconSmall;
        w->iconSmall = icon;
      }
      return H(old);
    }
    case WM_GETICON:
      if (wParam == ICON_BIG) return H(w->iconBig);
      if (wParam == ICON_SMALL) return H(w->iconSmall);
      return H(w->iconSmall ? w->iconSmall : w->iconBig);
    case WM_NCACTIVATE:
      return TRUE;
    case WM_ERASEBKGND: {
      HBRUSH brush = w->classBackground;
      if (!brush || !brushColor(brush)) return 0;
      const RECT client = clientArea(*w);
      fillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      return 1;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      const bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
      setTextColor(dc, g->sysColors[COLOR_WINDOWTEXT]);
      setBkColor(dc, g->sysColors[window ? COLOR_WINDOW : COLOR_BTNFACE]);
      return H(sysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_MOUSEACTIVATE:
      return MA_ACTIVATE;
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_QUERYENDSESSION:
      return TRUE;
    default:
      return 0;
  }
}

// A window of another program: it answers its text, nothing else.
LRESULT CALLBACK otherProgramProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_NCCREATE:
      return defWindowProc(hwnd, message, wParam, lParam);
    default:
      return 0;
  }
}

}  // namespace sim::detail

using namespace sim::detail;

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  log("DefWindowProcA", {H(hwnd), message, static_cast<intptr_t>(wParam), lParam});
  return defWindowProc(hwnd, message, wParam, lParam);
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  log("GetWindowTextA", {H(hwnd), size});
  Window* w = liveOrError(hwnd);
  if (!w) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  if (!buffer || size <= 0) return 0;
  if (w->ours)
    return static_cast<int>(
        sendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
  return static_cast<int>(
      defWindowProc(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthA(HWND hwnd) {
  log("GetWindowTextLengthA", {H(hwnd)});
  Window* w = liveOrError(hwnd);
  if (!w) return 0;
  if (w->ours) return static_cast<int>(sendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
  return static_cast<int>(defWindowProc(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

namespace {

// The window's text as GetWindowTextW gives it: an edit's own, read where it is
// kept, or else made into `made`; null when the window is gone.
const std::u16string* wideTextOf(HWND hwnd, std::u16string& made) {
  Window* w = liveOrError(hwnd);
  if (!w) return nullptr;
  if (w->kind == WindowKind::Edit && (w->proc == &editProc || w->unicode)) return &w->wide;
  if (!w->ours) {
    made = fromAnsi(w->text);
    return &made;
  }
  const auto length = sendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0);
  std::string bytes(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
  const auto got =
      sendMessage(hwnd, WM_GETTEXT, bytes.size(), reinterpret_cast<LPARAM>(bytes.data()));
  bytes.resize(static_cast<std::size_t>(std::max<LRESULT>(got, 0)));
  made = fromAnsi(bytes);
  return &made;
}

}  // namespace

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  log("GetWindowTextW", {H(hwnd), size});
  std::u16string made;
  const std::u16string* text = wideTextOf(hwnd, made);
  if (!text) {
    if (buffer && size > 0) buffer[0] = u'\0';
    return 0;
  }
  if (!buffer || size <= 0) return 0;
  const std::size_t n = std::min<std::size_t>(text->size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, text->data(), n * sizeof(WCHAR));
  buffer[n] = u'\0';
  return static_cast<int>(n);
}

int WINAPI GetWindowTextLengthW(HWND hwnd) {
  log("GetWindowTextLengthW", {H(hwnd)});
  std::u16string made;
  const std::u16string* text = wideTextOf(hwnd, made);
  if (!text) return 0;
  return static_cast<int>(text->size() * (g->textLengthOverstated ? 2 : 1));
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
  log("SetWindowTextA", {H(hwnd)}, text ? text : "");
  Window* w = liveOrError(hwnd);
  if (!w) return FALSE;
  return sendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}
