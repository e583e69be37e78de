// A host for the unit tests: windows that exist only as records, a virtual
// clock that fires timers in order (three minutes of idleness take
// microseconds), an in-memory file system, and records of every dialog,
// command line and notification-area call. One host is one process; hosts
// made for the same machine share its files.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "forms/host.h"
#include "forms/runtime.h"
#include "forms/window_system.h"

namespace tavirel::testing {

class FakeHost : public WindowSystem, public Host {
 public:
  // File names compare without regard to ASCII letter case, as on Windows;
  // a file keeps the name it was first stored under.
  struct NameLess {
    bool operator()(TextView a, TextView b) const;
    using is_transparent = void;
  };
  using FileNames = std::set<Text, NameLess>;
  // What the processes of one machine share: the files, and which of the
  // processes hold them (HoldFile).
  struct Disk {
    std::map<Text, std::string, NameLess> files;
    FileNames lockedFiles;
    FileNames unreadableFiles;
    FileNames readOnlyFolders;
    struct Hold {
      std::set<const FakeHost*> holders;  // all share the one file
      bool deleted = false;               // it goes when the last holder lets it go
      const FakeHost* updating = nullptr;
    };
    std::map<Text, Hold, NameLess> holds;
  };

 private:
  // First, so that the references below it have something to refer to.
  std::shared_ptr<Disk> disk_;

 public:
  FakeHost();
  // Another process of the same machine as `sameMachine`, started at this
  // moment of it: the same files, clock and tick count.
  explicit FakeHost(FakeHost& sameMachine);
  // Its files are let go, as the system closes the handles of a process that ends.
  ~FakeHost() override;
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  // The screen that maximized windows fill: 1280 x 800 pixels at 15 twips per pixel.
  static constexpr float kScreenWidth = 1280 * 15;
  static constexpr float kScreenHeight = 800 * 15;
  static constexpr float kFrame = 8 * 15;  // frame and caption of a window that has them

  void Attach(Runtime& runtime) { runtime_ = &runtime; }

  // --- The virtual clock and the user ---
  // Runs every timer tick due within the next `milliseconds`, in time order;
  // after each, the message loop asks the hold whether it is late.
  void Advance(std::uint64_t milliseconds);
  // The same time passes with the queue kept full by another program: no
  // timer message comes, and the message loop asks the hold between the
  // messages, once a millisecond.
  void Flood(std::uint64_t milliseconds);
  // The program's thread is busy for `milliseconds` handling one message (a
  // slow call): the timers that fell due meanwhile tick once, late, and the
  // answers other locks gave meanwhile wait in the queue, behind the look
  // the message loop asks for right after that message.
  void Busy(std::uint64_t milliseconds);
  std::uint64_t Now() const { return now_; }
  // Sets what GetTickCount returns now; the count then goes on from there.
  void SetTickCount(std::uint32_t ticks) { tickBase_ = ticks - static_cast<std::uint32_t>(now_); }
  // Sets the system clock (milliseconds since 1970), as a user may; it goes on from there.
  void SetClock(std::int64_t ms) { clockBase_ = ms - static_cast<std::int64_t>(now_); }
  // A key press or mouse move: the last-input stamp becomes the current tick count.
  void UserInput() { lastInput_ = GetTickCount(); }
  void SetLastInput(std::uint32_t stamp) { lastInput_ = stamp; }
  // A click on a button that the user can see.
  void Click(Control& button);
  // The user edits a text box so that it holds `text`.
  void Type(Control& box, TextView text);
  // The user or another program asks the window to close.
  void RequestClose(Form& form);
  // The user minimizes the window.
  void Minimize(Form& form);
  // A window of another program takes the foreground.
  void AnotherWindowActive() { active_ = nullptr; }
  // The machine is about to sleep, or turns its display off: every window
  // of the program hears of it, as the system tells its top-level windows.
  void Standby();

  // --- What the program did ---

