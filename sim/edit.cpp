// The built-in EDIT class: a text buffer with a selection, typing, pasting, the
// limit, and the colour messages to the parent when it paints.
// - The text is UTF-16, as a Common Controls 6 edit keeps it even in a window
//   made with CreateWindowExA (lmc em-gethandle). The "A" messages (WM_SETTEXT,
//   WM_GETTEXT, WM_GETTEXTLENGTH, EM_REPLACESEL) convert with the ANSI code
//   page, '?' for what it cannot hold; GetWindowTextW reads the text as it is
//   (sim/def_window_proc.cpp). WM_GETTEXTLENGTH may overstate, as DefWindowProc's.
// - WM_SETTEXT replaces the text and puts the caret at the start; a
//   multi-line edit does not report that change, a single-line one sends
//   EN_UPDATE and EN_CHANGE.
// - EM_LIMITTEXT(0) sets the largest limit (0xFFFFFFFF for a multi-line edit);
//   the default is 32,767. The limit holds for typing and pasting, not for
//   WM_SETTEXT: what does not fit is left out (a CR LF whole) and the parent
//   gets EN_MAXTEXT.
// - Typing (WM_CHAR): a Unicode window (made with CreateWindowExW) takes a
//   UTF-16 unit, a surrogate pair as its two halves one after the other; an
//   ANSI window a byte of the ANSI code page, a multi-byte character as its
//   bytes one after the other. Enter is CR LF and Tab a tab, in a multi-line edit only;
//   Backspace and Delete take a CR LF whole; Ctrl+V (0x16) pastes and Ctrl+C
//   (0x03) copies. Each change sends the parent EN_UPDATE, then EN_CHANGE
//   (WM_COMMAND).
// - Pasting (Ctrl+V, WM_PASTE) opens the clipboard once with the edit's
//   window and asks for CF_UNICODETEXT, as the system's edit does, which asks
//   the owner of a promised text to render it (sim/clipboard.cpp); a busy
//   clipboard pastes nothing. A single-line edit keeps the first line only.
//   Copying places CF_UNICODETEXT.
// - EM_SETSEL(start, end) puts the caret at end; a negative end means the end
//   of the text, a start of -1 removes the selection. EM_GETSEL answers -1
//   when a position does not fit in a word. Positions count UTF-16 units.
// - A multi-line edit answers WM_GETDLGCODE with DLGC_WANTALLKEYS too.
// - Before it paints, the edit sends its parent WM_CTLCOLOREDIT
//   (WM_CTLCOLORSTATIC when read-only or disabled); the brush returned, or
//   DefWindowProc's when none, fills the background.
// Documented in: lmc controls/em-gethandle, controls/em-limittext,
// controls/em-setsel, controls/em-getsel, controls/wm-ctlcoloredit,
// controls/en-change, controls/en-maxtext, dlgbox/wm-getdlgcode,
// dataxchg/wm-paste.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "sim/machine.h"

namespace sim::detail {

std::u16string fromAnsi(std::string_view bytes) {
  return decode(bytes, CP_ACP).value_or(std::u16string());
}

std::string toAnsi(std::u16string_view text) {
  return encode(text, CP_ACP).value_or(std::string());
}

namespace {

bool multiLine(const Window& w) { return (w.style & ES_MULTILINE) != 0; }

void notifyParent(Window& w, WORD code) {
  if (!w.isChild() || !live(w.parent)) return;
  sendMessage(w.parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w.id), code), H(w.handle));
}

DWORD selLow(const Window& w) { return std::min(w.selStart, w.selEnd); }
DWORD selHigh(const Window& w) { return std::max(w.selStart, w.selEnd); }

void clampSelection(Window& w) {
  const auto n = static_cast<DWORD>(w.wide.size());
  w.selStart = std::min(w.selStart, n);
  w.selEnd = std::min(w.selEnd, n);
}

// Replaces the selection with the bytes, as far as the limit lets them in.
// True when anything changed.
bool replaceSelection(Window& w, std::u16string bytes, bool limited) {
  clampSelection(w);
  const DWORD lo = selLow(w), hi = selHigh(w);
  if (limited) {
    const std::size_t kept = w.wide.size() - (hi - lo);
    const std::size_t room = w.limit > kept ? w.limit - kept : 0;
    if (bytes.size() > room) {
      std::size_t n = room;
      // A line break goes in whole or not at all.
      if (n > 0 && bytes[n - 1] == '\r' && n < bytes.size() && bytes[n] == '\n') --n;
      bytes.resize(n);
      notifyParent(w, EN_MAXTEXT);
    }
  }
  if (bytes.empty() && lo == hi) return false;
  w.wide.replace(lo, hi - lo, bytes);
  w.selStart = w.selEnd = lo + static_cast<DWORD>(bytes.size());
  w.modified = true;
  return true;
}

void changed(Window& w) {
  notifyParent(w, EN_UPDATE);
  notifyParent(w, EN_CHANGE);
}

