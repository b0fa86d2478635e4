// Text in code pages: MultiByteToWideChar and WideCharToMultiByte for the code
// pages the program and its tests use (1251, 1252, 936, UTF-8), and the locales
// whose ANSI code pages they are.
// - The host's iconv does the converting; what happens around it (the
//   terminator, the count-only call, a buffer too small) follows the Win32
//   documentation (lmc nf-stringapiset-multibytetowidechar, -widechartomultibyte).
//   The code pages of one byte a character (1250 to 1253) convert through a
//   table made from iconv once, a byte at a time, so they cost what a copy
//   costs and give what iconv gives; UTF-16 towards UTF-8 is converted directly.
// - Code page 1252 maps the five bytes it leaves undefined (81 8D 8F 90 9D) to
//   the characters of the same number and back, as Windows does, so every byte
//   survives a round trip through UTF-16.
// - Towards a code page, each UTF-16 unit it cannot hold becomes the default
//   character '?': an emoji (a surrogate pair) becomes "??". Windows' best-fit
//   mappings (a character without its accent) are not modelled.
// - A locale's ANSI code page (LOCALE_IDEFAULTANSICODEPAGE): no locale has
//   code page 65001.
#include <iconv.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/machine.h"

namespace sim::detail {
namespace {

const char* iconvName(UINT codePage) {
  switch (codePage) {
    case 936:
      return "CP936";
    case 932:
      return "CP932";
    case 949:
      return "CP949";
    case 950:
      return "CP950";
    case 1250:
      return "CP1250";
    case 1251:
      return "CP1251";
    case 1253:
      return "CP1253";
    case 1252:
      return "CP1252";
    case CP_UTF8:
      return "UTF-8";
    default:
      return nullptr;
  }
}

bool undefinedIn1252(unsigned v) {
  return v == 0x81 || v == 0x8D || v == 0x8F || v == 0x90 || v == 0x9D;
}

}  // namespace

UINT ansiCodePage() { return g ? g->options.ansiCodePage : 1252; }

namespace {

std::optional<std::u16string> decodeByIconv(std::string_view bytes, UINT codePage) {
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
    // byte, reads as the replacement character; 1252's five gaps read as
    // themselves.
    const auto byte = static_cast<unsigned char>(*src);
    out.push_back(codePage == 1252 && undefinedIn1252(byte) ? static_cast<char16_t>(byte)
                                                            : u'\xFFFD');
    ++src;
    --left;
  }
  iconv_close(cd);
  return out;
}

std::optional<std::string> encodeByIconv(std::u16string_view text, UINT codePage,
                                         bool* usedDefault) {
  const char* name = iconvName(codePage);
  if (!name) return std::nullopt;
  iconv_t cd = iconv_open(name, "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::u16string in(text);
  char* src = reinterpret_cast<char*>(in.data());
  std::size_t left = in.size() * 2;
  while (left > 0) {
    char chunk[512];
    char* dst = chunk;
    std::size_t room = sizeof chunk;
    const std::size_t done = iconv(cd, &src, &left, &dst, &room);
    out.append(chunk, static_cast<std::size_t>(dst - chunk));
    if (done != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // One UTF-16 unit the code page cannot hold: the default character.
    const auto unit = static_cast<unsigned>(static_cast<unsigned char>(src[0]) |
                                            (static_cast<unsigned char>(src[1]) << 8));
    if (codePage == 1252 && undefinedIn1252(unit)) {
      out.push_back(static_cast<char>(unit));
    } else {
      out.push_back('?');
      if (usedDefault) *usedDefault = true;
    }
    src += 2;
    left -= 2;
  }
  iconv_close(cd);
  return out;
}

// A code page of one byte a character, as iconv converts it: the character of
// each byte, and the byte of each UTF-16 unit (-1 for a unit it cannot hold).
struct SingleByte {
  char16_t wide[256];
  std::vector<std::int16_t> byteOf = std::vector<std::int16_t>(0x10000, -1);
  bool asciiAsIs = true;  // bytes below 0x80 are the characters of the same number
};

SingleByte makeSingleByte(UINT codePage) {
  SingleByte t;
  for (unsigned b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const std::u16string one =
        decodeByIconv(std::string_view(&byte, 1), codePage).value_or(u"\xFFFD");
    t.wide[b] = one.size() == 1 ? one[0] : u'\xFFFD';
    if (b < 0x80 && t.wide[b] != b) t.asciiAsIs = false;
    // No byte of these code pages is the replacement character itself.
    if (t.wide[b] != u'\xFFFD' && t.byteOf[t.wide[b]] < 0) {
      t.byteOf[t.wide[b]] = static_cast<std::int16_t>(b);
    }
  }
  return t;
}

// The table of a code page of one byte a character, made at its first use; null
// for any other code page.
const SingleByte* singleByte(UINT codePage) {
  if (codePage < 1250 || codePage > 1253) return nullptr;
  static std::unique_ptr<SingleByte> tables[4];
  std::unique_ptr<SingleByte>& table = tables[codePage - 1250];
  if (!table) table = std::make_unique<SingleByte>(makeSingleByte(codePage));
  return table.get();
}

// Runs of ASCII, most of most texts, go kRun characters at a time, with vector
// instructions where the host has them.
constexpr std::size_t kRun = 16;

// Whether the kRun bytes are ASCII; if so, they are widened into out.
bool widenAscii(const unsigned char* in, char16_t* out) {
#ifdef __SSE2__
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  if (_mm_movemask_epi8(bytes) != 0) return false;
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
  return true;
#else
  unsigned char any = 0;
  for (std::size_t k = 0; k < kRun; ++k) any |= in[k];
  if (any >= 0x80) return false;
  for (std::size_t k = 0; k < kRun; ++k) out[k] = in[k];
  return true;
#endif
}

// Whether the kRun units are ASCII; if so, they are narrowed into out.
bool narrowAscii(const char16_t* in, char* out) {
#ifdef __SSE2__
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
  const __m128i above = _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi16(-0x80));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) != 0xFFFF) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
  return true;
#else
  char16_t any = 0;
  for (std::size_t k = 0; k < kRun; ++k) any |= in[k];
  if (any >= 0x80) return false;
  for (std::size_t k = 0; k < kRun; ++k) out[k] = static_cast<char>(in[k]);
  return true;
#endif
}

