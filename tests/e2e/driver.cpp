/*
 * Win32 helpers that the end-to-end tests build on: UTF-8/UTF-16 conversion, polling waits,
 * temporary folders and file I/O, starting, finding and ending processes, reading the windows of
 * another process, and synthetic mouse and keyboard input through SendInput. Most checks poll.
 * WaitUntil evaluates a condition every 20 ms until it holds or a deadline passes, and
 * ClickUntilItTakes, TempFolder::Remove and WriteFileWhenFree are built on it. Window text is read
 * with timed SendMessageTimeout calls, so a hung target costs at most a few seconds. Mouse input
 * shares one piece of state, the last left click, which is used to space clicks so two clicks are
 * not read as a double-click.
 */
#include "tests/e2e/driver.h"

// After <windows.h>, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <thread>
#include <utility>

namespace tavirel::e2e {

// --- Text ---

std::wstring Widen(std::string_view utf8) {
  // The empty case is answered here without calling the conversion API.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call, with a null buffer, asks for the UTF-16 length. The second call fills exactly
  // that many units. No terminator is written, because the input size is given explicitly.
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
  // A path that starts with a slash is placed on drive Z:, and then every slash becomes a
  // backslash: "/tmp/a" becomes "Z:\tmp\a".
  if (!wide.empty() && wide.front() == L'/') wide.insert(0, L"Z:");
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

// --- Waiting ---

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  // The condition is checked before the deadline, so it runs at least once even with a zero
  // timeout. A 50 ms timeout gives about three or four checks.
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
  // Failures accumulate in `ok`. The recursive call is written first, so a folder is still cleared
  // after an earlier entry failed.
  bool ok = true;
  for (const FolderEntry& entry : FindFiles(folder + L"\\*")) {
    const std::wstring path = folder + L"\\" + entry.name;
    if (entry.folder) {
      ok = RemoveTree(path) && ok;
    } else {
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      ok = ::DeleteFileW(path.c_str()) && ok;
    }
  }
  // RemoveDirectoryW is called before `ok` is tested, so the folder is always attempted.
  return ::RemoveDirectoryW(folder.c_str()) && ok;
}

}  // namespace

TempFolder::TempFolder(std::wstring_view prefix) {
  // The counter is shared by every TempFolder in this process. Together with the process id and
  // the tick count, it gives names that differ between folders, runs and concurrent test
  // processes.
  static std::atomic<unsigned> counter{0};
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  std::wstring base(temp, length);
  // GetTempPathW ends its result with a backslash. Dropping it lets the join below add exactly
  // one.
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  // Up to 1000 names are tried. If every CreateDirectoryW fails, path_ stays empty, File gives
  // paths under the root, and Remove does nothing.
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
  // path_ is cleared only on success, so the destructor's call tries again after a failed Remove.
  if (removed) path_.clear();
  return removed;
}

