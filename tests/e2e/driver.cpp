#include "tests/e2e/driver.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <thread>

namespace tavirel::e2e {

// --- Text ---

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring WindowsPath(std::string_view path) {
  std::wstring wide = Widen(path);
  if (!wide.empty() && wide.front() == L'/') wide.insert(0, L"Z:");
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

// --- Waiting ---

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

void Pause(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

// --- Files ---

namespace {

// Removes the folder's content and the folder itself; false when something stayed.
bool RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  bool ok = true;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        ok = RemoveTree(path) && ok;
      } else {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ok = ::DeleteFileW(path.c_str()) && ok;
      }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  return ::RemoveDirectoryW(folder.c_str()) && ok;
}

}  // namespace

TempFolder::TempFolder(std::wstring_view prefix) {
  static std::atomic<unsigned> counter{0};
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  std::wstring base(temp, length);
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::wstring candidate = base + L"\\" + std::wstring(prefix) + L"-" +
                             std::to_wstring(::GetCurrentProcessId()) + L"-" +
                             std::to_wstring(counter++) + L"-" + std::to_wstring(::GetTickCount());
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = std::move(candidate);
      return;
    }
  }
}

TempFolder::~TempFolder() {
  Remove();
}

std::wstring TempFolder::File(std::wstring_view name) const {
  return path_ + L"\\" + std::wstring(name);
}

bool TempFolder::Remove() {
  if (path_.empty()) return true;
  // A program that has just ended may hold its own file for a moment.
  const bool removed = WaitUntil([&] { return RemoveTree(path_) || !FileExists(path_); }, 10s);
  if (removed) path_.clear();
  return removed;
}

bool WriteFileBytes(const std::wstring& path, std::string_view bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      bytes.empty() ||
      (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
       written == bytes.size());
  return ::CloseHandle(file) && ok;
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ::ReadFile(file, buffer, sizeof buffer, &read, nullptr)) && read > 0) {
    bytes.append(buffer, read);
  }
  ::CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

bool CopyFileTo(const std::wstring& from, const std::wstring& to) {
  return ::CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

bool FileExists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeFolders(const std::wstring& path) {
  if (path.empty() || FileExists(path)) return true;
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos && slash > 0) {
    const std::wstring parent = path.substr(0, slash);
    // "C:" is a drive, not a folder to create.
    if (!(parent.size() == 2 && parent[1] == L':') && !MakeFolders(parent)) return false;
  }
  return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// --- Processes ---

Process::~Process() {
  End();
  if (handle_) ::CloseHandle(handle_);
}

Process::Process(Process&& other) noexcept : handle_(other.handle_), id_(other.id_) {
  other.handle_ = nullptr;
  other.id_ = 0;
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    End();
    if (handle_) ::CloseHandle(handle_);
    handle_ = other.handle_;
    id_ = other.id_;
    other.handle_ = nullptr;
    other.id_ = 0;
  }
  return *this;
}

Process Process::Start(const std::wstring& exe, const std::wstring& workingFolder,
                       std::wstring* error) {
  std::wstring commandLine = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  Process process;
  if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &info)) {
    if (error) *error = L"CreateProcessW failed, error " + std::to_wstring(::GetLastError());
    return process;
  }
  ::CloseHandle(info.hThread);
  process.handle_ = info.hProcess;
  process.id_ = info.dwProcessId;
  return process;
}

bool Process::Running() const {
  return handle_ && ::WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT;
}

bool Process::WaitForExit(std::chrono::milliseconds timeout) const {
  return !handle_ ||
         ::WaitForSingleObject(handle_, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

std::optional<DWORD> Process::ExitCode() const {
  DWORD code = 0;
  if (!handle_ || Running() || !::GetExitCodeProcess(handle_, &code)) return std::nullopt;
  return code;
}

void Process::End() {
  if (!Running()) return;
  ::TerminateProcess(handle_, 1);
  WaitForExit(30s);
}

// --- Windows ---

namespace {

struct EnumState {
  DWORD processId = 0;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<EnumState*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == state->processId) state->windows.push_back(window);
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

std::wstring WideTextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
    return {};
  }
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied)) {
    return {};
  }
  text.resize(std::min<std::size_t>(copied, text.size() - 1));
  return text;
}

}  // namespace

std::vector<HWND> TopLevelWindows(DWORD processId) {
  EnumState state{processId, {}};
  ::EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&state));
  return state.windows;
}

std::vector<HWND> VisibleTopLevelWindows(DWORD processId) {
  std::vector<HWND> visible;
  for (HWND window : TopLevelWindows(processId)) {
    if (::IsWindowVisible(window)) visible.push_back(window);
  }
  return visible;
}

