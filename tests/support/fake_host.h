// A host for the unit tests: windows that exist only as records, a virtual
// clock that fires timers in order (three minutes of idleness take
// microseconds), an in-memory file system, and records of every dialog,
// command line and notification-area call.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/runtime.h"
#include "app/window_system.h"

namespace tavirel::testing {

class FakeHost : public WindowSystem, public Host {
 public:
  // The screen that maximized windows fill: 1280 x 800 pixels at 15 twips per pixel.
  static constexpr float kScreenWidth = 1280 * 15;
  static constexpr float kScreenHeight = 800 * 15;
  static constexpr float kFrame = 8 * 15;  // frame and caption of a window that has them

  void Attach(Runtime& runtime) { runtime_ = &runtime; }

  // --- The virtual clock and the user ---
  // Runs every timer tick due within the next `milliseconds`, in time order.
  void Advance(std::uint64_t milliseconds);
  std::uint64_t Now() const { return now_; }
  // Sets what GetTickCount returns now; the count then goes on from there.
  void SetTickCount(std::uint32_t ticks) { tickBase_ = ticks - static_cast<std::uint32_t>(now_); }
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

  // --- What the program did ---
  struct WindowRecord {
    bool exists = false;
    bool visible = false;
    bool minimized = false;
    bool shownSinceCreated = false;
    int loads = 0;
    int showCalls = 0;
    int keepOnTopCalls = 0;
  };
  const WindowRecord& Window(const Form& form) { return windows_[&form]; }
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
  std::vector<Text> commandLines;
  bool shellFails = false;
  struct NotifyCall {
    std::uint32_t message;
    NotifyIconRecord record;
  };
  std::vector<NotifyCall> notifyCalls;

  // --- The screen ---
  // The monitors, and the one each window is on (its index; the first by default).
  std::vector<ScreenRect> monitors = {{0, 0, 1280, 800}};
  std::map<const Form*, std::size_t> monitorOfWindow;
  // The covers the program has now, how often it asked for them, and
  // whether the screen is locked (the shell's keys held, the guard running).
  std::vector<ScreenRect> covers;
  int coverRequests = 0;
  bool screenLocked = false;
  int screenLocks = 0;
  // Monitors change: the windows are told, as the system tells them.
  void ChangeMonitors(std::vector<ScreenRect> now);

  // --- The file system ---
  Text appPath = u"C:\\Tavirel";
  bool prevInstance = false;
  // Names compare without regard to ASCII letter case, as on Windows; a
  // file keeps the name it was first stored under.
  struct NameLess {
    bool operator()(TextView a, TextView b) const;
    using is_transparent = void;
  };
  std::map<Text, std::string, NameLess> files;
  std::set<Text, NameLess> lockedFiles;  // held open by another program: neither read nor written
  std::set<Text, NameLess> folders = {u"C:\\Tavirel"};  // where shortcuts can be saved
  bool scriptShellMissing = false;
  // The windows (by Name) that the system cannot make, as when it is out of memory.
  std::set<std::string> unmakeableWindows;

  // --- WindowSystem ---
  bool CreateWindowFor(Form& form) override;
  void DestroyWindowFor(Form& form) override;
  void ShowWindowFor(Form& form) override;
  void HideWindowFor(Form& form) override;
  void RestoreWindowFor(Form& form) override;
  std::uint32_t WindowHandle(const Form& form) override;
  std::uint32_t IconHandle(const Form& form) override;
  void ControlChanged(Control&, ControlProperty) override {}
  void StartTimer(Control& timer) override;
  void StopTimer(Control& timer) override;
  void KeepOnTopAndWhole(Form& form) override;
  std::vector<ScreenRect> Monitors() override { return monitors; }
  ScreenRect MonitorOf(const Form& form) override;
  void SetCovers(Form& form, const std::vector<ScreenRect>& rects) override;
  void Quit() override { quit_ = true; }

  // --- Host ---
  Text AppPath() override { return appPath; }
  bool PrevInstance() override { return prevInstance; }
  void MsgBox(Form& owner, TextView text) override;
  Text InputBox(Form& owner, TextView prompt, TextView title, TextView defaultText) override;
  std::optional<std::string> ReadFile(TextView path, std::size_t maxBytes) override;
  Outcome ReplaceFile(TextView path, std::string_view bytes) override;
  Text Dir(TextView path) override;
  Outcome DeleteFile(TextView path) override;
  Text FromAnsi(std::string_view bytes) override;
  std::optional<std::string> ToAnsi(TextView text) override;
  Outcome Shell(TextView commandLine) override;
  void GetLastInputInfo(LastInputInfo& info) override;
  std::uint32_t GetTickCount() override { return tickBase_ + static_cast<std::uint32_t>(now_); }
  void ShellNotifyIcon(std::uint32_t message, const NotifyIconRecord& record) override;
  std::unique_ptr<ScriptShell> CreateScriptShell() override;
  void SetScreenLocked(bool locked) override;

 private:
  struct Timer {
    Control* control;
    std::uint64_t due;
    std::uint64_t order;  // among timers due at the same moment, the one started first ticks first
  };
  void ReportSize(Form& form);

  Runtime* runtime_ = nullptr;
  std::uint64_t now_ = 0;
  std::uint32_t tickBase_ = 1000000;
  std::uint32_t lastInput_ = 0;
  std::uint64_t nextOrder_ = 0;
  std::vector<Timer> timers_;
  std::map<const Form*, WindowRecord> windows_;
  std::map<const Form*, int> ticksDelivered_;
  const Form* active_ = nullptr;
  bool quit_ = false;
};

}  // namespace tavirel::testing
