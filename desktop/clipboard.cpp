#include "desktop/clipboard.h"

#include <cstring>
#include <utility>

#include "desktop/global_block.h"
#include "desktop/timing.h"
#include "desktop/waiting.h"
#include "desktop/win32.h"

namespace vantrel {
namespace {

// Keeps the clipboard open for one scope; closed on every path.
class OpenClipboardScope {
 public:
  // A window of ours that is gone would only make the open fail, so it counts
  // as none.
  explicit OpenClipboardScope(HWND owner) : owner_(owner) {
    if (owner_ && !IsWindow(owner_)) owner_ = nullptr;
    // A free clipboard opens at once, without a look at the message queue (a
    // request to the server under Wine). A reader that holds it may be asking
    // us for the text before it lets go: the wait answers it. The wait is
    // measured, not counted (a pause lasts at least one timer tick, ~15.6 ms by
    // default); the tick counter is as coarse, which keeps the bound within a
    // tick.
    const Tick start = TickNow();
    open_ = OpenClipboard(owner_) != 0;
    if (open_) return;
    WaitServing(start, kOpenPatienceMs, kRetryPauseMs, Serving{},
                [this] { return open_ = OpenClipboard(owner_) != 0; });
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

// A locale whose ANSI code page is the system's: the user's own when it is one,
// else the usual one of that code page; 0 when there is none (code page 65001).
LCID LocaleOfAnsiCodePage() {
  const UINT ansi = GetACP();
  const LCID user = GetUserDefaultLCID();
  DWORD codePage = 0;
  if (GetLocaleInfoA(user, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPSTR>(&codePage), sizeof codePage / sizeof(CHAR)) &&
      codePage == ansi) {
    return user;
  }
  static constexpr struct {
    UINT codePage;
    LANGID language;
  } kLocales[] = {{874, 0x041E},  {932, 0x0411},  {936, 0x0804},  {949, 0x0412},  {950, 0x0404},
                  {1250, 0x0405}, {1251, 0x0419}, {1252, 0x0409}, {1253, 0x0408}, {1254, 0x041F},
                  {1255, 0x040D}, {1256, 0x0401}, {1257, 0x0425}, {1258, 0x042A}};
  for (const auto& locale : kLocales) {
    if (locale.codePage == ansi) return MAKELCID(locale.language, SORT_DEFAULT);
  }
  return 0;
}

// The formats that ask clipboard history, the cloud clipboard and clipboard
// managers to leave a paste alone; the first may hold anything, the others a
// DWORD 0 says no.
constexpr const char* kPrivateFormats[] = {"ExcludeClipboardContentFromMonitorProcessing",
                                           "CanIncludeInClipboardHistory",
                                           "CanUploadToCloudClipboard"};
constexpr int kPrivateCount = sizeof kPrivateFormats / sizeof kPrivateFormats[0];
static_assert(kPrivateCount == sizeof Offer::markers / sizeof(UINT));

void RegisterPrivateFormats(UINT* formats) {
  for (int i = 0; i < kPrivateCount; ++i) {
    if (formats[i]) continue;
    formats[i] = RegisterClipboardFormatA(kPrivateFormats[i]);
    VANTREL_CALL_DONE("RegisterClipboardFormatA");
  }
}

// A block holding one DWORD (an LCID for CF_LOCALE, or a marker's 0), or none.
GlobalBlock MakeDwordBlock(DWORD value) {
  GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, sizeof value));
  if (!block) return block;
  GlobalLockScope<DWORD> data(block.get());
  if (!data.get()) return {};
  *data.get() = value;
  return block;
}

// A copy of the offered text for CF_UNICODETEXT, or an empty block.
GlobalBlock CopyOfOffered(const Offer& offer) {
  const std::size_t bytes = (offer.length + 1) * sizeof(WCHAR);
  GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (!block) return block;
  GlobalLockScope<WCHAR> from(offer.text.get());
  GlobalLockScope<WCHAR> to(block.get());
  if (!from.get() || !to.get()) return {};
  std::memcpy(to.get(), from.get(), bytes);
  return block;
}

// The offered text in the ANSI code page for CF_TEXT, as GetWindowTextA would
// give it, or an empty block.
GlobalBlock AnsiOfOffered(const Offer& offer) {
  GlobalLockScope<WCHAR> from(offer.text.get());
  if (!from.get()) return {};
  const int units = static_cast<int>(offer.length);
  const int bytes =
      units > 0 ? WideCharToMultiByte(CP_ACP, 0, from.get(), units, nullptr, 0, nullptr, nullptr)
                : 0;
  if (units > 0 && bytes <= 0) return {};
  GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(bytes) + 1));
  if (!block) return block;
  GlobalLockScope<char> to(block.get());
  if (!to.get()) return {};
  if (units > 0 && WideCharToMultiByte(CP_ACP, 0, from.get(), units, to.get(), bytes, nullptr,
                                       nullptr) != bytes) {
    return {};
  }
  to.get()[bytes] = '\0';
  return block;
}

}  // namespace

