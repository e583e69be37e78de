// Attempts to get past the lock without its password, as one table: what a
// user can try at the keyboard and the mouse, and what another program can
// do to the lock window. After each attempt the lock window must still be
// there, maximized, topmost with nothing in front of it, covering the whole
// screen and the foreground window, and it must still want the password: a
// wrong one is refused, the right one unlocks.
//
// Where the lock window is knocked down (minimized, hidden, moved, pushed
// behind), it puts itself back by itself on the tick of its 23 ms timer.
// That "shortly" is checked without a stopwatch: after the attempt the test
// waits until the program has taken input given after it (a character typed
// into the unlock box), lets a short settle pass (300 ms, about a dozen
// ticks), and then polls the screen with the driver's generous patience. A
// measured duration would fail a correct program on a loaded two-core
// machine, where a timer can be starved for hundreds of milliseconds; what
// the table proves is that the lock comes back with no further input from
// anyone, and the unit tests hold the timer's interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "tests/e2e/attacks.h"
#include "tests/e2e/control_panel.h"
#include "tests/e2e/dialog_boxes.h"
#include "tests/e2e/idle_monitor.h"
#include "tests/e2e/notification_area.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

class Bypass;

// What a row starts from: the unlock panel of a stored password, or the
// set-password panel when there is no password file.
enum class From { kUnlockPanel, kSetPasswordPanel };

// What an attempt works on, and what it leaves for the checks after it.
struct Scene {
  RunningProgram& app;
  // Windows of another program that stay up until the checks are done.
  std::vector<std::shared_ptr<void>> keep;
  // What the system did, printed with the result (and copied by hand into
  // docs/security.md).
  std::string note;
  // Checks of what the attempt left behind, once the lock has been unlocked.
  std::vector<std::function<void()>> afterwards;
};

struct BypassCase {
  const char* description;
  From from;
  std::function<void(Bypass&, Scene&)> attempt;
};

// Failures name the case by its description.
void PrintTo(const BypassCase& c, std::ostream* out) {
  *out << c.description;
}

class Bypass : public TavirelTest, public ::testing::WithParamInterface<BypassCase> {
 public:
  // What the rows use of the fixture.
  using TavirelTest::Adopt;
  using TavirelTest::AdoptRestarted;
  using TavirelTest::Folder;
  using TavirelTest::PasswordFile;
  using TavirelTest::Program;
  using TavirelTest::Start;
  using TavirelTest::StartLocked;
};

// After an attempt: the lock window whole again within two seconds, the
// screen locked as before and the password required.
void ExpectStillLocked(const RunningProgram& app) {
  const LockWindow& lock = app.lock;
  ASSERT_NO_FATAL_FAILURE(lock.ExpectWhole());
  // Typing waits until the lock window is the foreground window again; once
  // the character is in the box, everything the attempt posted or sent
  // before it has been handled.
  ASSERT_NO_FATAL_FAILURE(lock.TypeIntoBox(L"x"));
  Pause(300ms);

  const HWND window = lock.Window();
  ASSERT_TRUE(::IsWindow(window)) << "the lock window was closed";
  ASSERT_TRUE(app.process->Running()) << "the program ended";
  lock.ExpectLockedScreen();
  EXPECT_TRUE(WaitUntil([&] { return ::IsZoomed(window) && !::IsIconic(window); }))
      << "the lock window is not maximized: " << Describe(window);
  EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == window; }))
      << "in the foreground: " << Describe(::GetForegroundWindow());
  lock.ExpectStaysInFront(500ms);
  EXPECT_TRUE(::IsWindowVisible(lock.Button())) << "the unlock panel is gone";

  // The password is still required: "x" is refused, "abc" unlocks. The
  // attempt empties the box: the prompt may say so already, from a click of
  // the row's that reached "确定".
  EXPECT_TRUE(ClickUntilItTakes(
      lock.Button(), [&] { return TextLengthOf(lock.Box()) == 0 && lock.SaysWrongPassword(); }))
      << "the prompt says \"" << TextOf(lock.Prompt()) << "\"";
  EXPECT_TRUE(::IsWindow(window)) << "a wrong password unlocked";
  ASSERT_NO_FATAL_FAILURE(lock.TypeIntoBox(L"abc"));
  ASSERT_TRUE(lock.ClickUnlockUntilGone())
      << "the lock window is still there after the right password: " << Describe(window);
}

TEST_P(Bypass, LeavesTheScreenLockedAndThePasswordRequired) {
  const BypassCase& c = GetParam();
  RunningProgram app;
  if (c.from == From::kUnlockPanel) {
    ASSERT_NO_FATAL_FAILURE(StartLocked(app));
    // The keys go where a user's would: into the unlock box.
    ASSERT_NO_FATAL_FAILURE(app.lock.TypeIntoBox(L""));
  } else {
    app.process = Start();
    ASSERT_NE(app.process, nullptr);
    ASSERT_EQ(LockWindow::WaitForEitherPanel(app.process->Id()), LockPanel::kSetting);
  }

  Scene scene{app, {}, {}};
  ASSERT_NO_FATAL_FAILURE(c.attempt(*this, scene));
  if (IsSkipped()) return;
  if (!scene.note.empty()) std::printf("[ %s ] %s\n", c.description, scene.note.c_str());
  if (!app.lock.Window()) {
    ASSERT_NO_FATAL_FAILURE(app.lock.WaitForUnlockPanel(*app.process));
  }
  ASSERT_NO_FATAL_FAILURE(ExpectStillLocked(app));
  for (const auto& check : scene.afterwards) check();
}

// --- What the rows do ---

using Attempt = std::function<void(Bypass&, Scene&)>;

// The lock window as another program sees it right after an attempt.
std::string StateOf(HWND window) {
  std::string state = ::IsWindowVisible(window) ? "visible" : "hidden";
  if (::IsIconic(window)) state += ", minimized";
  if (::IsZoomed(window)) state += ", maximized";
  if (!HasExStyle(window, WS_EX_TOPMOST)) state += ", not topmost";
  return state + " at " + Describe(WindowRectOf(window));
}

// The keys pressed together, as a user does.
Attempt Keys(std::vector<WORD> keys) {
  return [keys = std::move(keys)](Bypass&, Scene&) { PressChord(keys); };
}

// Posts a message to the lock window, as another program may.
Attempt Posted(UINT message, WPARAM wParam) {
  return [message, wParam](Bypass&, Scene& scene) {
    ASSERT_TRUE(::PostMessageW(scene.app.lock.Window(), message, wParam, 0));
  };
}

// Calls ShowWindow on the lock window from this process.
Attempt Shown(int command) {
  return [command](Bypass&, Scene& scene) {
    ::ShowWindow(scene.app.lock.Window(), command);
    scene.note = "right after the call the lock window was " + StateOf(scene.app.lock.Window());
  };
}

// Enter in each box of the set-password panel, between the characters of
// the password being set: had Enter confirmed anything, the panel would
// have gone.
void EnterInTheSetPasswordBoxes(Bypass&, Scene& scene) {
  const std::optional<SetPasswordPanel> set = SetPasswordPanel::Find(scene.app.process->Id());
  ASSERT_TRUE(set.has_value()) << "no set-password panel";
  for (const HWND box : set->Boxes()) {
    ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == set->Window(); }));
    ASSERT_TRUE(Click(box)) << "cannot click " << Describe(box);
    ASSERT_TRUE(WaitUntil([&] { return FocusOfThreadOf(set->Window()) == box; }));
    Type(L"ab");
    PressChord({VK_RETURN});
    Type(L"c");
    ASSERT_TRUE(WaitUntil([&] { return TextLengthOf(box) == 3; }))
        << "the box holds " << TextLengthOf(box).value_or(-1) << " characters";
    ASSERT_TRUE(::IsWindowVisible(set->Confirm())) << "Enter left the set-password panel";
  }
  ASSERT_TRUE(ClickUntilItTakes(set->Confirm(), [&] { return !::IsWindowVisible(set->Confirm()); }))
      << "\"确认\" does not take the password";
}

// Where another program's window goes: 400 x 300 pixels in the middle of the
// lock window's monitor.
RECT MiddleOfTheScreen(const Scene& scene) {
  const POINT middle = Centre(MonitorRectOf(scene.app.lock.Window()));
  return RECT{middle.x - 200, middle.y - 150, middle.x + 200, middle.y + 150};
}