void paste(Window& w) {
  if (w.style & ES_READONLY) return;
  if (!openClipboard(w.handle)) return;
  std::u16string bytes;
  if (HANDLE h = clipboardData(CF_UNICODETEXT)) {
    if (Block* b = blockOf(static_cast<HGLOBAL>(h)); b && !b->freed) {
      bytes = unicodeOf(*b);
    }
  }
  closeClipboard();
  if (!multiLine(w)) {
    const auto end = bytes.find_first_of(u"\r\n");
    if (end != std::string::npos) bytes.resize(end);
  }
  if (replaceSelection(w, bytes, true)) changed(w);
}

void copy(Window& w) {
  clampSelection(w);
  const DWORD lo = selLow(w), hi = selHigh(w);
  if (lo == hi || (w.style & ES_PASSWORD)) return;
  if (!openClipboard(w.handle)) return;
  setClipboardUnicodeText(w.wide.substr(lo, hi - lo), w.handle);
  closeClipboard();
}

void typeChar(Window& w, char16_t ch) {
  if (ch == 0x16) {
    paste(w);
    return;
  }
  if (ch == 0x03) {
    copy(w);
    return;
  }
  if (w.style & ES_READONLY) return;
  clampSelection(w);
  bool did = false;
  if (ch == 8) {
    if (w.selStart != w.selEnd) {
      did = replaceSelection(w, {}, false);
    } else if (w.selEnd > 0) {
      DWORD from = w.selEnd - 1;
      if (from > 0 && w.wide[from] == '\n' && w.wide[from - 1] == '\r') --from;
      w.wide.erase(from, w.selEnd - from);
      w.selStart = w.selEnd = from;
      w.modified = did = true;
    }
  } else if (ch == '\r') {
    if (multiLine(w)) did = replaceSelection(w, u"\r\n", true);
  } else if (ch == '\t') {
    if (multiLine(w)) did = replaceSelection(w, u"\t", true);
  } else if (ch >= 0x20 && ch != 0x7F) {
    char16_t c = ch;
    if ((w.style & ES_UPPERCASE) && ch >= 'a' && ch <= 'z') c = static_cast<char16_t>(ch - 32);
    if ((w.style & ES_LOWERCASE) && ch >= 'A' && ch <= 'Z') c = static_cast<char16_t>(ch + 32);
    if ((w.style & ES_NUMBER) && !(ch >= '0' && ch <= '9')) return;
    did = replaceSelection(w, std::u16string(1, c), true);
  }
  if (did) changed(w);
}

// WM_CHAR in the window's character set.
void typed(Window& w, WPARAM wParam) {
  if (w.unicode) {
    typeChar(w, static_cast<char16_t>(wParam));
    return;
  }
  // A multi-byte character reaches an ANSI window as its bytes, one by one.
  w.typedBytes.push_back(static_cast<char>(wParam));
  if (w.typedBytes.size() < characterBytes(static_cast<unsigned char>(w.typedBytes[0]), CP_ACP)) {
    return;
  }
  for (const char16_t unit : fromAnsi(std::exchange(w.typedBytes, {}))) typeChar(w, unit);
}

void keyDown(Window& w, WPARAM vk) {
  clampSelection(w);
  const auto n = static_cast<DWORD>(w.wide.size());
  switch (vk) {
    case VK_DELETE:
      if (w.style & ES_READONLY) return;
      if (w.selStart == w.selEnd && w.selEnd < n) {
        DWORD to = w.selEnd + 1;
        if (w.wide[w.selEnd] == '\r' && to < n && w.wide[to] == '\n') ++to;
        w.wide.erase(w.selEnd, to - w.selEnd);
        w.modified = true;
        changed(w);
      } else if (replaceSelection(w, {}, false)) {
        changed(w);
      }
      return;
    case VK_LEFT:
      w.selStart = w.selEnd = w.selStart != w.selEnd ? selLow(w) : (w.selEnd ? w.selEnd - 1 : 0);
      return;
    case VK_RIGHT:
      w.selStart = w.selEnd = w.selStart != w.selEnd ? selHigh(w) : std::min(n, w.selEnd + 1);
      return;
    case VK_HOME:
      w.selStart = w.selEnd = 0;
      return;
    case VK_END:
      w.selStart = w.selEnd = n;
      return;
    default:
      return;
  }
}

