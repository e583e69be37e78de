// The benchmark driver: runs Tavirel.exe and the baseline programs one at a
// time on the same desktop, alternating, and prints the table of medians and
// ratios that docs/performance.md shows. tools/bench builds it and runs it
// under Wine; see that script for the options and docs/performance.md for
// what each figure means.
//
//   tavirel_bench.exe --tavirel=EXE --lock-baseline=EXE --timer-baseline=EXE
//                     --timer-counter=DLL --picture=JPEG --work=DIR [--starts=N]
//                     [--rounds=N] [--seconds=S] [--watch=PID:NAME ...]
//
// --watch names Linux processes (the wineserver, the desktop's explorer.exe)
// whose CPU time is read from /proc/PID/stat before and after each CPU window.
#include <windows.h>
// After <windows.h>, which they need.
#include <psapi.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/attacks.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/lock_panels.h"
#include "tests/e2e/resource_use.h"

namespace {

// --- Options and output ---

struct Options {
  std::wstring tavirel;
  std::wstring lockBaseline;
  std::wstring timerBaseline;
  std::wstring timerCounter;
  std::wstring picture;
  std::wstring work;
  int starts = 11;  // start-up runs of each program
  int rounds = 3;   // CPU windows of each kind; 0: start-up only
  int seconds = 60;
  std::vector<std::pair<unsigned long, std::string>> watched;  // Linux pid, name
};

using namespace std::chrono_literals;
using tavirel::e2e::RunningUnderWine;
using tavirel::e2e::TopLevelWindows;
using tavirel::e2e::Widen;
using tavirel::e2e::WindowsPath;

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

void Progress(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Progress(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench: %s (error %lu)\n", what, ::GetLastError());
  std::exit(1);
}

double NowMs() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// --- The picture the lock windows show, and where to look for it ---

struct Probe {
  POINT at;
  COLORREF colour;
};

// Decodes the JPEG with WIC and scales it to the screen as the programs do,
// and returns the expected colour at a few points well away from the middle,
// where Tavirel's panel is.
std::vector<Probe> PictureProbes(const std::wstring& jpeg, int width, int height) {
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  IWICBitmapScaler* scaler = nullptr;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&factory))) ||
      FAILED(factory->CreateDecoderFromFilename(jpeg.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                                   nullptr, 0, WICBitmapPaletteTypeCustom)) ||
      FAILED(factory->CreateBitmapScaler(&scaler)) ||
      FAILED(scaler->Initialize(converter, width, height, WICBitmapInterpolationModeFant)) ||
      FAILED(scaler->CopyPixels(nullptr, width * 4, width * 4 * height,
                                reinterpret_cast<BYTE*>(pixels.data())))) {
    Fail("cannot decode the picture");
  }
  scaler->Release();
  converter->Release();
  frame->Release();
  decoder->Release();
  factory->Release();
  std::vector<Probe> probes;
  for (const auto& [fx, fy] : {std::pair{0.06, 0.90}, {0.94, 0.08}, {0.20, 0.25}, {0.85, 0.70}}) {
    const int x = static_cast<int>(fx * width);
    const int y = static_cast<int>(fy * height);
    const std::uint32_t bgr = pixels[static_cast<std::size_t>(y) * width + x];
    probes.push_back({{x, y}, RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF)});
  }
  return probes;
}

bool Near(COLORREF a, COLORREF b) {
  constexpr int kTolerance = 8;  // per channel; the same decoder gives the same pixels
  return std::abs(GetRValue(a) - GetRValue(b)) <= kTolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= kTolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= kTolerance;
}

// Whether the screen shows the picture at every probe.
bool ScreenShowsPicture(const std::vector<Probe>& probes) {
  HDC screen = ::GetDC(nullptr);
  bool all = true;
  for (const Probe& probe : probes) {
    if (!Near(::GetPixel(screen, probe.at.x, probe.at.y), probe.colour)) {
      all = false;
      break;
    }
  }
  ::ReleaseDC(nullptr, screen);
  return all;
}

// Whether the screen shows the picture at none of the probes.
bool ScreenShowsNoPicture(const std::vector<Probe>& probes) {
  HDC screen = ::GetDC(nullptr);
  bool none = true;
  for (const Probe& probe : probes) {
    if (Near(::GetPixel(screen, probe.at.x, probe.at.y), probe.colour)) none = false;
  }
  ::ReleaseDC(nullptr, screen);
  return none;
}

