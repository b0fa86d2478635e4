// Runs the real program on the simulated desktop, one fresh process per test:
// the program's start (StartRoutine, app/startup.cpp) puts back the
// process-wide state of every module that owns some.
//
// The tests of this folder, one file per part. What the program does, through
// its real code paths: startup_test, slots_test (keys claimed or refused),
// paste_test (a press of F1-F10, from the key to the clipboard and Ctrl+V; the
// path itself is mapped in app/slots.h), race_test (presses faster than the
// application reads them), keyboard_test, typing_test (typed characters kept
// whole), form_drawing_test, message_box_test,
// events_test, window_ops_test, hotkeys_test and services_test. The simulated
// desktop's own rules (sim/, each file headed by the rules it models):
// sim_windows_test, sim_loop_test, sim_timer_test, sim_input_test, sim_typing_test,
// sim_clipboard_test and sim_msgbox_paint_test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/form.h"
#include "app/startup.h"
#include "sim/desktop.h"

namespace vantrel::testing {

class ProgramTest : public ::testing::Test {
 protected:
  // Tests that use the modules without running the program start from the
  // state the program starts from.
  explicit ProgramTest(sim::Options options = {}) : desk(options) { ResetProcessState(); }

  ~ProgramTest() override {
    // The process is over: the system takes back what its windows held.
    for (HWND hwnd : desk.createdWindows()) {
      if (desk.exists(hwnd) && !GetParent(hwnd)) DestroyWindow(hwnd);
    }
  }

  int Run() { return desk.run(&RunProgram); }

  HWND Main() const { return desk.topLevel("Vantrel"); }
  HWND Child(int id) const { return desk.child(Main(), id); }
  HWND Box(int key) const { return Child(kSlotBoxChildIds[key - 1]); }  // key 1..10

  // The form's twelve controls in Z order, top first: the main window's children
  // without the boxes' key names (the hidden static controls screen readers
  // name the boxes by).
  std::vector<HWND> Controls() const {
    std::vector<HWND> controls;
    for (HWND child : desk.children(Main())) {
      if (desk.className(child) != "Static") controls.push_back(child);
    }
    return controls;
  }

  // Closes the main window at the next idle moment, after `then` has run.
  template <typename Step>
  void ThenClose(Step then) {
    desk.onIdle([this, then] {
      then();
      desk.close(Main());
    });
  }
  void CloseWhenIdle() {
    desk.onIdle([this] { desk.close(Main()); });
  }

  sim::Desktop desk;
};

}  // namespace vantrel::testing
