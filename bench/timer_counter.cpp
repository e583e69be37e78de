// A hook library for the benchmark driver: installed as a WH_GETMESSAGE hook
// on the thread of Tavirel's windows, it is loaded into Tavirel's process by
// the system and counts the timer messages that thread takes from its queue,
// in whichever message loop, in a counter shared with the driver (a named
// file mapping the driver makes). Tavirel itself is the program as it ships.
#include <windows.h>

namespace {

volatile LONG* counter = nullptr;

volatile LONG* Counter() {
  if (!counter) {
    if (HANDLE mapping =
            ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, L"Local\\TavirelTimerMessages")) {
      counter = static_cast<volatile LONG*>(::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
      ::CloseHandle(mapping);  // the view keeps it
    }
  }
  return counter;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    CountTimerMessages(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (message->message == WM_TIMER) {
      if (volatile LONG* count = Counter()) ::InterlockedIncrement(count);
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