// --- Processes and windows ---

// The visible, topmost window of the process that covers the whole screen and
// lies under the probes; null when there is none (yet).
HWND LockWindow(DWORD processId, const std::vector<Probe>& probes) {
  const RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  for (HWND window : TopLevelWindows(processId)) {
    RECT r;
    if (!::IsWindowVisible(window) || !(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) ||
        !::GetWindowRect(window, &r) || !::EqualRect(&r, &screen)) {
      continue;
    }
    bool onTop = true;
    for (const Probe& probe : probes) {
      if (::GetAncestor(::WindowFromPoint(probe.at), GA_ROOT) != window) onTop = false;
    }
    if (onTop) return window;
  }
  return nullptr;
}

struct Running {
  std::wstring exe;
  PROCESS_INFORMATION info{};
  double startedAt = 0;  // NowMs() just before CreateProcess
};

Running Start(const std::wstring& exe, const std::wstring& arguments, const std::wstring& folder) {
  std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  Running running;
  running.exe = exe;
  running.startedAt = NowMs();
  if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &running.info)) {
    Fail("cannot start a program");
  }
  return running;
}

// Ends the program: first asks its windows to close (Tavirel's panel then
// takes its notification icon away; the lock window refuses), then ends the
// process, with the watchdog of a locked Tavirel and whatever that started in
// its place, and waits until the desktop no longer shows the picture.
void End(Running& running, const std::vector<Probe>& probes) {
  for (HWND window : TopLevelWindows(running.info.dwProcessId)) {
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
  }
  ::TerminateProcess(running.info.hProcess, 0);
  ::WaitForSingleObject(running.info.hProcess, 30000);
  tavirel::e2e::EndAllOf(running.exe);
  ::CloseHandle(running.info.hThread);
  ::CloseHandle(running.info.hProcess);
  running.info = {};
  const double deadline = NowMs() + 10000;
  while (!ScreenShowsNoPicture(probes) && NowMs() < deadline) ::Sleep(20);
  ::Sleep(300);  // let the desktop settle before the next run
}

bool WaitFor(const auto& condition, double timeoutMs) {
  const double deadline = NowMs() + timeoutMs;
  while (!condition()) {
    if (NowMs() > deadline) return false;
    ::Sleep(1);
  }
  return true;
}

// --- CPU time ---

// User plus kernel time of a Linux process in milliseconds, from /proc/PID/stat
// (fields 14 and 15, in clock ticks of 10 ms), read through Wine's drive Z:.
std::optional<double> LinuxCpuMs(unsigned long pid) {
  const std::wstring path = L"Z:\\proc\\" + std::to_wstring(pid) + L"\\stat";
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  char text[1024] = {};
  DWORD read = 0;
  ::ReadFile(file, text, sizeof text - 1, &read, nullptr);
  ::CloseHandle(file);
  const char* fields = std::strrchr(text, ')');  // the name may hold spaces
  if (!fields) return std::nullopt;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  // After the name: state, ppid, pgrp, session, tty, tpgid, flags, minflt,
  // cminflt, majflt, cmajflt, then utime and stime.
  if (std::sscanf(fields + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                  &stime) != 2) {
    return std::nullopt;
  }
  return static_cast<double>(utime + stime) * 10.0;
}

