// A small driver for end-to-end tests of a Windows GUI program: a private
// program folder, the program's process, its windows and controls, real
// keyboard and mouse input, and polling. Only documented Win32 calls, so the
// same tests run on Windows and under Wine.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/handles.h"

namespace tavirel::e2e {

using namespace std::chrono_literals;

// How long a test waits for something a user would see at once. Generous on
// purpose: a loaded machine must not turn a correct program into a failure.
inline constexpr std::chrono::milliseconds kPatience = 15s;

// --- Text ---

std::wstring Widen(std::string_view utf8);
std::string Utf8(std::wstring_view text);

// A path as the Windows side sees it. Under Wine a Unix path (from CMake or
// the environment) names the same file through drive Z:.
std::wstring WindowsPath(std::string_view path);

// --- Waiting ---

// Polls `condition` until it holds or `timeout` has passed; true when it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = kPatience);
// Lets time pass without looking at anything.
void Pause(std::chrono::milliseconds duration);

// --- Files ---

// A new, empty folder under the temporary folder, removed with all its
// content when the object goes.
class TempFolder {
 public:
  explicit TempFolder(std::wstring_view prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::wstring& Path() const { return path_; }
  // The path of `name` inside the folder.
  std::wstring File(std::wstring_view name) const;
  // Empties and removes the folder; false when something stayed.
  bool Remove();

 private:
  std::wstring path_;
};

// Writes exactly `bytes`, replacing the file.
bool WriteFileBytes(const std::wstring& path, std::string_view bytes);
std::optional<std::string> ReadFileBytes(const std::wstring& path);
bool CopyFileTo(const std::wstring& from, const std::wstring& to);
bool FileExists(const std::wstring& path);
// Creates the folder and any missing parents.
bool MakeFolders(const std::wstring& path);
// Writes exactly `bytes`, replacing the file, and tries again while another
// program has it open without sharing it.
bool WriteFileWhenFree(const std::wstring& path, std::string_view bytes);
bool SetReadOnly(const std::wstring& path, bool readOnly);

// A file or folder found in a folder.
struct FolderEntry {
  std::wstring name;
  bool folder = false;
};
// What matches `pattern` (a folder and a name that may hold * and ?, as
// FindFirstFile takes it), without "." and "..".
std::vector<FolderEntry> FindFiles(const std::wstring& pattern);

// --- Processes ---

// A started process, ended (TerminateProcess) and waited for when the object goes.
class Process {
 public:
  Process() = default;
  ~Process() { End(); }
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Starts `exe` with `workingFolder` as its current folder; an empty
  // Process (Started() false) on failure, with the reason in `error`.
  static Process Start(const std::wstring& exe, const std::wstring& workingFolder,
                       std::wstring* error = nullptr);
  // The running process `id`, which another started; empty (Started() false)
  // when it cannot be opened.
  static Process Open(DWORD id);

  bool Started() const { return static_cast<bool>(handle_); }
  DWORD Id() const { return id_; }
  bool Running() const;
  bool WaitForExit(std::chrono::milliseconds timeout = kPatience) const;
  // The exit code once the process has ended.
  std::optional<DWORD> ExitCode() const;
  // Ends the process if it still runs and waits until it is gone.
  void End();

