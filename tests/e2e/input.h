// Keyboard and mouse input as a user gives it, through SendInput: clicks at
// points and on controls, typing and key chords; and typing at the keyboard
// itself, which under Wine takes another path.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string_view>
#include <vector>

#include "tests/e2e/waiting.h"

namespace tavirel::e2e {

// Moves the mouse to `point` (screen coordinates) and clicks the left button.
bool ClickAt(POINT point);
// Two left clicks at `point` within the double-click time.
bool DoubleClickAt(POINT point);
// Clicks the right mouse button at `point`.
bool RightClickAt(POINT point);
// Clicks the middle of the control; false when something else is there.
bool Click(HWND control);
// Clicks the control as a user does and, given an `effect`, until the effect
// holds; false when the control could not be clicked or the effect did not
// come. The click waits until the control is what lies under its middle: a
// window just shown can answer hit tests for a moment as if the control were
// not there yet (seen under load with message boxes), and Click then refuses
// and sends nothing. With an effect, the control is clicked again while the
// effect has not come after a few seconds and the control is still there
// under its middle, three clicks at most: under Wine on a virtual X display a
// click on a button now and then comes to nothing, the button's press
// cancelled before its release arrives (its trace shows WM_CAPTURECHANGED
// and no BN_CLICKED), most often right after a window under the pointer went
// away. `lost` counts such clicks.
bool ClickUntilItTakes(HWND control, const std::function<bool()>& effect = {}, int* lost = nullptr);
// Moves the mouse to `point`, then gives the button events (MOUSEEVENTF_
// flags such as MOUSEEVENTF_RIGHTDOWN, one event each) there, all at once:
// {} only moves, {LEFTDOWN, LEFTUP, LEFTDOWN, LEFTUP} is a double-click. A
// press of the left button is kept apart from an earlier click there, as
// ClickAt does. False when the pointer did not get there.
bool MouseAt(POINT point, const std::vector<DWORD>& buttons = {});
// Types the text character by character (Unicode key events), `pace` apart.
void Type(std::wstring_view text, std::chrono::milliseconds pace = 0ms);
// Types the text (ASCII) as a person's keyboard gives it, and returns once
// every key has been given; false when it could not be. On Windows that is
// SendInput, which goes the keyboard's own way. Under Wine SendInput goes to
// the foreground window's thread, but a key pressed on the keyboard comes
// from the X server to the X window with the X input focus, which need not
// be the foreground window's: there the keys are typed through the X server
// (xdotool, on the display of the environment), and their end is told by a
// file that the command makes once xdotool has typed them.
bool TypeAtTheKeyboard(std::string_view text, std::chrono::milliseconds pace = 0ms);
// Presses the keys in order and releases them in reverse order: {VK_MENU, VK_F4}.
// Extended keys (the arrows, the Windows keys, ...) go as such.
void PressChord(const std::vector<WORD>& keys);
void Press(WORD key);

}  // namespace tavirel::e2e
