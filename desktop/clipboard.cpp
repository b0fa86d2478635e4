#include "desktop/clipboard.h"

#include <cstring>
#include <utility>

#include "desktop/win32.h"

namespace vantrel {
namespace {

// A global memory block that is freed unless it was handed over.
class GlobalBlock {
 public:
  explicit GlobalBlock(HGLOBAL handle) : handle_(handle) {}
  ~GlobalBlock() {
    if (handle_) GlobalFree(handle_);
  }
  GlobalBlock(GlobalBlock&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  GlobalBlock& operator=(GlobalBlock&&) = delete;
  HGLOBAL get() const { return handle_; }
  // Gives the block away, unfreed: the clipboard owns it once SetClipboardData
  // has taken it.
  HGLOBAL release() { return std::exchange(handle_, nullptr); }

 private:
  HGLOBAL handle_;
};

// Keeps the clipboard open for one scope; closed on every path.
class OpenClipboardScope {
 public:
  // A window of ours that is gone would only make the open fail, so it counts
  // as none.
  explicit OpenClipboardScope(HWND owner) : owner_(owner) {
    if (owner_ && !IsWindow(owner_)) owner_ = nullptr;
    // The wait is measured, not counted: a Sleep lasts at least one timer tick
    // (~15.6 ms by default), so nine pauses of 10 ms froze the window for ~140 ms
    // instead of ~90. The tick counter is as coarse, which keeps the bound within
    // a tick.
    const DWORD start = GetTickCount();
    for (;;) {
      open_ = OpenClipboard(owner_) != 0;
      if (open_ || GetTickCount() - start >= kOpenPatienceMs) break;
      Sleep(kRetryPauseMs);
    }
  }
  ~OpenClipboardScope() {
    if (open_) CloseClipboard();
  }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
  bool open() const { return open_; }
  // The window it was opened with: EmptyClipboard makes that window the owner.
  HWND owner() const { return owner_; }

 private:
  HWND owner_;
  bool open_ = false;
};

// The block promised as CF_TEXT and not yet handed over; ours to free.
HGLOBAL g_offered = nullptr;

// The text and its zero in a moveable block, or an empty block when memory fails.
GlobalBlock MakeTextBlock(const char* text, std::size_t length) {
  GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 1));
  if (!block.get()) return block;
  void* bytes = GlobalLock(block.get());
  if (!bytes) return GlobalBlock(nullptr);  // the failed block is freed on the way out
  std::memcpy(bytes, text, length + 1);
  GlobalUnlock(block.get());
  return block;
}

}  // namespace

bool SetClipboardText(HWND owner, const char* text) {
  return SetClipboardText(owner, text, std::strlen(text));
}

bool SetClipboardText(HWND owner, const char* text, std::size_t length) {
  // The block is made before the clipboard is opened: the clipboard is held for as
  // short a time as possible, and a failed allocation leaves its content alone.
  GlobalBlock block = MakeTextBlock(text, length);
  if (!block.get()) return false;
  // Opened with a window, EmptyClipboard makes that window the owner, and only an
  // owned clipboard is sure to take the block: after an open without a window the
  // system may refuse SetClipboardData.
  OpenClipboardScope clipboard(owner);
  if (!clipboard.open()) return false;
  EmptyClipboard();
  if (!SetClipboardData(CF_TEXT, block.get())) return false;
  block.release();
  return true;
}

bool OfferClipboardText(HWND owner, const char* text, std::size_t length) {
  // As above: the block is made first, and a failed allocation changes nothing.
  GlobalBlock block = MakeTextBlock(text, length);
  if (!block.get()) return false;
  {
    OpenClipboardScope clipboard(owner);
    if (!clipboard.open()) return false;
    // Only an owner can keep a promise. Emptying makes the window we opened with
    // the owner, and tells the previous one (we may be it) with
    // WM_DESTROYCLIPBOARD, which drops the previous promise.
    if (!clipboard.owner() || !EmptyClipboard()) return false;
    // SetClipboardData answers NULL for a promise whether or not it took it: what
    // the clipboard holds afterwards tells.
    SetClipboardData(CF_TEXT, nullptr);
    if (!IsClipboardFormatAvailable(CF_TEXT)) return false;
  }
  DropOfferedText();
  g_offered = block.release();
  return true;
}

bool RenderOfferedText() {
  if (!g_offered) return false;
  GlobalBlock block(std::exchange(g_offered, nullptr));
  if (SetClipboardData(CF_TEXT, block.get())) block.release();
  return true;
}

void RenderOfferedTextForGood(HWND owner) {
  if (!g_offered) return;
  if (OpenClipboard(owner)) {
    if (GetClipboardOwner() == owner) RenderOfferedText();
    CloseClipboard();
  }
  DropOfferedText();
}

void DropOfferedText() {
  if (g_offered) GlobalFree(g_offered);
  g_offered = nullptr;
}

void ResetClipboardForTesting() { g_offered = nullptr; }

}  // namespace vantrel
