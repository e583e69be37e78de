// What a hostile user or another program can do to a running lock, beyond
// the driver's plain input: a window of another program that takes the
// foreground, a keyboard hook that sees which keys the program keeps from
// the desktop, a file held open with no sharing, and a program folder that
// programs may not write to.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/unix_side.h"

namespace tavirel::e2e {

// An ordinary window (not topmost) of this process over `area`, as another
// program's window, with a thread of its own that keeps it answering. It is
// shown at once and, if `takeForeground`, made the foreground window as a
// program does with SetForegroundWindow. Gone with the object.
class ForegroundWindow : public ThreadWindow {
 public:
  ForegroundWindow(const RECT& area, bool takeForeground);

  // Has the window's own thread call SetForegroundWindow on it, as a program
  // does; true when the window was the foreground window right after.
  bool TakeForeground() const;
  // The presses of the left mouse button the window got.
  int Clicks() const;
  // The characters typed into it.
  int Characters() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// The key events that reach this process's low-level keyboard hook, which is
// installed after the program's and so sees each event first: for each one,
// whether the hooks after it (the program's among them) kept it from the
// desktop and from every window. The hook lives on a thread of its own that
// keeps it answering. One at a time.
class KeyWatch : public ThreadWindow {
 public:
  struct Event {
    DWORD key;  // the virtual-key code
    bool down;
    bool kept;
  };

  KeyWatch();
  ~KeyWatch();

  bool Watching() const { return Window() != nullptr; }
  // The events seen so far.
  std::vector<Event> Events() const;

 private:
  static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam);

  mutable std::mutex lock_;
  std::vector<Event> events_;
};

// Another program putting `window` back on top of every other topmost
// window as fast as it can (every millisecond, from a thread of its own), as
// a window in a band of the system's above every program's topmost windows
// would stay, until the object goes. It never shows the window.
class KeptOnTop {
 public:
  explicit KeptOnTop(HWND window);
  ~KeptOnTop();
  KeptOnTop(const KeptOnTop&) = delete;
  KeptOnTop& operator=(const KeptOnTop&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread keeper_;
};

// A topmost window over `area`, as another program might put up, that its
// program keeps on top (KeptOnTop). It does not show itself again once
// hidden. Gone with the object.
class FightingWindow {
 public:
  explicit FightingWindow(const RECT& area) : window_(area), keeper_(window_.Window()) {}

  HWND Window() const { return window_.Window(); }

 private:
  TopmostWindow window_;
  KeptOnTop keeper_;
};

// A window of this process that nobody sees, with a thread of its own that
// keeps it answering: somewhere for another program to put a window.
class HiddenWindow : public ThreadWindow {
 public:
  HiddenWindow();
};

// A window of class `className` whose thread made it and then stopped taking
// messages, as a program that hangs: whoever sends it a message waits. It
// answers again, and goes, with the object. Given an `area`, it is shown
// there and takes the foreground before it hangs.
class HungWindow {
 public:
  explicit HungWindow(const wchar_t* className, std::optional<RECT> area = std::nullopt);
  ~HungWindow();
  HungWindow(const HungWindow&) = delete;
  HungWindow& operator=(const HungWindow&) = delete;

  HWND Window() const { return window_; }

 private:
  static DWORD WINAPI Run(void* self);
  const wchar_t* className_;
  std::optional<RECT> area_;
  HWND window_ = nullptr;
  UniqueKernelObject ready_;
  UniqueKernelObject release_;
  UniqueKernelObject thread_;
};

// Ends the process and every descendant of it, as Task Manager's "End
// process tree" and taskkill /T do when run elevated: the descendants by
// their parent's id from one snapshot of the processes, each ended as an
// administrator can. The ids ended.
std::vector<DWORD> EndProcessTree(DWORD root);

// The option that makes this test program another program, started after
// the lock, that passes for a newer instance of the program under test
// (PassForANewerInstance).
inline constexpr std::string_view kPassForANewerInstance = "--pass-for-a-newer-instance";
// What such a program does: registers the class of the program's windows,
// puts up an 8 x 8 topmost window of it off the screen, makes it the
// foreground window and keeps it until the process is ended.
int PassForANewerInstance();

// A process of the program file `exe` that runs none of the program's code:
// started suspended, its first thread never resumed, with a library of this
// test's loaded into it by a thread made from outside (CreateRemoteThread
// calling LoadLibraryW, as any program of the user can do to a process it
// started). The library puts up a window that passes for a lock window in
// every way another process can see (tests/e2e/look_alike). Ended with the
// object.
class LookAlike {
 public:
  explicit LookAlike(const std::wstring& exe);
  ~LookAlike();
  LookAlike(const LookAlike&) = delete;
  LookAlike& operator=(const LookAlike&) = delete;

