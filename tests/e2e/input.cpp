#include "tests/e2e/input.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/e2e/text.h"
#include "tests/e2e/unix_side.h"
#include "tests/e2e/waiting.h"
#include "tests/e2e/window_queries.h"

namespace tavirel::e2e {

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
  // The button events carry the position too: a late pointer event of the
  // window system must not move them elsewhere.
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

bool ClickUntilItTakes(HWND control, const std::function<bool()>& effect, int* lost) {
  const auto done = [&] { return effect && effect(); };
  for (int attempt = 0; attempt < 3; ++attempt) {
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

bool TypeAtTheKeyboard(std::string_view text, std::chrono::milliseconds pace) {
  if (!RunningUnderWine()) {
    Type(Widen(text), pace);
    return true;
  }
  wchar_t display[256] = {};
  if (::GetEnvironmentVariableW(L"DISPLAY", display, 256) == 0) return false;
  wchar_t temporary[MAX_PATH] = {};
  if (::GetTempPathW(MAX_PATH, temporary) == 0) return false;
  static int typings = 0;
  const std::wstring done = std::wstring(temporary) + L"tavirel-e2e-typed-" +
                            std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(++typings);
  ::DeleteFileW(done.c_str());
  const std::string doneOnUnix = UnixPath(done);
  if (doneOnUnix.empty()) return false;
  // xdotool's own pace between keys is 12 ms.
  const auto delay = std::max<std::chrono::milliseconds::rep>(pace.count(), 12);
  const std::string command = "DISPLAY=" + ShellQuoted(Utf8(display)) + " xdotool type --delay " +
                              std::to_string(delay) + " -- " + ShellQuoted(std::string(text)) +
                              " && touch " + ShellQuoted(doneOnUnix);
  if (!RunUnixShell(command)) return false;
  const bool typed =
      WaitUntil([&] { return ::GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES; });
  ::DeleteFileW(done.c_str());
  return typed;
}

void PressChord(const std::vector<WORD>& keys) {
  std::vector<INPUT> inputs;
  for (const WORD key : keys) inputs.push_back(KeyInput(key, false));
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) inputs.push_back(KeyInput(*key, true));
  Send(std::move(inputs));
}

void Press(WORD key) {
  PressChord({key});
}

}  // namespace tavirel::e2e
