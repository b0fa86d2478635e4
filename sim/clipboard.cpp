// The clipboard and global memory of the simulated desktop. Every block is
// tracked with its owner, so that a test can see leaks, double frees and frees
// of blocks the clipboard owns.
//
// Opening and owning
// - OpenClipboard fails with ERROR_ACCESS_DENIED while another window holds
//   the clipboard open (Desktop::otherProgramOpensClipboard); the window that
//   holds it may open it again. GetOpenClipboardWindow names that window.
// - EmptyClipboard needs the clipboard open; it sends WM_DESTROYCLIPBOARD to
//   the previous owner (when that is the program's window), frees every
//   format's block, and makes the window the clipboard was opened with the
//   owner. After OpenClipboard(NULL) and
//   EmptyClipboard nobody owns it and SetClipboardData fails, as documented;
//   Desktop::setStrictNullOwnerClipboard(false) gives the lenient rule many
//   systems follow instead.
// - SetClipboardData needs the clipboard open. On success the clipboard owns
//   the block (freeing or setting it again is a fault the test sees); on
//   failure the caller keeps it. A format set again replaces, and frees, its
//   block. The block comes from GlobalAlloc.
//
// Delayed rendering (the paste relies on it)
// - SetClipboardData(format, NULL) promises the format. When a reader asks
//   for it (GetClipboardData, the other program's paste in sim/input.cpp,
//   Desktop::clipboardText), the owner gets WM_RENDERFORMAT(format) while the
//   reader holds the clipboard open, and puts the block there with
//   SetClipboardData without opening it. A promise filled in counts as the
//   same write. Once rendered, later reads do not reach the owner.
// - Windows gives up on a render after about 30 s and Wine waits for ever;
//   here the render is a direct call and cannot time out. The owner gets no
//   WM_RENDERALLFORMATS when it goes: its promise is gone with it, and a reader
//   then gets no data.
// - CF_TEXT, CF_OEMTEXT and CF_UNICODETEXT that were not placed are made on
//   demand from the text format placed first, with CF_LOCALE beside them
//   (synthesise, below). The conversion uses the ANSI code page of CF_LOCALE
//   as placed, or else of the keyboard layout active when the clipboard was
//   closed; with ANSI code page 65001 no locale has the system's code page.
//   Asking for one that is made renders the promise it is made from, as Wine
//   asks for the format that was promised (which one Windows asks for is not
//   documented). A format placed (or promised) itself is never made.
//
// Readers and listeners
// - Nobody is told when the clipboard is read. The readers modelled are the
//   other program in front, which reads once per Ctrl+V at its own pace
//   (sim/input.cpp), a clipboard manager (at once, or a while after each change,
//   then holding the clipboard open: Desktop::clipboardManagerLags), a reader
//   that holds the clipboard open and asks for CF_UNICODETEXT a while later
//   (Desktop::readerHoldsClipboardThenAsks), and the test. A request for a
//   promised format from another program is a message sent to the program's
//   thread: it comes while the program waits in GetMessage or
//   MsgWaitForMultipleObjects, never while it sleeps (Sleep) or works. Format listeners and viewers
//   (AddClipboardFormatListener, WM_CLIPBOARDUPDATE) are not modelled; a test
//   plays a reader that reads every new content by calling
//   Desktop::clipboardText.
//
// Global memory
// - GlobalAlloc with GMEM_ZEROINIT zeroes the block; without it the block
//   holds 0xCD, so that a missing terminator shows (Desktop::setMarkFreshMemory).
//   GlobalLock counts locks and GlobalUnlock answers FALSE with NO_ERROR when
//   the last lock goes. Locking or freeing a freed block, and freeing one the
//   clipboard owns, are faults (Desktop::memoryFaults).
// - Desktop::failNextGlobalAlloc, failNextGlobalLock and
//   failNextSetClipboardData make the next call fail as out of memory.
//
// Documented in: lmc nf-winuser-openclipboard, nf-winuser-emptyclipboard,
// nf-winuser-setclipboarddata, nf-winuser-getclipboarddata,
// dataxchg/clipboard-operations ("Delayed Rendering"), dataxchg/wm-renderformat,
// dataxchg/wm-destroyclipboard, dataxchg/clipboard-formats,
// nf-winbase-globalalloc, nf-winbase-globalunlock, nf-winbase-globalfree;
// ONT 2022-06-08 (the render's wait), 2025-12-08 to 2025-12-16 (synthesised
// text formats).
#include <algorithm>
#include <cstring>
#include <string>

#include <strings.h>

#include "sim/machine.h"