  // What another program can do to a window that holds the screen beside
  // hiding and minimizing it, as LookAt reports it and Fix puts it back.
  struct HeldState {
    bool exists = true;
    bool topmost = true;
    bool first = true;  // nothing lies above it
    bool parented = false;
    bool ownerChanged = false;
    bool shaped = false;
    bool foreignExStyle = false;
    bool disabled = false;
    std::optional<ScreenRect> movedTo;  // moved or sized off its monitor
    std::vector<ForeignWindow> intruders;
    // As the program made it: nothing of another program on it or over it.
    bool Whole() const;
  };
  struct WindowRecord {
    bool exists = false;
    bool visible = false;
    bool minimized = false;
    bool restored = false;  // from maximized, by another program
    bool shownSinceCreated = false;
    int loads = 0;
    int showCalls = 0;
    int keepOnTopCalls = 0;
    HeldState held;
    // The lock window of another process, first on the lock window's
    // monitor after the program's own windows; and the window the lock
    // window was last put right behind.
    std::optional<LockInFront> lockInFront;
    std::optional<ForeignWindow> behind;
    // Where it was put when it was first shown, and how often it was made
    // the active window.
    std::optional<ForeignWindow> behindWhenFirstShown;
    int activations = 0;
  };
  const WindowRecord& Window(const Form& form) { return windows_[&form]; }
  // What another program does to the window.
  WindowRecord& Tamper(const Form& form) { return windows_[&form]; }
  // The system destroys the form's window behind the program's back; the
  // program hears of it as Windows tells the host.
  void DestroyBehindTheProgramsBack(Form& form);
  const Form* ActiveForm() const { return active_; }
  // Forms with a visible native window.
  std::vector<const Form*> VisibleForms() const;
  bool QuitRequested() const { return quit_; }
  // The timer ticks the system delivered to the window so far: how often it
  // woke the program.
  int TicksDelivered(const Form& form) const {
    const auto found = ticksDelivered_.find(&form);
    return found == ticksDelivered_.end() ? 0 : found->second;
  }

  // The message boxes, each with the Name of the window that owns it; a
  // notice (ShowNotice) has none.
  static constexpr std::string_view kNoOwner = "(no owner)";
  struct Message {
    std::string owner;
    Text text;
  };
  std::vector<Message> messages;
  struct Prompt {
    Text prompt, title, defaultText;
  };
  std::vector<Prompt> prompts;
  std::deque<Text> inputAnswers;  // what the user enters in the next input boxes; "" is Cancel
  // Runs while the next input box is open, before its answer is given.
  std::function<void()> whileInputBoxOpen;
  std::vector<Text> commandLines;
  bool shellFails = false;
  // What the program told the window system of its controls, in order.
  struct ControlChange {
    const Control* control;
    ControlProperty property;
  };
  std::vector<ControlChange> controlChanges;
  struct NotifyCall {
    std::uint32_t message;
    NotifyIconRecord record;
  };
  std::vector<NotifyCall> notifyCalls;

  // --- The screen ---
  // The monitors, and the one each window is on (its index; the first by default).
  std::vector<ScreenRect> monitors = {{0, 0, 1280, 800}};
  std::map<const Form*, std::size_t> monitorOfWindow;
  // The covers the program asked for and how often it asked; the windows
  // that cover them, each with what other programs did to it.
  std::vector<ScreenRect> covers;
  int coverRequests = 0;
  struct CoverWindow {
    ScreenRect monitor;
    bool visible = true;
    bool minimized = false;
    HeldState held;
  };
  std::vector<CoverWindow> coverWindows;
  bool coversUnmakeable = false;  // the system cannot make a cover now
  // Monitors change: the windows are told, as the system tells them.
  void ChangeMonitors(std::vector<ScreenRect> now);
  // How often the windows that hold the screen were looked at, thoroughly.
  int thoroughLooks = 0;

  // Windows of other programs on the lock window's monitor, as the lock
  // window sees them (in the order of their names, the first topmost).
  struct OtherWindow {
    bool visible = true;
    bool above = true;    // above the lock window now
    bool inBand = false;  // in a band above every topmost window: it stays above
    bool fights = false;  // its program puts it back on top before each look
    bool answers = true;  // a window that hangs hides only once it answers again
    bool hidePending = false;
    bool inputTool = false;
    int shownAgain = 0;  // times the lock showed it again
  };
  std::map<ForeignWindow, OtherWindow> otherWindows;
  // What the lock windows of other processes answer when asked how their
  // hold beats; nothing: no answer.
  std::map<ForeignWindow, std::optional<std::uint32_t>> lockBeats;
  int beatsAsked = 0;
  // How long the next look at the lock window takes (a slow question to
  // the system): the clock moves on meanwhile, without a tick.
  std::uint64_t nextLookTakes = 0;

