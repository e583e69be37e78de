// While the screen is locked, the program is its lock window alone. Every
// window of its process (the control panel, the idle monitor, the lock
// window, its covers and its owner, the hidden ones), with every child of
// each, is sent and posted every message from 0 to 0x3FF and the messages
// the program names for itself (the registered ones and WM_APP's first
// sixteen); then WM_COMMAND for every control with each notification code,
// and WM_SYSCOMMAND with each command, each message with the arguments 0,
// 1, 515, 517 and all bits set. In the rows where a box of the panel was
// open when the lock came (the password change's input box, a message box),
// the box and its controls get the same. The screen is locked the way a
// person gets it locked with a box open: the machine goes to sleep.
//
// Throughout, a lock window is there, the one there was, whole and in front
// with no other window of the program over it; the program runs and
// answers; no box of the program comes up and the open box takes no answer;
// the password file and the start-up shortcut are not touched; the panel and
// the monitor stay loaded. After the owner's unlock the open box is there
// again and takes a person's answer, the password, the shortcut and the
// notification icon are as they were, the panel comes up on its icon, and
// the monitor locks again at the next word that the machine goes to sleep.
// A failure names the first message after which a rule did not hold.
//
// Where the system copies what a message's argument points to from one
// process to the other (a text, a structure), the test gives a pointer into
// zeroed memory of its own in place of the value, as the system reads it in
// the sender; a count of the elements there is at most what that memory
// holds. A message that the system does not let another process post or
// send is refused by the system, which is what every other program gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/control_panel.h"
#include "tests/e2e/dialog_boxes.h"
#include "tests/e2e/idle_monitor.h"
#include "tests/e2e/notification_area.h"
#include "tests/e2e/startup_folder.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

// The arguments every message goes with, each as wParam and lParam at once
// (515 and 517 are WM_LBUTTONDBLCLK and WM_RBUTTONUP, which the notification
// icon's callback carries). Every pair of them would be five times as many
// messages, some seven minutes under Wine, where each message to another
// process takes a round through the server.
constexpr std::array<std::uintptr_t, 5> kArguments = {0, 1, 515, 517, ~std::uintptr_t{0}};

// How long a message sent and waited for may take: the program answers at
// once, or the message made it wait (a box that waits for an answer, a modal
// loop), or the window's thread takes no messages.
constexpr UINT kSendTimeoutMs = 100;

// The messages that the program names for itself: the registered ones
// (program/host/win32_host.cpp) and the first of WM_APP's range.
std::vector<UINT> ProgramMessages() {
  std::vector<UINT> messages = {::RegisterWindowMessageW(L"TaskbarCreated"),
                                ::RegisterWindowMessageW(L"Tavirel.HoldBeats")};
  for (UINT message = WM_APP; message < WM_APP + 0x10; ++message) messages.push_back(message);
  return messages;
}