namespace sim::detail {

std::u16string unicodeOf(const char* data, std::size_t size) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const auto c = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

HGLOBAL blockHandle(std::size_t index) { return reinterpret_cast<HGLOBAL>(kBlockBase + index * 8); }

Block* blockOf(HGLOBAL h) {
  if (!g) return nullptr;
  const auto i = handleIndex(h, kBlockBase, 8, g->blocks.size());
  return i ? &g->blocks[*i] : nullptr;
}

HGLOBAL allocBlock(UINT flags, std::size_t bytes, bool program) {
  Machine& m = *g;
  Block b;
  b.size = bytes;
  b.flags = flags;
  b.programAllocated = program;
  b.clipboardOwned = !program;
  const std::size_t size = std::max<std::size_t>(bytes, 1);
  b.data = std::make_unique_for_overwrite<char[]>(size);
  // Uninitialised memory is not zero: a missing terminator shows.
  if (flags & GMEM_ZEROINIT) {
    std::memset(b.data.get(), 0, size);
  } else if (m.markFreshMemory) {
    std::memset(b.data.get(), 0xCD, size);
  }
  m.blocks.push_back(std::move(b));
  return blockHandle(m.blocks.size() - 1);
}

namespace {

void release(Block& b) {
  b.freed = true;
  b.data.reset();
}

}  // namespace

void freeClipboardBlocks() {
  Machine& m = *g;
  for (auto* list : {&m.clipFormats, &m.clipSynthesised}) {
    for (const ClipboardFormat& f : *list) {
      if (Block* b = f.block >= 0 ? &m.blocks[static_cast<std::size_t>(f.block)] : nullptr;
          b && !b->freed) {
        release(*b);
      }
    }
    list->clear();
  }
}

bool otherHoldsClipboard() {
  Machine& m = *g;
  if (m.clipOpener != Machine::Opener::Other) return false;
  if (m.clipOtherReleaseAt >= 0 && static_cast<long long>(m.clock) >= m.clipOtherReleaseAt) {
    m.clipOpener = Machine::Opener::None;
    m.clipOpenWindow = nullptr;
    return false;
  }
  return true;
}

bool openClipboard(HWND hwnd) {
  Machine& m = *g;
  if (otherHoldsClipboard()) {
    m.lastError = ERROR_ACCESS_DENIED;
    return false;
  }
  if (m.clipOpener == Machine::Opener::Program) {
    if (m.clipOpenWindow == hwnd) return true;
    m.lastError = ERROR_ACCESS_DENIED;
    return false;
  }
  m.clipOpener = Machine::Opener::Program;
  m.clipOpenWindow = hwnd;
  m.clipWrittenSinceOpen = false;
  return true;
}

bool closeClipboard() {
  Machine& m = *g;
  if (m.clipOpener != Machine::Opener::Program) {
    m.lastError = ERROR_CLIPBOARD_NOT_OPEN;
    return false;
  }
  m.clipLanguage = m.options.keyboardLanguage;
  if (m.clipWrittenSinceOpen) clipboardChanged();
  m.clipOpener = Machine::Opener::None;
  m.clipOpenWindow = nullptr;
  return true;
}

namespace {

int findFormat(const std::vector<ClipboardFormat>& list, UINT format) {
  for (const ClipboardFormat& f : list) {
    if (f.format == format) return f.block;
  }
  return -2;
}

std::vector<char> bytesOf(int block) {
  if (block < 0) return {};
  const Block& b = g->blocks[static_cast<std::size_t>(block)];
  if (b.freed) return {};
  return std::vector<char>(b.data.get(), b.data.get() + b.size);
}

bool isText(UINT format) {
  return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT;
}

// The text format placed first: the one the others are made from.
UINT sourceTextFormat() {
  for (const ClipboardFormat& f : g->clipFormats) {
    if (isText(f.format)) return f.format;
  }
  return 0;
}

std::vector<char> unicodeBytes(std::u16string_view text) {
  std::vector<char> out;
  out.reserve(text.size() * 2 + 2);
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// The locale the text formats are read in: CF_LOCALE as placed, or else the
// language of the keyboard layout active when the clipboard was closed.
LCID textLocale() {
  const int b = findFormat(g->clipFormats, CF_LOCALE);
  if (std::vector<char> bytes = bytesOf(b); bytes.size() >= sizeof(LCID)) {
    LCID locale;
    std::memcpy(&locale, bytes.data(), sizeof locale);
    return locale;
  }
  return MAKELCID(g->clipLanguage, SORT_DEFAULT);
}

// CF_TEXT, CF_OEMTEXT and CF_UNICODETEXT stand in for each other, converted in
// the ANSI code page of the text's locale (the OEM code page is not modelled:
// CF_OEMTEXT is CF_TEXT's bytes); CF_LOCALE is made when text is there.
std::optional<std::vector<char>> synthesise(UINT format) {
  Machine& m = *g;
  auto placed = [&](UINT f) -> std::optional<std::vector<char>> {
    const int b = findFormat(m.clipFormats, f);
    if (b == -2) return std::nullopt;
    return bytesOf(b);
  };
  const UINT codePage = localeCodePage(textLocale());
  if (format == CF_TEXT || format == CF_OEMTEXT) {
    if (auto t = placed(format == CF_TEXT ? CF_OEMTEXT : CF_TEXT)) return t;
    if (auto u = placed(CF_UNICODETEXT)) {
      std::string bytes = encode(unicodeOf(u->data(), u->size()), codePage).value_or(std::string());
      return std::vector<char>(bytes.c_str(), bytes.c_str() + bytes.size() + 1);
    }
  }
  if (format == CF_UNICODETEXT) {
    auto t = placed(CF_TEXT);
    if (!t) t = placed(CF_OEMTEXT);
    if (t) {
      const std::string_view bytes(t->data(), strnlen(t->data(), t->size()));
      return unicodeBytes(decode(bytes, codePage).value_or(std::u16string()));
    }
  }
  if (format == CF_LOCALE && sourceTextFormat() != 0) {
    const LCID locale = textLocale();
    std::vector<char> out(sizeof locale);
    std::memcpy(out.data(), &locale, sizeof locale);
    return out;
  }
  return std::nullopt;
}

}  // namespace

std::u16string unicodeOf(const Block& b) {
  return b.data ? unicodeOf(b.data.get(), b.size) : std::u16string();
}

// A format promised without data (delayed rendering): the owner is asked for it
// with WM_RENDERFORMAT and puts it on the clipboard while the reader waits.
void renderIfPromised(UINT format) {
  Machine& m = *g;
  if (findFormat(m.clipFormats, format) != -1 || m.clipRendering) return;
  Window* owner = live(m.clipOwner);
  if (!owner || !owner->ours) return;
  m.clipRendering = true;
  try {
    sendMessage(owner->handle, WM_RENDERFORMAT, format, 0);
  } catch (...) {
    m.clipRendering = false;
    throw;
  }
  m.clipRendering = false;
}

void tellOwnerEmptied() {
  Machine& m = *g;
  Window* owner = live(m.clipOwner);
  if (owner && owner->ours) sendMessage(owner->handle, WM_DESTROYCLIPBOARD, 0, 0);
}

HANDLE clipboardData(UINT format) {
  Machine& m = *g;
  if (findFormat(m.clipFormats, format) == -2 && isText(format)) {
    // Made from the text format placed first; a promise of it is kept first.
    if (const UINT source = sourceTextFormat()) renderIfPromised(source);
  } else {
    renderIfPromised(format);
  }
  const int b = findFormat(m.clipFormats, format);
  if (b >= 0) return blockHandle(static_cast<std::size_t>(b));
  if (b == -1) return nullptr;
  const int s = findFormat(m.clipSynthesised, format);
  if (s >= 0) return blockHandle(static_cast<std::size_t>(s));
  auto bytes = synthesise(format);
  if (!bytes) return nullptr;
  HGLOBAL h = allocBlock(GMEM_MOVEABLE, bytes->size(), false);
  Block* nb = blockOf(h);
  if (!bytes->empty()) std::memcpy(nb->data.get(), bytes->data(), bytes->size());
  m.clipSynthesised.push_back(ClipboardFormat{format, static_cast<int>(m.blocks.size() - 1)});
  return h;
}

namespace {

// Another window empties the clipboard, places one format and closes it.
void setClipboardBlock(UINT format, const std::vector<char>& bytes, HWND owner) {
  Machine& m = *g;
  tellOwnerEmptied();
  freeClipboardBlocks();
  HGLOBAL h = allocBlock(GMEM_MOVEABLE, bytes.size(), false);
  std::memcpy(blockOf(h)->data.get(), bytes.data(), bytes.size());
  m.clipFormats.push_back(ClipboardFormat{format, static_cast<int>(m.blocks.size() - 1)});
  m.clipOwner = owner;
  m.clipEmptiedByNullOwner = false;
  m.clipLanguage = m.options.keyboardLanguage;
  ++m.clipWrites;
  clipboardChanged();
}

}  // namespace

UINT registeredFormatNumber(const Machine& m, const char* name) {
  // The same name (compared without regard to case) gives the same number.
  for (std::size_t i = 0; i < m.registeredFormats.size(); ++i) {
    if (strcasecmp(m.registeredFormats[i].c_str(), name) == 0) return static_cast<UINT>(0xC000 + i);
  }
  return 0;
}

bool markedPrivate() {
  const Machine& m = *g;
  const UINT exclude = registeredFormatNumber(m, "ExcludeClipboardContentFromMonitorProcessing");
  if (exclude && findFormat(m.clipFormats, exclude) != -2) return true;
  const UINT history = registeredFormatNumber(m, "CanIncludeInClipboardHistory");
  if (!history) return false;
  const std::vector<char> bytes = bytesOf(findFormat(m.clipFormats, history));
  DWORD value = 1;
  if (bytes.size() >= sizeof value) std::memcpy(&value, bytes.data(), sizeof value);
  return value == 0;
}

void setClipboardText(std::string_view text, HWND owner) {
  std::vector<char> bytes(text.begin(), text.end());
  bytes.push_back('\0');
  setClipboardBlock(CF_TEXT, bytes, owner);
}

void setClipboardUnicodeText(std::u16string_view text, HWND owner) {
  setClipboardBlock(CF_UNICODETEXT, unicodeBytes(text), owner);
}

}  // namespace sim::detail

// ===========================================================================
// The Win32 face

using namespace sim::detail;

BOOL WINAPI OpenClipboard(HWND owner) {
  log("OpenClipboard", {H(owner)});
  M();
  if (owner && !live(owner)) {
    g->lastError = ERROR_INVALID_WINDOW_HANDLE;
    return FALSE;
  }
  return openClipboard(owner) ? TRUE : FALSE;
}

BOOL WINAPI CloseClipboard() {
  log("CloseClipboard", {});
  M();
  return closeClipboard() ? TRUE : FALSE;
}

BOOL WINAPI EmptyClipboard() {
  log("EmptyClipboard", {});
  Machine& m = M();
  if (m.clipOpener != Machine::Opener::Program) {
    m.lastError = ERROR_CLIPBOARD_NOT_OPEN;
    return FALSE;
  }
  tellOwnerEmptied();
  freeClipboardBlocks();
  m.clipOwner = m.clipOpenWindow;
  m.clipEmptiedByNullOwner = m.clipOpenWindow == nullptr;
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  log("SetClipboardData", {format, H(data)});
  Machine& m = M();
  // Answering WM_RENDERFORMAT, the owner sets the data without opening the clipboard.
  if (m.clipOpener != Machine::Opener::Program && !m.clipRendering) {
    m.lastError = ERROR_CLIPBOARD_NOT_OPEN;
    return nullptr;
  }
  if (m.strictNullOwner && m.clipEmptiedByNullOwner) {
    // As documented: after EmptyClipboard with no owner window, nobody may set data.
    m.lastError = ERROR_CLIPBOARD_NOT_OPEN;
    return nullptr;
  }
  if (m.failSetClipboardData) {
    m.failSetClipboardData = false;
    m.lastError = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  int index = -1;
  if (data) {
    Block* b = blockOf(static_cast<HGLOBAL>(data));
    if (!b) {
      m.lastError = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    if (b->freed) {
      ++m.memoryFaults;
      fault("SetClipboardData with a freed block");
      m.lastError = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    if (b->clipboardOwned) {
      ++m.memoryFaults;
      fault("SetClipboardData with a block the clipboard already owns");
      m.lastError = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    b->clipboardOwned = true;
    index = static_cast<int>((reinterpret_cast<std::uintptr_t>(data) - kBlockBase) / 8);
  }
  // A format set again replaces its old block; a promise filled in is the same write.
  // It keeps its place among the formats: readers take the first they know.
  bool fillsPromise = false;
  bool placed = false;
  for (ClipboardFormat& f : m.clipFormats) {
    if (f.format != format) continue;
    fillsPromise = f.block == -1;
    if (f.block >= 0) {
      Block& old = m.blocks[static_cast<std::size_t>(f.block)];
      old.freed = true;
      old.data.reset();
    }
    f.block = index;
    placed = true;
    break;
  }
  std::erase_if(m.clipSynthesised, [&](const ClipboardFormat& f) {
    if (f.block >= 0) {
      Block& s = m.blocks[static_cast<std::size_t>(f.block)];
      s.freed = true;
      s.data.reset();
    }
    return true;
  });
  if (!placed) m.clipFormats.push_back(ClipboardFormat{format, index});
  // One opening that places several formats is one write of the clipboard.
  if (!fillsPromise && !m.clipWrittenSinceOpen) ++m.clipWrites;
  if (!fillsPromise && !m.clipRendering) m.clipWrittenSinceOpen = true;
  return data;
}

HANDLE WINAPI GetClipboardData(UINT format) {
  log("GetClipboardData", {format});
  Machine& m = M();
  if (m.clipOpener != Machine::Opener::Program) {
    m.lastError = ERROR_CLIPBOARD_NOT_OPEN;
    return nullptr;
  }
  return clipboardData(format);
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  log("IsClipboardFormatAvailable", {format});
  Machine& m = M();
  for (const ClipboardFormat& f : m.clipFormats) {
    if (f.format == format) return TRUE;
  }
  auto has = [&](UINT f) {
    return std::any_of(m.clipFormats.begin(), m.clipFormats.end(),
                       [f](const ClipboardFormat& c) { return c.format == f; });
  };
  const bool text = has(CF_TEXT) || has(CF_OEMTEXT) || has(CF_UNICODETEXT);
  if (text && (format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT ||
               format == CF_LOCALE)) {
    return TRUE;
  }
  return FALSE;
}

HWND WINAPI GetOpenClipboardWindow() {
  log("GetOpenClipboardWindow", {});
  Machine& m = M();
  otherHoldsClipboard();
  return m.clipOpener == Machine::Opener::None ? nullptr : m.clipOpenWindow;
}

UINT WINAPI RegisterClipboardFormatA(LPCSTR name) {
  log("RegisterClipboardFormatA", {}, name ? name : "");
  Machine& m = M();
  if (!name || !*name) {
    m.lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  if (const UINT format = registeredFormatNumber(m, name)) return format;
  m.registeredFormats.emplace_back(name);
  return static_cast<UINT>(0xC000 + m.registeredFormats.size() - 1);
}

HWND WINAPI GetClipboardOwner() {
  log("GetClipboardOwner", {});
  return M().clipOwner;
}

int WINAPI CountClipboardFormats() {
  log("CountClipboardFormats", {});
  return static_cast<int>(M().clipFormats.size());
}

UINT WINAPI EnumClipboardFormats(UINT format) {
  log("EnumClipboardFormats", {format});
  Machine& m = M();
  if (m.clipOpener != Machine::Opener::Program) {
    m.lastError = ERROR_CLIPBOARD_NOT_OPEN;
    return 0;
  }
  m.lastError = 0;
  bool next = format == 0;
  for (const ClipboardFormat& f : m.clipFormats) {
    if (next) return f.format;
    if (f.format == format) next = true;
  }
  return 0;
}

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  log("GlobalAlloc", {flags, static_cast<intptr_t>(bytes)});
  Machine& m = M();
  if (m.failAlloc) {
    m.failAlloc = false;
    m.lastError = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  return allocBlock(flags, bytes, true);
}

LPVOID WINAPI GlobalLock(HGLOBAL block) {
  log("GlobalLock", {H(block)});
  Machine& m = M();
  Block* b = blockOf(block);
  if (!b) {
    m.lastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if (b->freed) {
    ++m.memoryFaults;
    fault("GlobalLock of a freed block");
    m.lastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if (m.failLock) {
    m.failLock = false;
    m.lastError = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  ++b->locks;
  return b->data.get();
}

BOOL WINAPI GlobalUnlock(HGLOBAL block) {
  log("GlobalUnlock", {H(block)});
  Machine& m = M();
  Block* b = blockOf(block);
  if (!b || b->freed) {
    m.lastError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  if (b->locks == 0) {
    m.lastError = ERROR_NOT_LOCKED;
    return FALSE;
  }
  if (--b->locks == 0) {
    m.lastError = NO_ERROR;
    return FALSE;
  }
  return TRUE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL block) {
  log("GlobalFree", {H(block)});
  Machine& m = M();
  if (!block) return nullptr;
  Block* b = blockOf(block);
  if (!b) {
    m.lastError = ERROR_INVALID_HANDLE;
    return block;
  }
  if (b->freed) {
    ++m.memoryFaults;
    fault("GlobalFree of a block already freed");
    m.lastError = ERROR_INVALID_HANDLE;
    return block;
  }
  if (b->clipboardOwned) {
    ++m.memoryFaults;
    fault("GlobalFree of a block the clipboard owns");
    m.lastError = ERROR_INVALID_HANDLE;
    return block;
  }
  b->freed = true;
  b->data.reset();
  return nullptr;
}

SIZE_T WINAPI GlobalSize(HGLOBAL block) {
  log("GlobalSize", {H(block)});
  Block* b = blockOf(block);
  if (!b || b->freed) return 0;
  return b->size;
}