HWND FindTopLevelWindow(DWORD processId, std::wstring_view caption) {
  for (HWND window : TopLevelWindows(processId)) {
    if (WideTextOf(window) == caption) return window;
  }
  return nullptr;
}

std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> children;
  if (parent) ::EnumChildWindows(parent, &CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

HWND FindChild(HWND parent, std::wstring_view className, std::wstring_view text) {
  for (HWND child : Descendants(parent)) {
    if (SameIgnoringCase(ClassOf(child), className) && WideTextOf(child) == text) return child;
  }
  return nullptr;
}

std::vector<HWND> ChildrenOfClass(HWND parent, std::wstring_view className) {
  std::vector<HWND> found;
  for (HWND child : Descendants(parent)) {
    if (SameIgnoringCase(ClassOf(child), className)) found.push_back(child);
  }
  return found;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256];
  const int length = ::GetClassNameW(window, name, 256);
  return std::wstring(name, static_cast<std::size_t>(std::max(length, 0)));
}

std::string TextOf(HWND window) {
  return Utf8(WideTextOf(window));
}

std::optional<int> TextLengthOf(HWND window) {
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
    return std::nullopt;
  }
  return static_cast<int>(length);
}

bool HasExStyle(HWND window, DWORD exStyle) {
  return (static_cast<DWORD>(::GetWindowLongW(window, GWL_EXSTYLE)) & exStyle) == exStyle;
}

bool HasStyle(HWND window, DWORD style) {
  return (static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE)) & style) == style;
}

RECT WindowRectOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return r;
}

RECT ClientRectOnScreen(HWND window) {
  RECT r{};
  ::GetClientRect(window, &r);
  ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int Width(const RECT& r) {
  return r.right - r.left;
}

int Height(const RECT& r) {
  return r.bottom - r.top;
}

POINT Centre(const RECT& r) {
  return {r.left + Width(r) / 2, r.top + Height(r) / 2};
}

RECT MonitorRectOf(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcMonitor;
}

std::string Describe(const RECT& r) {
  char text[96];
  std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld) %ldx%ld", static_cast<long>(r.left),
                static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom),
                static_cast<long>(Width(r)), static_cast<long>(Height(r)));
  return text;
}

std::string Describe(HWND window) {
  if (!window) return "no window";
  DWORD processId = 0;
  ::GetWindowThreadProcessId(window, &processId);
  char handle[32];
  std::snprintf(handle, sizeof handle, "%p", static_cast<void*>(window));
  return std::string("window ") + handle + " class \"" + Utf8(ClassOf(window)) + "\" text \"" +
         TextOf(window) + "\" of process " + std::to_string(processId) + " at " +
         Describe(WindowRectOf(window)) + (::IsWindowVisible(window) ? ", visible" : ", hidden");
}

std::string NotOnTop(HWND window) {
  if (!::IsWindow(window)) return "the window does not exist";
  if (!HasExStyle(window, WS_EX_TOPMOST)) return "the window is not WS_EX_TOPMOST";
  for (HWND above = ::GetWindow(window, GW_HWNDPREV); above;
       above = ::GetWindow(above, GW_HWNDPREV)) {
    if (::IsWindowVisible(above) && !HasExStyle(above, WS_EX_TOPMOST)) {
      return "a window that is not topmost lies above it: " + Describe(above);
    }
  }
  return {};
}

HWND RootWindowAt(POINT point) {
  HWND hit = ::WindowFromPoint(point);
  return hit ? ::GetAncestor(hit, GA_ROOT) : nullptr;
}

HWND FocusOfThreadOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

ThreadWindow::ThreadWindow(std::function<HWND()> make) : make_(std::move(make)) {
  ready_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = ::CreateThread(nullptr, 0, &ThreadWindow::Run, this, 0, &threadId_);
  if (thread_) ::WaitForSingleObject(ready_, 10000);
}

ThreadWindow::~ThreadWindow() {
  if (thread_) {
    ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    ::WaitForSingleObject(thread_, 10000);
    ::CloseHandle(thread_);
  }
  if (ready_) ::CloseHandle(ready_);
}

DWORD WINAPI ThreadWindow::Run(void* param) {
  auto* self = static_cast<ThreadWindow*>(param);
  HWND window = self->make_();
  self->window_ = window;
  MSG message;
  ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists now
  ::SetEvent(self->ready_);
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  if (window) ::DestroyWindow(window);
  return 0;
}

