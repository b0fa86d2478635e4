// The life of the process: the start routine, loading the main window, the
// message loop, the orderly shutdown and the fatal error path.
#pragma once

#include "desktop/controls.h"
#include "desktop/fatal.h"
#include "desktop/win32.h"

namespace vantrel {

using CleanupRoutine = void (*)();

// The program's whole life; returns the process exit code.
int RunProgram();

// Runs the program up to the end of its message loop, starting from the
// process-wide state a new process has, and returns the loop's quit code: 0, as the program's last
// window posts it, unless another program posted a WM_QUIT of its own.
int StartRoutine();
void LoadWindow(FormNumber form);
// The wParam of the WM_QUIT that ended the loop; 0 when no window was there to serve.
int MessageLoop();
// What the message loop does with one message it took: the keyboard filter,
// then translation and dispatch. For loops of the program's own.
void HandleMessage(const MSG& msg);
void OrderlyShutdown(int exitCode);
void RegisterCleanupRoutine(CleanupRoutine routine);

// The process-wide state of every module (the registry, the hotkey service, the
// cleanup routines and the start-up flags; the slot table is filled in at
// start-up) as a new process finds it. The program's start begins with it, so
// that a host running the program more than once in one process (the fuzz
// target, the tests) starts each run afresh.
void ResetProcessState();

// Called when one of the program's windows is gone: the last one ends the loop.
void WindowGone();

}  // namespace vantrel