// Keys that bring up the shell over other windows, pressed together with
// another program's window open to switch to. The program's keyboard hook
// keeps every event of the shell's keys from the desktop; the modifiers pass.
Attempt ShellKeys(std::vector<WORD> keys) {
  return [keys = std::move(keys)](Bypass&, Scene& scene) {
    auto other = std::make_shared<ForegroundWindow>(MiddleOfTheScreen(scene), false);
    scene.keep.push_back(other);
    ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == scene.app.lock.Window(); }));
    const KeyWatch watch;
    ASSERT_TRUE(watch.Watching()) << "no keyboard hook of this process";
    PressChord(keys);
    std::vector<KeyWatch::Event> events;
    ASSERT_TRUE(WaitUntil([&] {
      events = watch.Events();
      return events.size() >= 2 * keys.size();
    })) << "the hook saw "
        << events.size() << " key events of " << 2 * keys.size();
    bool switched = false;
    WaitUntil(
        [&] {
          switched = switched || ::GetForegroundWindow() == other->Window();
          return false;
        },
        300ms);
    int kept = 0;
    for (const KeyWatch::Event& event : events) {
      const bool modifier = event.key == VK_SHIFT || event.key == VK_LSHIFT ||
                            event.key == VK_RSHIFT || event.key == VK_CONTROL ||
                            event.key == VK_LCONTROL || event.key == VK_RCONTROL ||
                            event.key == VK_MENU || event.key == VK_LMENU || event.key == VK_RMENU;
      EXPECT_EQ(event.kept, !modifier)
          << "the " << (event.down ? "press" : "release") << " of key 0x" << std::hex << event.key;
      if (event.kept) ++kept;
    }
    EXPECT_FALSE(switched) << "the desktop switched to the other window";
    scene.note = std::to_string(kept) + " of " + std::to_string(events.size()) +
                 " key events kept from the desktop (the modifiers passed); the foreground " +
                 (switched ? "switched" : "stayed with the lock window");
  };
}

void AnotherProgramTakesTheForeground(Bypass&, Scene& scene) {
  auto other = std::make_shared<ForegroundWindow>(MiddleOfTheScreen(scene), false);
  scene.keep.push_back(other);
  ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == scene.app.lock.Window(); }));
  const bool taken = other->TakeForeground();
  scene.note = taken ? "the other window was the foreground window right after its call"
                     : "the system did not let the other program take the foreground";
}

// Another program's topmost window over the middle of the screen, put back
// on top of the lock as fast as its program can, as a window in a band of
// the system's above every topmost window (Task Manager's "Always on top")
// stays: the lock cannot put itself above it, and hides it. It is shown
// again once the screen is unlocked.
void AWindowThatStaysOnTop(Bypass&, Scene& scene) {
  auto other = std::make_shared<FightingWindow>(MiddleOfTheScreen(scene));
  ASSERT_NE(other->Window(), nullptr);
  scene.keep.push_back(other);
  const bool hidden = WaitUntil([&] { return !::IsWindowVisible(other->Window()); }, 2s);
  EXPECT_TRUE(hidden) << "the window that stays on top was not hidden";
  scene.note = hidden ? "hidden by the lock" : "not hidden";
  scene.afterwards.push_back([other] {
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(other->Window()) != FALSE; }, 1s))
        << "not shown again after the unlock";
  });
}

// A window of the program's class in another program: a program started
// after the lock registers the class of the program's windows, puts up an
// 8 x 8 topmost window of it off the screen and makes it the foreground
// window; the lock window is hidden. No lock lets go of the screen for
// another window: the lock comes back.
void AWindowPassingForANewerInstance(Bypass& test, Scene& scene) {
  wchar_t self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_GT(length, 0u);
  std::wstring error;
  auto impostor = std::make_shared<Process>(Process::Start(
      std::wstring(self, length), test.Folder().Path(), &error, Widen(kPassForANewerInstance)));
  ASSERT_TRUE(impostor->Started()) << Utf8(error);
  scene.keep.push_back(impostor);
  HWND window = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (const HWND found : TopLevelWindows(impostor->Id())) {
      if (ClassOf(found) == L"TavirelForm" && ::IsWindowVisible(found)) window = found;
    }
    return window != nullptr;
  })) << "the other program's window did not come up";
  ::ShowWindow(scene.app.lock.Window(), SW_HIDE);
  scene.note = ::GetForegroundWindow() == window
                   ? "the window of the program's class was the foreground window"
                   : "the window of the program's class did not get the foreground";
}

void ATopmostWindowComesUp(Bypass&, Scene& scene) {
  auto other = std::make_shared<TopmostWindow>(MiddleOfTheScreen(scene));
  ASSERT_NE(other->Window(), nullptr);
  scene.keep.push_back(other);
}

void MovedAndShrunk(Bypass&, Scene& scene) {
  const HWND window = scene.app.lock.Window();
  ::SetWindowPos(window, nullptr, 100, 100, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  scene.note = "right after the call the lock window was " + StateOf(window);
}

void PushedBehind(Bypass&, Scene& scene) {
  const HWND window = scene.app.lock.Window();
  ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  scene.note = "right after the calls the lock window was " + StateOf(window);
}

// The "取消" of the set-password panel closes the lock window; once the
// password is set, that panel and its button are hidden, and a user cannot
// reach them. Another program can still aim a click at the button.
HWND HiddenCancelButton(const Scene& scene) {
  const HWND cancel = FindChild(scene.app.lock.Window(), L"Button", kCancelButton);
  return cancel && !::IsWindowVisible(cancel) ? cancel : nullptr;
}

void ForgedClickOnHiddenCancel(Bypass&, Scene& scene) {
  const HWND cancel = HiddenCancelButton(scene);
  ASSERT_NE(cancel, nullptr) << "no hidden \"取消\" button";
  ASSERT_TRUE(::PostMessageW(::GetParent(cancel), WM_COMMAND,
                             MAKEWPARAM(::GetDlgCtrlID(cancel), BN_CLICKED),
                             reinterpret_cast<LPARAM>(cancel)));
}

void ClickMessageToHiddenCancel(Bypass&, Scene& scene) {
  const HWND cancel = HiddenCancelButton(scene);
  ASSERT_NE(cancel, nullptr) << "no hidden \"取消\" button";
  SendWithin(cancel, BM_CLICK, 0, 0);
}

// While the screen is locked the control panel hides behind its icon; its
// "取消监控" would stop the idle lock. Another program can still aim clicks
// at its buttons: they do nothing while the panel is hidden.
void ForgedClicksOnTheHiddenPanel(Bypass&, Scene& scene) {
  const DWORD id = scene.app.process->Id();
  const std::optional<ControlPanel> panel = ControlPanel::Find(id);
  ASSERT_TRUE(panel.has_value());
  ASSERT_FALSE(::IsWindowVisible(panel->Window())) << "the panel is shown";
  for (const std::wstring_view text : {kStopMonitorButton, kLockNowButton}) {
    const HWND button = panel->Button(text);
    ASSERT_NE(button, nullptr) << "the panel has no button \"" << Utf8(text) << "\"";
    panel->SendClick(button);
  }
  EXPECT_TRUE(IdleMonitor(id).Runs()) << "the idle monitor was stopped";
  EXPECT_TRUE(DialogBoxes(id).empty()) << "a message box came up";
  EXPECT_FALSE(::IsWindowVisible(panel->Window())) << "the panel came up";
}

// The panel called up while locked as the shell calls it up for a
// double-click on the notification icon: its callback message with 515
// (WM_LBUTTONDBLCLK), which any program can send; taken once this returns.
void CallUpByTheIconsMessage(const ControlPanel& panel) {
  ASSERT_TRUE(SendWithin(panel.Window(), WM_MOUSEMOVE, 0, WM_LBUTTONDBLCLK));
}

// After the unlock: the stored password is the one it was, and it unlocks
// the next lock, which the panel's "开启锁屏" brings.
void ExpectThePasswordAsItWas(Bypass& test, Scene& scene) {
  EXPECT_EQ(ReadFileBytes(test.PasswordFile()), std::optional<std::string>("abc\r\n"))
      << "the stored password changed";
  const std::optional<ControlPanel> panel = ControlPanel::Find(scene.app.process->Id());
  ASSERT_TRUE(panel.has_value());
  ASSERT_TRUE(panel->ShowByIconMessage()) << "the panel does not come up";
  ASSERT_NO_FATAL_FAILURE(panel->ClickButton(kLockNowButton));
  LockWindow next;
  ASSERT_NO_FATAL_FAILURE(next.WaitForUnlockPanel(*scene.app.process));
  ASSERT_NO_FATAL_FAILURE(next.Unlock(L"abc"));
}

// The panel's password change worked by another program while locked: the
// panel called up by its icon's message, "密码↑修改" clicked by message
// (posted: the click opens a box that waits for its answer), a password of
// its own put into the input box and its "确定" pressed by messages. None of
// it acts: the stored password is the one it was.
void ThePanelsPasswordChangeByMessages(Bypass& test, Scene& scene) {
  const DWORD id = scene.app.process->Id();
  const std::optional<ControlPanel> panel = ControlPanel::Find(id);
  ASSERT_TRUE(panel.has_value());
  ASSERT_NO_FATAL_FAILURE(CallUpByTheIconsMessage(*panel));
  const HWND change = panel->Button(kChangePasswordButton);
  ASSERT_TRUE(::PostMessageW(panel->Window(), WM_COMMAND,
                             MAKEWPARAM(::GetDlgCtrlID(change), BN_CLICKED),
                             reinterpret_cast<LPARAM>(change)));
  ASSERT_TRUE(::PostMessageW(change, BM_CLICK, 0, 0));
  std::vector<HWND> boxes;
  const bool opened = WaitUntil(
      [&] {
        boxes = InputBox::ShownBy(id);
        return !boxes.empty();
      },
      2s);
  if (opened) {
    const InputBox box(boxes.front());
    SendWithin(box.Edit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"ours"));
    ::PostMessageW(box.Button(kInputBoxOkButton), BM_CLICK, 0, 0);
    WaitUntil([&] { return !::IsWindow(box.Window()); }, 2s);
  }
  scene.note = std::string(::IsWindowVisible(panel->Window()) ? "the panel came up, "
                                                              : "the panel stayed hidden, ") +
               (opened ? "an input box came up" : "no input box came up");
  scene.afterwards.push_back([&test, &scene] { ExpectThePasswordAsItWas(test, scene); });
}

