// The formats a paste leaves on the clipboard, in the order they are placed.
#pragma once

#include <vector>

#include "sim/desktop.h"

namespace vantrel::testing {

// The text (as the box shows it, then in the ANSI code page), its locale where
// the code page has one, and the three markers that ask clipboard history, the
// cloud clipboard and clipboard managers to leave it alone.
inline std::vector<UINT> PasteFormats(const sim::Desktop& desk, bool withLocale = true) {
  std::vector<UINT> formats = {CF_UNICODETEXT, CF_TEXT};
  if (withLocale) formats.push_back(CF_LOCALE);
  for (const char* name : {"ExcludeClipboardContentFromMonitorProcessing",
                           "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard"}) {
    formats.push_back(desk.registeredFormat(name));
  }
  return formats;
}

}  // namespace vantrel::testing