// The bytes as UTF-16, one unit a byte, into out.
void decodeSingleByte(const SingleByte& t, std::string_view bytes, char16_t* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    if (t.asciiAsIs && i + kRun <= n && widenAscii(in + i, out + i)) {
      i += kRun;
      continue;
    }
    const std::size_t end = std::min(n, i + kRun);
    for (; i < end; ++i) out[i] = t.wide[in[i]];
  }
}

// The text in the code page, one byte a unit, into out; '?' for a unit it
// cannot hold (each half of a surrogate pair among them). True when a '?' was
// put in.
bool encodeSingleByte(const SingleByte& t, std::u16string_view text, char* out) {
  const char16_t* in = text.data();
  const std::size_t n = text.size();
  bool usedDefault = false;
  std::size_t i = 0;
  while (i < n) {
    if (t.asciiAsIs && i + kRun <= n && narrowAscii(in + i, out + i)) {
      i += kRun;
      continue;
    }
    const std::size_t end = std::min(n, i + kRun);
    for (; i < end; ++i) {
      const std::int16_t byte = t.byteOf[in[i]];
      if (byte < 0) usedDefault = true;
      out[i] = byte < 0 ? '?' : static_cast<char>(byte);
    }
  }
  return usedDefault;
}

// Whether any unit of the text is one the code page cannot hold.
bool anyDefault(const SingleByte& t, std::u16string_view text) {
  for (const char16_t unit : text) {
    if (t.byteOf[unit] < 0) return true;
  }
  return false;
}

}  // namespace

std::optional<std::u16string> decode(std::string_view bytes, UINT codePage) {
  if (codePage == CP_ACP) codePage = ansiCodePage();
  if (const SingleByte* t = singleByte(codePage)) {
    std::u16string out(bytes.size(), u'\0');
    decodeSingleByte(*t, bytes, out.data());
    return out;
  }
  return decodeByIconv(bytes, codePage);
}

std::optional<std::string> encode(std::u16string_view text, UINT codePage, bool* usedDefault) {
  if (codePage == CP_ACP) codePage = ansiCodePage();
  if (codePage == CP_UTF8) return utf8(text);
  if (const SingleByte* t = singleByte(codePage)) {
    std::string out(text.size(), '\0');
    if (encodeSingleByte(*t, text, out.data()) && usedDefault) *usedDefault = true;
    return out;
  }
  return encodeByIconv(text, codePage, usedDefault);
}