  // Its window, once it is up; null when the library could not be loaded.
  HWND Window() const { return window_; }
  // The box in its middle, and how many characters were typed into it.
  HWND Box() const;
  // Why there is no window, when there is none.
  const std::string& Failure() const { return failure_; }

 private:
  UniqueKernelObject process_;
  DWORD id_ = 0;
  HWND window_ = nullptr;
  std::string failure_;
};

// How another program floods a window's thread: posting messages to it,
// which wait in its queue, or sending them, each of which the thread
// answers before it takes anything else.
enum class Flood { kPosted, kSent };

// Threads of this process posting (or sending) a message that asks nothing
// (WM_NULL) to a window as fast as they can, which keeps its thread's queue
// full: the system makes a timer message only when no other message waits.
// Until the object goes.
class MessageFlood {
 public:
  MessageFlood(HWND window, int threads, Flood how = Flood::kPosted);
  ~MessageFlood();
  MessageFlood(const MessageFlood&) = delete;
  MessageFlood& operator=(const MessageFlood&) = delete;

  // How many messages were posted, or sent and answered, so far.
  std::size_t Posted() const { return posted_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> posted_{0};
  std::vector<std::thread> threads_;
};

// Every thread of the process stopped, as Resource Monitor and Process
// Explorer offer (NtSuspendProcess) when run elevated, until the object goes.
class SuspendedProcess {
 public:
  explicit SuspendedProcess(DWORD id);
  ~SuspendedProcess();
  SuspendedProcess(const SuspendedProcess&) = delete;
  SuspendedProcess& operator=(const SuspendedProcess&) = delete;

  bool Suspended() const { return suspended_; }

 private:
  UniqueKernelObject process_;
  bool suspended_ = false;
};

// The screen given another size, as a program does with
// ChangeDisplaySettingsEx (under Wine: the virtual desktop), until the
// object goes. The constructor and the destructor return once the system
// has the size they asked for (or after three tries). Changed() is false
// where the system refuses the size.
class DisplaySize {
 public:
  DisplaySize(int width, int height);
  ~DisplaySize();
  DisplaySize(const DisplaySize&) = delete;
  DisplaySize& operator=(const DisplaySize&) = delete;

  bool Changed() const { return changed_; }

 private:
  DEVMODEW before_{};
  bool changed_ = false;
};

// The file held open for reading, as another program holds it, with the
// share mode `share` (0: no reading, writing or deleting by anyone else;
// FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE: everything), until
// Release or the end of the object.
class HeldFile {
 public:
  HeldFile(const std::wstring& path, DWORD share);

  bool Held() const { return file_ != nullptr; }
  void Release() { file_.reset(); }

 private:
  UniqueFile file_;
};

// A folder in which programs can no longer create, rename or delete files,
// until Undo or the end of the object. The files already there stay
// readable. On Windows: an access control entry that denies this user
// those rights. Under Wine, which keeps no access control of its own and
// may run as the Unix superuser: the Unix folder loses its write
// permission and is made immutable (chattr +i), both undone afterwards.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::wstring folder);
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  // Whether the folder is read-only now: a file cannot be created in it.
  bool Effective() const;
  // What was done, or why it could not be done.
  const std::string& Account() const { return account_; }
  void Undo();

 private:
  std::wstring folder_;
  bool applied_ = false;
  std::string account_;
  UniqueLocalMemory saved_;  // the folder's own security descriptor, on Windows
};

}  // namespace tavirel::e2e
