// A text of a code page converted to UTF-16, for the "W" calls that take one.
#pragma once

#include <cstdlib>

#include "desktop/win32.h"

namespace vantrel {

// The text converted to UTF-16 in a block of its own; null when the code page is
// not there or memory ran out.
class WideText {
 public:
  WideText(const char* text, UINT codePage) {
    const int units = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (units <= 0) return;
    wide_ = static_cast<WCHAR*>(std::malloc(static_cast<std::size_t>(units) * sizeof(WCHAR)));
    if (wide_ && MultiByteToWideChar(codePage, 0, text, -1, wide_, units) != units) {
      std::free(wide_);
      wide_ = nullptr;
    }
  }
  ~WideText() { std::free(wide_); }
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;
  const WCHAR* get() const { return wide_; }

 private:
  WCHAR* wide_ = nullptr;
};

}  // namespace vantrel
