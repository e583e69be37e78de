/*
 * Measures how many WM_TIMER messages a second the thread of Tavirel's windows removes from its
 * queue, in three states. TimerMessageCounter creates the named shared LONG that the hook library
 * increments, and loads that library to get its hook procedure. Rate hooks one thread, waits, and
 * reads how much the counter changed. MeasureTimerMessages starts Tavirel and counts while it is
 * locked, unlocks it, finds the control panel and counts, then turns the idle monitor off through
 * the panel and counts again. Because the counter is constructed before any hook is set, the
 * library finds the mapping as soon as it opens it.
 */
#include "bench/timer_messages.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "bench/output.h"
#include "bench/timing.h"
#include "tests/e2e/program_texts.h"
#include "tests/e2e/window_queries.h"

namespace tavirel::bench {

namespace {

// Counts the timer messages that a thread takes from its queue while it is
// hooked by the counter library, which the system loads into its process.
class TimerMessageCounter {
 public:
  explicit TimerMessageCounter(const std::wstring& library) {
    // The pagefile-backed mapping holds a single LONG, shared by name with the library's
    // OpenFileMappingW.
    mapping_ = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG),
                                    L"Local\\TavirelTimerMessages");
    if (mapping_) {
      count_ = static_cast<volatile LONG*>(::MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0));
    }
    library_ = ::LoadLibraryW(library.c_str());
    if (library_) {
      hook_ = reinterpret_cast<HOOKPROC>(
          reinterpret_cast<void (*)()>(::GetProcAddress(library_, "CountTimerMessages")));
    }
    // A missing mapping, view, library or export all end the run here; the destructor releases
    // whatever was obtained.
    if (!count_ || !hook_) Fail("cannot set up the timer message counter");
  }
  ~TimerMessageCounter() {
    if (count_) ::UnmapViewOfFile(const_cast<LONG*>(count_));
    if (mapping_) ::CloseHandle(mapping_);
    if (library_) ::FreeLibrary(library_);
  }
  TimerMessageCounter(const TimerMessageCounter&) = delete;
  TimerMessageCounter& operator=(const TimerMessageCounter&) = delete;

  // The timer messages a second that the thread of `window` takes over `seconds`.
  double Rate(HWND window, int seconds) {
    const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
    // Hooking by thread id makes the system load library_ into Tavirel's process. Only messages
    // that this one thread removes are counted.
    HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, hook_, library_, thread);
    if (!hook) Fail("cannot hook the program's thread");
    ::Sleep(1000);  // the system loads the library at the thread's next message
    // The counter is read only after the library has had time to load, and the rate is the change
    // over the window. For example, 880 messages in 20 s give 44.0 a second.
    const LONG before = *count_;
    ::Sleep(static_cast<DWORD>(seconds) * 1000);
    const LONG counted = *count_ - before;
    ::UnhookWindowsHookEx(hook);
    return static_cast<double>(counted) / seconds;
  }

 private:
  HANDLE mapping_ = nullptr;
  volatile LONG* count_ = nullptr;
  HMODULE library_ = nullptr;
  HOOKPROC hook_ = nullptr;
};

// Posts a window's button a click as the button reports one.
void ClickButton(HWND window, std::wstring_view text) {
  HWND button = ::FindWindowExW(window, nullptr, L"Button", std::wstring(text).c_str());
  if (!button) Fail("no such button");
  ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

}  // namespace

TimerMessageRates MeasureTimerMessages(const Options& options, const Program& tavirel,
                                       const std::vector<Probe>& probes) {
  Progress("bench: timer messages\n");
  TimerMessageCounter counter(options.timerCounter);
  Running running = Start(tavirel);
  const DWORD id = running.info.dwProcessId;
  HWND lock = nullptr;
  if (!WaitFor([&] { return (lock = CoveringWindow(id, probes)) != nullptr; }, 30000)) {
    Fail("Tavirel did not lock the screen");
  }
  ::Sleep(2000);
  TimerMessageRates rates;
  rates.locked = counter.Rate(lock, kTimerCountSeconds);
  Unlock(id);
  HWND panel = nullptr;
  for (HWND window : tavirel::e2e::TopLevelWindows(id)) {
    wchar_t caption[64] = {};
    ::GetWindowTextW(window, caption, 64);
    if (caption == tavirel::e2e::kPanelCaption) panel = window;
  }
  if (!panel) Fail("no control panel");
  rates.unlocked = counter.Rate(panel, kTimerCountSeconds);
  ::PostMessageW(panel, WM_MOUSEMOVE, 0, WM_LBUTTONDBLCLK);  // as from the icon
  if (!WaitFor([&] { return ::IsWindowVisible(panel) != FALSE; }, 10000)) Fail("no panel shown");
  ClickButton(panel, tavirel::e2e::kStopMonitorButton);
  if (!WaitFor([&] { return !tavirel::e2e::DialogBoxes(id).empty(); }, 10000)) {
    Fail("no message box after \"取消监控\"");
  }
  // Every dialog box of the process is sent IDOK, so the confirmation that follows the stop button
  // is accepted whichever box it is.
  for (HWND box : tavirel::e2e::DialogBoxes(id)) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  ::Sleep(2000);
  // Another two seconds pass after the box is accepted, then the panel's thread is counted again
  // with the monitor off.
  rates.monitorOff = counter.Rate(panel, kTimerCountSeconds);
  End(running, probes);
  return rates;
}

}  // namespace tavirel::bench
