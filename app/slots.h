// The ten slots F1-F10 and the two handlers that use them: the slot hotkey
// setup (the main window's created event) and the paste action (标签1's
// feedback event).
//
// The key path, from a press of F1-F10 to the text in the focused application:
//
//  0. Set-up, once: SlotHotkeySetup (app/slots.cpp) calls RegisterHotkey
//     (desktop/hotkeys.cpp) for each key; the first call replaces the main
//     window's procedure with the service's HotkeyWindowProc.
//  1. The system posts WM_HOTKEY to the main window. MessageLoop
//     (app/startup.cpp) offers it to KeyboardFilter (app/keyboard.cpp), which
//     lets it pass, and dispatches it.
//  2. HotkeyWindowProc (desktop/hotkeys.cpp, internal) sees an identifier it
//     handed out and sends kFeedbackMessage, 0x8075 (identifier, 0), to 标签1.
//  3. LabelProc (app/form.cpp, internal) finds the label's form and control in
//     the registry and calls RaiseFeedbackEvent (desktop/controls.cpp).
//  4. RaiseEvent (desktop/controls.cpp) looks up the binding of 标签1's
//     feedback event (kMainBindings, app/form.cpp): PasteAction.
//  5. PasteAction (app/slots.cpp) finds the slot holding the identifier and
//     queues the press on the main window's PasteState (desktop/paste_guard.h,
//     kept in the window's registry entry, desktop/controls.h), with when the
//     key went down (desktop/ticks.h) and the window in front. Presses are
//     handled one at a time, in the order they were made, one per message the
//     message loop dispatches: a press that comes while another is handled (a
//     wait takes it from the queue, with the window in front then) runs once
//     that one is done, before what was queued behind it; one that another
//     program sent is handled later: the main window's timer takes it
//     (MainWindowTimer), after whatever else is queued; more than sixteen
//     sent ones waiting are refused with the warning sound. No
//     sender waits for a press, and a WM_CLOSE, a WM_QUIT and the user's input
//     get their turn between two presses. A WM_CLOSE or WM_QUIT queued behind
//     presses (CloseQueued, desktop/waiting.h) lets them run for
//     kCloseGraceMs from when a press first sees it, waits included
//     (PasteState::CloseOverdue); then the press in its wait is given up and
//     the window closes, with the presses still queued for it
//     (CloseIfOverdue). HandlePress takes the steps of a press
//     on the PasteState: Begin; while the application has not yet asked for
//     the previous paste's text, it waits for that (WaitForPreviousPaste;
//     every wait serves what other programs send and ends on time,
//     desktop/waiting.h). Then PasteInto (app/slots.cpp) drops the press if
//     another window has come to the front, reads the box as UTF-16 with
//     ReadContent (desktop/window_ops.cpp; no text from a box that is gone),
//     and promises the text on the clipboard with OfferText
//     (OfferClipboardText, desktop/clipboard.cpp). Where a clipboard manager
//     asked for one of the last few pastes, it waits for its request and its
//     close (WaitForOtherReaders). Under Wine, when keys come fast, it then
//     registers Ctrl+F1-F10 too (RegisterControlVariant, desktop/hotkeys.cpp),
//     for a key that may arrive while our Ctrl is down; MainWindowTimer, on the
//     main window's timer, gives them back, never in the middle of a press
//     (the fast keys, all in app/slots.cpp). It sends Ctrl+V with SimulateKeys
//     (desktop/keystrokes.cpp; each key with its scan code in the layout of
//     the window in front) only when the clipboard holds this slot's text,
//     the window in front takes injected input (InjectedInputReaches) and is
//     still the one the key went down in, and notes it (CtrlVSent); whatever
//     did not paste plays the warning sound (MessageBeep); End closes the
//     press.
//  6. Back in HotkeyWindowProc, WM_HOTKEY goes on to MainWindowProc
//     (app/form.cpp, internal) through CallWindowProcA. The system delivers
//     the synthesised keys to the focused window afterwards.
//  7. The application opens the clipboard and asks for CF_UNICODETEXT (or
//     CF_TEXT); the system sends WM_RENDERFORMAT to the main window, and
//     MainWindowProc passes it to PasteState::HandleClipboardMessage
//     (desktop/paste_guard.cpp), which makes that format (RenderOfferedText)
//     and, when the asker is the application the text was offered to (the
//     process of the window in front or of its keyboard focus, or a window
//     inside it), ends the next press's wait. Once the window is being
//     destroyed, no press runs.
#pragma once

#include <cstdint>

#include "desktop/controls.h"
#include "desktop/win32.h"

namespace vantrel {

struct Slot {
  const char* key;        // "F1"
  BYTE virtualKey;        // VK_F1
  ControlNumber textBox;  // the box whose text the key pastes
  const char* failure;    // shown when the key cannot be registered (code page 936 bytes)
};

inline constexpr int kSlotCount = 10;

// The hotkey identifier the slot holds: 0 until registered, 0 when refused.
std::int32_t SlotHotkey(int index);

// The key ("F1".."F10") that pastes a text box's text; null for a control that
// is no slot's box.
const char* KeyOfBox(ControlNumber box);

// Created-event handler of the main window.
void SlotHotkeySetup(EventRecord& record);
// Feedback-event handler of 标签1: args[0] is the hotkey identifier.
void PasteAction(EventRecord& record);

// The main window's timer kRunTimerId runs, every kRunTimerMs, while presses
// wait or the fast keys are held, and calls MainWindowTimer: it handles the
// next press waiting, and gives the fast keys back once no Ctrl+V has gone out
// for kRunGapMs. While presses come close together, Ctrl+F1-F10 paste too (see
// slots.cpp).
inline constexpr UINT_PTR kRunTimerId = 1;
inline constexpr DWORD kRunTimerMs = 10;
inline constexpr DWORD kRunGapMs = 250;
// A press handled this long after its key went down counts as coming fast. With
// the system timer's default tick (~15.6 ms) a prompt press can count as late by
// one tick; it then only registers the keys sooner.
inline constexpr DWORD kLatePressMs = 5;
void MainWindowTimer(HWND main);

}  // namespace vantrel