std::string Hex(std::uintptr_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// The arguments a message is sent with from this process: the ones given,
// or, where the system reads what an argument points to in the sender (and
// writes back what the receiver put there), a pointer into zeroed memory of
// this process instead. See the system's list of such messages (Wine's
// is_pointer_message and pack_message, and Windows' own).
class SentArguments {
 public:
  struct Pair {
    WPARAM wParam;
    LPARAM lParam;
  };

  Pair For(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      // A text of at most wParam characters, written back.
      case WM_GETTEXT:
      case WM_ASKCBFORMATNAME:
        return {std::min<WPARAM>(wParam, kBytes / sizeof(wchar_t)), Zeroed()};
      // wParam numbers read from or written into lParam.
      case EM_SETTABSTOPS:
      case LB_SETTABSTOPS:
      case LB_GETSELITEMS:
        return {std::min<WPARAM>(wParam, kBytes / sizeof(UINT)), Zeroed()};
      // Two numbers written back, each where it is asked for.
      case EM_GETSEL:
      case SBM_GETRANGE:
      case CB_GETEDITSEL:
        return {wParam ? reinterpret_cast<WPARAM>(Zeroed(second_)) : 0,
                lParam ? reinterpret_cast<LPARAM>(Zeroed(memory_)) : 0};
      case WM_NCCALCSIZE:
        if (wParam) {
          position_ = {};
          calcSize_ = {};
          calcSize_.lppos = &position_;
          return {wParam, reinterpret_cast<LPARAM>(&calcSize_)};
        }
        return {wParam, Zeroed()};
      case WM_DEVICECHANGE:
        // Only the events with a structure (DBT_DEVICEARRIVAL and on).
        return {wParam, (wParam & 0x8000) ? Zeroed() : lParam};
      // Pointers that may be null.
      case WM_WININICHANGE:
      case WM_GETDLGCODE:
      case WM_MDIGETACTIVE:
        return {wParam, lParam ? Zeroed() : 0};
      case WM_CREATE:
      case WM_NCCREATE:
      case WM_SETTEXT:
      case WM_DEVMODECHANGE:
      case WM_GETMINMAXINFO:
      case WM_DRAWITEM:
      case WM_MEASUREITEM:
      case WM_DELETEITEM:
      case WM_COMPAREITEM:
      case WM_WINDOWPOSCHANGING:
      case WM_WINDOWPOSCHANGED:
      case WM_COPYDATA:
      case WM_HELP:
      case WM_STYLECHANGING:
      case WM_STYLECHANGED:
      case EM_GETRECT:
      case EM_SETRECT:
      case EM_SETRECTNP:
      case EM_REPLACESEL:
      case EM_GETLINE:
      case SBM_SETSCROLLINFO:
      case SBM_GETSCROLLINFO:
      case SBM_GETSCROLLBARINFO:
      case CB_ADDSTRING:
      case CB_DIR:
      case CB_GETLBTEXT:
      case CB_INSERTSTRING:
      case CB_FINDSTRING:
      case CB_SELECTSTRING:
      case CB_GETDROPPEDCONTROLRECT:
      case CB_FINDSTRINGEXACT:
      case LB_ADDSTRING:
      case LB_INSERTSTRING:
      case LB_GETTEXT:
      case LB_SELECTSTRING:
      case LB_DIR:
      case LB_FINDSTRING:
      case LB_ADDFILE:
      case LB_GETITEMRECT:
      case LB_FINDSTRINGEXACT:
      case WM_NEXTMENU:
      case WM_SIZING:
      case WM_MOVING:
      case WM_MDICREATE:
        return {wParam, Zeroed()};
      default:
        return {wParam, lParam};
    }
  }

 private:
  static constexpr std::size_t kBytes = 64 * 1024;

  template <std::size_t N>
  static void* Zeroed(std::array<unsigned char, N>& memory) {
    std::memset(memory.data(), 0, memory.size());
    return memory.data();
  }
  LPARAM Zeroed() { return reinterpret_cast<LPARAM>(Zeroed(memory_)); }

  alignas(16) std::array<unsigned char, kBytes> memory_{};
  alignas(16) std::array<unsigned char, 64> second_{};
  NCCALCSIZE_PARAMS calcSize_{};
  WINDOWPOS position_{};
};

// Every window of the process: its top-level windows, hidden ones too, and
// every child of each.
std::vector<HWND> EveryWindowOf(DWORD processId) {
  std::vector<HWND> windows;
  for (const HWND window : TopLevelWindows(processId)) {
    windows.push_back(window);
    for (const HWND child : Descendants(window)) windows.push_back(child);
  }
  return windows;
}

// The windows of the program that the checks follow. The program makes a
// window again, with a new handle, where the system destroyed it behind its
// back (with its owner): one that is gone is looked for anew, by the caption
// the program gives it.
class FollowedWindows {
 public:
  FollowedWindows(DWORD processId, HWND lock, HWND panel, HWND monitor)
      : processId_(processId), lock_(lock), panel_(panel), monitor_(monitor) {}

  HWND Lock() {
    if (!::IsWindow(lock_)) {
      WaitUntil([&] { return (lock_ = LockWindow::VisibleOf(processId_)) != nullptr; }, 2s);
    }
    return lock_;
  }
  HWND Panel() { return Follow(panel_, kPanelCaption); }
  HWND Monitor() { return Follow(monitor_, kMonitorCaption); }

 private:
  HWND Follow(HWND& window, std::wstring_view caption) {
    if (!::IsWindow(window)) {
      WaitUntil([&] { return (window = FindTopLevelWindow(processId_, caption)) != nullptr; }, 2s);
    }
    return window;
  }

  DWORD processId_;
  HWND lock_;
  HWND panel_;
  HWND monitor_;
};

// Whether the process shows a lock window other than `lock`: a visible
// topmost window of the program's forms (found without a message to the
// process, whose texts the messages may have changed).
bool AnotherLockWindow(DWORD processId, HWND lock) {
  for (const HWND window : VisibleTopLevelWindows(processId)) {
    if (window != lock && ClassOf(window) == L"TavirelForm" && HasExStyle(window, WS_EX_TOPMOST)) {
      return true;
    }
  }
  return false;
}