// The Linux process of a Wine process: the one whose command line names
// `exe` (each program runs from a folder of its own), and not the watchdog that
// a locked Tavirel starts from the same file.
std::optional<unsigned long> LinuxPidOf(const std::wstring& exe) {
  const std::wstring wanted = Lower(exe);
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(L"Z:\\proc\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<unsigned long> pid;
  do {
    wchar_t* end = nullptr;
    const unsigned long candidate = std::wcstoul(found.cFileName, &end, 10);
    if (*end != L'\0' || candidate == 0) continue;
    const std::wstring path = L"Z:\\proc\\" + std::wstring(found.cFileName) + L"\\cmdline";
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    char bytes[2048] = {};
    DWORD read = 0;
    ::ReadFile(file, bytes, sizeof bytes - 1, &read, nullptr);
    ::CloseHandle(file);
    for (DWORD i = 0; i < read; ++i) {
      if (bytes[i] == '\0') bytes[i] = ' ';
    }
    const std::wstring line = Lower(Widen(std::string(bytes, read)));
    if (line.find(wanted) != std::wstring::npos &&
        line.find(L"--tavirel-watchdog") == std::wstring::npos) {
      pid = candidate;
      break;
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return pid;
}

// CPU time of a process that this driver started, in milliseconds.
struct ProcessClock {
  HANDLE process = nullptr;
  std::optional<unsigned long> linuxPid;  // under Wine, which reports 0 for other processes

  double Read() const {
    if (linuxPid) return LinuxCpuMs(*linuxPid).value_or(0);
    FILETIME created, exited, kernel, user;
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    const auto ms = [](FILETIME t) {
      return static_cast<double>(static_cast<std::uint64_t>(t.dwHighDateTime) << 32 |
                                 t.dwLowDateTime) /
             10000.0;
    };
    return ms(kernel) + ms(user);
  }
};

// --- Start-up and memory ---

struct StartFigures {
  double ms = 0;  // from CreateProcess to visible, topmost and painted
  double peakWorkingSet = 0;
  double privateBytes = 0;
  double gdiObjects = 0;
  double userObjects = 0;
  std::string resourceSources;  // where the GDI and USER counts come from
};

StartFigures MeasureStart(const std::wstring& exe, const std::wstring& folder,
                          const std::vector<Probe>& probes) {
  if (!WaitFor([&] { return ScreenShowsNoPicture(probes); }, 10000)) {
    Fail("the screen shows the picture before the program starts");
  }
  Running running = Start(exe, L"", folder);
  const DWORD id = running.info.dwProcessId;
  double shownAt = 0;
  const bool shown = WaitFor(
      [&] {
        if (!LockWindow(id, probes) || !ScreenShowsPicture(probes)) return false;
        shownAt = NowMs();
        return true;
      },
      30000);
  if (!shown) Fail("no lock window showing the picture within 30 s");
  StartFigures figures;
  figures.ms = shownAt - running.startedAt;
  // Start-up is over by now (Tavirel's monitor and icon come after the lock window).
  ::Sleep(1500);
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  if (!::GetProcessMemoryInfo(running.info.hProcess, &memory, sizeof memory)) {
    Fail("no memory figures of the program");
  }
  figures.peakWorkingSet = static_cast<double>(memory.PeakWorkingSetSize);
  // The private bytes and the GDI and USER objects, counted as the soak
  // counts them (GetGuiResources where the system has it).
  const std::optional<tavirel::e2e::ResourceUse> use = tavirel::e2e::MeasureResourceUse(id);
  if (!use) Fail("no resource figures of the program");
  figures.privateBytes = static_cast<double>(use->privateBytes);
  figures.gdiObjects = use->gdiObjects;
  figures.userObjects = use->userObjects;
  figures.resourceSources = tavirel::e2e::Sources(*use);
  End(running, probes);
  return figures;
}

// --- CPU windows ---

struct CpuFigures {
  double program = 0;  // milliseconds of CPU over the window
  std::vector<double> watched;
};

enum class Setup {
  TavirelLockedFirst,  // Tavirel's first minute locked: its lock window opens a page at its end
  TavirelLocked,       // the minute after that
  TavirelUnlocked,
  TimersLocked,  // baseline (b)
  TimersUnlocked,
  VisibleTimersLocked,  // baseline (c)
  VisibleTimersUnlocked,
  Nothing
};

// Unlocks Tavirel through its unlock panel's own controls, with no keyboard
// or mouse: the password into the unlock box, then "确定" pressed.
void Unlock(DWORD processId, const wchar_t* password) {
  const auto controls = tavirel::e2e::UnlockControls::WaitFor(processId, 10s);
  if (!controls) Fail(("cannot unlock Tavirel: " + controls.Why()).c_str());
  const tavirel::e2e::Outcome unlocked = controls->UnlockByMessages(password, 10s);
  if (!unlocked) Fail(("the password did not unlock: " + unlocked.Why()).c_str());
}

// Runs the setup and measures `windows` consecutive CPU windows of it.
std::vector<CpuFigures> MeasureCpu(Setup setup, int windows, const Options& options,
                                   const std::vector<Probe>& probes) {
  const std::wstring tavirelFolder = options.work + L"\\tavirel";
  const std::wstring timersFolder = options.work + L"\\timers";
  Running running;
  std::wstring exe;
  if (setup == Setup::TavirelLocked || setup == Setup::TavirelUnlocked) {
    exe = tavirelFolder + L"\\Tavirel.exe";
    running = Start(exe, L"", tavirelFolder);
    if (!WaitFor([&] { return LockWindow(running.info.dwProcessId, probes) != nullptr; }, 30000)) {
      Fail("Tavirel did not lock the screen");
    }
    if (setup == Setup::TavirelUnlocked) Unlock(running.info.dwProcessId, L"abc");
  } else if (setup != Setup::Nothing) {
    exe = timersFolder + L"\\bench_timer_baseline.exe";
    const bool locked = setup == Setup::TimersLocked || setup == Setup::VisibleTimersLocked;
    const bool visible =
        setup == Setup::VisibleTimersLocked || setup == Setup::VisibleTimersUnlocked;
    std::wstring arguments = locked ? L"" : L"--unlocked";
    if (visible) arguments += L" --visible";
    running = Start(exe, arguments, timersFolder);
    const std::size_t expected = locked ? 3 : 2;
    if (!WaitFor([&] { return TopLevelWindows(running.info.dwProcessId).size() >= expected; },
                 30000)) {
      Fail("the timer baseline made no windows");
    }
  }
  ::Sleep(2000);  // start-up and unlocking are not part of the window

  ProcessClock clock{running.info.hProcess, std::nullopt};
  if (running.info.hProcess && RunningUnderWine()) {
    clock.linuxPid = LinuxPidOf(exe);
    if (!clock.linuxPid) Fail("cannot find the program's Linux process");
  }
  std::vector<CpuFigures> measured;
  for (int window = 0; window < windows; ++window) {
    std::vector<double> before;
    for (const auto& [pid, name] : options.watched) before.push_back(LinuxCpuMs(pid).value_or(0));
    const double programBefore = running.info.hProcess ? clock.Read() : 0;
    ::Sleep(static_cast<DWORD>(options.seconds) * 1000);
    CpuFigures figures;
    figures.program = running.info.hProcess ? clock.Read() - programBefore : 0;
    for (std::size_t i = 0; i < options.watched.size(); ++i) {
      figures.watched.push_back(LinuxCpuMs(options.watched[i].first).value_or(0) - before[i]);
    }
    measured.push_back(figures);
  }
  if (running.info.hProcess) {
    if (::WaitForSingleObject(running.info.hProcess, 0) == WAIT_OBJECT_0) {
      Fail("the program ended during its CPU window");
    }
    End(running, probes);
  }
  return measured;
}

// --- Timer messages ---

constexpr int kTimerCountSeconds = 20;

struct TimerMessageRates {
  double locked = 0;  // a second
  double unlocked = 0;
  double monitorOff = 0;
};

// Counts the timer messages that a thread takes from its queue while it is
// hooked by the counter library, which the system loads into its process.
class TimerMessageCounter {
 public:
  explicit TimerMessageCounter(const std::wstring& library) {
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
    HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, hook_, library_, thread);
    if (!hook) Fail("cannot hook the program's thread");
    ::Sleep(1000);  // the system loads the library at the thread's next message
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
void ClickButton(HWND window, const wchar_t* text) {
  HWND button = ::FindWindowExW(window, nullptr, L"Button", text);
  if (!button) Fail("no such button");
  ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

// Tavirel locked, then unlocked with its idle monitor on, then with it off
// ("取消监控" on its control panel, brought up as from its icon).
TimerMessageRates MeasureTimerMessages(const Options& options, const std::vector<Probe>& probes) {
  TimerMessageCounter counter(options.timerCounter);
  const std::wstring folder = options.work + L"\\tavirel";
  Running running = Start(folder + L"\\Tavirel.exe", L"", folder);
  const DWORD id = running.info.dwProcessId;
  HWND lock = nullptr;
  if (!WaitFor([&] { return (lock = LockWindow(id, probes)) != nullptr; }, 30000)) {
    Fail("Tavirel did not lock the screen");
  }
  ::Sleep(2000);
  TimerMessageRates rates;
  rates.locked = counter.Rate(lock, kTimerCountSeconds);
  Unlock(id, L"abc");
  HWND panel = nullptr;
  for (HWND window : TopLevelWindows(id)) {
    wchar_t caption[64] = {};
    ::GetWindowTextW(window, caption, 64);
    if (std::wcscmp(caption, L"Tavirel功能管理") == 0) panel = window;
  }
  if (!panel) Fail("no control panel");
  rates.unlocked = counter.Rate(panel, kTimerCountSeconds);
  ::PostMessageW(panel, WM_MOUSEMOVE, 0, WM_LBUTTONDBLCLK);  // as from the icon
  if (!WaitFor([&] { return ::IsWindowVisible(panel) != FALSE; }, 10000)) Fail("no panel shown");
  ClickButton(panel, L"取消监控");
  if (!WaitFor([&] { return !tavirel::e2e::DialogBoxes(id).empty(); }, 10000)) {
    Fail("no message box after \"取消监控\"");
  }
  for (HWND box : tavirel::e2e::DialogBoxes(id)) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  ::Sleep(2000);
  rates.monitorOff = counter.Rate(panel, kTimerCountSeconds);
  End(running, probes);
  return rates;
}

// --- The table ---

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Ratio(double a, double b) {
  return b > 0 ? Format("%.2f", a / b) : "n/a";
}

std::string Mib(double bytes) {
  return Format("%.1f MiB", bytes / (1024.0 * 1024.0));
}

std::string Count(double value) {
  return Format("%.0f", value);
}

bool CopyInto(const std::wstring& exe, const std::wstring& folder, const wchar_t* name) {
  ::CreateDirectoryW(folder.c_str(), nullptr);
  return ::CopyFileW(exe.c_str(), (folder + L"\\" + name).c_str(), FALSE) != 0;
}

bool WriteBytes(const std::wstring& path, const char* bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      ::WriteFile(file, bytes, static_cast<DWORD>(std::strlen(bytes)), &written, nullptr);
  return ::CloseHandle(file) && ok;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : arg.substr(equals + 1);
    if (name == "--tavirel") {
      options.tavirel = WindowsPath(value);
    } else if (name == "--lock-baseline") {
      options.lockBaseline = WindowsPath(value);
    } else if (name == "--timer-baseline") {
      options.timerBaseline = WindowsPath(value);
    } else if (name == "--timer-counter") {
      options.timerCounter = WindowsPath(value);
    } else if (name == "--picture") {
      options.picture = WindowsPath(value);
    } else if (name == "--work") {
      options.work = WindowsPath(value);
    } else if (name == "--starts") {
      options.starts = std::atoi(value.c_str());
    } else if (name == "--rounds") {
      options.rounds = std::atoi(value.c_str());
    } else if (name == "--seconds") {
      options.seconds = std::atoi(value.c_str());
    } else if (name == "--watch") {
      const std::size_t colon = value.find(':');
      options.watched.emplace_back(std::strtoul(value.c_str(), nullptr, 10),
                                   colon == std::string::npos ? value : value.substr(colon + 1));
    } else {
      std::fprintf(stderr, "bench: unknown argument %s\n", arg.c_str());
      std::exit(2);
    }
  }
  if (options.tavirel.empty() || options.lockBaseline.empty() || options.timerBaseline.empty() ||
      options.timerCounter.empty() || options.picture.empty() || options.work.empty() ||
      options.starts < 1 || options.rounds < 0 || options.seconds < 1) {
    std::fprintf(stderr, "bench: missing or bad arguments\n");
    std::exit(2);
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  ::SetProcessDPIAware();  // real pixels, as the programs see them
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const Options options = ParseOptions(argc, argv);

  // Each program runs from a folder of its own; Tavirel's holds its password file.
  const std::wstring tavirelFolder = options.work + L"\\tavirel";
  const std::wstring lockFolder = options.work + L"\\lock";
  const std::wstring timersFolder = options.work + L"\\timers";
  ::CreateDirectoryW(options.work.c_str(), nullptr);
  if (!CopyInto(options.tavirel, tavirelFolder, L"Tavirel.exe") ||
      !CopyInto(options.lockBaseline, lockFolder, L"bench_lock_baseline.exe") ||
      !CopyInto(options.timerBaseline, timersFolder, L"bench_timer_baseline.exe") ||
      !WriteBytes(tavirelFolder + L"\\Zazived.ini", "abc\r\n")) {
    Fail("cannot prepare the work folder");
  }

  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  const std::vector<Probe> probes = PictureProbes(options.picture, width, height);

  // Start-up: one unmeasured start of each, then alternating starts, the
  // order swapped every other pair.
  const std::wstring tavirelExe = tavirelFolder + L"\\Tavirel.exe";
  const std::wstring lockExe = lockFolder + L"\\bench_lock_baseline.exe";
  Progress("bench: warming up\n");
  MeasureStart(tavirelExe, tavirelFolder, probes);
  MeasureStart(lockExe, lockFolder, probes);
  std::vector<StartFigures> tavirelStarts;
  std::vector<StartFigures> lockStarts;
  for (int i = 0; i < options.starts; ++i) {
    for (int j = 0; j < 2; ++j) {
      const bool tavirel = (i + j) % 2 == 0;
      const StartFigures figures = tavirel ? MeasureStart(tavirelExe, tavirelFolder, probes)
                                           : MeasureStart(lockExe, lockFolder, probes);
      (tavirel ? tavirelStarts : lockStarts).push_back(figures);
      Progress("bench: start %d/%d %s: %.0f ms\n", i + 1, options.starts,
               tavirel ? "Tavirel" : "baseline (a)", figures.ms);
    }
  }

  // CPU: rounds of one window of each setup, one program at a time: in each
  // state Tavirel and its two baselines, in an order that turns by one every
  // round, so that none of them always comes first.
  const struct {
    Setup setup;
    const char* name;
  } groups[2][3] = {{{Setup::TavirelLocked, "Tavirel locked"},
                     {Setup::TimersLocked, "baseline (b)"},
                     {Setup::VisibleTimersLocked, "baseline (c)"}},
                    {{Setup::TavirelUnlocked, "Tavirel unlocked"},
                     {Setup::TimersUnlocked, "baseline (b) unlocked"},
                     {Setup::VisibleTimersUnlocked, "baseline (c) unlocked"}}};
  std::map<Setup, std::vector<CpuFigures>> cpu;
  for (int round = 0; round < options.rounds; ++round) {
    for (const auto& group : groups) {
      for (int k = 0; k < 3; ++k) {
        const auto& [setup, name] = group[(k + round) % 3];
        if (setup == Setup::TavirelLocked) {
          // Two minutes locked: the first, at whose end the page opens, and the next.
          Progress("bench: round %d/%d, 2 x %d s of %s\n", round + 1, options.rounds,
                   options.seconds, name);
          const std::vector<CpuFigures> minutes = MeasureCpu(setup, 2, options, probes);
          cpu[Setup::TavirelLockedFirst].push_back(minutes[0]);
          cpu[Setup::TavirelLocked].push_back(minutes[1]);
        } else {
          Progress("bench: round %d/%d, %d s of %s\n", round + 1, options.rounds, options.seconds,
                   name);
          cpu[setup].push_back(MeasureCpu(setup, 1, options, probes).front());
        }
      }
    }
    Progress("bench: round %d/%d, %d s of nothing\n", round + 1, options.rounds, options.seconds);
    cpu[Setup::Nothing].push_back(MeasureCpu(Setup::Nothing, 1, options, probes).front());
  }
  Progress("bench: timer messages\n");
  const TimerMessageRates rates = MeasureTimerMessages(options, probes);

  const auto median = [](const auto& runs, auto field) {
    std::vector<double> values;
    for (const auto& run : runs) values.push_back(field(run));
    return Median(values);
  };
  const auto startMedian = [&](const std::vector<StartFigures>& runs, double StartFigures::*f) {
    return median(runs, [f](const StartFigures& s) { return s.*f; });
  };
  const auto cpuMedian = [&](Setup setup, int watchedIndex) {
    return median(cpu[setup], [watchedIndex](const CpuFigures& c) {
      return watchedIndex < 0 ? c.program : c.watched[static_cast<std::size_t>(watchedIndex)];
    });
  };

  std::printf("Counted: %s.\n\n", tavirelStarts.front().resourceSources.c_str());
  std::printf("| Figure | Tavirel | Baseline | Ratio |\n|---|---:|---:|---:|\n");
  const double tStart = startMedian(tavirelStarts, &StartFigures::ms);
  const double bStart = startMedian(lockStarts, &StartFigures::ms);
  // Each pair of starts ran back to back; the median of their ratios is less
  // moved by the machine getting busier or quieter during the run.
  std::vector<double> pairRatios;
  for (std::size_t i = 0; i < tavirelStarts.size(); ++i) {
    pairRatios.push_back(tavirelStarts[i].ms / lockStarts[i].ms);
  }
  std::printf(
      "| Start to lock window shown and painted, median of %d (ms) | %.0f | %.0f (a) | %s "
      "(pairs: %.2f) |\n",
      options.starts, tStart, bStart, Ratio(tStart, bStart).c_str(), Median(pairRatios));
  const double tPeak = startMedian(tavirelStarts, &StartFigures::peakWorkingSet);
  const double bPeak = startMedian(lockStarts, &StartFigures::peakWorkingSet);
  std::printf("| Peak working set | %s | %s (a) | +%s |\n", Mib(tPeak).c_str(), Mib(bPeak).c_str(),
              Mib(tPeak - bPeak).c_str());
  const double tPrivate = startMedian(tavirelStarts, &StartFigures::privateBytes);
  const double bPrivate = startMedian(lockStarts, &StartFigures::privateBytes);
  std::printf("| Private bytes (commit charge) | %s | %s (a) | +%s |\n", Mib(tPrivate).c_str(),
              Mib(bPrivate).c_str(), Mib(tPrivate - bPrivate).c_str());
  std::printf("| GDI objects | %s | %s (a) | |\n",
              Count(startMedian(tavirelStarts, &StartFigures::gdiObjects)).c_str(),
              Count(startMedian(lockStarts, &StartFigures::gdiObjects)).c_str());
  std::printf("| USER objects | %s | %s (a) | |\n",
              Count(startMedian(tavirelStarts, &StartFigures::userObjects)).c_str(),
              Count(startMedian(lockStarts, &StartFigures::userObjects)).c_str());

  WIN32_FILE_ATTRIBUTE_DATA exe{};
  if (::GetFileAttributesExW(options.tavirel.c_str(), GetFileExInfoStandard, &exe)) {
    std::printf("| Size of Tavirel.exe (bytes) | %lu | | |\n", exe.nFileSizeLow);
  }

  if (options.rounds == 0) return 0;  // start-up only
  const double secs = options.seconds;
  // A row of Tavirel's CPU against one baseline, (b) or (c).
  const auto cpuRow = [&](const char* what, Setup program, Setup baseline, const char* which,
                          int watchedIndex) {
    const double p = cpuMedian(program, watchedIndex);
    const double b = cpuMedian(baseline, watchedIndex);
    std::printf("| %s, median of %d (ms of CPU in %.0f s) | %.0f | %.0f %s | %s |\n", what,
                options.rounds, secs, p, b, which, Ratio(p, b).c_str());
  };
  // The rows of one process's CPU (-1: the program's) in each state, against both baselines.
  const auto cpuRows = [&](const std::string& of, int watchedIndex) {
    for (const auto& [baseline, which] :
         {std::pair{Setup::TimersLocked, "(b)"}, std::pair{Setup::VisibleTimersLocked, "(c)"}}) {
      cpuRow(("CPU of " + of + ", locked, first minute (page opens)").c_str(),
             Setup::TavirelLockedFirst, baseline, which, watchedIndex);
      cpuRow(("CPU of " + of + ", locked, second minute").c_str(), Setup::TavirelLocked, baseline,
             which, watchedIndex);
    }
    for (const auto& [baseline, which] : {std::pair{Setup::TimersUnlocked, "(b)"},
                                          std::pair{Setup::VisibleTimersUnlocked, "(c)"}}) {
      cpuRow(("CPU of " + of + ", unlocked").c_str(), Setup::TavirelUnlocked, baseline, which,
             watchedIndex);
    }
  };
  cpuRows("the program", -1);
  for (std::size_t i = 0; i < options.watched.size(); ++i) {
    const std::string& name = options.watched[i].second;
    const int w = static_cast<int>(i);
    cpuRows(name, w);
    std::printf("| CPU of %s with no program running (ms in %.0f s) | | %.0f | |\n", name.c_str(),
                secs, cpuMedian(Setup::Nothing, w));
  }
  std::printf(
      "\nTimer messages a second taken by Tavirel's thread (counted by a message hook, "
      "%d s each), against baseline (c)'s timers:\n\n",
      kTimerCountSeconds);
  std::printf("| State | Tavirel | Baseline (c) |\n|---|---:|---:|\n");
  std::printf("| Locked, monitor on | %.1f | %.1f |\n", rates.locked,
              1000.0 / 23 + 10 + 1000.0 / 555 + 3);
  std::printf("| Unlocked, monitor on | %.1f | 2 |\n", rates.unlocked);
  std::printf("| Unlocked, monitor off | %.1f | 1 |\n", rates.monitorOff);
  return 0;
}