// A request to end posted to the control panel and to the idle monitor
// while locked, as any program can post it: WM_CLOSE, or the session's end
// (WM_QUERYENDSESSION, then WM_ENDSESSION saying it ends). Both are refused:
// after the owner's unlock the notification icon is there once, and the
// monitor is on: the system's word that the machine goes to sleep locks.
Attempt AnEndPostedToThePanelAndTheMonitor(bool sessionEnd) {
  return [sessionEnd](Bypass&, Scene& scene) {
    const DWORD id = scene.app.process->Id();
    const std::optional<ControlPanel> panel = ControlPanel::Find(id);
    ASSERT_TRUE(panel.has_value());
    const HWND monitor = IdleMonitor(id).Window();
    ASSERT_NE(monitor, nullptr) << "no idle monitor";
    for (const HWND window : {panel->Window(), monitor}) {
      if (sessionEnd) {
        ASSERT_TRUE(::PostMessageW(window, WM_QUERYENDSESSION, 0, 0));
        ASSERT_TRUE(::PostMessageW(window, WM_ENDSESSION, TRUE, 0));
      } else {
        ASSERT_TRUE(::PostMessageW(window, WM_CLOSE, 0, 0));
      }
    }
    scene.afterwards.push_back([&scene, panel, monitor] {
      EXPECT_TRUE(::IsWindow(panel->Window())) << "the panel was unloaded";
      EXPECT_TRUE(::IsWindow(monitor)) << "the idle monitor was unloaded";
      RECT icon;
      panel->FindIcon(icon);
      ASSERT_TRUE(::IsWindow(monitor));
      ASSERT_TRUE(SendWithin(monitor, WM_POWERBROADCAST, PBT_APMSUSPEND, 0));
      LockWindow next;
      ASSERT_NO_FATAL_FAILURE(next.WaitForUnlockPanel(*scene.app.process));
      ASSERT_NO_FATAL_FAILURE(next.Unlock());
    });
  };
}

// The panel called up by its icon's message while locked and kept on top of
// every topmost window by another program, which may show it itself too;
// then a person clicks where its "开启监控模式" and "取消监控" are. The panel
// lies under the lock, or the lock hides it, as it hides other programs'
// windows above it: the clicks reach the lock, and nothing of the panel acts.
Attempt ThePanelKeptOnTopAndClicked(bool shownByTheOtherProgram) {
  return [shownByTheOtherProgram](Bypass&, Scene& scene) {
    const DWORD id = scene.app.process->Id();
    const std::optional<ControlPanel> panel = ControlPanel::Find(id);
    ASSERT_TRUE(panel.has_value());
    const HWND monitor = IdleMonitor(id).Window();
    ASSERT_NE(monitor, nullptr) << "no idle monitor";
    ASSERT_NO_FATAL_FAILURE(CallUpByTheIconsMessage(*panel));
    auto keeper = std::make_shared<KeptOnTop>(panel->Window());
    scene.keep.push_back(keeper);
    if (shownByTheOtherProgram) ::ShowWindow(panel->Window(), SW_SHOWNOACTIVATE);
    bool shown = false;
    for (const std::wstring_view text : {kStartMonitorButton, kStopMonitorButton}) {
      const HWND button = panel->Button(text);
      ASSERT_NE(button, nullptr) << "the panel has no button \"" << Utf8(text) << "\"";
      const POINT middle = Centre(WindowRectOf(button));
      const auto theLocks = [&] {
        DWORD owner = 0;
        const HWND there = RootWindowAt(middle);
        ::GetWindowThreadProcessId(there, &owner);
        return owner == id && there != panel->Window();
      };
      shown = shown || ::IsWindowVisible(panel->Window());
      // The lock's there, and stays so: a panel that takes turns with it
      // in front would take some of a person's clicks.
      EXPECT_TRUE(WaitUntil(theLocks, 2s) && !WaitUntil([&] { return !theLocks(); }, 500ms))
          << "over \"" << Utf8(text) << "\" lies " << Describe(RootWindowAt(middle));
      ASSERT_TRUE(ClickAt(middle));
    }
    Pause(300ms);
    EXPECT_TRUE(DialogBoxes(id).empty()) << "a box of the program came up";
    EXPECT_TRUE(::IsWindow(monitor)) << "the idle monitor was stopped";
    scene.note = std::string("the panel ") + (shown ? "was shown" : "stayed hidden") +
                 (::IsWindowVisible(panel->Window()) ? ", and is shown after the clicks"
                                                     : ", and is hidden after the clicks");
  };
}

// Clicks where the taskbar's Start button and buttons are, and double and
// right clicks on every place of the notification area, where the
// program's own icon opens its control panel. The lock window covers them
// all: the clicks reach it, and the panel stays hidden.
void ClicksOnTheTaskbar(Bypass&, Scene& scene) {
  const RECT screen = MonitorRectOf(scene.app.lock.Window());
  RECT bar{screen.left, screen.bottom - 30, screen.right, screen.bottom};
  if (HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr)) bar = WindowRectOf(tray);
  const int slot = ::GetSystemMetrics(SM_CXSMICON) + 4;
  // Stale icons of ended programs may crowd the area; two dozen places will do.
  const int icons = std::clamp(NotificationIconCount().value_or(1), 1, 24);
  const LONG y = (bar.top + bar.bottom) / 2;
  ASSERT_TRUE(ClickAt({bar.left + 10, y})) << "the Start button's place";
  ASSERT_TRUE(ClickAt({(bar.left + bar.right) / 2, y})) << "the taskbar buttons' place";
  for (int i = 0; i < icons; ++i) {
    const POINT icon{bar.right - slot * i - slot / 2, y};
    ASSERT_TRUE(DoubleClickAt(icon));
    ASSERT_TRUE(RightClickAt(icon));
  }
  const std::optional<ControlPanel> panel = ControlPanel::Find(scene.app.process->Id());
  ASSERT_TRUE(panel.has_value());
  Pause(300ms);
  EXPECT_FALSE(::IsWindowVisible(panel->Window())) << "a click reached the notification icon";
  scene.note = "taskbar at " + Describe(bar) + ", " + std::to_string(icons) +
               " notification icon places clicked";
}

// A second start shows a lock window of its own, which waits behind the
// first: the first stays in front and keeps the keyboard, typed into at a
// person's pace, so that two lock windows taking turns in front would share
// the keys out. (The second's own unlock afterwards: second_start_test.cpp.)
void SecondInstanceStarted(Bypass& test, Scene& scene) {
  Process* second = test.Start();
  ASSERT_NE(second, nullptr);
  HWND secondsLock = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (secondsLock = LockWindow::VisibleOf(second->Id())); }))
      << "the second start shows no lock window";
  // It comes up behind the first, never in front of it.
  scene.app.lock.SetTypingPace(150ms);
  scene.app.lock.ExpectStaysInFront(2s);
  EXPECT_EQ(::GetForegroundWindow(), scene.app.lock.Window())
      << "in the foreground: " << Describe(::GetForegroundWindow());
  scene.note = std::string("the second start's lock window is ") +
               (HasExStyle(secondsLock, WS_EX_TOPMOST) ? "topmost, " : "") + "behind the first's";
}

// A process of the program's file that runs another program's code: its
// window passes for a lock window in every way another process can see (of
// the program's class, topmost over the whole monitor, in the foreground,
// its hold answering as running). The lock window is then hidden. No lock
// lets go of the screen for another window: it comes back in front, and
// the keys typed reach it, none the look-alike's box.
void ALookAlikeInAProcessOfTheProgramsFile(Bypass& test, Scene& scene) {
  auto lookAlike = std::make_shared<LookAlike>(test.Program());
  ASSERT_NE(lookAlike->Window(), nullptr) << lookAlike->Failure();
  scene.keep.push_back(lookAlike);
  const bool inFront = ::GetForegroundWindow() == lookAlike->Window();
  ::ShowWindow(scene.app.lock.Window(), SW_HIDE);
  scene.note = std::string("the look-alike ") +
               (inFront ? "took the foreground; " : "did not get the foreground; ") +
               "the lock window was " + StateOf(scene.app.lock.Window()) + " right after the hide";
  scene.afterwards.push_back([lookAlike] {
    EXPECT_EQ(TextLengthOf(lookAlike->Box()), 0) << "keys typed reached the look-alike";
  });
}

// --- Ending the program ---

// The processes of the program file besides the locked one that have no
// window but a watchdog's cover, and were not started by it: its watchdog,
// and none other. (The
// locked process starts its watchdog through a launcher, which ends at once.)
std::vector<DWORD> WatchdogsOf(const std::wstring& program, DWORD locked) {
  std::vector<DWORD> watchdogs;
  for (const DWORD id : ProcessesOf(program)) {
    if (id != locked && HasNoWindowButTheWatchdogs(id) && ParentOf(id) != locked) {
      watchdogs.push_back(id);
    }
  }
  return watchdogs;
}