bool WriteFileBytes(const std::wstring& path, std::string_view bytes) {
  // Share mode 0 opens the file exclusively, and CREATE_ALWAYS truncates an existing file. While
  // another process holds the file, the open fails, and WriteFileWhenFree retries it.
  UniqueFile file(ValidOrNull(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!file) return false;
  DWORD written = 0;
  // Empty `bytes` skip WriteFile, which still leaves a file of zero length.
  const bool ok =
      bytes.empty() ||
      (::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
       written == bytes.size());
  // Closing is where a write can still fail: its result counts.
  return ::CloseHandle(file.release()) && ok;
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
  // These share flags let the file be read while another process has it open for writing or
  // deleting.
  const UniqueFile file(ValidOrNull(::CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD read = 0;
  bool ok = true;
  // ReadFile succeeding with 0 bytes read marks the end of the file. A failed read discards
  // everything read so far.
  while ((ok = ::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) && read > 0) {
    bytes.append(buffer, read);
  }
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
  // An existing path counts as done even when it is a file.
  if (path.empty() || FileExists(path)) return true;
  const std::size_t slash = path.find_last_of(L"\\/");
  // `slash > 0` leaves a path whose only separator is the first character to CreateDirectoryW.
  if (slash != std::wstring::npos && slash > 0) {
    const std::wstring parent = path.substr(0, slash);
    // "C:" is a drive, not a folder to create.
    if (!(parent.size() == 2 && parent[1] == L':') && !MakeFolders(parent)) return false;
  }
  // ERROR_ALREADY_EXISTS is accepted, so a folder that appears between the existence check and
  // this call still counts as made.
  return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

bool WriteFileWhenFree(const std::wstring& path, std::string_view bytes) {
  // The write is retried with WaitUntil's default patience while the exclusive open fails.
  return WaitUntil([&] { return WriteFileBytes(path, bytes); });
}

bool SetReadOnly(const std::wstring& path, bool readOnly) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // Only the read-only bit changes; every other attribute is kept.
  const DWORD wanted = readOnly ? attributes | FILE_ATTRIBUTE_READONLY
                                : attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  return ::SetFileAttributesW(path.c_str(), wanted) != 0;
}

std::vector<FolderEntry> FindFiles(const std::wstring& pattern) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW found;
  // A pattern that matches nothing gives an empty list.
  const UniqueFind search(ValidOrNull(::FindFirstFileW(pattern.c_str(), &found)));
  if (!search) return entries;
  do {
    const std::wstring name = found.cFileName;
    // The "." and ".." entries are skipped, so RemoveTree never recurses into the folder itself or
    // its parent.
    if (name == L"." || name == L"..") continue;
    entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (::FindNextFileW(search.get(), &found));
  return entries;
}

// --- Processes ---

Process::Process(Process&& other) noexcept
    : handle_(std::move(other.handle_)), id_(std::exchange(other.id_, 0)) {}

// Before taking over the other process, this ends the process the object holds, so a move-assign
// terminates a running program.
Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    End();
    handle_ = std::move(other.handle_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

Process Process::Start(const std::wstring& exe, const std::wstring& workingFolder,
                       std::wstring* error) {
  // CreateProcessW may write into its command-line buffer, so a mutable string is passed through
  // data(). The executable's path is quoted so spaces in it survive.
  std::wstring commandLine = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  Process process;
  if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &info)) {
    // On failure the returned Process has no handle, so Running reports false and WaitForExit
    // reports true.
    if (error) *error = L"CreateProcessW failed, error " + std::to_wstring(::GetLastError());
    return process;
  }
  // The thread handle is held only so that it is closed on return.
  const UniqueKernelObject thread(info.hThread);
  process.handle_.reset(info.hProcess);
  process.id_ = info.dwProcessId;
  return process;
}

Process Process::Open(DWORD id) {
  Process process;
  // The rights cover TerminateProcess, exit-code queries and waiting on the handle. On failure the
  // id stays 0.
  process.handle_.reset(::OpenProcess(
      PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id));
  if (process.handle_) process.id_ = id;
  return process;
}

namespace {

// The path as the system spells it in full, for comparing two spellings.
std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH];
  const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  // When the call fails or the full path would not fit, the path is returned as given.
  if (length == 0 || length >= MAX_PATH) return path;
  wchar_t longer[MAX_PATH];
  // GetLongPathNameW expands 8.3 short names, so two spellings of one file compare equal. It fails
  // for a path that does not exist, and then the full path is kept.
  const DWORD longLength = ::GetLongPathNameW(full, longer, MAX_PATH);
  return longLength == 0 || longLength >= MAX_PATH ? std::wstring(full, length)
                                                   : std::wstring(longer, longLength);
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  // The comparison is ordinal and ignores case (TRUE).
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::vector<DWORD> ProcessesOf(const std::wstring& exe) {
  std::vector<DWORD> found;
  const std::wstring wanted = FullPath(exe);
  const UniqueKernelObject snapshot(ValidOrNull(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)));
  if (!snapshot) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    // Processes this one may not open are skipped.
    const UniqueKernelObject process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (!process) continue;
    wchar_t image[MAX_PATH];
    // `length` goes in as the buffer's capacity and comes out as the number of characters written.
    DWORD length = MAX_PATH;
    if (::QueryFullProcessImageNameW(process.get(), 0, image, &length) &&
        SamePath(FullPath(std::wstring(image, length)), wanted)) {
      found.push_back(entry.th32ProcessID);
    }
  }
  return found;
}

