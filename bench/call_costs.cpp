// What the calls that Tavirel makes on its timer ticks cost, one by one: each
// is repeated many times on a window set up like the lock window (a topmost
// window covering the screen, a panel, a caption in 24-point bold 宋体), and
// the CPU time of this process and of the wineserver is divided by the count.
// tools/bench runs it after the main table; docs/performance.md uses the
// figures to account for Tavirel's CPU while locked.
//
//   bench_call_costs.exe WINESERVER_PID
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <tuple>

namespace {

unsigned long wineserverPid = 0;

// User plus kernel time of a Linux process in milliseconds, from /proc/PID/stat.
double LinuxCpuMs(unsigned long pid) {
  wchar_t path[64];
  // Wine's Z: drive reaches the Linux root, so this names /proc/PID/stat of the Linux process.
  std::swprintf(path, 64, L"Z:\\proc\\%lu\\stat", pid);
  HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  // Any failure here or below gives 0. The wineserver column then shows 0 rather than stopping the
  // run.
  if (file == INVALID_HANDLE_VALUE) return 0;
  // Zeroed, with one byte kept back from the read, so the text is always NUL-terminated for
  // strrchr and sscanf.
  char text[1024] = {};
  DWORD read = 0;
  ::ReadFile(file, text, sizeof text - 1, &read, nullptr);
  ::CloseHandle(file);
  // Fields are counted from the last ')' because the process name in parentheses can hold spaces.
  // After it come state, five signed and five unsigned fields, all skipped, then utime and stime.
  const char* fields = std::strrchr(text, ')');
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  if (!fields || std::sscanf(fields + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu",
                             &utime, &stime) != 2) {
    return 0;
  }
  // Both times are in clock ticks, and each tick is counted as 10 ms, that is 100 ticks a second.
  return static_cast<double>(utime + stime) * 10.0;
}

double OwnCpuMs() {
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  // FILETIME counts 100-nanosecond units, so 10000 of them make 1 ms. For example, 10000000 units
  // become 1000 ms.
  const auto ms = [](FILETIME t) {
    return static_cast<double>(static_cast<unsigned long long>(t.dwHighDateTime) << 32 |
                               t.dwLowDateTime) /
           10000.0;
  };
  return ms(kernel) + ms(user);
}

// EnumChildWindows calls this for every descendant. The thread id is asked for and dropped, and
// TRUE keeps the enumeration going.
BOOL CALLBACK AskThread(HWND child, LPARAM) {
  ::GetWindowThreadProcessId(child, nullptr);
  return TRUE;
}

// Handles every queued message without waiting, so the paints and notifications a measured call
// causes are paid for inside that call's measurement.
void Pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
}