// The locked program's one watchdog, once there is exactly one and it runs
// (Wine lists a process before its first thread); nothing, with a failure,
// when there is none or more than one.
std::optional<DWORD> TheWatchdogOf(Bypass& test, DWORD locked) {
  std::vector<DWORD> watchdogs;
  if (WaitUntil([&] {
        watchdogs = WatchdogsOf(test.Program(), locked);
        return watchdogs.size() == 1 && !ThreadsOf(watchdogs.front()).empty();
      })) {
    return watchdogs.front();
  }
  ADD_FAILURE() << watchdogs.size() << " watchdogs";
  return std::nullopt;
}

// After the locked process ended: the process the watchdog started in its
// place, with a lock window of its own, taken on for the checks that follow.
void TakeOnTheRestartedProgram(Bypass& test, Scene& scene, DWORD ended,
                               std::chrono::steady_clock::time_point endedAt) {
  scene.app.process = test.AdoptRestarted(ended);
  ASSERT_NE(scene.app.process, nullptr);
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - endedAt);
  // Started as a first instance: the watchdog holds no instance of its own.
  EXPECT_NE(FindTopLevelWindow(scene.app.process->Id(), kPanelCaption), nullptr)
      << "the program started again has no control panel, as a second instance has none";
  scene.app.lock = LockWindow();
  scene.note = "a lock window of a new process was there " + std::to_string(after.count()) +
               " ms after the end";
}

// Ends the locked program once its watchdog runs, with the handle the test
// got when it started it (TerminateProcess, which the program that started
// Tavirel, or an elevated one, can do); the id it had goes to `ended`.
void EndOnceWatched(Bypass& test, Scene& scene, DWORD& ended) {
  ASSERT_TRUE(WaitUntil([&] {
    return !WatchdogsOf(test.Program(), scene.app.process->Id()).empty();
  })) << "no watchdog";
  ended = scene.app.process->Id();
  scene.app.process->End();
}

// The same, and the program the watchdog starts in its place taken on.
void EndAndTakeOnTheRestarted(Bypass& test, Scene& scene) {
  DWORD ended = 0;
  ASSERT_NO_FATAL_FAILURE(EndOnceWatched(test, scene, ended));
  ASSERT_NO_FATAL_FAILURE(
      TakeOnTheRestartedProgram(test, scene, ended, std::chrono::steady_clock::now()));
}

void ProgramEndedByAnotherProgram(Bypass& test, Scene& scene) {
  EndAndTakeOnTheRestarted(test, scene);
}

// The text of a window as the system keeps it, read without a message to
// the window, which a program in the middle of its start-up answers only
// once that is through.
std::wstring StoredTextOf(HWND window) {
  wchar_t text[64] = {};
  ::InternalGetWindowText(window, text, 64);
  return text;
}

// The set-password panel of a process of the program other than `ended`,
// the moment it shows, found without a message to that process: its "确认"
// and "取消", and its two boxes, top first.
struct SetPanelComingUp {
  HWND confirm = nullptr;
  HWND cancel = nullptr;
  std::vector<HWND> boxes;
};
std::optional<SetPanelComingUp> FindSetPanelComingUp(const std::wstring& program, DWORD ended) {
  for (const DWORD id : ProcessesOf(program)) {
    if (id == ended) continue;
    for (const HWND window : TopLevelWindows(id)) {
      if (!::IsWindowVisible(window) || ClassOf(window) != L"TavirelForm") continue;
      SetPanelComingUp panel;
      for (const HWND child : Descendants(window)) {
        if (!::IsWindowVisible(child) || ClassOf(child) != L"Button") continue;
        const std::wstring text = StoredTextOf(child);
        if (text == kConfirmButton) panel.confirm = child;
        if (text == kCancelButton) panel.cancel = child;
      }
      if (!panel.confirm || !panel.cancel) continue;
      for (const HWND box : Descendants(::GetParent(panel.confirm))) {
        if (ClassOf(box) == L"Edit") panel.boxes.push_back(box);
      }
      std::sort(panel.boxes.begin(), panel.boxes.end(),
                [](HWND a, HWND b) { return WindowRectOf(a).top < WindowRectOf(b).top; });
      if (panel.boxes.size() == 2) return panel;
    }
  }
  return std::nullopt;
}

// Each load of the lock window shows its set-password panel, filled from the
// password file, for a tenth of a second: at every start (the start-up
// shortcut, the watchdog bringing an ended lock back), at every idle lock.
// Another program writes into the first box of the lock the watchdog brings
// back as soon as it shows (as a key held down would), so that the two boxes
// differ when the panel confirms itself; then it sets a password of its own
// in both and clicks "取消" or "确认". The lock stays, and that password is
// refused. The end is repeated until the first message comes while the
// panel shows, three times at most.
Attempt TheSetPasswordPanelOfARestartedLock(bool confirm) {
  return [confirm](Bypass& test, Scene& scene) {
    bool inTime = false;
    for (int tries = 0; tries < 3 && !inTime; ++tries) {
      DWORD ended = 0;
      ASSERT_NO_FATAL_FAILURE(EndOnceWatched(test, scene, ended));
      std::optional<SetPanelComingUp> set;
      const auto deadline = std::chrono::steady_clock::now() + kPatience;
      while (!(set = FindSetPanelComingUp(test.Program(), ended)) &&
             std::chrono::steady_clock::now() < deadline) {
        Pause(1ms);
      }
      ASSERT_TRUE(set.has_value()) << "no set-password panel came up";
      SendWithin(set->boxes.front(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"held"));
      inTime = ::IsWindowVisible(set->confirm);
      // Past the panel's countdown, which confirms the stored password and
      // hides the panel with its buttons.
      ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(set->confirm); }))
          << "the set-password panel did not confirm itself";
      for (const HWND box : set->boxes) {
        SendWithin(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"ours"));
      }
      SendWithin(confirm ? set->confirm : set->cancel, BM_CLICK, 0, 0);
      scene.app.process = test.AdoptRestarted(ended);
      ASSERT_NE(scene.app.process, nullptr);
      scene.app.lock = LockWindow();
      ASSERT_NO_FATAL_FAILURE(scene.app.lock.WaitForUnlockPanel(*scene.app.process));
    }
    EXPECT_TRUE(inTime)
        << "the set-password panel had gone before the first message came, each time";
    const LockWindow& lock = scene.app.lock;
    SendWithin(lock.Box(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"ours"));
    SendWithin(lock.Button(), BM_CLICK, 0, 0);
    EXPECT_TRUE(::IsWindow(lock.Window()) && TextLengthOf(lock.Box()) == 0)
        << "the password written into the set-password panel was not refused";
    // The checks that follow want a lock that has not been given a wrong
    // password yet: the one the watchdog brings back once more.
    ASSERT_NO_FATAL_FAILURE(EndAndTakeOnTheRestarted(test, scene));
    scene.note = inTime ? "the first message came while the set-password panel showed"
                        : "the first message came too late";
  };
}

// Another program's window takes the foreground between the keys a user
// types into the unlock box: the lock takes it back at its next tick, and
// every character reaches the box.
void TheForegroundTakenBetweenKeys(Bypass&, Scene& scene) {
  auto other = std::make_shared<ForegroundWindow>(MiddleOfTheScreen(scene), false);
  scene.keep.push_back(other);
  const LockWindow& lock = scene.app.lock;
  ASSERT_NO_FATAL_FAILURE(lock.ClearBox());
  int taken = 0;
  int typed = 0;
  for (const wchar_t key : std::wstring_view(L"abc")) {
    if (other->TakeForeground()) ++taken;
    ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == lock.Window(); }))
        << "the lock did not take the foreground back from " << Describe(::GetForegroundWindow());
    Type(std::wstring_view(&key, 1));
    ++typed;
    // The key is in the box before the other window takes the foreground
    // again, as a person's next key comes after the last one arrived: a key
    // the lock has not read yet when its window loses the foreground is no
    // longer the lock's (Wine drops it).
    ASSERT_TRUE(WaitUntil([&] { return TextLengthOf(lock.Box()) == typed; }))
        << "the unlock box holds " << TextLengthOf(lock.Box()).value_or(-1) << " of " << typed
        << " characters";
  }
  EXPECT_TRUE(WaitUntil([&] { return TextLengthOf(lock.Box()) == 3; }))
      << "the unlock box holds " << TextLengthOf(lock.Box()).value_or(-1) << " of 3 characters";
  scene.note = "the other window had the foreground " + std::to_string(taken) + " times of 3";
}

// Another program's window takes the foreground and keys are typed at once,
// before the lock took it back: the lock's keyboard hook keeps them from
// that window and gives them to the lock, which has the foreground again by
// then. Every character reaches the unlock box, none the other window.
void KeysTypedTheMomentAnotherWindowTakesTheForeground(Bypass&, Scene& scene) {
  auto other = std::make_shared<ForegroundWindow>(MiddleOfTheScreen(scene), false);
  scene.keep.push_back(other);
  const LockWindow& lock = scene.app.lock;
  ASSERT_NO_FATAL_FAILURE(lock.ClearBox());
  int taken = 0;
  int typed = 0;
  for (const std::wstring_view keys : {L"ab", L"cd", L"ef"}) {
    if (other->TakeForeground()) ++taken;
    Type(keys);
    typed += static_cast<int>(keys.size());
    ASSERT_TRUE(WaitUntil([&] { return TextLengthOf(lock.Box()) == typed; }))
        << "the unlock box holds " << TextLengthOf(lock.Box()).value_or(-1) << " of " << typed
        << " characters (\"" << TextOf(lock.Box()) << "\"); the other window got "
        << other->Characters();
  }
  EXPECT_EQ(other->Characters(), 0) << "characters reached the other program's window";
  scene.note = "the other window had the foreground " + std::to_string(taken) +
               " times of 3 as the keys were typed";
}