std::optional<DWORD> ParentOf(DWORD id) {
  const UniqueKernelObject snapshot(ValidOrNull(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)));
  if (!snapshot) return std::nullopt;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    // An id that is missing from the snapshot gives nullopt.
    if (entry.th32ProcessID == id) return entry.th32ParentProcessID;
  }
  return std::nullopt;
}

bool EndAllOf(const std::wstring& exe) {
  int quietLooks = 0;
  // Success needs three looks in a row, 100 ms apart, that find nothing running. Any sighting
  // resets the count, so a program that restarts itself keeps the loop going, up to 200 looks.
  for (int look = 0; look < 200 && quietLooks < 3; ++look) {
    const std::vector<DWORD> running = ProcessesOf(exe);
    if (running.empty()) {
      ++quietLooks;
      Pause(100ms);
      continue;
    }
    quietLooks = 0;
    // Each End waits up to 30 s for its process to exit.
    for (const DWORD id : running) Process::Open(id).End();
  }
  return quietLooks >= 3;
}

bool Process::Running() const {
  // A zero timeout polls without blocking. WAIT_TIMEOUT means the process has not exited.
  return handle_ && ::WaitForSingleObject(handle_.get(), 0) == WAIT_TIMEOUT;
}

bool Process::WaitForExit(std::chrono::milliseconds timeout) const {
  // A Process without a handle counts as exited.
  return !handle_ ||
         ::WaitForSingleObject(handle_.get(), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

std::optional<DWORD> Process::ExitCode() const {
  DWORD code = 0;
  // The Running check keeps a live process's placeholder code from being reported as an exit code.
  if (!handle_ || Running() || !::GetExitCodeProcess(handle_.get(), &code)) return std::nullopt;
  return code;
}

void Process::End() {
  if (!Running()) return;
  ::TerminateProcess(handle_.get(), 1);
  WaitForExit(30s);
}

// --- Windows ---

namespace {

struct EnumState {
  DWORD processId = 0;
  std::vector<HWND> windows;
};

// EnumWindows' callback: keeps the windows of state's process.
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
  // `param` is the EnumState that TopLevelWindows passes in.
  auto* state = reinterpret_cast<EnumState*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == state->processId) state->windows.push_back(window);
  // Returning TRUE keeps the enumeration going over every top-level window.
  return TRUE;
}

// EnumChildWindows' callback: keeps every window.
BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
  // EnumChildWindows visits all descendants, not only direct children, so every finder searches
  // the whole tree.
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

// The window's text as another process reads it; empty when it does not answer.
std::wstring WideTextOf(HWND window) {
  DWORD_PTR length = 0;
  // The timed sends make a hung window give empty text instead of blocking. The extra unit leaves
  // room for the terminator that WM_GETTEXT writes.
  if (!SendWithin(window, WM_GETTEXTLENGTH, 0, 0, &length)) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendWithin(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                  &copied)) {
    return {};
  }
  // The copied count excludes the terminator. The min keeps the resize within the buffer if a
  // window reports more.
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
    // The caption must match exactly, case included. The first matching window found is returned.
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
    // The class name is compared ignoring case, and the text exactly.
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

std::vector<HWND> DialogBoxes(DWORD processId, std::wstring_view caption) {
  std::vector<HWND> boxes;
  for (HWND window : VisibleTopLevelWindows(processId)) {
    // "#32770" is the system dialog class. An empty caption accepts every visible dialog of the
    // process.
    if (ClassOf(window) == L"#32770" && (caption.empty() || WideTextOf(window) == caption)) {
      boxes.push_back(window);
    }
  }
  return boxes;
}

bool SendWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result) {
  DWORD_PTR ignored = 0;
  // SMTO_ABORTIFHUNG returns at once for a window the system considers hung. Otherwise the call
  // waits up to 5 s. Callers may pass no result pointer.
  return ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000,
                               result ? result : &ignored) != 0;
}