  // --- The lock's other defences ---
  bool keyHookFails = false;
  bool keyHookInstalled = false;
  int keyHookInstalls = 0;
  // What a watchdog that was started does: begins watching at the next look,
  // ends at once, or never begins watching. The system reports the first
  // two (its launcher ends) at the next tick.
  enum class WatchdogBehaviour { Watches, EndsAtOnce, NeverWatches };
  WatchdogBehaviour watchdogBehaviour = WatchdogBehaviour::Watches;
  bool watchdogStartFails = false;
  WatchdogPhase watchdogPhase = WatchdogPhase::Gone;
  std::vector<std::uint64_t> watchdogStarts;  // when each was started, on the virtual clock
  int watchdogEnds = 0;                       // ended by the program
  int heartbeats = 0;                         // the hold's runs, as the watchdog counts them
  // Whether the screen is locked: the shell's keys held, a watchdog started,
  // the process guarded.
  bool ScreenLocked() const {
    return keyHookInstalled && watchdogPhase != WatchdogPhase::Gone && processGuarded;
  }
  // The input desktop: its name, or nothing when it cannot be told.
  std::optional<Text> inputDesktop = u"Default";
  Text ownDesktop = u"Default";
  bool desktopSwitchFails = false;
  int desktopSwitches = 0;
  bool processGuardFails = false;
  bool processGuarded = false;
  bool threadGuardFails = false;
  int newThreadGuards = 0;  // the looks for threads started without telling
  // The system's reports of changes to windows: whether the program hears
  // them, and whether it can.
  bool windowChangesFail = false;
  bool windowChangesWatched = false;
  // The system reports changes, as the message loop passes them on.
  void Tell(HoldNews news) { runtime_->Told(news); }
  // Everything the program reported, as "what: reason".
  std::vector<Text> reports;

  // --- The file system (the machine's: see Disk) ---
  Text appPath = u"C:\\Tavirel";
  bool prevInstance = false;
  std::map<Text, std::string, NameLess>& files;
  FileNames& lockedFiles;      // held open by another program: neither read nor written
  FileNames& unreadableFiles;  // a read of them fails, as one of a failing disk does
  FileNames& readOnlyFolders;  // nothing in them can be made, replaced or deleted
  // The files this process holds (HoldFile).
  FileNames heldFiles;
  // Takes on the files `locked` holds, as a program that a watchdog starts
  // in place of a locked one inherits them: from its HoldFile of each on,
  // both hold the very same file.
  void InheritHeldFilesOf(const FakeHost& locked) { inherited_ = locked.heldFiles; }
  // Whether another program can open the file now: it exists, and no
  // process of the program nor another program holds it.
  bool OpenToOthers(TextView path) const;
  std::set<Text, NameLess> folders = {u"C:\\Tavirel"};  // where shortcuts can be saved
  bool scriptShellMissing = false;
  // The windows (by Name) that the system cannot make, as when it is out of memory.
  std::set<std::string> unmakeableWindows;

  // --- WindowSystem ---
  bool CreateWindowFor(Form& form) override;
  void DestroyWindowFor(Form& form) override;
  void ShowWindowFor(Form& form, bool activate) override;
  void HideWindowFor(Form& form) override;
  void RestoreWindowFor(Form& form) override;
  std::uint32_t WindowHandle(const Form& form) override;
  std::uint32_t IconHandle(const Form& form) override;
  void ControlChanged(Control& control, ControlProperty property) override {
    controlChanges.push_back({&control, property});
  }
  void StartTimer(Control& timer) override;
  void StopTimer(Control& timer) override;
  std::vector<ScreenRect> Monitors() override { return monitors; }
  ScreenRect MonitorOf(const Form& form) override;
  void SetCovers(Form& form, const std::vector<ScreenRect>& rects) override;
  std::size_t HeldWindowCount(const Form& form) override;
  SeenWindow LookAt(const Form& form, std::size_t index, bool thorough) override;
  Outcome Fix(Form& form, std::size_t index, const WindowFixes& fixes) override;
  std::optional<std::uint32_t> AskBeats(ForeignWindow lock) override;
  bool IsShown(ForeignWindow window) override;
  void ShowAgain(ForeignWindow window) override;
  void Quit() override { quit_ = true; }