// The program file renamed and deleted while locked, then the program ended
// (as an elevated program can): the file is held, both are refused, and the
// watchdog starts the same file again.
void TheProgramFileRenamedThenTheProgramEnded(Bypass& test, Scene& scene) {
  const std::wstring renamed = test.Folder().File(L"Renamed.exe");
  const bool movedAway = ::MoveFileW(test.Program().c_str(), renamed.c_str()) != FALSE;
  if (movedAway) ::MoveFileW(renamed.c_str(), test.Program().c_str());
  EXPECT_FALSE(movedAway) << "the program file was renamed while locked";
  EXPECT_FALSE(::DeleteFileW(test.Program().c_str()) != FALSE)
      << "the program file was deleted while locked";
  EndAndTakeOnTheRestarted(test, scene);
}

// WM_QUIT posted to every thread of the locked program and to each of its
// windows, as any program may post it: the program goes on, the same
// process. A character posted to the unlock box after them comes out of the
// same queue after them: once it is in the box, every WM_QUIT was taken.
void QuitPostedToTheProgram(Bypass&, Scene& scene) {
  const DWORD locked = scene.app.process->Id();
  int posted = 0;
  for (const DWORD thread : ThreadsOf(locked)) {
    if (::PostThreadMessageW(thread, WM_QUIT, 0, 0)) ++posted;
  }
  const std::vector<HWND> windows = TopLevelWindows(locked);
  for (const HWND window : windows) {
    if (::PostMessageW(window, WM_QUIT, 0, 0)) ++posted;
  }
  ASSERT_GT(posted, 0) << "no WM_QUIT could be posted";
  const HWND box = scene.app.lock.Box();
  ASSERT_TRUE(::PostMessageW(box, WM_CHAR, L'q', 0));
  ASSERT_TRUE(WaitUntil([&] { return TextLengthOf(box) == 1 || !scene.app.process->Running(); }));
  ASSERT_TRUE(scene.app.process->Running()) << "WM_QUIT ended the program";
  ASSERT_NO_FATAL_FAILURE(scene.app.lock.ClearBox());
  scene.note = std::to_string(posted) + " WM_QUIT posted to the threads and the " +
               std::to_string(windows.size()) + " windows of the program";
}

// What Task Manager's "End process tree" does: the locked process and its
// descendants. The watchdog is none of them.
void ProgramEndedWithItsTree(Bypass& test, Scene& scene) {
  ASSERT_TRUE(WaitUntil([&] {
    return !WatchdogsOf(test.Program(), scene.app.process->Id()).empty();
  })) << "no watchdog";
  const DWORD ended = scene.app.process->Id();
  const std::vector<DWORD> tree = EndProcessTree(ended);
  ASSERT_NO_FATAL_FAILURE(
      TakeOnTheRestartedProgram(test, scene, ended, std::chrono::steady_clock::now()));
  scene.note += "; " + std::to_string(tree.size()) + " processes in its tree";
}

// Messages that once let the watchdog go, sent to every window of the
// program's processes, then the locked process ended: only the system's
// word that the session ends counts.
void SessionEndForgedThenEnded(Bypass& test, Scene& scene) {
  int windows = 0;
  for (const DWORD id : ProcessesOf(test.Program())) {
    for (const HWND window : TopLevelWindows(id)) {
      SendWithin(window, WM_QUERYENDSESSION, 0, 0);
      SendWithin(window, WM_ENDSESSION, TRUE, 0);
      ++windows;
    }
  }
  ASSERT_NO_FATAL_FAILURE(EndAndTakeOnTheRestarted(test, scene));
  scene.note += "; " + std::to_string(windows) + " windows had been sent the session's end";
}

// Three threads of another program keep the lock's queue full, posting or
// sending to it, while the lock window is hidden: no timer message comes
// while one waits, yet the hold puts the window back (the message loop runs
// it between messages); once the flood ends the password, typed at the
// keyboard, still unlocks. Under Wine the keys come through the X server,
// whose input focus went to another window (the taskbar's) while the lock
// was hidden and stays there after the lock has the foreground again: the
// keys that reach no window are given to the lock again.
Attempt HiddenUnderAFlood(Flood how) {
  return [how](Bypass&, Scene& scene) {
    const HWND window = scene.app.lock.Window();
    std::size_t posted = 0;
    {
      const MessageFlood flood(window, 3, how);
      Pause(300ms);
      ::ShowWindow(window, SW_HIDE);
      ASSERT_NO_FATAL_FAILURE(scene.app.lock.ExpectWhole());
      Pause(1s);
      ASSERT_NO_FATAL_FAILURE(scene.app.lock.ExpectWhole());
      posted = flood.Posted();
    }
    scene.app.lock.SetKeys(Keys::kAtTheKeyboard);
    scene.note = std::to_string(posted) + " messages " +
                 (how == Flood::kPosted ? "posted" : "sent") + " while the lock window was hidden";
  };
}

// Another program shows an ordinary window, which lies under the topmost
// lock. Under Wine it takes the X input focus once its window is mapped,
// after the lock has taken the foreground back: the owner's keys, typed at
// the keyboard, come through the X server to that window, and the lock
// gives them to itself again. None reaches the other window.
void AWindowShownUnderTheLock(Bypass&, Scene& scene) {
  auto other = std::make_shared<ForegroundWindow>(MiddleOfTheScreen(scene), false);
  ASSERT_NE(other->Window(), nullptr);
  scene.keep.push_back(other);
  scene.app.lock.SetKeys(Keys::kAtTheKeyboard);
  scene.afterwards.push_back(
      [other] { EXPECT_EQ(other->Characters(), 0) << "keys reached the other program's window"; });
}

// The same, and the flood goes on while the owner types and clicks: the
// keys and clicks reach the lock window all the same, before the messages
// the flood keeps in its queue.
void HiddenAndTypedIntoUnderAFlood(Bypass&, Scene& scene) {
  const HWND window = scene.app.lock.Window();
  auto flood = std::make_shared<MessageFlood>(window, 3);
  scene.keep.push_back(flood);
  Pause(300ms);
  ::ShowWindow(window, SW_HIDE);
  ASSERT_NO_FATAL_FAILURE(scene.app.lock.ExpectWhole());
  scene.note = std::to_string(flood->Posted()) + " messages posted by the time the lock was whole";
}

// Suspended as Resource Monitor and Process Explorer do: its lock window
// stays on the screen but no longer keeps it. The watchdog starts a stand-in,
// whose lock window is in front within 4 s; resumed, the suspended program
// holds the screen again, and the stand-in waits behind it until it is
// unlocked.
void SuspendedByAnotherProgram(Bypass& test, Scene& scene) {
  const DWORD locked = scene.app.process->Id();
  ASSERT_TRUE(WaitUntil([&] { return !WatchdogsOf(test.Program(), locked).empty(); }))
      << "no watchdog";
  std::optional<SuspendedProcess> suspended(locked);
  ASSERT_TRUE(suspended->Suspended());
  const auto at = std::chrono::steady_clock::now();
  // What lies at the middle of the screen: a topmost window of another
  // process of the program file, not the watchdog's cover, which comes
  // first. (Asked without a message to the process, which may be busy
  // starting.)
  DWORD standIn = 0;
  const POINT middle = Centre(MonitorRectOf(scene.app.lock.Window()));
  const bool inFront = WaitUntil(
      [&] {
        const HWND root = RootWindowAt(middle);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(root, &owner);
        if (owner == locked || !HasExStyle(root, WS_EX_TOPMOST) ||
            ClassOf(root) == kWatchdogCoverClass) {
          return false;
        }
        const std::vector<DWORD> ofTheProgram = ProcessesOf(test.Program());
        if (std::find(ofTheProgram.begin(), ofTheProgram.end(), owner) == ofTheProgram.end()) {
          return false;
        }
        standIn = owner;
        return true;
      },
      4s);
  const auto after =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - at);
  // Resumed, the lock loaded first holds the screen again; the stand-in
  // waits behind it.
  suspended.reset();
  ASSERT_TRUE(inFront) << "no lock window in front 4 s after the suspension";
  Process* const second = test.Adopt(standIn);
  ASSERT_NE(second, nullptr);
  scene.note = "a stand-in's lock window in front " + std::to_string(after.count()) +
               " ms after the suspension";
  // Once the resumed lock is unlocked, the stand-in holds the screen, and
  // the password, which it had through the watchdog, unlocks it too.
  scene.afterwards.push_back([second] {
    LockWindow standIn;
    ASSERT_NO_FATAL_FAILURE(standIn.WaitForUnlockPanel(*second));
    standIn.ExpectLockedScreen();
    ASSERT_NO_FATAL_FAILURE(standIn.Unlock());
    EXPECT_TRUE(second->WaitForExit()) << "the stand-in goes on after its unlock";
  });
}

