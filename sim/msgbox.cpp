// MessageBoxA: a window of the program's thread, a modal loop that dispatches
// what is posted, and the test's handler as the user who answers.
// - MessageBoxA shows its bytes as the system's ANSI code page reads them;
//   MessageBoxW shows UTF-16 whatever the code page. A NULL caption reads
//   "Error".
// - While the box is open its owner's top-level window is disabled; with no
//   owner and MB_TASKMODAL, every top-level window of the thread. The owner is
//   enabled again before the box goes, so that it gets the activation back.
//   MB_TOPMOST and MB_SYSTEMMODAL make the box topmost.
// - The box's modal loop dispatches what comes for every window of the thread
//   (a WM_HOTKEY posted meanwhile is handled inside the box, re-entrantly); the
//   program's own loop and keyboard filter do not run. A WM_QUIT ends the box,
//   which then answers 0, and is posted again for the loop outside.
// - The answer is the test's (Desktop::onMessageBox); a box nobody answers
//   stops the test. An owner that is no window gives 0
//   (ERROR_INVALID_WINDOW_HANDLE).
// - MessageBeep is written down, not heard (Desktop::beeps).
// Documented in: lmc nf-winuser-messageboxa, nf-winuser-messageboxw,
// nf-winuser-messagebeep; ONT 2005-02-22 (a modal loop and WM_QUIT),
// 2005-02-23 and 2005-04-01 (what a modal loop dispatches).
#include <algorithm>
#include <string>

#include "sim/machine.h"

namespace sim::detail {
namespace {

// The window a message box shows. Its answer comes from the test's handler, so
// it leaves keys alone and does not close itself.
LRESULT CALLBACK boxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      return 0;
    default:
      return defWindowProc(hwnd, message, wParam, lParam);
  }
}

HWND makeBoxWindow(HWND owner, const std::string& caption, UINT type) {
  Machine& m = *g;
  Window& w = newWindow();
  w.kind = WindowKind::MessageBox;
  w.className = "#32770";
  w.proc = &boxProc;
  w.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_VISIBLE;
  w.exStyle = WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME;
  if (type & (MB_SYSTEMMODAL | MB_TOPMOST)) w.exStyle |= WS_EX_TOPMOST;
  w.owner = owner;
  w.text = caption;
  const int cx = 320, cy = 160;
  const int x = (m.options.screenWidth - cx) / 2, y = (m.options.screenHeight - cy) / 2;
  w.rect = RECT{x, y, x + cx, y + cy};
  m.zOrder.push_back(w.handle);
  raise(w.handle);
  return w.handle;
}

}  // namespace

void pumpModal(BoxFrame* frame) {
  Machine& m = *g;
  MSG msg;
  while (!(frame && frame->ended) &&
         takeMessage(&msg, nullptr, 0, 0, true, frame != nullptr, true)) {
    if (msg.message == WM_QUIT) {
      frame->ended = true;
      frame->quitSeen = true;
      m.quitCode = static_cast<int>(msg.wParam);
      break;
    }
    // The program's own loop and its pre-translation do not run here.
    translateMessage(&msg);
    dispatchMessage(&msg, true);
    if (frame && !live(frame->box)) frame->ended = true;
  }
}

int messageBox(MessageBoxInfo info) {
  Machine& m = *g;
  const HWND owner = info.owner;
  const UINT type = info.style;
  m.boxes.push_back(info);
  if (owner && !live(owner)) {
    m.lastError = ERROR_INVALID_WINDOW_HANDLE;
    return 0;
  }
  if (!m.boxAnswer) fail("unexpected message box: " + info.text);
  // Which windows the box keeps from the user while it is open.
  std::vector<HWND> disabled;
  const HWND ownerTop = owner ? topLevelOf(owner) : nullptr;
  if (!ownerTop && (type & MB_TASKMODAL)) {
    for (HWND h : m.zOrder) {
      Window* w = ourLive(h);
      if (w && w->kind != WindowKind::MessageBox && !(w->style & WS_DISABLED))
        disabled.push_back(h);
    }
  } else if (Window* o = live(ownerTop); o && o->ours && !(o->style & WS_DISABLED)) {
    disabled.push_back(ownerTop);
  }
  for (HWND h : disabled) {
    if (Window* w = live(h)) enableWindow(w, false);
  }
  const HWND box = makeBoxWindow(ownerTop, info.caption, type);
  m.boxFrames.push_back(BoxFrame{box, false, false});
  const std::size_t depth = m.boxFrames.size();
  auto frame = [&]() -> BoxFrame& { return m.boxFrames[depth - 1]; };
  struct Closer {
    Machine& m;
    std::vector<HWND>& disabled;
    HWND box;
    bool done = false;
    void close() {
      if (done) return;
      done = true;
      // The owner is enabled again before the box goes, so that it gets the activation back.
      for (HWND h : disabled) {
        if (Window* w = live(h)) enableWindow(w, true);
      }
      if (Window* b = live(box)) destroyWindow(b);
      m.boxFrames.pop_back();
    }
    ~Closer() {
      if (!done) {
        // Unwinding from a failure: put the machine back without messages.
        for (HWND h : disabled) {
          if (Window* w = live(h)) w->style &= ~static_cast<DWORD>(WS_DISABLED);
        }
        if (Window* b = live(box)) {
          b->destroyed = true;
          std::erase(m.zOrder, box);
          if (m.foreground == box) m.foreground = nullptr;
          if (m.focus == box) m.focus = nullptr;
        }
        if (!m.boxFrames.empty()) m.boxFrames.pop_back();
      }
    }
  } closer{m, disabled, box};

  activate(box, WA_ACTIVE, true);
  pumpModal(&frame());
  int result = 0;
  if (!frame().ended) {
    const int answer = m.boxAnswer(info);
    if (!frame().ended) {
      // What the user did before answering is handled while the box is still open.
      pumpModal(&frame());
      result = answer;
    }
  }
  const bool quitSeen = frame().quitSeen;
  if (quitSeen) result = 0;
  closer.close();
  if (quitSeen) m.quitPending = true;  // the quit goes on to the loop outside
  return result;
}

}  // namespace sim::detail

using namespace sim::detail;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  log("MessageBoxA", {H(owner), static_cast<intptr_t>(type)}, text ? text : "");
  M();
  const std::string bytes = text ? text : "";
  const std::string captionBytes = caption ? caption : "Error";
  // The system shows the bytes as its ANSI code page reads them.
  sim::MessageBoxInfo info{owner,
                           bytes,
                           captionBytes,
                           type,
                           false,
                           decode(bytes, CP_ACP).value_or(u""),
                           decode(captionBytes, CP_ACP).value_or(u"")};
  return messageBox(std::move(info));
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  const std::u16string shownText = text ? text : u"";
  const std::u16string shownCaption = caption ? caption : u"Error";
  log("MessageBoxW", {H(owner), static_cast<intptr_t>(type)}, utf8(shownText));
  M();
  sim::MessageBoxInfo info{owner, utf8(shownText), utf8(shownCaption), type,
                           true,  shownText,       shownCaption};
  return messageBox(std::move(info));
}

BOOL WINAPI MessageBeep(UINT type) {
  log("MessageBeep", {static_cast<intptr_t>(type)});
  M().beeps.push_back(type);
  return TRUE;
}
