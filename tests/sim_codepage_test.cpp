// The simulated desktop's code pages of one byte a character (1250 to 1253)
// convert through tables of their own: they give what the host's iconv gives,
// with the desktop's rules around it (code page 1252's five undefined bytes are
// the characters of the same number, U+FFFD for a byte a code page leaves
// undefined, '?' for a unit it cannot hold), for every byte and every UTF-16
// unit, also where runs of ASCII and other characters meet.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "tests/sim_support.h"

namespace simtest {
namespace {

bool UndefinedIn1252(unsigned v) {
  return v == 0x81 || v == 0x8D || v == 0x8F || v == 0x90 || v == 0x9D;
}

// What iconv makes of one byte, by the desktop's rules.
char16_t IconvWide(iconv_t cd, UINT codePage, unsigned char byte) {
  char in = static_cast<char>(byte);
  char16_t out = 0;
  char* src = &in;
  char* dst = reinterpret_cast<char*>(&out);
  std::size_t left = 1, room = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &left, &dst, &room) != static_cast<std::size_t>(-1) && room == 0) return out;
  return codePage == 1252 && UndefinedIn1252(byte) ? static_cast<char16_t>(byte) : u'\xFFFD';
}

// What iconv makes of one UTF-16 unit, by the desktop's rules; '?' where it
// cannot hold it.
char IconvByte(iconv_t cd, UINT codePage, char16_t unit) {
  char out = 0;
  char* src = reinterpret_cast<char*>(&unit);
  char* dst = &out;
  std::size_t left = sizeof unit, room = 1;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &left, &dst, &room) != static_cast<std::size_t>(-1) && room == 0) return out;
  return codePage == 1252 && UndefinedIn1252(unit) ? static_cast<char>(unit) : '?';
}

std::string IconvName(UINT codePage) { return "CP" + std::to_string(codePage); }

class SingleByteCodePage : public ::testing::TestWithParam<UINT> {
 protected:
  sim::Desktop desk;
};

TEST_P(SingleByteCodePage, EveryByteAndEveryUnitConvertAsIconvConvertsThem) {
  const UINT codePage = GetParam();
  desk.setLogging(false);
  iconv_t toWide = iconv_open("UTF-16LE", IconvName(codePage).c_str());
  iconv_t toBytes = iconv_open(IconvName(codePage).c_str(), "UTF-16LE");
  ASSERT_NE(toWide, reinterpret_cast<iconv_t>(-1));
  ASSERT_NE(toBytes, reinterpret_cast<iconv_t>(-1));

  // Every byte, in one call: each is one character.
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  std::u16string wide(bytes.size(), u'\0');
  ASSERT_EQ(MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                wide.data(), static_cast<int>(wide.size())),
            static_cast<int>(bytes.size()));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    EXPECT_EQ(static_cast<unsigned>(wide[i]),
              static_cast<unsigned>(IconvWide(toWide, codePage, byte)))
        << "byte " << std::hex << static_cast<unsigned>(byte);
  }

  // Every UTF-16 unit, in one call: each is one byte, the halves of surrogate
  // pairs among them.
  std::u16string units;
  for (unsigned u = 1; u < 0x10000; ++u) units.push_back(static_cast<char16_t>(u));
  std::string out(units.size(), '\0');
  BOOL usedDefault = FALSE;
  ASSERT_EQ(WideCharToMultiByte(codePage, 0, units.data(), static_cast<int>(units.size()),
                                out.data(), static_cast<int>(out.size()), nullptr, &usedDefault),
            static_cast<int>(units.size()));
  EXPECT_TRUE(usedDefault);
  int wrong = 0;
  for (std::size_t i = 0; i < units.size() && wrong < 10; ++i) {
    const char want = IconvByte(toBytes, codePage, units[i]);
    if (out[i] != want) {
      ++wrong;
      ADD_FAILURE() << "unit " << std::hex << static_cast<unsigned>(units[i]) << ": "
                    << static_cast<unsigned>(static_cast<unsigned char>(out[i])) << ", iconv "
                    << static_cast<unsigned>(static_cast<unsigned char>(want));
    }
  }
  iconv_close(toWide);
  iconv_close(toBytes);
}

// ASCII goes many characters at a time: a character of another kind at any
// place of a text, at every length around those runs, converts as on its own,
// and the default character is reported only when one was put in.
TEST_P(SingleByteCodePage, AnyCharacterAnywhereAmongASCIIConvertsAsOnItsOwn) {
  const UINT codePage = GetParam();
  desk.setLogging(false);
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (const char16_t other : {u'\x20AC', u'\x4E2D', u'\x00E9'}) {
        std::u16string text(length, u'a');
        if (at < length) text[at] = other;
        std::string byOne(length, '\0');
        bool anyDefault = false;
        for (std::size_t i = 0; i < length; ++i) {
          BOOL used = FALSE;
          ASSERT_EQ(WideCharToMultiByte(codePage, 0, &text[i], 1, &byOne[i], 1, nullptr, &used), 1);
          anyDefault = anyDefault || used;
        }
        const int n = static_cast<int>(length);
        BOOL used = FALSE;
        EXPECT_EQ(WideCharToMultiByte(codePage, 0, text.data(), n, nullptr, 0, nullptr, &used), n);
        EXPECT_EQ(used != FALSE, anyDefault);
        std::string whole(length, '\0');
        used = FALSE;
        ASSERT_EQ(WideCharToMultiByte(codePage, 0, text.data(), n, whole.data(), n, nullptr, &used),
                  n);
        EXPECT_EQ(whole, byOne) << length << " characters, another at " << at;
        EXPECT_EQ(used != FALSE, anyDefault);
        // And back: what the code page holds comes back as it was.
        std::u16string back(length, u'\0');
        ASSERT_EQ(MultiByteToWideChar(codePage, 0, whole.data(), n, back.data(), n), n);
        for (std::size_t i = 0; i < length; ++i) {
          if (whole[i] != '?') {
            EXPECT_EQ(back[i], text[i]) << length << ", at " << i;
          }
        }
        // One unit short of room: nothing, and the error says so.
        if (length > 1) {
          EXPECT_EQ(WideCharToMultiByte(codePage, 0, text.data(), n, whole.data(), n - 1, nullptr,
                                        nullptr),
                    0);
          EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CodePages, SingleByteCodePage,
                         ::testing::Values(1250u, 1251u, 1252u, 1253u));

}  // namespace
}  // namespace simtest
