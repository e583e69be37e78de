#include "program/system/windows_api.h"

#include <iterator>
#include <vector>

namespace tavirel::win32 {

Text SystemMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  Text message;
  if (length > 0 && buffer) message = FromWide(buffer, length);
  if (buffer) ::LocalFree(buffer);
  // The system's texts end with a line end, which a message box would show.
  while (!message.empty() &&
         (message.back() == u'\r' || message.back() == u'\n' || message.back() == u' ')) {
    message.pop_back();
  }
  if (message.empty()) message = u"系统错误 " + DecimalText(error);
  return message;
}

Text WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  if (length <= 0) return Text();
  std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(window, buffer.data(), length + 1);
  buffer.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return FromWide(buffer);
}

bool RegisterWindowClass(HINSTANCE module, const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = module;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = name;
  return ::RegisterClassExW(&windowClass) != 0;
}

void* WindowObject(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    void* object = reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    return object;
  }
  return reinterpret_cast<void*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

namespace {

LRESULT CALLBACK GuardedControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto own = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(control, GWLP_USERDATA));
  switch (message) {
    case WM_CLOSE:
    case WM_CONTEXTMENU:
    case WM_SYSCOMMAND:  // the keyboard's go to its top-level window
    case kPopUpSystemMenu:
    // What the program sets once, as it makes the control, or never.
    case WM_SETREDRAW:  // clears or sets its visibility behind the program's back
    case EM_SETREADONLY:
    case EM_SETLIMITTEXT:
    case EM_SETPASSWORDCHAR:
      return 0;
    default:
      break;
  }
  return own ? ::CallWindowProcW(own, control, message, wParam, lParam)
             : ::DefWindowProcW(control, message, wParam, lParam);
}

}  // namespace

void GuardStandardControl(HWND control) {
  if (::GetWindowLongPtrW(control, GWLP_WNDPROC) ==
      reinterpret_cast<LONG_PTR>(&GuardedControlProc)) {
    return;
  }
  ::SetWindowLongPtrW(control, GWLP_USERDATA, ::GetWindowLongPtrW(control, GWLP_WNDPROC));
  ::SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GuardedControlProc));
}

StartedProcess StartProcess(const ProcessStart& start) {
  // CreateProcessW may write into the command line: it gets its own copy.
  std::vector<wchar_t> commandLine(start.commandLine.begin(), start.commandLine.end());
  commandLine.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (start.window != ProcessStart::Window::AsItChooses) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow =
        start.window == ProcessStart::Window::Minimized ? SW_SHOWMINIMIZED : SW_SHOWMINNOACTIVE;
  }
  SECURITY_ATTRIBUTES process{sizeof process, start.processSecurity, FALSE};
  SECURITY_ATTRIBUTES thread{sizeof thread, start.threadSecurity, FALSE};
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(start.program.empty() ? nullptr : start.program.c_str(), commandLine.data(),
                        start.processSecurity ? &process : nullptr,
                        start.threadSecurity ? &thread : nullptr, start.inheritHandles, 0, nullptr,
                        start.folder.empty() ? nullptr : start.folder.c_str(), &startup,
                        &started)) {
    return {nullptr, 0, ::GetLastError()};
  }
  ::CloseHandle(started.hThread);
  return {started.hProcess, started.dwProcessId, {}};
}

void ReportFailure(TextView what, TextView reason) noexcept {
  wchar_t line[512];
  std::size_t length = 0;
  const auto append = [&](TextView text) {
    for (const char16_t c : text) {
      if (length + 2 >= std::size(line)) return;  // room for the line end
      line[length++] = static_cast<wchar_t>(c);
    }
  };
  append(u"Tavirel: ");
  append(what);
  append(u": ");
  append(reason);
  line[length++] = L'\n';
  line[length] = L'\0';
  ::OutputDebugStringW(line);
}

std::wstring ProgramFileOf(HANDLE process) {
  wchar_t path[MAX_PATH * 2];
  DWORD length = static_cast<DWORD>(std::size(path));
  if (!::QueryFullProcessImageNameW(process, 0, path, &length)) return std::wstring();
  return std::wstring(path, length);
}

std::wstring ProgramFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // cut off: try a larger buffer
  }
}

std::wstring ProgramFolder() {
  const std::wstring path = ProgramFile();
  const std::size_t slash = path.find_last_of(L'\\');
  std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
  if (folder.size() == 2 && folder[1] == L':') folder.push_back(L'\\');
  return folder;
}

}  // namespace tavirel::win32