UINT localeCodePage(LCID locale) {
  switch (PRIMARYLANGID(LANGIDFROMLCID(locale))) {
    case 0x04:  // Chinese: 936 in the PRC and Singapore, 950 elsewhere
      return SUBLANGID(LANGIDFROMLCID(locale)) == 0x02 || SUBLANGID(LANGIDFROMLCID(locale)) == 0x04
                 ? 936
                 : 950;
    case 0x11:  // Japanese
      return 932;
    case 0x12:  // Korean
      return 949;
    case 0x19:  // Russian
    case 0x22:  // Ukrainian
    case 0x23:  // Belarusian
    case 0x02:  // Bulgarian
      return 1251;
    case 0x05:  // Czech
    case 0x15:  // Polish
    case 0x0E:  // Hungarian
      return 1250;
    case 0x08:  // Greek
      return 1253;
    default:
      return 1252;
  }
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

std::size_t characterBytes(unsigned char first, UINT codePage) {
  if (codePage == CP_ACP) codePage = ansiCodePage();
  switch (codePage) {
    case 936:
    case 932:
    case 949:
    case 950:
      return first >= 0x81 && first <= 0xFE ? 2 : 1;
    case CP_UTF8:
      if (first >= 0xF0 && first <= 0xF7) return 4;
      if (first >= 0xE0) return first <= 0xEF ? 3 : 1;
      return first >= 0xC0 ? 2 : 1;
    default:
      return 1;
  }
}

std::string unitsToAnsi(std::u16string_view units) {
  const bool pair = units.size() == 2 && units[0] >= 0xD800 && units[0] < 0xDC00 &&
                    units[1] >= 0xDC00 && units[1] < 0xE000;
  if (!pair) {
    std::string out;
    for (const char16_t u : units) {
      out += u >= 0xD800 && u < 0xE000 ? std::string("?")
                                       : encode(std::u16string_view(&u, 1), CP_ACP).value_or("?");
    }
    return out;
  }
  return encode(units, CP_ACP).value_or("??");
}

}  // namespace sim::detail

using namespace sim::detail;

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR text,
                               int bytes, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  log("WideCharToMultiByte", {static_cast<intptr_t>(codePage), static_cast<intptr_t>(wideCount)});
  Machine& m = M();
  if (flags != 0 || defaultChar || (codePage == CP_UTF8 && usedDefaultChar)) {
    m.lastError = flags ? ERROR_INVALID_FLAGS : ERROR_INVALID_PARAMETER;
    return 0;
  }
  if (!wide || wideCount == 0 || bytes < 0 || (bytes > 0 && !text)) {
    m.lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  // -1: the text runs to its zero, which is converted too.
  std::size_t length = 0;
  if (wideCount < 0) {
    while (wide[length]) ++length;
    ++length;
  } else {
    length = static_cast<std::size_t>(wideCount);
  }
  const std::u16string_view units(wide, length);
  if (const SingleByte* t = singleByte(codePage == CP_ACP ? ansiCodePage() : codePage)) {
    // One byte a unit: the size is known without converting, and the text goes
    // straight into the caller's buffer.
    const int needed = static_cast<int>(length);
    if (bytes != 0 && needed > bytes) {
      if (usedDefaultChar) *usedDefaultChar = anyDefault(*t, units) ? TRUE : FALSE;
      m.lastError = ERROR_INSUFFICIENT_BUFFER;
      return 0;
    }
    const bool usedDefault =
        bytes == 0 ? usedDefaultChar && anyDefault(*t, units) : encodeSingleByte(*t, units, text);
    if (usedDefaultChar) *usedDefaultChar = usedDefault ? TRUE : FALSE;
    return needed;
  }
  bool usedDefault = false;
  std::optional<std::string> out = encode(units, codePage, &usedDefault);
  if (!out) {
    m.lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  if (usedDefaultChar) *usedDefaultChar = usedDefault ? TRUE : FALSE;
  const int needed = static_cast<int>(out->size());
  if (bytes == 0) return needed;
  if (needed > bytes) {
    m.lastError = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  std::memcpy(text, out->data(), out->size());
  return needed;
}

UINT WINAPI GetACP() {
  log("GetACP", {});
  return ansiCodePage();
}

LCID WINAPI GetUserDefaultLCID() {
  log("GetUserDefaultLCID", {});
  return M().options.userLocale;
}

int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
  log("GetLocaleInfoA", {static_cast<intptr_t>(locale), static_cast<intptr_t>(type)});
  Machine& m = M();
  // Only the one question the program asks, as a number.
  if (type != (LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER)) {
    m.lastError = ERROR_INVALID_FLAGS;
    return 0;
  }
  constexpr int kChars = sizeof(DWORD) / sizeof(char);
  if (size == 0) return kChars;
  if (!data || size < kChars) {
    m.lastError = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  const DWORD codePage = localeCodePage(locale);
  std::memcpy(data, &codePage, sizeof codePage);
  return kChars;
}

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
  if (const SingleByte* t = singleByte(codePage == CP_ACP ? ansiCodePage() : codePage)) {
    // One unit a byte, straight into the caller's buffer.
    const int needed = static_cast<int>(length);
    if (wideCount == 0) return needed;
    if (needed > wideCount) {
      m.lastError = ERROR_INSUFFICIENT_BUFFER;
      return 0;
    }
    decodeSingleByte(*t, std::string_view(text, length), reinterpret_cast<char16_t*>(wide));
    return needed;
  }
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