void paintEdit(Window& w) {
  PAINTSTRUCT ps{};
  HDC dc = beginPaint(w.handle, &ps);
  DeviceContext* d = dcOf(dc);
  if (!d) return;
  const bool quiet = (w.style & (ES_READONLY | WS_DISABLED)) != 0;
  const UINT message = quiet ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  LRESULT brush = 0;
  const bool toParent = w.isChild() && live(w.parent);
  if (toParent) brush = sendMessage(w.parent, message, reinterpret_cast<WPARAM>(dc), H(w.handle));
  if (!brush) brush = defWindowProc(w.handle, message, reinterpret_cast<WPARAM>(dc), H(w.handle));
  HBRUSH hb = reinterpret_cast<HBRUSH>(brush);
  if (d->record) {
    PaintRecord& r = *d->record;
    r.ctlColorSent = toParent;
    r.ctlColorMessage = message;
    r.ctlBrush = hb;
    r.ctlBrushColor = brushColor(hb).value_or(0);
    r.ctlTextColor = d->textColor;
    r.ctlBkColor = d->bkColor;
    r.ctlBkMode = d->bkMode;
  }
  const RECT client = clientArea(w);
  fillRect(dc, &client, hb);
  HGDIOBJ oldFont =
      selectObject(dc, w.font ? static_cast<HGDIOBJ>(w.font) : stockObject(SYSTEM_FONT));
  std::string shown = toAnsi(w.wide);
  if (w.style & ES_PASSWORD) shown.assign(w.wide.size(), '*');
  RECT r = client;
  drawText(dc, shown.c_str(), static_cast<int>(shown.size()), &r,
           DT_EDITCONTROL | DT_NOPREFIX | (multiLine(w) ? DT_WORDBREAK : DT_SINGLELINE));
  selectObject(dc, oldFont);
  endPaint(dc);
}

}  // namespace

LRESULT CALLBACK editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* wp = live(hwnd);
  if (!wp) return 0;
  Window& w = *wp;
  switch (message) {
    case WM_NCCREATE: {
      if (w.unicode) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        w.wide = cs && cs->lpszName ? std::u16string(cs->lpszName) : u"";
      } else {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        w.wide = cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? fromAnsi(cs->lpszName) : u"";
      }
      return TRUE;
    }
    case WM_CREATE:
      return 0;
    case WM_SETTEXT:
      w.wide = lParam ? fromAnsi(reinterpret_cast<const char*>(lParam)) : u"";
      w.selStart = w.selEnd = 0;
      w.modified = false;
      // A multi-line edit does not report a change it was told to make.
      if (!multiLine(w)) changed(w);
      return TRUE;
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      const std::string bytes = toAnsi(w.wide);
      const std::size_t n = std::min<std::size_t>(bytes.size(), wParam - 1);
      char* out = reinterpret_cast<char*>(lParam);
      std::memcpy(out, bytes.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(toAnsi(w.wide).size() * (g->textLengthOverstated ? 2 : 1));
    case WM_CHAR:
      typed(w, wParam);
      return 0;
    case WM_KEYDOWN:
      keyDown(w, wParam);
      return 0;
    case WM_PASTE:
      paste(w);
      return 0;
    case WM_COPY:
      copy(w);
      return 0;
    case WM_CUT:
      copy(w);
      [[fallthrough]];
    case WM_CLEAR:
      if (!(w.style & ES_READONLY) && replaceSelection(w, {}, false)) changed(w);
      return 0;
    case EM_LIMITTEXT:
      w.limit = wParam ? static_cast<DWORD>(wParam) : (multiLine(w) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(w.limit);
    case EM_SETSEL: {
      const auto n = static_cast<DWORD>(w.wide.size());
      const auto start = static_cast<LONG_PTR>(static_cast<intptr_t>(wParam));
      const LONG_PTR end = lParam;
      if (static_cast<int>(start) == -1) {
        w.selStart = w.selEnd;  // deselect, the caret stays
        return 0;
      }
      auto clampTo = [n](LONG_PTR v) {
        return static_cast<int>(v) < 0 ? n : std::min<DWORD>(n, static_cast<DWORD>(v));
      };
      w.selStart = clampTo(start);
      w.selEnd = clampTo(end);
      return 0;
    }
    case EM_GETSEL: {
      const DWORD lo = selLow(w), hi = selHigh(w);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = lo;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = hi;
      if (lo > 0xFFFF || hi > 0xFFFF) return -1;
      return static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(lo, hi)));
    }
    case EM_REPLACESEL: {
      const char* s = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (replaceSelection(w, fromAnsi(s), true)) changed(w);
      return 0;
    }
    case EM_SCROLLCARET:
      return TRUE;
    case EM_GETMODIFY:
      return w.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      w.modified = wParam != 0;
      return 0;
    case EM_SETREADONLY:
      if (wParam) {
        w.style |= ES_READONLY;
      } else {
        w.style &= ~static_cast<DWORD>(ES_READONLY);
      }
      return TRUE;
    case EM_GETLINECOUNT: {
      if (!multiLine(w)) return 1;
      LRESULT lines = 1;
      for (std::size_t i = 0; i + 1 < w.wide.size(); ++i) {
        if (w.wide[i] == '\r' && w.wide[i + 1] == '\n') ++lines;
      }
      return lines;
    }
    case EM_CANUNDO:
      return FALSE;
    case EM_EMPTYUNDOBUFFER:
    case EM_SETMARGINS:
      return 0;
    case WM_SETFONT:
      w.font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return H(w.font);
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (multiLine(w)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
      notifyParent(w, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      notifyParent(w, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
      setFocus(hwnd);
      return 0;
    case WM_PAINT:
      paintEdit(w);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return defWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace sim::detail
