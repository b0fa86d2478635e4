// The simulated desktop's screen-reader view: an edit control's name comes from
// the static text control before it in Z order, by Windows' rule or Wine's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sim_support.h"

namespace simtest {
namespace {

// A row of siblings, top of the Z order first: 'S' a static (named by its
// letter's text), 'E' a plain edit, 'T' an edit with WS_TABSTOP, 'G' a window of
// another class with WS_GROUP, 'P' a plain window of another class. The edit
// marked by `probe` is read.
struct NameCase {
  const char* name;
  const char* siblings;
  int probe;
  const char* windowsName;
  const char* wineName;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class AccessibleName : public ::testing::TestWithParam<NameCase> {
 protected:
  void Read(bool wine) {
    sim::Options options;
    options.wine = wine;
    sim::Desktop desk(options);
    g_seen.clear();
    RegisterRecordingClass();
    HWND parent = MakeTopLevel("Parent");
    const NameCase& c = GetParam();
    std::vector<HWND> made;
    for (const char* kind = c.siblings; *kind; ++kind) {
      const int id = static_cast<int>(made.size()) + 1;
      HWND child = nullptr;
      switch (*kind) {
        case 'S': {
          const std::string text = id == 1 ? "&First" : "Label " + std::to_string(id);
          // Never shown: a hidden label names its edit as a shown one does.
          child =
              CreateWindowExA(0, "STATIC", text.c_str(), WS_CHILD, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
          break;
        }
        case 'E':
          child = MakeChild(parent, id, "EDIT", ES_MULTILINE);
          break;
        case 'T':
          child = MakeChild(parent, id, "EDIT", ES_MULTILINE | WS_TABSTOP);
          break;
        case 'G':
          child = MakeChild(parent, id, kRecordingClass, WS_GROUP);
          break;
        default:
          child = MakeChild(parent, id);
          break;
      }
      ASSERT_NE(child, nullptr);
      made.push_back(child);
    }
    // A new child goes below its siblings, so creation order is the Z order.
    ASSERT_EQ(desk.children(parent), made);
    HWND edit = made[static_cast<std::size_t>(c.probe)];
    SetWindowTextA(edit, "typed text");
    const sim::Desktop::Accessible seen = desk.accessible(edit);
    EXPECT_EQ(seen.role, sim::kRoleText);
    EXPECT_EQ(seen.name, wine ? c.wineName : c.windowsName);
    g_seen.clear();
  }
};

TEST_P(AccessibleName, OnWindows) { Read(false); }
TEST_P(AccessibleName, UnderWine) { Read(true); }

INSTANTIATE_TEST_SUITE_P(
    Rows, AccessibleName,
    ::testing::Values(NameCase{"StaticRightAbove", "PST", 2, "Label 2", "Label 2"},
                      NameCase{"MnemonicLeftOut", "ST", 1, "First", "First"},
                      NameCase{"NoStaticNoName", "PTE", 2, "", ""},
                      NameCase{"NearestStaticWins", "SSE", 2, "Label 2", "Label 2"},
                      // A plain window between keeps the search going; a tab stop or a group
                      // start ends it on Windows, Wine looks past them.
                      NameCase{"PastAPlainWindow", "SPE", 2, "First", "First"},
                      NameCase{"StopsAtATabStop", "STE", 2, "", "First"},
                      NameCase{"StopsAtAGroup", "SGE", 2, "", "First"},
                      // What a wrong stacking of boxes and key names looks like: the key name
                      // below its box names the next box, or nothing.
                      NameCase{"NameBelowItsBox", "TST", 0, "", ""},
                      NameCase{"NameBelowItsBoxNamesTheNext", "TST", 2, "Label 2", "Label 2"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST_F(SimTest, StaticsAndOtherWindowsAreNamedByTheirText) {
  HWND parent = MakeTopLevel("Parent");
  HWND label =
      CreateWindowExA(0, "Static", "&Key", WS_CHILD, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(desk.className(label), "Static");
  EXPECT_EQ(desk.accessible(label).role, sim::kRoleStaticText);
  EXPECT_EQ(desk.accessible(label).name, "Key");
  EXPECT_EQ(desk.accessible(parent).role, sim::kRoleClient);
  EXPECT_EQ(desk.accessible(parent).name, "Parent");
}

}  // namespace
}  // namespace simtest