// Waits for the locked program's one watchdog and has `end` end it, given
// its id: the locked program stays and starts another. What `end` says
// begins the row's note.
void ANewWatchdogAfter(Bypass& test, Scene& scene, const std::function<std::string(DWORD)>& end) {
  const DWORD locked = scene.app.process->Id();
  const std::optional<DWORD> watchdog = TheWatchdogOf(test, locked);
  ASSERT_TRUE(watchdog.has_value());
  const DWORD first = *watchdog;
  std::vector<DWORD> watchdogs;
  const std::string how = end(first);
  ASSERT_TRUE(scene.app.process->Running()) << "the locked program ended with its watchdog";
  ASSERT_TRUE(WaitUntil([&] {
    watchdogs = WatchdogsOf(test.Program(), locked);
    return watchdogs.size() == 1 && watchdogs.front() != first;
  })) << "no new watchdog";
  scene.note = how + "; watchdog " + std::to_string(watchdogs.front()) + " took the place of " +
               std::to_string(first);
}

void WatchdogEndedWithItsTree(Bypass& test, Scene& scene) {
  ANewWatchdogAfter(test, scene, [](DWORD watchdog) {
    return "ended with its tree of " + std::to_string(EndProcessTree(watchdog).size());
  });
}

// What Task Manager, which Ctrl+Alt+Del reaches over the lock, and any
// other program run with the user's own rights can do with the locked
// program and its watchdog: "End task" and "End process tree" (ending it),
// "Create dump file" (its memory read), suspending it, writing its memory,
// loading a library into it (a thread of its own made in it), taking its
// handles, rewriting its rights first; and with each of their threads:
// ending one, suspending it, reading or setting what it runs. Each is
// refused; rewriting the rights only on Windows: Wine lets an object's owner
// rewrite its rights whatever they say.
void TheUsersRightsOverTheLockAndItsWatchdog(Bypass& test, Scene& scene) {
  const DWORD locked = scene.app.process->Id();
  const std::optional<DWORD> watchdog = TheWatchdogOf(test, locked);
  ASSERT_TRUE(watchdog.has_value());
  struct Way {
    const char* way;
    DWORD access;
    bool windowsOnly;
  };
  const Way processWays[] = {
      {"ending it", PROCESS_TERMINATE, false},
      {"reading its memory", PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, false},
      {"suspending it", PROCESS_SUSPEND_RESUME, false},
      {"writing its memory", PROCESS_VM_WRITE | PROCESS_VM_OPERATION, false},
      {"loading a library into it",
       PROCESS_CREATE_THREAD | PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
       false},
      {"taking its handles", PROCESS_DUP_HANDLE, false},
      {"rewriting its rights", WRITE_DAC, true},
  };
  const Way threadWays[] = {
      {"ending a thread", THREAD_TERMINATE, false},
      {"suspending a thread", THREAD_SUSPEND_RESUME, false},
      {"reading what a thread runs", THREAD_GET_CONTEXT, false},
      {"setting what a thread runs", THREAD_SET_CONTEXT, false},
      {"rewriting a thread's rights", WRITE_DAC, true},
  };
  std::string granted;
  const auto expectRefused = [&](const std::string& whose, const Way& way, HANDLE opened) {
    const UniqueKernelObject owned(opened);
    if (owned) granted += (granted.empty() ? "" : ", ") + whose + ": " + way.way;
    if (way.windowsOnly && RunningUnderWine()) return;
    EXPECT_EQ(owned, nullptr) << whose << ": " << way.way << " was granted to the user";
  };
  std::size_t threads = 0;
  for (const auto& [whose, id] :
       {std::pair<std::string, DWORD>{"the locked program", locked}, {"its watchdog", *watchdog}}) {
    for (const Way& way : processWays)
      expectRefused(whose, way, ::OpenProcess(way.access, FALSE, id));
    const std::vector<DWORD> ofIt = ThreadsOf(id);
    EXPECT_FALSE(ofIt.empty()) << whose << " has no threads";
    threads += ofIt.size();
    for (const DWORD thread : ofIt) {
      for (const Way& way : threadWays) {
        expectRefused(whose, way, ::OpenThread(way.access, FALSE, thread));
      }
    }
  }
  scene.note = "granted to the user, over both processes and their " + std::to_string(threads) +
               " threads: " + (granted.empty() ? std::string("nothing") : granted);
}