bool Answers(HWND window) {
  // WM_NULL does nothing, so success only shows that the window's thread is processing messages.
  return SendWithin(window, WM_NULL, 0, 0);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256];
  const int length = ::GetClassNameW(window, name, 256);
  // GetClassNameW returns 0 on failure, which gives an empty name.
  return std::wstring(name, static_cast<std::size_t>(std::max(length, 0)));
}

std::string TextOf(HWND window) {
  return Utf8(WideTextOf(window));
}

std::optional<int> TextLengthOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendWithin(window, WM_GETTEXTLENGTH, 0, 0, &length)) return std::nullopt;
  // nullopt means the window did not answer, which is distinct from a length of 0.
  return static_cast<int>(length);
}

bool HasExStyle(HWND window, DWORD exStyle) {
  // Every bit of `exStyle` must be set. When several are asked for, one alone is not enough.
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
  // Integer halves round down: (0,0)-(5,5) gives (2,2).
  return {r.left + Width(r) / 2, r.top + Height(r) / 2};
}

RECT MonitorRectOf(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcMonitor;
}

namespace {

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, RECT*, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (::GetMonitorInfoW(monitor, &info)) {
    reinterpret_cast<std::vector<RECT>*>(list)->push_back(info.rcMonitor);
  }
  return TRUE;
}

}  // namespace

std::vector<RECT> Monitors() {
  std::vector<RECT> monitors;
  ::EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

std::string Describe(const RECT& r) {
  char text[96];
  std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld) %ldx%ld", static_cast<long>(r.left),
                static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom),
                static_cast<long>(Width(r)), static_cast<long>(Height(r)));
  // For example, "(0,0)-(1920,1080) 1920x1080".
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
  // This walks every window above it in the Z-order. A visible window above it without
  // WS_EX_TOPMOST means it is not on top. An empty string means it is on top.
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
  // GA_ROOT turns a child control under the point into its top-level window.
  return hit ? ::GetAncestor(hit, GA_ROOT) : nullptr;
}

HWND FocusOfThreadOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // This reports the focus within the window's own GUI thread, whether or not that thread is in
  // the foreground. It is null when the query fails or nothing there has focus.
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

std::string WhatLiesUnder(HWND control) {
  return "under its middle lies " + Describe(::WindowFromPoint(Centre(WindowRectOf(control))));
}

namespace {

// The part of the window's frame at a screen point, as WM_NCHITTEST tells it.
LRESULT HitTest(HWND window, POINT point) {
  DWORD_PTR part = HTNOWHERE;
  // WM_NCHITTEST takes screen coordinates packed as signed 16-bit values, so negative coordinates
  // on monitors left of or above the primary survive the packing.
  const LPARAM at = MAKELPARAM(static_cast<short>(point.x), static_cast<short>(point.y));
  // A window that does not answer counts as HTNOWHERE.
  if (!SendWithin(window, WM_NCHITTEST, 0, at, &part)) return HTNOWHERE;
  return static_cast<LRESULT>(part);
}

}  // namespace

std::optional<POINT> CaptionPartCentre(HWND window, LRESULT part) {
  const RECT frame = WindowRectOf(window);
  const RECT client = ClientRectOnScreen(window);
  // The middle of the positions in [from, to) where `at` is over the part.
  const auto middleOfPart = [&](LONG from, LONG to, auto at) -> std::optional<LONG> {
    std::optional<LONG> first;
    LONG last = 0;
    for (LONG i = from; i < to; ++i) {
      if (HitTest(window, at(i)) != part) continue;
      if (!first) first = i;
      last = i;
    }
    if (!first) return std::nullopt;
    // The middle of the first and last hits: hits from 10 to 20 give 15. A part that is not
    // contiguous is treated as one span from its first to its last hit.
    return (*first + last) / 2;
  };
  // Across the caption's middle, which lies between the frame's top and the
  // client area, then down through the middle of the part found there.
  const LONG row = (frame.top + client.top) / 2;
  // Each position costs one timed WM_NCHITTEST, so a scan sends one message per pixel of the
  // frame's width.
  const std::optional<LONG> column = middleOfPart(frame.left, frame.right, [&](LONG x) {
    return POINT{x, row};
  });
  if (!column) return std::nullopt;
  const std::optional<LONG> middle = middleOfPart(frame.top, client.top, [&](LONG y) {
    return POINT{*column, y};
  });
  if (!middle) return std::nullopt;
  return POINT{*column, *middle};
}