bool OfferClipboardText(Offer& offer, HWND owner, TextCopy text) {
  // The text was read into its block before the clipboard is opened, and so are
  // the locale and the markers made, their formats registered: the clipboard is
  // held for as short a time as possible, and a failed allocation leaves its
  // content alone.
  if (!text) return false;
  const LCID localeId = LocaleOfAnsiCodePage();
  VANTREL_CALL_DONE("LocaleOfAnsiCodePage");
  GlobalBlock locale = localeId ? MakeDwordBlock(localeId) : GlobalBlock{};
  VANTREL_CALL_DONE("MakeDwordBlock");
  RegisterPrivateFormats(offer.markers);
  GlobalBlock markers[kPrivateCount];
  for (int i = 0; i < kPrivateCount; ++i) {
    markers[i] = MakeDwordBlock(0);
    VANTREL_CALL_DONE("MakeDwordBlock");
  }
  {
    OpenClipboardScope clipboard(owner);
    VANTREL_CALL_DONE("OpenClipboard");
    if (!clipboard.open()) return false;
    // Only an owner can keep a promise. Emptying makes the window we opened with
    // the owner, and tells the previous one (we may be it) with
    // WM_DESTROYCLIPBOARD, which drops the previous promise.
    if (!clipboard.owner() || !EmptyClipboard()) return false;
    VANTREL_CALL_DONE("EmptyClipboard");
    // The text as the box holds it comes first: a reader that takes the first
    // format it knows takes that one. SetClipboardData answers NULL for a
    // promise whether or not it took it: the formats placed, in their order,
    // tell (the ones the system would make from them are not among them). The
    // clipboard was empty, so CF_TEXT right after CF_UNICODETEXT means both were
    // taken, in this order. A promise not taken leaves nothing else behind.
    SetClipboardData(CF_UNICODETEXT, nullptr);
    VANTREL_CALL_DONE("SetClipboardData(promise)");
    SetClipboardData(CF_TEXT, nullptr);
    VANTREL_CALL_DONE("SetClipboardData(promise)");
    if (EnumClipboardFormats(CF_UNICODETEXT) != CF_TEXT) {
      EmptyClipboard();
      return false;
    }
    VANTREL_CALL_DONE("EnumClipboardFormats");
    if (locale && SetClipboardData(CF_LOCALE, locale.get())) locale.release();
    VANTREL_CALL_DONE("SetClipboardData(CF_LOCALE)");
    // With data, not promised: a reader that honours them then never asks us.
    for (int i = 0; i < kPrivateCount; ++i) {
      if (offer.markers[i] && markers[i] && SetClipboardData(offer.markers[i], markers[i].get())) {
        markers[i].release();
      }
      VANTREL_CALL_DONE("SetClipboardData(marker)");
    }
  }
  VANTREL_CALL_DONE("CloseClipboard");
  DropOfferedText(offer);
  offer.length = text.length();
  offer.text = GlobalBlock(text.release());
  return true;
}

bool RenderOfferedText(Offer& offer, UINT format) {
  if (!offer.text) return false;
  if (format == CF_UNICODETEXT && !offer.unicodeGiven) {
    // The block itself once CF_TEXT has been made from it; until then a copy,
    // since CF_TEXT may still be asked for.
    GlobalBlock block = offer.ansiGiven ? std::move(offer.text) : CopyOfOffered(offer);
    if (block && SetClipboardData(CF_UNICODETEXT, block.get())) block.release();
    offer.unicodeGiven = true;
    return true;
  }
  if (format == CF_TEXT && !offer.ansiGiven) {
    GlobalBlock block = AnsiOfOffered(offer);
    if (block && SetClipboardData(CF_TEXT, block.get())) block.release();
    offer.ansiGiven = true;
    if (offer.unicodeGiven) DropOfferedText(offer);
    return true;
  }
  return false;
}

void RenderOfferedTextForGood(Offer& offer, HWND owner) {
  if (!offer.text) return;
  {
    OpenClipboardScope clipboard(owner);
    if (clipboard.open() && GetClipboardOwner() == owner) {
      // CF_TEXT first: CF_UNICODETEXT can then take the block itself.
      RenderOfferedText(offer, CF_TEXT);
      RenderOfferedText(offer, CF_UNICODETEXT);
    }
  }
  DropOfferedText(offer);
}

void DropOfferedText(Offer& offer) {
  offer.text = GlobalBlock{};
  offer.length = 0;
  offer.unicodeGiven = offer.ansiGiven = false;
}

}  // namespace vantrel
