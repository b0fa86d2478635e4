// unitype.exe: types a text as input methods, the on-screen keyboard and the
// emoji panel deliver it: SendInput with KEYEVENTF_UNICODE, a key down and up
// per UTF-16 unit (a surrogate pair as two), into whatever window has the
// keyboard focus. Unlike keys from the X server, no character depends on a
// keyboard layout.
//
//   unitype.exe TEXT_FILE
//
// TEXT_FILE holds the text as UTF-16LE. Exits 0 once every event went in, 1
// when SendInput refused one, 2 for bad usage or an unreadable file.
#include <windows.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: unitype.exe TEXT_FILE\n");
    return 2;
  }
  FILE* file = std::fopen(argv[1], "rb");
  if (!file) {
    std::fprintf(stderr, "unitype: cannot open %s\n", argv[1]);
    return 2;
  }
  std::vector<WCHAR> units;
  unsigned char pair[2];
  while (std::fread(pair, 1, 2, file) == 2) {
    units.push_back(static_cast<WCHAR>(pair[0] | (pair[1] << 8)));
  }
  std::fclose(file);
  for (const WCHAR unit : units) {
    INPUT events[2] = {};
    for (INPUT& event : events) {
      event.type = INPUT_KEYBOARD;
      event.ki.wScan = unit;
      event.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    events[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    if (SendInput(2, events, sizeof(INPUT)) != 2) {
      std::fprintf(stderr, "unitype: SendInput refused U+%04X (error %lu)\n",
                   static_cast<unsigned>(unit), GetLastError());
      return 1;
    }
  }
  return 0;
}