 private:
  UniqueKernelObject handle_;
  DWORD id_ = 0;
};

// The processes that run the program file `exe`, however its path is written.
std::vector<DWORD> ProcessesOf(const std::wstring& exe);
// The id of the process that started process `id`; nothing when `id` does not run.
std::optional<DWORD> ParentOf(DWORD id);
// Ends every process of the program file, again until none is left for a
// moment: one of them may start another (a watchdog) while the others end.
// False when some stay.
bool EndAllOf(const std::wstring& exe);

// --- Windows ---

// The process's top-level windows (owned ones included), topmost first.
std::vector<HWND> TopLevelWindows(DWORD processId);
std::vector<HWND> VisibleTopLevelWindows(DWORD processId);
// The first top-level window of the process with exactly this caption, or null.
HWND FindTopLevelWindow(DWORD processId, std::wstring_view caption);
// Every window below `parent`, at any depth.
std::vector<HWND> Descendants(HWND parent);
// The first window below `parent` of the class (case-insensitive) with exactly this text.
HWND FindChild(HWND parent, std::wstring_view className, std::wstring_view text);
std::vector<HWND> ChildrenOfClass(HWND parent, std::wstring_view className);

// The visible dialog boxes (class "#32770") of the process: all of them, or
// those with this caption when one is given.
std::vector<HWND> DialogBoxes(DWORD processId, std::wstring_view caption = {});

// Sends the message as another program does and waits for the answer, at
// most a generous 5 s; false when the window's thread does not answer.
bool SendWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                DWORD_PTR* result = nullptr);
// Whether the window's thread answers a message within that limit.
bool Answers(HWND window);

std::wstring ClassOf(HWND window);
// The text as another process reads it (WM_GETTEXT), in UTF-8 for readable failures.
std::string TextOf(HWND window);
// WM_GETTEXTLENGTH as another process reads it; nothing when the window does not answer.
std::optional<int> TextLengthOf(HWND window);
bool HasExStyle(HWND window, DWORD exStyle);
bool HasStyle(HWND window, DWORD style);
RECT WindowRectOf(HWND window);
// The client area in screen coordinates.
RECT ClientRectOnScreen(HWND window);
int Width(const RECT& r);
int Height(const RECT& r);
POINT Centre(const RECT& r);
// The whole monitor the window is on.
RECT MonitorRectOf(HWND window);
// Every monitor, whole.
std::vector<RECT> Monitors();
std::string Describe(HWND window);
std::string Describe(const RECT& r);

// Why the window is not on top of everything a user has open: empty when it
// is topmost (WS_EX_TOPMOST) and no visible window that is not topmost lies
// above it.
std::string NotOnTop(HWND window);
// The top-level window under a screen point.
HWND RootWindowAt(POINT point);
// The window of the thread that has the keyboard focus, and the active window.
HWND FocusOfThreadOf(HWND window);
// What lies under the middle of the control, for a failure that says why a
// click did not reach it.
std::string WhatLiesUnder(HWND control);

// The middle of the part of the window's frame that answers WM_NCHITTEST
// with `part` (HTMINBUTTON, HTCLOSE, ...) in its caption; nothing when the
// caption has no such part.
std::optional<POINT> CaptionPartCentre(HWND window, LRESULT part);

// Looks again and again for `duration` whether the window is visible: true
// when it was hidden at every look.
bool StaysHidden(HWND window, std::chrono::milliseconds duration);

// A window of this process made and served by a thread of its own, as
// another program's window would be: `make` runs on that thread and returns
// the window (null when it could not be made), and the thread keeps it
// answering until the object goes, and the window with it.
class ThreadWindow {
 public:
  explicit ThreadWindow(std::function<HWND()> make);
  ~ThreadWindow();
  ThreadWindow(const ThreadWindow&) = delete;
  ThreadWindow& operator=(const ThreadWindow&) = delete;

  HWND Window() const { return window_; }

 private:
  static DWORD WINAPI Run(void* self);
  std::function<HWND()> make_;
  HWND window_ = nullptr;
  DWORD threadId_ = 0;
  UniqueKernelObject thread_;
  UniqueKernelObject ready_;
};

// A topmost window over `area`, as another program might put up. It does not
// take the focus.
class TopmostWindow : public ThreadWindow {
 public:
  explicit TopmostWindow(const RECT& area);
};

// --- Input, as a user gives it ---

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
// Presses the keys in order and releases them in reverse order: {VK_MENU, VK_F4}.
// Extended keys (the arrows, the Windows keys, ...) go as such.
void PressChord(const std::vector<WORD>& keys);
void Press(WORD key);

}  // namespace tavirel::e2e