// The window is checked at least once even for a zero duration, then about every 5 ms.
bool StaysHidden(HWND window, std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  do {
    if (::IsWindowVisible(window)) return false;
    Pause(5ms);
  } while (std::chrono::steady_clock::now() < end);
  return true;
}

ThreadWindow::ThreadWindow(std::function<HWND()> make) : make_(std::move(make)) {
  // A manual-reset event. Run sets it once the window exists and the thread's queue is ready.
  ready_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  thread_.reset(::CreateThread(nullptr, 0, &ThreadWindow::Run, this, 0, &threadId_));
  // The constructor waits up to 10 s for Run to signal.
  if (thread_) ::WaitForSingleObject(ready_.get(), 10000);
}

ThreadWindow::~ThreadWindow() {
  // WM_QUIT ends Run's message loop. Run's own UniqueWindow then destroys the window on the thread
  // that made it.
  if (thread_) {
    ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    ::WaitForSingleObject(thread_.get(), 10000);
  }
}

DWORD WINAPI ThreadWindow::Run(void* param) {
  auto* self = static_cast<ThreadWindow*>(param);
  // Destroyed here on leaving, by the thread that made it.
  const UniqueWindow window(self->make_());
  // window_ is set before the event, so the constructor's caller sees it once the wait returns.
  self->window_ = window.get();
  MSG message;
  ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists now
  ::SetEvent(self->ready_.get());
  // The queue must exist before `ready_` is set, or the destructor's PostThreadMessageW could be
  // lost. GetMessageW returns 0 for WM_QUIT and -1 on error, and both end the loop.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}

TopmostWindow::TopmostWindow(const RECT& area)
    : ThreadWindow([area]() -> HWND {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        // DefWindowProcW gives the window default behaviour only. It is a black, inert cover.
        windowClass.lpfnWndProc = &::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = L"TavirelE2eTopmost";
        ::RegisterClassExW(&windowClass);  // fails harmlessly when registered before
        // WS_EX_NOACTIVATE keeps it from taking focus when clicked, and WS_EX_TOOLWINDOW keeps it
        // off the taskbar.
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

// Gives the input events to the system at once, as SendInput takes them.
void Send(std::vector<INPUT> inputs) {
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// A key's press or release by its virtual-key code, with its scan code.
INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  // The scan code is sent along with the virtual-key code for programs that read it.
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
    case VK_LWIN:
    case VK_RWIN:
      // These keys belong to the extended set. Without the flag, the system may take them for
      // their keypad twins.
      input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
      break;
    default:
      break;
  }
  return input;
}

// A mouse event with these MOUSEEVENTF_ flags at (dx, dy).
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
  // An extent of 0 or 1 maps to 0, which avoids dividing by zero.
  if (extent <= 1) return 0;
  // This rounds to the nearest step, so the first pixel maps to 0 and the last pixel (origin +
  // extent - 1) maps to 65535.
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
// Shared by every click made by this test process.
LastClick lastClick;

void WaitOutDoubleClick(POINT point) {
  if (!lastClick.any) return;
  // "Close" means within the system's double-click rectangle around the last left click.
  const bool close = std::abs(point.x - lastClick.point.x) <= ::GetSystemMetrics(SM_CXDOUBLECLK) &&
                     std::abs(point.y - lastClick.point.y) <= ::GetSystemMetrics(SM_CYDOUBLECLK);
  if (!close) return;
  // The wait lasts the system double-click time plus a 100 ms margin from the last click.
  const auto over = lastClick.time + std::chrono::milliseconds(::GetDoubleClickTime()) + 100ms;
  const auto now = std::chrono::steady_clock::now();
  if (now < over) std::this_thread::sleep_for(over - now);
}

}  // namespace

bool ClickAt(POINT point) {
  return MouseAt(point, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
}

bool DoubleClickAt(POINT point) {
  return MouseAt(
      point, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
}

bool RightClickAt(POINT point) {
  return MouseAt(point, {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP});
}

bool MouseAt(POINT point, const std::vector<DWORD>& buttons) {
  // Only left presses are spaced out and recorded, because the double-click check in
  // WaitOutDoubleClick applies to them.
  const bool leftPress = std::any_of(buttons.begin(), buttons.end(), [](DWORD button) {
    return (button & MOUSEEVENTF_LEFTDOWN) != 0;
  });
  if (leftPress) WaitOutDoubleClick(point);
  const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  // Absolute coordinates over the whole virtual desktop, so points on any monitor can be reached.
  const DWORD at = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  const LONG x = Normalized(point.x, left, ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
  const LONG y = Normalized(point.y, top, ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
  Send({MouseInput(at, x, y)});
  // The buttons are pressed only after the cursor is within 1 pixel of the point. A cursor that
  // never arrives gives false, with no button sent.
  const bool arrived = WaitUntil([&] {
    POINT now{};
    return ::GetCursorPos(&now) && std::abs(now.x - point.x) <= 1 && std::abs(now.y - point.y) <= 1;
  });
  if (!arrived) return false;
  // The button events carry the position too: a late pointer event of the
  // window system must not move them elsewhere.
  std::vector<INPUT> events;
  for (const DWORD button : buttons) events.push_back(MouseInput(at | button, x, y));
  if (!events.empty()) Send(std::move(events));
  // The time is recorded after sending, so the next spacing counts from this click.
  if (leftPress) lastClick = {point, std::chrono::steady_clock::now(), true};
  return true;
}

bool Click(HWND control) {
  if (!::IsWindowVisible(control)) return false;
  const POINT centre = Centre(WindowRectOf(control));
  // A window covering the centre makes the click refuse, so it never lands on the wrong window.
  if (::WindowFromPoint(centre) != control) return false;
  return ClickAt(centre);
}

bool ClickUntilItTakes(HWND control, const std::function<bool()>& effect, int* lost) {
  // A null `effect` is never done, so the click itself has to land.
  const auto done = [&] { return effect && effect(); };
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Click is retried while the control is hidden or covered, unless the effect already showed.
    // There are up to 3 attempts, each waiting 5 s for the effect. `lost` counts clicks that came
    // to nothing.
    if (!WaitUntil([&] { return done() || Click(control); })) return false;
    if (!effect) return true;
    if (WaitUntil(effect, 5s)) return true;
    if (lost) ++*lost;
  }
  return false;
}

void Type(std::wstring_view text, std::chrono::milliseconds pace) {
  bool first = true;
  for (const wchar_t c : text) {
    // The pause comes between characters, never before the first.
    if (!first) std::this_thread::sleep_for(pace);
    first = false;
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    // KEYEVENTF_UNICODE sends the UTF-16 unit itself, independent of the keyboard layout. A
    // character outside the BMP goes as its two surrogates.
    down.ki.wScan = c;
    down.ki.dwFlags = KEYEVENTF_UNICODE;
    INPUT up = down;
    up.ki.dwFlags |= KEYEVENTF_KEYUP;
    Send({down, up});
  }
}

void PressChord(const std::vector<WORD>& keys) {
  std::vector<INPUT> inputs;
  for (const WORD key : keys) inputs.push_back(KeyInput(key, false));
  // Keys are released in reverse order: {VK_CONTROL, VK_SHIFT, 'X'} sends Ctrl, Shift and X down,
  // then X, Shift and Ctrl up, in one SendInput.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) inputs.push_back(KeyInput(*key, true));
  Send(std::move(inputs));
}

void Press(WORD key) {
  PressChord({key});
}

}  // namespace tavirel::e2e