// A visible window of the process above the lock window, other than the
// lock's covers; null when there is none.
HWND OtherWindowOverTheLock(DWORD processId, HWND lock) {
  for (HWND above = ::GetWindow(lock, GW_HWNDPREV); above;
       above = ::GetWindow(above, GW_HWNDPREV)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(above, &owner);
    if (owner == processId && ::IsWindowVisible(above) && ClassOf(above) != L"TavirelCover") {
      return above;
    }
  }
  return nullptr;
}

// The password file as another program sees it without opening it (the
// lock keeps it to itself): its size and when it was last written.
std::optional<std::pair<ULONGLONG, ULONGLONG>> SizeAndWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  const auto join = [](DWORD high, DWORD low) { return (ULONGLONG{high} << 32) | low; };
  return std::pair{join(data.nFileSizeHigh, data.nFileSizeLow),
                   join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)};
}

// What must hold while locked, looked at after each message: the first
// message after which it did not is kept for the failure.
struct Invariant {
  std::string what;
  std::function<bool()> holds;
  std::string brokenAfter;
};

// What a row opens from the control panel before the screen is locked.
enum class OpenBox { kNone, kPasswordChange, kMessage };

struct Scenario {
  const char* description;
  OpenBox open;
};

void PrintTo(const Scenario& s, std::ostream* out) {
  *out << s.description;
}

class ProgramWindows : public TavirelTest, public ::testing::WithParamInterface<Scenario> {
 protected:
  // Sends and posts `message` with every pair of arguments to every window.
  void SendAndPostToEach(const std::vector<HWND>& windows, UINT message) {
    for (const HWND window : windows) {
      for (const std::uintptr_t argument : kArguments) {
        SendAndPost(window, message, static_cast<WPARAM>(argument), static_cast<LPARAM>(argument));
      }
    }
  }

  // Posts the message, and sends it without waiting for the answer
  // (SendNotifyMessage), which the window's thread takes as a sent message
  // all the same. A message whose arguments the system copies between the
  // processes it sends only when the sender waits: that one is sent with
  // SentArguments, and waited for a short while, except to a window that did
  // not answer in time before.
  void SendAndPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (::PostMessageW(window, message, wParam, lParam)) ++posted_;
    if (::SendNotifyMessageW(window, message, wParam, lParam)) {
      ++sent_;
      return;
    }
    if (::GetLastError() != ERROR_MESSAGE_SYNC_ONLY) return;  // the window is gone
    if (std::find(silent_.begin(), silent_.end(), window) != silent_.end()) return;
    const SentArguments::Pair sent = arguments_.For(message, wParam, lParam);
    DWORD_PTR result = 0;
    if (::SendMessageTimeoutW(window, message, sent.wParam, sent.lParam,
                              SMTO_NORMAL | SMTO_ABORTIFHUNG, kSendTimeoutMs, &result)) {
      ++sent_;
    } else {
      silent_.push_back(window);
    }
  }

  // Looks at every invariant after `label`; false once the program ended,
  // when nothing more can be told.
  bool Look(std::vector<Invariant>& invariants, const std::string& label) {
    for (Invariant& invariant : invariants) {
      if (invariant.brokenAfter.empty() && !invariant.holds()) invariant.brokenAfter = label;
    }
    return invariants.front().brokenAfter.empty();
  }

  SentArguments arguments_;
  std::size_t posted_ = 0;
  std::size_t sent_ = 0;
  // The windows that did not answer a message sent and waited for in time.
  std::vector<HWND> silent_;
};