TopmostWindow::TopmostWindow(const RECT& area)
    : ThreadWindow([area]() -> HWND {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = L"TavirelE2eTopmost";
        ::RegisterClassExW(&windowClass);  // fails harmlessly when registered before
        HWND window = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                        windowClass.lpszClassName, L"", WS_POPUP, area.left,
                                        area.top, Width(area), Height(area), nullptr, nullptr,
                                        windowClass.hInstance, nullptr);
        if (window) {
          ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        }
        return window;
      }) {}

// --- Input ---

namespace {

void Send(std::vector<INPUT> inputs) {
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_INSERT:
    case VK_DELETE:
    case VK_PRIOR:
    case VK_NEXT:
      input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
      break;
    default:
      break;
  }
  return input;
}

INPUT MouseInput(DWORD flags, LONG dx = 0, LONG dy = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.dwFlags = flags;
  return input;
}

// 0..65535 across the virtual screen, as absolute mouse input takes it.
LONG Normalized(LONG pixel, int origin, int extent) {
  if (extent <= 1) return 0;
  return static_cast<LONG>((static_cast<long long>(pixel - origin) * 65535 + (extent - 1) / 2) /
                           (extent - 1));
}

// Where and when the last click went: two clicks close together in time and
// place are a double-click, which is not what a test that clicks twice means.
struct LastClick {
  POINT point{};
  std::chrono::steady_clock::time_point time{};
  bool any = false;
};
LastClick lastClick;

void WaitOutDoubleClick(POINT point) {
  if (!lastClick.any) return;
  const bool close = std::abs(point.x - lastClick.point.x) <= ::GetSystemMetrics(SM_CXDOUBLECLK) &&
                     std::abs(point.y - lastClick.point.y) <= ::GetSystemMetrics(SM_CYDOUBLECLK);
  if (!close) return;
  const auto over = lastClick.time + std::chrono::milliseconds(::GetDoubleClickTime()) + 100ms;
  const auto now = std::chrono::steady_clock::now();
  if (now < over) std::this_thread::sleep_for(over - now);
}

}  // namespace

bool ClickAt(POINT point) {
  WaitOutDoubleClick(point);
  const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
  const DWORD at = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  const LONG x = Normalized(point.x, left, width);
  const LONG y = Normalized(point.y, top, height);
  Send({MouseInput(at, x, y)});
  const bool arrived = WaitUntil([&] {
    POINT now{};
    return ::GetCursorPos(&now) && std::abs(now.x - point.x) <= 1 && std::abs(now.y - point.y) <= 1;
  });
  if (!arrived) return false;
  // The button events carry the position too: a late pointer event of the
  // window system must not move the click elsewhere.
  Send({MouseInput(at | MOUSEEVENTF_LEFTDOWN, x, y), MouseInput(at | MOUSEEVENTF_LEFTUP, x, y)});
  lastClick = {point, std::chrono::steady_clock::now(), true};
  return true;
}

bool MouseAt(POINT point, const std::vector<DWORD>& buttons) {
  const bool leftPress = std::any_of(buttons.begin(), buttons.end(), [](DWORD button) {
    return (button & MOUSEEVENTF_LEFTDOWN) != 0;
  });
  if (leftPress) WaitOutDoubleClick(point);
  const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  const DWORD at = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  const LONG x = Normalized(point.x, left, ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
  const LONG y = Normalized(point.y, top, ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
  Send({MouseInput(at, x, y)});
  const bool arrived = WaitUntil([&] {
    POINT now{};
    return ::GetCursorPos(&now) && std::abs(now.x - point.x) <= 1 && std::abs(now.y - point.y) <= 1;
  });
  if (!arrived) return false;
  std::vector<INPUT> events;
  for (const DWORD button : buttons) events.push_back(MouseInput(at | button, x, y));
  if (!events.empty()) Send(std::move(events));
  if (leftPress) lastClick = {point, std::chrono::steady_clock::now(), true};
  return true;
}

bool Click(HWND control) {
  if (!::IsWindowVisible(control)) return false;
  const POINT centre = Centre(WindowRectOf(control));
  if (::WindowFromPoint(centre) != control) return false;
  return ClickAt(centre);
}

void Type(std::wstring_view text, std::chrono::milliseconds pace) {
  bool first = true;
  for (const wchar_t c : text) {
    if (!first) std::this_thread::sleep_for(pace);
    first = false;
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wScan = c;
    down.ki.dwFlags = KEYEVENTF_UNICODE;
    INPUT up = down;
    up.ki.dwFlags |= KEYEVENTF_KEYUP;
    Send({down, up});
  }
}

void PressChord(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (const WORD key : keys) inputs.push_back(KeyInput(key, false));
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
    inputs.push_back(KeyInput(*key, true));
  }
  Send(std::move(inputs));
}

void Press(WORD key) {
  PressChord({key});
}

}  // namespace tavirel::e2e
