// The simulated clipboard and global memory: who owns a block, and the faults a
// program's clipboard code could make.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/sim_support.h"

namespace simtest {
namespace {

using Clipboard = SimTest;

TEST_F(Clipboard, ASuccessfulSetHandsTheBlockToTheClipboard) {
  HGLOBAL h = TextBlock("hello");
  EXPECT_EQ(desk.liveProgramBlocks(), 1);
  ASSERT_TRUE(OpenClipboard(MakeTopLevel("A")));
  // Emptying makes window A the clipboard's owner. The desktop's default rule refuses a set on a
  // clipboard emptied with no owner, so the set below needs both the window and this call.
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(SetClipboardData(CF_TEXT, h), h);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(desk.clipboardText(), "hello");
  EXPECT_EQ(desk.clipboardWrites(), 1);
  EXPECT_EQ(desk.liveProgramBlocks(), 0);
  EXPECT_EQ(desk.memoryFaults(), 0);

  GlobalFree(h);  // no longer the program's to free
  EXPECT_EQ(desk.memoryFaults(), 1);
  EXPECT_EQ(desk.clipboardText(), "hello");
}

TEST_F(Clipboard, AFailedSetLeavesTheBlockWithTheCaller) {
  HGLOBAL h = TextBlock("x");
  // The refused set counts as no memory fault and leaves the block live, so the caller must free
  // it. The two faults counted at the end are the second GlobalFree, which gives the handle back
  // to say it failed, and the lock of the freed block.
  EXPECT_EQ(SetClipboardData(CF_TEXT, h), nullptr);  // not open
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  EXPECT_EQ(desk.liveProgramBlocks(), 1);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(desk.liveProgramBlocks(), 0);
  EXPECT_EQ(GlobalFree(h), h);  // twice
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(desk.memoryFaults(), 2);
  EXPECT_EQ(desk.clipboardWrites(), 0);
}

TEST_F(Clipboard, EmptyingWithNoOwnerFailsTheSetOnlyWhenStrict) {
  // A fresh desktop follows the documented rule; the lenient one is a switch.
  struct Rule {
    const char* name;
    bool set;
    bool strict;
  };
  // The rows share one desktop and the setting stays, so their order matters: the default row must
  // run before a row touches the switch, and the strict row comes last so that the set after the
  // loop, with an owner window, runs under the strict rule.
  for (const Rule& rule :
       {Rule{"default", false, true}, Rule{"lenient", true, false}, Rule{"strict", true, true}}) {
    SCOPED_TRACE(rule.name);
    const bool strict = rule.strict;
    if (rule.set) desk.setStrictNullOwnerClipboard(strict);
    HGLOBAL h = TextBlock("y");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const bool taken = SetClipboardData(CF_TEXT, h) != nullptr;
    CloseClipboard();
    EXPECT_EQ(taken, !strict);
    if (!taken) GlobalFree(h);
    EXPECT_EQ(desk.liveProgramBlocks(), 0);
  }
  HWND a = MakeTopLevel("A");
  HGLOBAL h = TextBlock("z");
  ASSERT_TRUE(OpenClipboard(a));
  EmptyClipboard();
  EXPECT_EQ(SetClipboardData(CF_TEXT, h),
            h);  // with an owner window even the strict clipboard takes it
  CloseClipboard();
  EXPECT_EQ(desk.clipboardOwner(), a);
}

TEST_F(Clipboard, AnotherProgramHoldingItKeepsOpenClipboardFailingUntilReleased) {
  HWND other = desk.otherProgramWindow();
  // Held for 25 ms: refused at 0 and at 20, and open again at exactly 25. The call without a time,
  // further down, has no such end, so a Sleep of 100000 leaves the clipboard held until the other
  // program closes it.
  desk.otherProgramOpensClipboard(25);
  EXPECT_FALSE(OpenClipboard(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetOpenClipboardWindow(), other);
  Sleep(20);
  EXPECT_FALSE(OpenClipboard(nullptr));
  Sleep(5);
  ASSERT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();

  desk.otherProgramOpensClipboard();
  Sleep(100000);
  EXPECT_FALSE(OpenClipboard(nullptr));
  desk.otherProgramClosesClipboard();
  EXPECT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();
}

// A clipboard manager that gets to a change late asks for the promised text
// only then, when the owner's thread looks at its queue (its request is a sent
// message), and keeps the clipboard open a while after.
TEST_F(Clipboard, ALaggingManagerAsksLateAndThenHoldsTheClipboard) {
  HWND owner = MakeTopLevel("Owner");
  DWORD askedAt = 0;
  HWND askedBy = nullptr;
  // Answers the manager's request from inside the message. The clipboard is not opened here, as
  // the asker already has it open, and that is why GetOpenClipboardWindow names the asker at this
  // moment.
  g_onMessage = [&](const Seen& s) {
    if (s.message != WM_RENDERFORMAT) return;
    askedAt = GetTickCount();
    askedBy = GetOpenClipboardWindow();
    SetClipboardData(static_cast<UINT>(s.wParam), TextBlock("late"));
  };
  desk.clipboardManagerRuns(false);
  // The manager asks 5 ms after the change and holds on for 20 ms more. The peek after 4 ms finds
  // no read, the one after 5 ms brings the request in, and the clipboard opens again once 20 ms
  // have gone by.
  desk.clipboardManagerLags(5, 20);
  const DWORD start = GetTickCount();
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, nullptr);  // promised
  CloseClipboard();
  MSG msg;
  Sleep(4);
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_TRUE(desk.readsOfClipboardManager().empty());
  Sleep(1);
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(desk.readsOfClipboardManager(), (std::vector<std::optional<std::string>>{"late"}));
  EXPECT_EQ(askedAt - start, 5u);
  ASSERT_NE(askedBy, nullptr);
  EXPECT_NE(askedBy, owner);
  EXPECT_EQ(GetOpenClipboardWindow(), askedBy);
  EXPECT_FALSE(OpenClipboard(owner));
  Sleep(20);
  EXPECT_TRUE(OpenClipboard(owner));
  CloseClipboard();
}

TEST_F(Clipboard, EmptyingFreesTheOldContentAndTextFormatsStandInForEachOther) {
  desk.otherProgramSetsClipboardText("old");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE old = GetClipboardData(CF_TEXT);
  ASSERT_NE(old, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(old)), "old");
  GlobalUnlock(old);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EmptyClipboard();
  EXPECT_EQ(GlobalLock(old), nullptr);  // freed with the old content
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  CloseClipboard();
  EXPECT_EQ(desk.clipboardText(), std::nullopt);
}

TEST_F(Clipboard, InjectedAllocationAndLockFailuresHitOnlyTheNextCall) {
  // The failure is used up by one call: the next allocation succeeds. Injected failures are the
  // desktop's doing, so memoryFaults stays at zero.
  desk.failNextGlobalAlloc();
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 4), nullptr);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 4u);
  desk.failNextGlobalLock();
  EXPECT_EQ(GlobalLock(h), nullptr);
  const char* p = static_cast<const char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, "\0\0\0\0", 4), 0);
  GlobalUnlock(h);
  GlobalFree(h);
  EXPECT_EQ(desk.liveProgramBlocks(), 0);
  EXPECT_EQ(desk.memoryFaults(), 0);
}