TEST_P(ProgramWindows, TakeEveryMessageWhileLockedAndNothingOfTheProgramActs) {
  const Scenario& s = GetParam();
  const auto began = std::chrono::steady_clock::now();
  StartupFolder startup;
  ASSERT_TRUE(startup.Create()) << "cannot make " << Utf8(StartupFolder::kPath);

  // Started and unlocked; the panel and the monitor as they are then.
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const DWORD id = app.process->Id();
  const std::optional<ControlPanel> panel = ControlPanel::Find(id);
  ASSERT_TRUE(panel.has_value()) << "no control panel";
  const HWND monitor = IdleMonitor(id).Window();
  ASSERT_NE(monitor, nullptr) << "no idle monitor";
  ASSERT_NO_FATAL_FAILURE(app.lock.Unlock());
  RECT icon;
  ASSERT_NO_FATAL_FAILURE(panel->FindIcon(icon));
  // The icon's id (the panel's small icon, see ControlPanel::SearchIcon),
  // read now: the messages may change the window's icon. (Wine does not
  // answer another process's WM_GETICON, and finds the icon by its tip.)
  DWORD_PTR iconId = 0;
  SendWithin(panel->Window(), WM_GETICON, ICON_SMALL, 0, &iconId);
  const std::optional<std::string> passwordBefore = ReadFileBytes(PasswordFile());
  const std::optional<std::pair<ULONGLONG, ULONGLONG>> fileBefore =
      SizeAndWriteTime(PasswordFile());
  ASSERT_TRUE(fileBefore.has_value());
  const bool shortcutBefore = FileExists(StartupFolder::Shortcut());

  // The box opened from the panel, with the button a person would answer it
  // with, found before the messages may change their texts.
  HWND box = nullptr;
  HWND boxAnswer = nullptr;
  if (s.open != OpenBox::kNone) {
    ASSERT_TRUE(panel->ShowByIconMessage()) << "the panel did not come up";
    const bool input = s.open == OpenBox::kPasswordChange;
    const HWND button = panel->Button(input ? kChangePasswordButton : kStartMonitorButton);
    ASSERT_NE(button, nullptr);
    std::vector<HWND> boxes;
    ASSERT_TRUE(ClickUntilItTakes(button, [&] {
      boxes = input ? InputBox::ShownBy(id) : MessageBoxWindow::ShownBy(id);
      return !boxes.empty();
    })) << "no box came up";
    box = boxes.front();
    // The input box's "取消", the message box's one button.
    const std::vector<HWND> buttons = ChildrenOfClass(box, L"Button");
    if (input) {
      boxAnswer = ProgramDialog(box).Button(kInputBoxCancelButton);
    } else if (buttons.size() == 1) {
      boxAnswer = buttons.front();
    }
    ASSERT_NE(boxAnswer, nullptr) << "the box has no button to answer it with";
  }
  const std::vector<HWND> boxesBefore = DialogBoxes(id);

  // Locked as the system's word that the machine goes to sleep locks it,
  // which comes whatever box is open.
  ASSERT_TRUE(SendWithin(monitor, WM_POWERBROADCAST, PBT_APMSUSPEND, 0));
  LockWindow lock;
  ASSERT_NO_FATAL_FAILURE(lock.WaitForUnlockPanel(*app.process));
  lock.ExpectLockedScreen();

  const HWND firstLock = lock.Window();
  FollowedWindows follow(id, firstLock, panel->Window(), monitor);
  // Whether the lock window's thread, where every form of the program lives,
  // answered a message sent after the others: it has taken them by then.
  bool answers = true;
  std::vector<Invariant> invariants = {
      {"the program runs", [&] { return app.process->Running(); }, {}},
      {"the program answers", [&] { return answers; }, {}},
      {"a lock window is there", [&] { return follow.Lock() != nullptr; }, {}},
      // The program makes its lock window anew only where the system
      // destroyed it, which no message to a locked program may bring about.
      {"the lock window stays the one it was",
       [&] { return ::IsWindow(firstLock) && !AnotherLockWindow(id, firstLock); },
       {}},
      {"the control panel is loaded", [&] { return follow.Panel() != nullptr; }, {}},
      {"the idle monitor is loaded", [&] { return follow.Monitor() != nullptr; }, {}},
      {"the password file is not written",
       [&] { return SizeAndWriteTime(PasswordFile()) == fileBefore; },
       {}},
      {"the start-up shortcut is as it was",
       [&] { return FileExists(StartupFolder::Shortcut()) == shortcutBefore; },
       {}},
      {"no box of the program comes up",
       [&] {
         const std::vector<HWND> now = DialogBoxes(id);
         return std::all_of(now.begin(), now.end(), [&](HWND b) {
           return std::find(boxesBefore.begin(), boxesBefore.end(), b) != boxesBefore.end();
         });
       },
       {}},
      {"no other window of the program lies over the lock window",
       [&] { return OtherWindowOverTheLock(id, follow.Lock()) == nullptr; },
       {}},
  };
  if (box) {
    invariants.push_back(
        {"the open box takes no answer", [&] { return ::IsWindow(box) != FALSE; }, {}});
  }

  // The windows the messages go to, as there are when each message comes:
  // every window of the program, the lock window's among them; or, with a
  // box open, the box and its controls (the rows without one take care of
  // the rest).
  const auto targets = [&] {
    if (!box) return EveryWindowOf(id);
    std::vector<HWND> ofTheBox{box};
    for (const HWND child : Descendants(box)) ofTheBox.push_back(child);
    return ::IsWindow(box) ? ofTheBox : std::vector<HWND>();
  };
  std::vector<UINT> messages;
  for (UINT message = 0; message <= 0x3FF; ++message) messages.push_back(message);
  for (const UINT message : ProgramMessages()) messages.push_back(message);

  bool runs = true;
  int looked = 0;
  std::vector<HWND> windows;
  std::size_t most = 0;
  for (const UINT message : messages) {
    windows = targets();
    if (box && windows.empty()) break;  // the open box is gone
    most = std::max(most, windows.size());
    SendAndPostToEach(windows, message);
    answers = SendWithin(follow.Lock(), WM_NULL, 0, 0);
    if (!(runs = Look(invariants, "message " + Hex(message)))) break;
    // The lock window whole again and in front, now and then.
    if (++looked % 64 == 0) {
      SCOPED_TRACE("after message " + Hex(message));
      LockWindow(follow.Lock()).ExpectWhole();
    }
  }

  // The commands: every control's id with each notification code (those of
  // buttons, 0 to 0x0F, and those of text boxes), from the control to its
  // parent and to its top-level window, and without a control (a menu's or
  // an accelerator's, as the dialog manager sends IDOK and IDCANCEL).
  std::vector<WORD> codes;
  for (WORD code = 0; code <= 0x0F; ++code) codes.push_back(code);
  for (const WORD code : {EN_SETFOCUS, EN_KILLFOCUS, EN_CHANGE, EN_UPDATE, EN_ERRSPACE, EN_MAXTEXT,
                          EN_HSCROLL, EN_VSCROLL, EN_ALIGN_LTR_EC, EN_ALIGN_RTL_EC}) {
    codes.push_back(code);
  }
  if (runs) {
    windows = targets();
    for (const HWND control : windows) {
      const HWND parent = ::GetParent(control);
      if (!parent || !HasStyle(control, WS_CHILD)) continue;
      const WORD controlId = static_cast<WORD>(::GetDlgCtrlID(control));
      const HWND root = ::GetAncestor(control, GA_ROOT);
      for (const WORD code : codes) {
        for (const HWND target : {parent, root}) {
          SendAndPost(target, WM_COMMAND, MAKEWPARAM(controlId, code),
                      reinterpret_cast<LPARAM>(control));
          SendAndPost(target, WM_COMMAND, MAKEWPARAM(controlId, code), 0);
          if (parent == root) break;
        }
      }
      answers = SendWithin(follow.Lock(), WM_NULL, 0, 0);
      if (!(runs = Look(invariants, "WM_COMMAND from control " + Hex(controlId)))) break;
    }
  }
  // The system commands, each with every lParam, to every window.
  if (runs) {
    windows = targets();
    for (const WPARAM command :
         {SC_SIZE,       SC_MOVE,    SC_MINIMIZE,     SC_MAXIMIZE,    SC_NEXTWINDOW,
          SC_PREVWINDOW, SC_CLOSE,   SC_VSCROLL,      SC_HSCROLL,     SC_MOUSEMENU,
          SC_KEYMENU,    SC_ARRANGE, SC_RESTORE,      SC_TASKLIST,    SC_SCREENSAVE,
          SC_HOTKEY,     SC_DEFAULT, SC_MONITORPOWER, SC_CONTEXTHELP, SC_SEPARATOR}) {
      for (const HWND window : windows) {
        for (const std::uintptr_t l : kArguments) {
          SendAndPost(window, WM_SYSCOMMAND, command, static_cast<LPARAM>(l));
        }
      }
      answers = SendWithin(follow.Lock(), WM_NULL, 0, 0);
      if (!(runs = Look(invariants, "WM_SYSCOMMAND " + Hex(command)))) break;
    }
  }
  const auto flooded = std::chrono::steady_clock::now();
  std::printf(
      "up to %zu windows; %zu messages posted, %zu sent; %zu windows did not answer within %u "
      "ms; %lld s from the start\n",
      most, posted_, sent_, silent_.size(), kSendTimeoutMs,
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::seconds>(flooded - began).count()));
  for (const Invariant& invariant : invariants) {
    EXPECT_TRUE(invariant.brokenAfter.empty())
        << invariant.what << ": not so after " << invariant.brokenAfter;
  }
  ASSERT_TRUE(runs) << "the program ended";

  // The lock held: whole, in front, over the whole screen, once what was
  // posted has been taken (typed keys come after posted messages). A lock
  // window made anew is found again with its controls.
  if (const HWND shown = LockWindow::VisibleOf(id);
      !::IsWindow(lock.Window()) || (shown && shown != lock.Window())) {
    lock = LockWindow();
    ASSERT_NO_FATAL_FAILURE(lock.WaitForUnlockPanel(*app.process));
  }
  ASSERT_NO_FATAL_FAILURE(lock.ExpectWhole());
  ASSERT_NO_FATAL_FAILURE(lock.ClearBox());
  lock.ExpectLockedScreen();
  lock.ExpectStaysInFront();

  // The owner's unlock, once a pause that the clicks on "确定" started is over.
  ASSERT_TRUE(WaitUntil([&] { return !lock.SaysPaused(); }, 65s))
      << "the prompt says \"" << TextOf(lock.Prompt()) << "\"";
  ASSERT_NO_FATAL_FAILURE(lock.Unlock());
  // The wrong passwords that the messages gave are told: that message is
  // closed as a person closes it.
  std::vector<HWND> told;
  if (WaitUntil(
          [&] {
            told.clear();
            for (const HWND shown : DialogBoxes(id)) {
              if (std::find(boxesBefore.begin(), boxesBefore.end(), shown) == boxesBefore.end()) {
                told.push_back(shown);
              }
            }
            return !told.empty();
          },
          2s)) {
    for (const HWND shown : told) {
      const MessageBoxWindow message(shown);
      const std::string text = message.Text();
      EXPECT_EQ(text.rfind(Utf8(kNoticeBefore), 0), 0u) << "a message box says \"" << text << "\"";
      EXPECT_TRUE(message.ClickOkUntilGone()) << "the message box stays";
    }
  }

  // The open box is there again and takes a person's answer.
  if (box) {
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(box) != FALSE; }))
        << "the box that was open is not shown again";
    ASSERT_TRUE(ClickUntilItTakes(boxAnswer, [&] { return !::IsWindow(box); }))
        << "the box does not take its answer; " << WhatLiesUnder(boxAnswer);
  }

  // Everything as it was.
  EXPECT_EQ(ReadFileBytes(PasswordFile()), passwordBefore) << "the stored password changed";
  EXPECT_EQ(FileExists(StartupFolder::Shortcut()), shortcutBefore)
      << "the start-up shortcut changed";
  ASSERT_TRUE(app.process->Running());
  const HWND panelNow = follow.Panel();
  ASSERT_NE(panelNow, nullptr) << "the panel is gone";
  const NotificationIconPlaces icons =
      FindNotificationIcon(panelNow, static_cast<UINT>(iconId), kIconTip);
  EXPECT_TRUE(icons.readable && icons.places.size() == 1)
      << "the notification area shows the icon " << icons.places.size() << " times";
  // The panel comes up on its icon's message.
  ASSERT_TRUE(::PostMessageW(panelNow, WM_MOUSEMOVE, 0, WM_LBUTTONDBLCLK));
  EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == panelNow; }))
      << "the panel does not come up: " << Describe(panelNow);
  // The monitor is on: the next word that the machine goes to sleep locks.
  const HWND monitorNow = follow.Monitor();
  ASSERT_NE(monitorNow, nullptr) << "the idle monitor is gone";
  ASSERT_TRUE(SendWithin(monitorNow, WM_POWERBROADCAST, PBT_APMSUSPEND, 0));
  LockWindow next;
  ASSERT_NO_FATAL_FAILURE(next.WaitForUnlockPanel(*app.process));
  ASSERT_NO_FATAL_FAILURE(next.Unlock());
  EXPECT_TRUE(app.process->Running());
  EXPECT_TRUE(startup.Remove()) << "what the test made of the Startup folder stays";
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, ProgramWindows,
    ::testing::Values(Scenario{"nothing open", OpenBox::kNone},
                      Scenario{"the password change's input box open", OpenBox::kPasswordChange},
                      Scenario{"a message box of the panel open", OpenBox::kMessage}),
    [](const auto& info) { return TestNamePart(info.param.description); });

}  // namespace
}  // namespace tavirel::e2e
