#include "app/win32/guard.h"

#include <cstdint>
#include <cwchar>
#include <string>

namespace tavirel::win32 {

namespace {

constexpr wchar_t kGuardArgument[] = L"--tavirel-guard";
constexpr wchar_t kGuardWindowClass[] = L"TavirelGuard";
// Posted by the wait's callback when the guard process has ended.
constexpr UINT kGuardEndedMessage = WM_APP + 1;

// The two handle values after the guard's argument: the locked process, and
// the event it sets when unlocked. Nothing unless the arguments are exactly that.
bool ParseGuardArguments(const wchar_t* arguments, HANDLE& process, HANDLE& unlocked) {
  if (!arguments) return false;
  std::wstring text(arguments);
  const std::size_t length = std::wcslen(kGuardArgument);
  if (text.compare(0, length, kGuardArgument) != 0) return false;
  unsigned long long values[2] = {};
  std::size_t at = length;
  for (unsigned long long& value : values) {
    if (at >= text.size() || text[at] != L' ') return false;
    ++at;
    const std::size_t start = at;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
      value = value * 10 + static_cast<unsigned>(text[at] - L'0');
    }
    if (at == start || at - start > 19) return false;  // no number, or one beyond any handle
  }
  if (at != text.size()) return false;
  process = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(values[0]));
  unlocked = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(values[1]));
  return true;
}

// Starts the program file anew, in its own folder, with `arguments` after its name.
bool StartProgram(const std::wstring& arguments, BOOL inheritHandles, HANDLE* processOut) {
  const std::wstring program = ProgramFile();
  if (program.empty()) return false;
  const std::wstring folder = ProgramFolder();
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, inheritHandles, 0,
                        nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
    return false;
  }
  ::CloseHandle(started.hThread);
  if (processOut) {
    *processOut = started.hProcess;
  } else {
    ::CloseHandle(started.hProcess);
  }
  return true;
}

std::wstring HandleText(HANDLE handle) {
  std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
  std::wstring digits;
  do {
    digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

}  // namespace

bool IsGuardCommandLine(const wchar_t* arguments) {
  HANDLE process = nullptr;
  HANDLE unlocked = nullptr;
  return ParseGuardArguments(arguments, process, unlocked);
}

int RunGuard(const wchar_t* arguments) {
  HANDLE handles[2] = {};
  if (!ParseGuardArguments(arguments, handles[1], handles[0])) return 1;
  // Unlocked first: a process that was unlocked and then ended has set it,
  // and the lowest signalled handle is the one reported.
  switch (::WaitForMultipleObjects(2, handles, FALSE, INFINITE)) {
    case WAIT_OBJECT_0:
      return 0;
    case WAIT_OBJECT_0 + 1:
      return StartProgram(std::wstring(), FALSE, nullptr) ? 0 : 1;
    default:
      return 1;  // not handles this process was given
  }
}

Guard::Guard(HINSTANCE module, BackgroundThread& background)
    : module_(module), background_(background) {}

bool Guard::Ready() {
  if (!window_ && RegisterWindowClass(module_, kGuardWindowClass, &Guard::WindowProc)) {
    window_.reset(::CreateWindowExW(WS_EX_TOOLWINDOW, kGuardWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                    nullptr, nullptr, module_, this));
  }
  return static_cast<bool>(window_);
}

void Guard::Start() {
  if (locked_) return;
  locked_ = true;
  if (!Ready()) return;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  unlocked_.reset(::CreateEventW(&inherited, TRUE, FALSE, nullptr));
  Launch();
}

// A process that ends without this (while locked, by a WM_QUIT posted to it,
// say) leaves the guard untold: it starts the program again.
void Guard::Stop() {
  if (!locked_) return;
  locked_ = false;
  background_.Watch(nullptr, nullptr, 0);
  guard_.reset();
  if (unlocked_) ::SetEvent(unlocked_.get());
  unlocked_.reset();
}

void Guard::Launch() {
  if (!locked_ || sessionEnding_ || !unlocked_ || !window_) return;
  HANDLE self = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self,
                         SYNCHRONIZE, TRUE, 0)) {
    return;
  }
  const UniqueKernelObject ownHandle(self);  // the guard has its copy once started
  HANDLE process = nullptr;
  const std::wstring arguments =
      std::wstring(kGuardArgument) + L" " + HandleText(self) + L" " + HandleText(unlocked_.get());
  if (!StartProgram(arguments, TRUE, &process)) return;
  guard_.reset(process);
  background_.Watch(process, window_.get(), kGuardEndedMessage);
}

LRESULT CALLBACK Guard::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<Guard*>(WindowObject(window, message, lParam));
  if (self) {
    switch (message) {
      case kGuardEndedMessage:
        // Ended while the screen is locked: another one takes its place. A
        // message of a guard that was let go since is left alone.
        if (self->locked_ && self->guard_ &&
            ::WaitForSingleObject(self->guard_.get(), 0) == WAIT_OBJECT_0) {
          self->guard_.reset();
          self->Launch();
        }
        return 0;
      case WM_QUERYENDSESSION:
        // The session may end: a guard that ends with it is not replaced.
        self->sessionEnding_ = true;
        return TRUE;
      case WM_ENDSESSION:
        if (wParam) {
          self->Stop();  // the program goes with the session: nothing comes back
        } else {
          self->sessionEnding_ = false;
          if (self->locked_ && !self->guard_) self->Launch();
        }
        return 0;
      default:
        break;
    }
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tavirel::win32