// ---- the EDIT class

class Edit : public SimTest {
 protected:
  // The box has to have the focus, since desk.type and desk.press name no window and their keys go
  // where the focus is. ES_WANTRETURN lets Enter break the line in the box.
  Edit() {
    parent = MakeTopLevel("A");
    box = MakeChild(parent, 1, "Edit", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN);
    ShowWindow(parent, SW_SHOW);
    SetFocus(box);
  }
  // Handles queued messages until none is left, without waiting for more. TranslateMessage makes
  // the characters out of key presses, so typed text is in the box only after a call of this.
  void Run() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  HWND parent;
  HWND box;
};

TEST_F(Edit, TypingKeepsLineBreaksAsCrLfAndBackspaceTakesThemWhole) {
  desk.type("ab\ncd\t!");
  Run();
  EXPECT_EQ(desk.text(box), "ab\r\ncd\t!");
  // Five presses take eight characters down to two: '!', the tab, 'd', 'c', and then CR and LF
  // together.
  for (int i = 0; i < 5; ++i) desk.press(VK_BACK);
  Run();
  EXPECT_EQ(desk.text(box), "ab");
  desk.typeChar(box, 0xB0);  // bytes no key makes go in as they are
  desk.typeChar(box, 0xA1);
  Run();
  EXPECT_EQ(desk.text(box), "ab\xB0\xA1");
}

TEST_F(Edit, TheLimitStopsTypingAndPastingButNotSetText) {
  SendMessageA(box, EM_LIMITTEXT, 5, 0);
  EXPECT_EQ(SendMessageA(box, EM_GETLIMITTEXT, 0, 0), 5);
  desk.type("abcdefg");
  Run();
  EXPECT_EQ(desk.text(box), "abcde");
  // With everything selected the paste replaces the five characters; in a full box without a
  // selection there would be no room. Of the nine pasted, the first five go in.
  SendMessageA(box, EM_SETSEL, 0, -1);
  desk.otherProgramSetsClipboardText("123456789");
  SendMessageA(box, WM_PASTE, 0, 0);
  EXPECT_EQ(desk.text(box), "12345");
  SetWindowTextA(box, "longer than five");
  EXPECT_EQ(desk.text(box), "longer than five");

  SendMessageA(box, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(static_cast<DWORD>(SendMessageA(box, EM_GETLIMITTEXT, 0, 0)), 0xFFFFFFFFu);
  HWND fresh = MakeChild(parent, 2, "EDIT", ES_MULTILINE);
  EXPECT_EQ(SendMessageA(fresh, EM_GETLIMITTEXT, 0, 0), 32767);
}

TEST_F(Edit, GetTextCopiesWhatFitsWithItsZero) {
  SetWindowTextA(box, "abcdef");
  char buffer[8];
  // Filled with X so that the string ends after "abc" only if the box writes the zero itself. The
  // size of 4 counts that zero, the returned 3 does not.
  std::memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(SendMessageA(box, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(SendMessageA(box, WM_GETTEXTLENGTH, 0, 0), 6);
  EXPECT_EQ(SendMessageA(box, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
}

TEST_F(Edit, TypingAndPastingReplaceTheSelection) {
  SetWindowTextA(box, "hello world");
  SendMessageA(box, EM_SETSEL, 6, 11);
  desk.type("there");
  Run();
  EXPECT_EQ(desk.text(box), "hello there");
  SendMessageA(box, EM_SETSEL, 0, -1);
  DWORD start = 99, end = 99;
  SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 11u);
  desk.otherProgramSetsClipboardText("new");
  desk.press({VK_CONTROL, 'V'});
  Run();
  EXPECT_EQ(desk.text(box), "new");
  SendMessageA(box, EM_SETSEL, static_cast<WPARAM>(-1), 0);  // deselect: the caret stays at the end
  desk.type("!");
  Run();
  EXPECT_EQ(desk.text(box), "new!");
}

}  // namespace
}  // namespace simtest
