// Baseline (b) of the benchmarks: the least program that runs the timers of a
// locked Tavirel with its idle monitor on, doing nothing when they tick. Three
// hidden windows: the lock window's (23, 100, 555 and 1000 ms), the idle
// monitor's (10 and 1000 ms) and the control panel's (1000 ms).
//
//   bench_timer_baseline.exe              the timers of a locked Tavirel
//   bench_timer_baseline.exe --unlocked   only the monitor's and the panel's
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
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &::DefWindowProcW;  // WM_TIMER: nothing
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"BaselineTimers";
  ::RegisterClassExW(&windowClass);
  if (!unlocked) WindowWithTimers(instance, {23, 100, 555, 1000});
  WindowWithTimers(instance, {10, 1000});
  WindowWithTimers(instance, {1000});
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
  return 0;
}
