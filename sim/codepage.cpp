// Text in code pages: MultiByteToWideChar for the code pages the program and its
// tests use (the ANSI code page of the simulated system, 936, 1252, UTF-8). The
// host's iconv does the converting; what happens around it (the terminator,
// the count-only call, a buffer too small) follows the Win32 documentation.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "sim/machine.h"

namespace sim::detail {
namespace {

const char* iconvName(UINT codePage) {
  switch (codePage) {
    case 936:
      return "CP936";
    case 1252:
      return "CP1252";
    case CP_UTF8:
      return "UTF-8";
    default:
      return nullptr;
  }
}

}  // namespace

UINT ansiCodePage() { return g ? g->options.ansiCodePage : 1252; }

std::optional<std::u16string> decode(std::string_view bytes, UINT codePage) {
  if (codePage == CP_ACP) codePage = ansiCodePage();
  const char* name = iconvName(codePage);
  if (!name) return std::nullopt;
  iconv_t cd = iconv_open("UTF-16LE", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::u16string out;
  std::string in(bytes);
  char* src = in.data();
  std::size_t left = in.size();
  while (left > 0) {
    char16_t chunk[256];
    char* dst = reinterpret_cast<char*>(chunk);
    std::size_t room = sizeof chunk;
    const std::size_t done = iconv(cd, &src, &left, &dst, &room);
    out.append(chunk, static_cast<std::size_t>(dst - reinterpret_cast<char*>(chunk)) / 2);
    if (done != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // A byte the code page does not define, or a lead byte without its trail
    // byte, reads as the replacement character.
    out.push_back(u'\xFFFD');
    ++src;
    --left;
  }
  iconv_close(cd);
  return out;
}

std::string utf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace sim::detail

using namespace sim::detail;

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide,
                               int wideCount) {
  log("MultiByteToWideChar", {static_cast<intptr_t>(codePage), static_cast<intptr_t>(bytes)},
      text && bytes != 0 ? std::string_view(text, bytes < 0 ? std::strlen(text) : bytes)
                         : std::string_view());
  Machine& m = M();
  if (flags & ~static_cast<DWORD>(MB_PRECOMPOSED)) {
    m.lastError = ERROR_INVALID_FLAGS;
    return 0;
  }
  if (!text || bytes == 0 || wideCount < 0 || (wideCount > 0 && !wide)) {
    m.lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  // -1: the text runs to its zero, which is converted too.
  const std::size_t length = bytes < 0 ? std::strlen(text) + 1 : static_cast<std::size_t>(bytes);
  std::optional<std::u16string> out = decode(std::string_view(text, length), codePage);
  if (!out) {
    m.lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  const int needed = static_cast<int>(out->size());
  if (wideCount == 0) return needed;
  if (needed > wideCount) {
    m.lastError = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  std::memcpy(wide, out->data(), out->size() * sizeof(WCHAR));
  return needed;
}
