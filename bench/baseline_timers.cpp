// Baselines (b) and (c) of the benchmarks: the least programs that run the
// timers of Tavirel, doing nothing when they tick. Hidden windows: the lock
// window's (23, 100, 555 and 1000 ms), the idle monitor's and the control
// panel's (1000 ms each).
//
// (b) also runs the monitor's 10 ms timer, as every Tavirel did before that
// timer came to tick only while the monitor is shown: the same timers as
// Tavirel had, whether or not their ticks could change anything.
// (c) runs only what changes what is seen in each state.
//
//   bench_timer_baseline.exe [--unlocked] [--visible]
//     --unlocked  no lock window's timers
//     --visible   baseline (c): without the monitor's 10 ms timer
//
// The benchmark driver ends it.
#include <windows.h>

#include <cwchar>
#include <initializer_list>

namespace {

HWND WindowWithTimers(HINSTANCE instance, std::initializer_list<UINT> intervals) {
  HWND window = ::CreateWindowExW(0, L"BaselineTimers", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  nullptr, nullptr, instance, nullptr);
  UINT_PTR id = 1;
  for (const UINT interval : intervals) ::SetTimer(window, id++, interval, nullptr);
  return window;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  const bool unlocked = std::wcsstr(commandLine, L"--unlocked") != nullptr;
  const bool visible = std::wcsstr(commandLine, L"--visible") != nullptr;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &::DefWindowProcW;  // WM_TIMER: nothing
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"BaselineTimers";
  ::RegisterClassExW(&windowClass);
  if (!unlocked) WindowWithTimers(instance, {23, 100, 555, 1000});
  if (visible) {
    WindowWithTimers(instance, {1000});
  } else {
    WindowWithTimers(instance, {10, 1000});
  }
  WindowWithTimers(instance, {1000});
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
  return 0;
}