template <typename Call>
void Measure(const char* what, int count, Call call) {
  const double own = OwnCpuMs();
  const double server = LinuxCpuMs(wineserverPid);
  for (int i = 0; i < count; ++i) call(i);
  const double ownUs = (OwnCpuMs() - own) * 1000.0 / count;
  const double serverUs = (LinuxCpuMs(wineserverPid) - server) * 1000.0 / count;
  std::printf("| %s | %.0f | %.0f | %.0f |\n", what, ownUs, serverUs, ownUs + serverUs);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_call_costs.exe WINESERVER_PID\n");
    return 2;
  }
  // A non-numeric argument gives 0. The wineserver figures then depend on whether that /proc path
  // opens at all.
  wineserverPid = std::strtoul(argv[1], nullptr, 10);
  ::SetProcessDPIAware();

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &::DefWindowProcW;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"CallCosts";
  // A background brush gives DefWindowProcW something to erase with, so the panels' paints cost
  // something real.
  windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
  ::RegisterClassW(&windowClass);
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  // Sized to the primary screen. WS_EX_TOOLWINDOW keeps the window off the taskbar.
  HWND lock = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"CallCosts", L"", WS_POPUP, 0, 0,
                                width, height, nullptr, nullptr, nullptr, nullptr);
  // Centred: on a 1920 x 1080 screen the 321 x 209 panel sits at 800, 436.
  HWND panel = ::CreateWindowExW(0, L"CallCosts", L"", WS_CHILD | WS_VISIBLE, width / 2 - 160,
                                 height / 2 - 104, 321, 209, lock, nullptr, nullptr, nullptr);
  LOGFONTW font{};
  // A negative height asks for a 32-pixel character height, which is 24 points at 96 pixels per
  // inch.
  font.lfHeight = -32;
  font.lfWeight = FW_BOLD;
  font.lfCharSet = GB2312_CHARSET;
  std::wcscpy(font.lfFaceName, L"宋体");
  // The STATIC control does not own this font. It is deleted only after the window tree is
  // destroyed, at the end.
  HFONT songTi = ::CreateFontIndirectW(&font);
  HWND caption = ::CreateWindowExW(0, L"STATIC", L"请输入密码解锁", WS_CHILD | WS_VISIBLE, 24, 40,
                                   259, 57, panel, nullptr, nullptr, nullptr);
  ::SendMessageW(caption, WM_SETFONT, reinterpret_cast<WPARAM>(songTi), FALSE);
  // Without WS_VISIBLE this panel is never shown, so its children, although marked visible, paint
  // nothing. The hidden-panel measurements rely on this.
  HWND hiddenPanel = ::CreateWindowExW(0, L"CallCosts", L"", WS_CHILD, 0, 0, 321, 209, lock,
                                       nullptr, nullptr, nullptr);
  HWND hiddenCaption = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 16, 321, 33,
                                         hiddenPanel, nullptr, nullptr, nullptr);
  // The rest of the lock window's controls, so that the window tree is the
  // lock window's: two panels and eleven controls in them.
  for (const auto& [parent, windowClass, count] :
       {std::tuple{panel, L"EDIT", 1}, std::tuple{panel, L"BUTTON", 1},
        std::tuple{panel, L"STATIC", 1}, std::tuple{hiddenPanel, L"EDIT", 2},
        std::tuple{hiddenPanel, L"BUTTON", 2}, std::tuple{hiddenPanel, L"STATIC", 2}}) {
    // Controls of one class are stacked 30 pixels apart.
    for (int i = 0; i < count; ++i) {
      ::CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_VISIBLE, 10, 10 + 30 * i, 80, 24, parent,
                        nullptr, nullptr, nullptr);
    }
  }
  ::ShowWindow(lock, SW_SHOW);
  ::SetForegroundWindow(lock);
  // Pumping, waiting and pumping again lets the creation, show and activation messages settle
  // before any figure is taken.
  Pump();
  ::Sleep(500);
  Pump();

  // The calls that paint, send messages or touch files are repeated fewer times.
  constexpr int kMany = 20000;
  constexpr int kFewer = 2000;
  std::printf("| Call | µs in the process | µs in the wineserver | µs in all |\n");
  std::printf("|---|---:|---:|---:|\n");
  Measure("GetForegroundWindow", kMany, [](int) { ::GetForegroundWindow(); });
  Measure("GetTopWindow(NULL)", kMany, [](int) { ::GetTopWindow(nullptr); });
  // The lock window is already topmost, so this changes nothing in the z-order and measures only
  // the call and the messages it causes.
  Measure("SetWindowPos(HWND_TOPMOST) of a window already on top, messages handled", kFewer,
          [&](int) {
            ::SetWindowPos(lock, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
            Pump();
          });
  Measure("a blink: ShowWindow of the caption, painted", kFewer, [&](int i) {
    ::ShowWindow(caption, i % 2 ? SW_SHOWNA : SW_HIDE);
    ::UpdateWindow(lock);
    Pump();
  });
  Measure("ShowWindow of a caption in a hidden panel", kFewer,
          [&](int i) { ::ShowWindow(hiddenCaption, i % 2 ? SW_SHOWNA : SW_HIDE); });
  Measure("SetWindowTextW of a caption in a hidden panel", kMany, [&](int i) {
    ::SetWindowTextW(hiddenCaption, i % 2 ? L"还有 -12 秒执行锁屏！" : L"还有 -13 秒执行锁屏！");
  });
  Measure("GetLastInputInfo", kMany, [](int) {
    // cbSize has to be set for the call to fill in the structure.
    LASTINPUTINFO info{sizeof info, 0};
    ::GetLastInputInfo(&info);
  });
  // The file is written once, outside the measurement, into the working directory, and deleted
  // after use.
  HANDLE file = ::CreateFileW(L"call-costs.ini", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  ::WriteFile(file, "abc\r\n", 5, &written, nullptr);
  ::CloseHandle(file);
  Measure("reading a 5-byte file: open, size, read, close", kFewer, [](int) {
    HANDLE f = ::CreateFileW(L"call-costs.ini", GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size{};
    ::GetFileSizeEx(f, &size);
    char bytes[64];
    DWORD read = 0;
    ::ReadFile(f, bytes, static_cast<DWORD>(size.QuadPart), &read, nullptr);
    ::CloseHandle(f);
  });
  ::DeleteFileW(L"call-costs.ini");
  // A timer message to the lock window, from the queue to its window
  // procedure, as a plain message loop and as Tavirel's loop hands it on.
  Measure("a timer message: posted, got, dispatched", kMany, [&](int) {
    ::PostMessageW(lock, WM_TIMER, 1, 0);
    // The queue has been emptied by earlier pumps, so GetMessageW takes the message just posted.
    // An lParam of 0 names no timer callback, so DispatchMessageW hands the message to
    // DefWindowProcW.
    MSG message;
    ::GetMessageW(&message, nullptr, 0, 0);
    ::DispatchMessageW(&message);
  });
  Measure("a timer message: posted, got, through the dialog manager", kMany, [&](int) {
    ::PostMessageW(lock, WM_TIMER, 1, 0);
    MSG message;
    ::GetMessageW(&message, nullptr, 0, 0);
    // The dialog manager is given the message first, on the top-level lock window. Only a message
    // it does not take is dispatched.
    if (!::IsDialogMessageW(::GetAncestor(message.hwnd, GA_ROOT), &message)) {
      ::DispatchMessageW(&message);
    }
  });
  // Gives the base cost of a message loop's peek when nothing is waiting.
  Measure("PeekMessageW on an empty queue", kMany, [](int) {
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
  });
  // What the lock looks at to hold against other programs, on a window that
  // nobody has touched: the answers that mean "nothing to put back".
  Measure("GetWindowLongPtrW(GWL_EXSTYLE) of the lock window", kMany,
          [&](int) { ::GetWindowLongPtrW(lock, GWL_EXSTYLE); });
  Measure("GetAncestor(GA_PARENT) of the lock window", kMany,
          [&](int) { ::GetAncestor(lock, GA_PARENT); });
  Measure("GetWindow(GW_OWNER) of the lock window", kMany,
          [&](int) { ::GetWindow(lock, GW_OWNER); });
  Measure("IsWindowEnabled of the lock window", kMany, [&](int) { ::IsWindowEnabled(lock); });
  Measure("GetWindowRgnBox of the lock window (no region)", kMany, [&](int) {
    RECT box;
    ::GetWindowRgnBox(lock, &box);
  });
  Measure("GetWindowRect of the lock window", kMany, [&](int) {
    RECT rect;
    ::GetWindowRect(lock, &rect);
  });
  Measure("the lock window's monitor: MonitorFromWindow, GetMonitorInfoW", kMany, [&](int) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ::GetMonitorInfoW(::MonitorFromWindow(lock, MONITOR_DEFAULTTONEAREST), &info);
  });
  Measure("EnumChildWindows of the lock window (2 panels, 11 controls), each child's thread",
          kFewer, [&](int) { ::EnumChildWindows(lock, &AskThread, 0); });
  Measure(
      "the same for the shown windows only: the lock window's children, then inside the shown ones",
      kFewer, [&](int) {
        // Walks only the two panels. Only the shown one is searched, so AskThread runs for its
        // four controls and never for the hidden panel's.
        for (HWND child = ::GetWindow(lock, GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
          if (::IsWindowVisible(child)) ::EnumChildWindows(child, &AskThread, 0);
        }
      });
  Measure("GetWindow(GW_HWNDPREV) of the top window", kMany,
          [&](int) { ::GetWindow(lock, GW_HWNDPREV); });
  Measure("the input desktop's name: OpenInputDesktop, GetUserObjectInformationW, CloseDesktop",
          kFewer, [](int) {
            HDESK input = ::OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
            wchar_t name[64];
            DWORD needed = 0;
            if (input) {
              ::GetUserObjectInformationW(input, UOI_NAME, name, sizeof name, &needed);
              ::CloseDesktop(input);
            }
          });
  // A SYNCHRONIZE handle to this process. Because the process is running, each zero wait returns a
  // timeout at once.
  HANDLE self = ::OpenProcess(SYNCHRONIZE, FALSE, ::GetCurrentProcessId());
  Measure("WaitForSingleObject(a running process, 0)", kMany,
          [&](int) { ::WaitForSingleObject(self, 0); });
  ::CloseHandle(self);
  ::DestroyWindow(lock);
  ::DeleteObject(songTi);
  return 0;
}
