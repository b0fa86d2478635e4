// filltext.exe: puts the bytes of a file into text boxes of other programs.
// A WM_SETTEXT of more than about 1 MiB cannot be carried between processes
// under Wine, and adding the text in pieces makes a box lay out its lines again
// and again (minutes for 16 MiB). So the text goes through the clipboard: each
// box is emptied and told to paste, in one piece, by itself.
//
//   filltext.exe FILE CLASS CHILD_ID [CLASS CHILD_ID ...]
//
// CLASS is the window class of a program's top-level window, CHILD_ID the
// box's child identifier. Exit code 0 when every box then holds as many bytes
// as the file, 1 otherwise. The clipboard is left empty.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool PutOnClipboard(FILE* file, long size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size) + 1);
  char* bytes = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (!bytes) return false;
  const bool read = std::fread(bytes, 1, static_cast<size_t>(size), file) == size_t(size);
  bytes[size] = '\0';
  GlobalUnlock(block);
  if (!read || !OpenClipboard(nullptr)) {
    GlobalFree(block);
    return false;
  }
  EmptyClipboard();
  const bool taken = SetClipboardData(CF_TEXT, block) != nullptr;
  CloseClipboard();
  if (!taken) GlobalFree(block);
  return taken;
}

struct Box {
  HWND hwnd;
  long size;
  bool filled;
};

// One thread per box. A box pastes nothing while another one has the clipboard
// open, and the system's edit control keeps it open while it lays out what it
// pasted (seconds for megabytes): then it is asked again, for up to ten minutes.
DWORD WINAPI Fill(void* parameter) {
  Box& box = *static_cast<Box*>(parameter);
  const DWORD start = GetTickCount();
  for (int attempt = 0; !box.filled && GetTickCount() - start < 600000; ++attempt) {
    if (attempt > 0) Sleep(20);
    SendMessageA(box.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    SendMessageA(box.hwnd, WM_PASTE, 0, 0);
    box.filled = SendMessageA(box.hwnd, WM_GETTEXTLENGTH, 0, 0) == box.size;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) return 2;
  constexpr int kMaxBoxes = 8;
  HWND boxes[kMaxBoxes] = {};
  const int count = (argc - 2) / 2;
  if (count > kMaxBoxes) return 2;
  for (int i = 0; i < count; ++i) {
    HWND top = FindWindowA(argv[2 + 2 * i], nullptr);
    boxes[i] = top ? GetDlgItem(top, std::atoi(argv[3 + 2 * i])) : nullptr;
    if (!boxes[i]) return 1;
  }
  FILE* file = std::fopen(argv[1], "rb");
  if (!file) return 1;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  const bool put = PutOnClipboard(file, size);
  std::fclose(file);
  if (!put) return 1;
  Box filling[kMaxBoxes] = {};
  HANDLE threads[kMaxBoxes] = {};
  for (int i = 0; i < count; ++i) {
    filling[i] = Box{boxes[i], size, false};
    threads[i] = CreateThread(nullptr, 0, Fill, &filling[i], 0, nullptr);
    if (!threads[i]) return 1;
  }
  WaitForMultipleObjects(static_cast<DWORD>(count), threads, TRUE, INFINITE);
  bool all = true;
  for (int i = 0; i < count; ++i) {
    all = all && filling[i].filled;
    if (!filling[i].filled) {
      std::fprintf(stderr, "%s %s: %ld bytes of %ld\n", argv[2 + 2 * i], argv[3 + 2 * i],
                   static_cast<long>(SendMessageA(boxes[i], WM_GETTEXTLENGTH, 0, 0)), size);
    }
  }
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  return all ? 0 : 1;
}