  // --- Host ---
  Text AppPath() override { return appPath; }
  bool PrevInstance() override { return prevInstance; }
  void MsgBox(Form& owner, TextView text) override;
  void ShowNotice(TextView text) override;
  Text InputBox(Form& owner, TextView prompt, TextView title, TextView defaultText) override;
  std::optional<std::string> ReadFile(TextView path, std::size_t maxBytes) override;
  Outcome ReplaceFile(TextView path, std::string_view bytes) override;
  Text Dir(TextView path) override;
  Outcome DeleteFile(TextView path) override;
  FileHold HoldFile(TextView path, WhenMissing whenMissing) override;
  bool BeginFileUpdate(TextView path) override;
  void EndFileUpdate(TextView path) override;
  void ReleaseFiles() override;
  bool FilesHeld() override;
  Text FromAnsi(std::string_view bytes) override;
  std::optional<std::string> ToAnsi(TextView text) override;
  Outcome Shell(TextView commandLine) override;
  void ShellInBackground(TextView commandLine) override;
  void GetLastInputInfo(LastInputInfo& info) override;
  std::uint32_t GetTickCount() override { return tickBase_ + static_cast<std::uint32_t>(now_); }
  std::int64_t SystemClock() override { return clockBase_ + static_cast<std::int64_t>(now_); }
  void ShellNotifyIcon(std::uint32_t message, const NotifyIconRecord& record) override;
  std::unique_ptr<ScriptShell> CreateScriptShell() override;
  Outcome InstallKeyHook() override;
  void RemoveKeyHook() override;
  Outcome StartWatchdog() override;
  WatchdogStatus CheckWatchdog() override;
  void EndWatchdog() override;
  void Heartbeat() override { ++heartbeats; }
  std::optional<Text> InputDesktop() override { return inputDesktop; }
  Text OwnDesktop() override { return ownDesktop; }
  Outcome SwitchToOwnDesktop() override;
  Outcome GuardProcess() override;
  void UnguardProcess() override;
  Outcome GuardNewThreads() override;
  Outcome WatchWindowChanges() override;
  void StopWatchingWindowChanges() override;
  void ReportFailure(TextView what, TextView reason) override;

 private:
  struct Timer {
    Control* control;
    std::uint64_t due;
    std::uint64_t order;  // among timers due at the same moment, the one started first ticks first
  };
  void ReportSize(Form& form);
  void Activate(Form& form);
  // After time passed without a tick: the timers that fell due meanwhile.
  void TimersLate();
  // What the system shows of a window that holds the screen, and what puts it back.
  static void Look(const HeldState& held, bool thorough, SeenWindow& seen);
  static void Apply(const WindowFixes& fixes, HeldState& held);

  Runtime* runtime_ = nullptr;
  std::uint64_t now_ = 0;
  std::uint32_t tickBase_ = 1000000;
  std::int64_t clockBase_ = 1765670400000;  // 2025-12-14 00:00 UTC
  std::uint32_t lastInput_ = 0;
  std::uint64_t nextOrder_ = 0;
  std::vector<Timer> timers_;
  std::map<const Form*, WindowRecord> windows_;
  std::map<const Form*, int> ticksDelivered_;
  const Form* active_ = nullptr;
  bool quit_ = false;
  bool beatsAnswersQueued_ = false;  // Busy: the answers wait in the queue
  // Whether another process of the program holds the file, and this one
  // does not share it.
  bool HeldByAnotherProcess(TextView path) const;
  bool InReadOnlyFolder(TextView path) const;

  // The files the program asked to hold that another program held then.
  FileNames heldByOthers_;
  // The files another process held when this one was started in its place.
  FileNames inherited_;
};

}  // namespace tavirel::testing
