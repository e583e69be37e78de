// The one place the Windows headers come in. Every file of the Windows host
// includes this instead of <windows.h>, so that the Host interface's own
// names (DeleteFile, ReplaceFile) are not renamed by the headers' macros in
// some files and not in others.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <oleauto.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <wincodec.h>
// clang-format on

#undef DeleteFile
#undef ReplaceFile

#include <cstdint>
#include <optional>
#include <string>

#include "forms/text.h"

namespace tavirel::win32 {

// wchar_t is a UTF-16 code unit on Windows, as char16_t is.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline std::wstring Wide(TextView text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

inline Text FromWide(const wchar_t* chars, std::size_t length) {
  return Text(reinterpret_cast<const char16_t*>(chars), length);
}

inline Text FromWide(const std::wstring& text) {
  return FromWide(text.data(), text.size());
}

// The system's text for an error code, without its line end; a generic text
// naming the code when the system has none.
Text SystemMessage(DWORD error);

// The text of a window: a caption, a label's text or an edit box's content.
Text WindowText(HWND window);

// The full path of this process's program file; empty when the system does not say.
std::wstring ProgramFile();
// The full path of another process's program file, from a handle with
// PROCESS_QUERY_LIMITED_INFORMATION; empty when the system does not say.
std::wstring ProgramFileOf(HANDLE process);

// The folder of the program file, as a path that names it on its own (a
// drive's root keeps its backslash: "C:" alone would be drive C's current
// folder); empty when the system does not say.
std::wstring ProgramFolder();

// Registers a window class of this program: the arrow cursor and no
// background brush (its windows paint their whole background themselves).
bool RegisterWindowClass(HINSTANCE module, const wchar_t* name, WNDPROC procedure);

// The object a window was made for (CreateWindowEx's last argument), from its
// WM_NCCREATE on, to its window procedure; null before. It stays with the
// window to its end: a WM_NCDESTROY that another program sends does not end
// a window, and must not part it from its object.
void* WindowObject(HWND window, UINT message, LPARAM lParam);

// A standard control of the program's (a button, a label, an edit box, in a
// form or a box) closes only with its window and shows no menu, context or
// system menu, whatever it is sent: DefWindowProc destroys any window sent WM_CLOSE, a
// child too, so that another program could take the unlock box away; and an
// edit box's context menu runs a loop that keeps every key typed until it
// closes, while the keys do all it offers (Ctrl+Z, X, C, V, A). Nor is it
// made read-only, shorter, shown in clear or hidden (WM_SETREDRAW) any
// more: wrapped once the program has made and set it up. Its window
// procedure is wrapped, the control's own kept in its GWLP_USERDATA.
void GuardStandardControl(HWND control);

// The message by which DefWindowProc shows a window's system menu where it
// is told (Alt+Space sends it); not in the SDK's headers.
inline constexpr UINT kPopUpSystemMenu = 0x0313;

// How StartProcess starts a program.
struct ProcessStart {
  std::wstring program;      // the program file; empty: the first word of the command line
  std::wstring commandLine;  // as the program sees it, its own name first
  std::wstring folder;       // its current folder; empty: this process's
  bool inheritHandles = false;
  // Its first window as the program chooses, or minimized, with the
  // keyboard or without it.
  enum class Window { AsItChooses, Minimized, MinimizedWithoutFocus };
  Window window = Window::AsItChooses;
  // The descriptors of its process and its first thread; the system's
  // defaults when null.
  PSECURITY_DESCRIPTOR processSecurity = nullptr;
  PSECURITY_DESCRIPTOR threadSecurity = nullptr;
};
// Starts a process and returns its handle (the thread's is closed), or the
// system's reason why it could not.
struct StartedProcess {
  HANDLE process = nullptr;  // the caller's to close
  DWORD id = 0;
  DWORD error = ERROR_SUCCESS;  // when `process` is null
};
StartedProcess StartProcess(const ProcessStart& start);

// The one place where the program says that something went wrong that the
// user is not told of (a defence of the lock that could not be set up, a
// handler that failed): a line on the debugger's output. It allocates
// nothing and throws nothing (a long line is cut short), so that it can
// report a failure to allocate.
void ReportFailure(TextView what, TextView reason) noexcept;

// The edge of a procedure that Windows calls (a window or dialog procedure,
// a hook, an enumeration, timer or thread procedure): `body`'s result, or,
// should it throw, the failure reported as `where` and `fallback`'s result.
// Nothing thrown may unwind through the system's code, which does not
// expect it: the process would end, or worse, go on in a broken state.
template <typename Body, typename Fallback>
auto AtTheEdge(TextView where, Body&& body, Fallback&& fallback) noexcept -> decltype(fallback()) {
  try {
    return body();
  } catch (...) {
    ReportFailure(where, u"it failed");
    return fallback();
  }
}

}  // namespace tavirel::win32