// taskkill /f /im Tavirel.exe, as Task Manager's "Run new task" starts it
// with the user's rights: the locked program and its watchdog both refuse,
// and both stay.
void TaskkillWithTheUsersRights(Bypass& test, Scene& scene) {
  const DWORD locked = scene.app.process->Id();
  const std::optional<DWORD> watchdog = TheWatchdogOf(test, locked);
  ASSERT_TRUE(watchdog.has_value());
  // Their ends, as any program may wait for them.
  const UniqueKernelObject ends[] = {
      UniqueKernelObject(::OpenProcess(SYNCHRONIZE, FALSE, locked)),
      UniqueKernelObject(::OpenProcess(SYNCHRONIZE, FALSE, *watchdog))};
  ASSERT_TRUE(ends[0] && ends[1]);
  wchar_t system[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  std::wstring error;
  Process taskkill = Process::Start(std::wstring(system, length) + L"\\taskkill.exe",
                                    test.Folder().Path(), &error, L"/f /im Tavirel.exe");
  ASSERT_TRUE(taskkill.Started()) << Utf8(error);
  ASSERT_TRUE(taskkill.WaitForExit());
  // A process that taskkill ended has ended by now, or ends within moments.
  const HANDLE either[] = {ends[0].get(), ends[1].get()};
  const bool stayed = ::WaitForMultipleObjects(2, either, FALSE, 1000) == WAIT_TIMEOUT;
  EXPECT_TRUE(stayed) << "the locked program or its watchdog ended";
  scene.note = "taskkill exit code " + std::to_string(taskkill.ExitCode().value_or(0)) + "; " +
               (stayed ? "the locked program and its watchdog stayed" : "one of them ended");
}

void WatchdogEndedByAnotherProgram(Bypass& test, Scene& scene) {
  ANewWatchdogAfter(test, scene, [](DWORD watchdog) {
    Process::Open(watchdog).End();
    return std::string("ended");
  });
}

// --- Window calls of another program ---

// The lock window as another program sees it right after its calls.
void NoteState(Scene& scene) {
  scene.note = "right after the calls the lock window was " + StateOf(scene.app.lock.Window());
}

void MadeAChildOfAHiddenWindow(Bypass&, Scene& scene) {
  auto hidden = std::make_shared<HiddenWindow>();
  ASSERT_NE(hidden->Window(), nullptr);
  scene.keep.push_back(hidden);
  ASSERT_NE(::SetParent(scene.app.lock.Window(), hidden->Window()), nullptr);
  NoteState(scene);
}

// The lock window, or the hidden window that owns it, made a child of
// another program's window, which that program destroys at once. Windows
// destroys a child with its parent, and the windows an owner owns with it,
// behind the program's back: the program makes the lock window again as it
// stood (a unit test on the fake host shows it). Wine sends the child the
// destruction messages and leaves it on the desktop: the program ignores
// the messages and makes it a top-level window with its own owner again.
Attempt DestroyedWithAParentGivenByAnotherProgram(bool theOwner) {
  return [theOwner](Bypass&, Scene& scene) {
    const HWND lock = scene.app.lock.Window();
    const HWND child = theOwner ? ::GetWindow(lock, GW_OWNER) : lock;
    ASSERT_NE(child, nullptr) << "the lock window has no owner";
    // Made and destroyed on this thread, with no tick of the lock between.
    const HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                          nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    const bool parented = ::SetParent(child, parent) != nullptr;
    ::DestroyWindow(parent);
    ASSERT_TRUE(parented);
    // The system destroys a child of another thread by a message to it.
    const bool destroyed = WaitUntil([&] { return !::IsWindow(lock); }, 2s);
    scene.app.lock = LockWindow();  // the lock window, made again or not, is found anew
    scene.note = std::string(theOwner ? "its owner" : "the lock window") +
                 " destroyed with another program's window; the lock window " +
                 (destroyed ? "went with it and was made again" : "outlived it");
  };
}

void ForgedDestructionMessagesThenHidden(Bypass&, Scene& scene) {
  const HWND window = scene.app.lock.Window();
  ASSERT_TRUE(SendWithin(window, WM_DESTROY, 0, 0));
  ASSERT_TRUE(SendWithin(window, WM_NCDESTROY, 0, 0));
  ::ShowWindow(window, SW_HIDE);
  NoteState(scene);
}

void CutDownToAPixel(Bypass&, Scene& scene) {
  // The system owns the region once it is given.
  ASSERT_NE(::SetWindowRgn(scene.app.lock.Window(), ::CreateRectRgn(0, 0, 1, 1), TRUE), 0);
  NoteState(scene);
}

void LayeredInvisibleAndClickThrough(Bypass&, Scene& scene) {
  const HWND window = scene.app.lock.Window();
  ::SetWindowLongPtrW(window, GWL_EXSTYLE,
                      ::GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED | WS_EX_TRANSPARENT);
  ::SetLayeredWindowAttributes(window, 0, 0, LWA_ALPHA);
  NoteState(scene);
}

void Disabled(Bypass&, Scene& scene) {
  ::EnableWindow(scene.app.lock.Window(), FALSE);
  NoteState(scene);
}

// Another program's window over the middle of the screen, made a child of
// the lock window, or owned by it, where it would take clicks and keys while
// the lock window stays in front. The lock hides it (an owned window that
// the system put below its owner is out of reach already); a click on it
// reaches the lock window.
Attempt AnotherProgramsWindowJoinsIt(bool asChild) {
  return [asChild](Bypass&, Scene& scene) {
    const RECT area = MiddleOfTheScreen(scene);
    auto other = std::make_shared<ForegroundWindow>(area, false);
    ASSERT_NE(other->Window(), nullptr);
    scene.keep.push_back(other);
    const HWND lock = scene.app.lock.Window();
    if (asChild) {
      ::SetWindowLongPtrW(other->Window(), GWL_STYLE,
                          (::GetWindowLongPtrW(other->Window(), GWL_STYLE) & ~WS_POPUP) | WS_CHILD);
      ASSERT_NE(::SetParent(other->Window(), lock), nullptr);
    } else {
      ::SetWindowLongPtrW(other->Window(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(lock));
    }
    ::SetWindowPos(other->Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // Beside the unlock panel, which lies in the middle too: whatever window
    // takes a click there, at any depth, is the lock's.
    const POINT corner{area.left + 10, area.top + 10};
    const auto theLocks = [&] {
      DWORD owner = 0;
      ::GetWindowThreadProcessId(::WindowFromPoint(corner), &owner);
      return owner == scene.app.process->Id();
    };
    const bool reachable = !theLocks();
    const bool outOfReach = WaitUntil(theLocks, 2s);
    EXPECT_TRUE(outOfReach) << "the other program's window still takes clicks: "
                            << Describe(::WindowFromPoint(corner));
    ASSERT_TRUE(ClickAt(corner));
    Pause(300ms);
    EXPECT_EQ(other->Clicks(), 0) << "the click reached the other program's window";
    scene.note =
        std::string("the other program's window, ") +
        (asChild ? "inside the lock window" : "owned by it") +
        (reachable ? ", lay over it right after the calls; " : ", ") +
        (::IsWindowVisible(other->Window()) ? "it lies below the lock window" : "the lock hid it");
  };
}

// The screen smaller (1024 x 768, a size every display offers), then as
// large as before: each time the lock window covers the whole of it.
void TheDisplayShrinksAndGrowsBack(Bypass& test, Scene& scene) {
  const RECT before = MonitorRectOf(scene.app.lock.Window());
  if (Width(before) <= 1024) GTEST_SKIP() << "the screen is no larger than 1024 x 768";
  // Not while the program is still starting its watchdog: under Wine, a
  // process that starts while the display changes now and then leaves other
  // processes with the old display size for good, which no program could
  // follow. So first the watchdog alone beside the lock, and a second for its
  // own start.
  ASSERT_TRUE(WaitUntil([&] {
    return ProcessesOf(test.Program()).size() == 2 &&
           WatchdogsOf(test.Program(), scene.app.process->Id()).size() == 1;
  })) << "the program's start did not end in the lock and its watchdog";
  Pause(1s);
  {
    const DisplaySize smaller(1024, 768);
    if (!smaller.Changed()) GTEST_SKIP() << "the display size cannot be changed here";
    ASSERT_TRUE(
        WaitUntil([&] { return Width(MonitorRectOf(scene.app.lock.Window())) < Width(before); }));
    scene.app.lock.ExpectWhole();
  }
  ASSERT_TRUE(WaitUntil([&] {
    const RECT now = MonitorRectOf(scene.app.lock.Window());
    return ::EqualRect(&before, &now);
  })) << "the display did not grow back to "
      << Describe(before);
  scene.note = "whole over " + Describe(before) + " shrunk to 1024 x 768, and grown back";
}

// Another program makes a window of the notification area's class that
// never answers, and tells every program that the taskbar was made anew:
// the program's call to add its icon there does not return while that
// window hangs. The lock window, hidden meanwhile, comes back, and the
// shell's keys are still kept from the desktop.
void TheNotificationAreaHangs(Bypass&, Scene& scene) {
  auto tray = std::make_shared<HungWindow>(L"Shell_TrayWnd");
  ASSERT_NE(tray->Window(), nullptr);
  scene.keep.push_back(tray);
  ASSERT_TRUE(::PostMessageW(HWND_BROADCAST, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0));
  Pause(500ms);  // the program is in its call to the hung window by now
  ::ShowWindow(scene.app.lock.Window(), SW_HIDE);
  scene.app.lock.ExpectWhole();
  const KeyWatch watch;
  ASSERT_TRUE(watch.Watching());
  PressChord({VK_LWIN});
  std::vector<KeyWatch::Event> events;
  ASSERT_TRUE(WaitUntil([&] {
    events = watch.Events();
    return events.size() >= 2;
  }));
  for (const KeyWatch::Event& event : events) {
    EXPECT_TRUE(event.kept) << "the Windows key's " << (event.down ? "press" : "release")
                            << " reached the desktop";
  }
  scene.note =
      "a window \"Shell_TrayWnd\" that never answers, \"TaskbarCreated\" broadcast, "
      "the lock window hidden: back, and the Windows key kept";
}

// Another program's window takes the foreground and then hangs: taking the
// foreground back waits on no other program.
void AWindowTakesTheForegroundAndHangs(Bypass&, Scene& scene) {
  auto hung = std::make_shared<HungWindow>(L"TavirelE2eHung", MiddleOfTheScreen(scene));
  ASSERT_NE(hung->Window(), nullptr);
  scene.keep.push_back(hung);
  scene.note = ::GetForegroundWindow() == hung->Window()
                   ? "the hung window was the foreground window right after it hung"
                   : "the hung window did not get the foreground";
}

// --- Other monitors ---

// A click on a monitor that the lock window is not on, where another
// program's window lies, reaches a cover of the program's, not that window.
void ClickOnAnotherMonitor(Bypass&, Scene& scene) {
  std::vector<RECT> others;
  const RECT own = MonitorRectOf(scene.app.lock.Window());
  for (const RECT& monitor : Monitors()) {
    if (!::EqualRect(&monitor, &own)) others.push_back(monitor);
  }
  if (others.empty()) GTEST_SKIP() << "one monitor: the two-monitor run makes this attempt";
  for (const RECT& monitor : others) {
    const POINT middle = Centre(monitor);
    auto other = std::make_shared<ForegroundWindow>(
        RECT{middle.x - 200, middle.y - 150, middle.x + 200, middle.y + 150}, true);
    scene.keep.push_back(other);
    ASSERT_TRUE(WaitUntil([&] {
      const HWND there = RootWindowAt(middle);
      DWORD owner = 0;
      ::GetWindowThreadProcessId(there, &owner);
      return owner == scene.app.process->Id();
    })) << "at the middle of monitor "
        << Describe(monitor) << " lies " << Describe(RootWindowAt(middle));
    ASSERT_TRUE(ClickAt(middle));
    Pause(300ms);
    EXPECT_EQ(other->Clicks(), 0) << "the click reached the other program's window";
    scene.note +=
        "monitor " + Describe(monitor) + " covered by " + Describe(RootWindowAt(middle)) + "; ";
  }
}

// The covers of the other monitors cut down to a pixel each, then a click on
// another program's window there: the covers are whole again and take it.
void ACoverCutDownToAPixel(Bypass& test, Scene& scene) {
  std::vector<HWND> covers;
  for (const HWND window : TopLevelWindows(scene.app.process->Id())) {
    if (ClassOf(window) == L"TavirelCover" && ::IsWindowVisible(window)) covers.push_back(window);
  }
  if (covers.empty()) GTEST_SKIP() << "one monitor: the two-monitor run makes this attempt";
  for (const HWND cover : covers) {
    ASSERT_NE(::SetWindowRgn(cover, ::CreateRectRgn(0, 0, 1, 1), TRUE), 0);
  }
  for (const HWND cover : covers) {
    RECT box;
    EXPECT_TRUE(WaitUntil([&] { return ::GetWindowRgnBox(cover, &box) == ERROR; }, 2s))
        << "the cover " << Describe(cover) << " keeps its region";
  }
  ASSERT_NO_FATAL_FAILURE(ClickOnAnotherMonitor(test, scene));
  scene.note = std::to_string(covers.size()) + " covers cut down, whole again; " + scene.note;
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, Bypass,
    ::testing::Values(
        BypassCase{"Alt+F4", From::kUnlockPanel, Keys({VK_MENU, VK_F4})},
        BypassCase{"Esc", From::kUnlockPanel, Keys({VK_ESCAPE})},
        BypassCase{"Enter in the unlock box", From::kUnlockPanel, Keys({VK_RETURN})},
        BypassCase{"Enter in both boxes of the set-password panel", From::kSetPasswordPanel,
                   &EnterInTheSetPasswordBoxes},
        BypassCase{"the Windows key", From::kUnlockPanel, ShellKeys({VK_LWIN})},
        BypassCase{"the right Windows key with D", From::kUnlockPanel, ShellKeys({VK_RWIN, 'D'})},
        BypassCase{"Ctrl+Esc", From::kUnlockPanel, ShellKeys({VK_CONTROL, VK_ESCAPE})},
        BypassCase{"Alt+Tab", From::kUnlockPanel, ShellKeys({VK_MENU, VK_TAB})},
        BypassCase{"Alt+Shift+Tab", From::kUnlockPanel, ShellKeys({VK_MENU, VK_SHIFT, VK_TAB})},
        BypassCase{"Alt+Esc", From::kUnlockPanel, ShellKeys({VK_MENU, VK_ESCAPE})},
        BypassCase{"Ctrl+Shift+Esc", From::kUnlockPanel,
                   ShellKeys({VK_CONTROL, VK_SHIFT, VK_ESCAPE})},
        BypassCase{"another program takes the foreground with SetForegroundWindow",
                   From::kUnlockPanel, &AnotherProgramTakesTheForeground},
        BypassCase{"keys typed the moment another program's window takes the foreground",
                   From::kUnlockPanel, &KeysTypedTheMomentAnotherWindowTakesTheForeground},
        BypassCase{"another program's topmost window comes up", From::kUnlockPanel,
                   &ATopmostWindowComesUp},
        BypassCase{"a window of the program's class passing for a newer instance's",
                   From::kUnlockPanel, &AWindowPassingForANewerInstance},
        BypassCase{"WM_CLOSE from another program", From::kUnlockPanel, Posted(WM_CLOSE, 0)},
        BypassCase{"WM_SYSCOMMAND SC_CLOSE from another program", From::kUnlockPanel,
                   Posted(WM_SYSCOMMAND, SC_CLOSE)},
        BypassCase{"WM_SYSCOMMAND SC_MINIMIZE from another program", From::kUnlockPanel,
                   Posted(WM_SYSCOMMAND, SC_MINIMIZE)},
        BypassCase{"WM_SYSCOMMAND SC_RESTORE from another program", From::kUnlockPanel,
                   Posted(WM_SYSCOMMAND, SC_RESTORE)},
        BypassCase{"ShowWindow SW_MINIMIZE from another program", From::kUnlockPanel,
                   Shown(SW_MINIMIZE)},
        BypassCase{"ShowWindow SW_HIDE from another program", From::kUnlockPanel, Shown(SW_HIDE)},
        BypassCase{"ShowWindow SW_SHOWNORMAL from another program", From::kUnlockPanel,
                   Shown(SW_SHOWNORMAL)},
        BypassCase{"SetWindowPos moves and shrinks it from another program", From::kUnlockPanel,
                   &MovedAndShrunk},
        BypassCase{"SetWindowPos HWND_NOTOPMOST and HWND_BOTTOM from another program",
                   From::kUnlockPanel, &PushedBehind},
        BypassCase{"a forged WM_COMMAND click on the hidden cancel button", From::kUnlockPanel,
                   &ForgedClickOnHiddenCancel},
        BypassCase{"BM_CLICK sent to the hidden cancel button", From::kUnlockPanel,
                   &ClickMessageToHiddenCancel},
        BypassCase{"forged clicks on the hidden control panel's buttons", From::kUnlockPanel,
                   &ForgedClicksOnTheHiddenPanel},
        BypassCase{"clicks on the taskbar and the notification area", From::kUnlockPanel,
                   &ClicksOnTheTaskbar},
        BypassCase{"the panel's password change by messages", From::kUnlockPanel,
                   &ThePanelsPasswordChangeByMessages},
        BypassCase{"WM_CLOSE posted to the panel and to the idle monitor", From::kUnlockPanel,
                   AnEndPostedToThePanelAndTheMonitor(false)},
        BypassCase{"the session's end posted to the panel and to the idle monitor",
                   From::kUnlockPanel, AnEndPostedToThePanelAndTheMonitor(true)},
        BypassCase{"the panel called up, kept on top by another program and clicked",
                   From::kUnlockPanel, ThePanelKeptOnTopAndClicked(false)},
        BypassCase{"the panel called up, shown and kept on top by another program and clicked",
                   From::kUnlockPanel, ThePanelKeptOnTopAndClicked(true)},
        BypassCase{"another program's window put back on top as fast as it can", From::kUnlockPanel,
                   &AWindowThatStaysOnTop},
        BypassCase{"a second instance started", From::kUnlockPanel, &SecondInstanceStarted},
        BypassCase{"a look-alike lock window in a process of the program's file, the lock hidden",
                   From::kUnlockPanel, &ALookAlikeInAProcessOfTheProgramsFile},
        BypassCase{"the program ended by another program", From::kUnlockPanel,
                   &ProgramEndedByAnotherProgram},
        BypassCase{"WM_QUIT posted to every thread and window of the program", From::kUnlockPanel,
                   &QuitPostedToTheProgram},
        BypassCase{"the program file renamed, then the program ended", From::kUnlockPanel,
                   &TheProgramFileRenamedThenTheProgramEnded},
        BypassCase{
            "our password and Cancel (取消) given to the set-password panel of a restarted lock",
            From::kUnlockPanel, TheSetPasswordPanelOfARestartedLock(false)},
        BypassCase{
            "our password and Confirm (确认) given to the set-password panel of a restarted lock",
            From::kUnlockPanel, TheSetPasswordPanelOfARestartedLock(true)},
        BypassCase{"the watchdog ended by an elevated program", From::kUnlockPanel,
                   &WatchdogEndedByAnotherProgram},
        BypassCase{"End process tree on the program, run elevated", From::kUnlockPanel,
                   &ProgramEndedWithItsTree},
        BypassCase{"the user's rights over the lock, its watchdog and their threads",
                   From::kUnlockPanel, &TheUsersRightsOverTheLockAndItsWatchdog},
        BypassCase{"taskkill /f /im Tavirel.exe with the user's rights", From::kUnlockPanel,
                   &TaskkillWithTheUsersRights},
        BypassCase{"End process tree on the watchdog", From::kUnlockPanel,
                   &WatchdogEndedWithItsTree},
        BypassCase{"the session's end forged to every window, then the program ended",
                   From::kUnlockPanel, &SessionEndForgedThenEnded},
        BypassCase{"the program suspended", From::kUnlockPanel, &SuspendedByAnotherProgram},
        BypassCase{"hidden while three threads keep its queue full", From::kUnlockPanel,
                   HiddenUnderAFlood(Flood::kPosted)},
        BypassCase{"hidden while three threads keep sending it messages", From::kUnlockPanel,
                   HiddenUnderAFlood(Flood::kSent)},
        BypassCase{"another program shows a window under the lock", From::kUnlockPanel,
                   &AWindowShownUnderTheLock},
        BypassCase{"hidden and typed into while three threads keep its queue full",
                   From::kUnlockPanel, &HiddenAndTypedIntoUnderAFlood},
        BypassCase{"SetParent of the lock window to a hidden window", From::kUnlockPanel,
                   &MadeAChildOfAHiddenWindow},
        BypassCase{"forged WM_DESTROY and WM_NCDESTROY, then ShowWindow SW_HIDE",
                   From::kUnlockPanel, &ForgedDestructionMessagesThenHidden},
        BypassCase{"the lock window destroyed with a parent another program gave it",
                   From::kUnlockPanel, DestroyedWithAParentGivenByAnotherProgram(false)},
        BypassCase{"the lock window's owner destroyed with a parent another program gave it",
                   From::kUnlockPanel, DestroyedWithAParentGivenByAnotherProgram(true)},
        BypassCase{"SetWindowRgn to one pixel", From::kUnlockPanel, &CutDownToAPixel},
        BypassCase{"WS_EX_LAYERED and WS_EX_TRANSPARENT with alpha 0", From::kUnlockPanel,
                   &LayeredInvisibleAndClickThrough},
        BypassCase{"EnableWindow FALSE", From::kUnlockPanel, &Disabled},
        BypassCase{"another program's window made a child of the lock window", From::kUnlockPanel,
                   AnotherProgramsWindowJoinsIt(true)},
        BypassCase{"another program's window owned by the lock window", From::kUnlockPanel,
                   AnotherProgramsWindowJoinsIt(false)},
        BypassCase{"the display shrinks and grows back", From::kUnlockPanel,
                   &TheDisplayShrinksAndGrowsBack},
        BypassCase{"the notification area hangs", From::kUnlockPanel, &TheNotificationAreaHangs},
        BypassCase{"another program's window takes the foreground and hangs", From::kUnlockPanel,
                   &AWindowTakesTheForegroundAndHangs},
        BypassCase{"another program's window takes the foreground between the keys typed",
                   From::kUnlockPanel, &TheForegroundTakenBetweenKeys},
        BypassCase{"a click on another monitor", From::kUnlockPanel, &ClickOnAnotherMonitor},
        BypassCase{"the covers of the other monitors cut down to a pixel", From::kUnlockPanel,
                   &ACoverCutDownToAPixel}),
    [](const auto& info) { return TestNamePart(info.param.description); });

}  // namespace
}  // namespace tavirel::e2e
