// Which window events (SetWinEventHook, out of context, every process and
// thread) a process gets when another process tampers with its topmost,
// full-screen window, and how soon after the tampering each one arrives.
//
// The probe makes a window set up like the lock window (a WS_POPUP,
// WS_EX_TOPMOST window over the whole primary monitor with one STATIC child),
// hooks every event from EVENT_MIN to EVENT_MAX and pumps messages. For each
// action it starts itself again as the attacker (--act NAME HWND), which
// prepares what it needs, writes the performance counter just before the one
// call that tampers into shared memory, makes the call and waits to be let go.
// The probe then puts its window back as a lock would (parent, extended style,
// region, enabled, foreign windows inside it hidden, shown, topmost over the
// monitor, foreground), one step at a time, so that the events its own fixes
// cause are told apart from the attacker's. QueryPerformanceCounter is the same
// clock in both processes, so the delay from the call to each event is one
// subtraction. Last it counts the events of an idle second and of a second of
// mouse moves, which shows what hooking EVENT_OBJECT_LOCATIONCHANGE costs.
//
//   bench_window_events.exe [--log]      the tables (--log: every event too)
//   bench_window_events.exe --act NAME HWND   the attacker, started by the probe
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// What the attacker tells the probe, in memory the probe shares by name.
struct Shared {
  LONGLONG beforeQpc;  // the counter just before the tampering call
  LONGLONG afterQpc;   // and just after it returned
  DWORD attackerThread;
  // Counts successful SetCursorPos calls for "mouse", or position changes seen by GetCursorPos for
  // "xmouse".
  DWORD moves;       // cursor moves made by the mouse actions
  // Note and snprintf truncate text to 159 characters plus the terminator.
  char result[160];  // what the calls returned
};

std::wstring SharedName(DWORD probePid, const wchar_t* what) {
  // The names include the probe's process id, so both processes build the same names: the attacker
  // learns that id from the target window's owner. For example, pid 1234 and "acted" give
  // "TavirelWindowEvents-1234-acted".
  return L"TavirelWindowEvents-" + std::to_wstring(probePid) + L"-" + what;
}

LONGLONG Now() {
  // Returns raw ticks; Ms converts only differences of two readings.
  LARGE_INTEGER counter;
  ::QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

double Ms(LONGLONG ticks) {
  static LONGLONG frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  return static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency);
}

// Runs every message waiting and then waits for more, until `ms` has passed
// or `stop` (when given) is signalled; returns whether it was.
bool Pump(DWORD ms, HANDLE stop = nullptr) {
  // The deadline is on GetTickCount64, so a pump's length is only as fine as that tick.
  const ULONGLONG deadline = ::GetTickCount64() + ms;
  for (;;) {
    MSG message;
    // Out-of-context WinEvent callbacks run only while this thread retrieves messages, so each
    // Pump is also when events are recorded.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return false;
    const DWORD handles = stop ? 1 : 0;
    // With no stop handle it waits on zero handles, so only a message or the deadline wakes it.
    // MWMO_INPUTAVAILABLE makes it return for input already in the queue, not only for newly
    // arrived input.
    const DWORD woke = ::MsgWaitForMultipleObjectsEx(handles, stop ? &stop : nullptr,
                                                     static_cast<DWORD>(deadline - now),
                                                     QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // When stop fires, the queue is drained once more, so events that arrived along with it are
    // recorded before returning true.
    if (stop && woke == WAIT_OBJECT_0) {
      while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
      return true;
    }
  }
}

// ---------------------------------------------------------------- the names

struct Named {
  DWORD value;
  const char* name;
};

constexpr Named kEventNames[] = {
    {0x0001, "SYSTEM_SOUND"},
    {0x0002, "SYSTEM_ALERT"},
    {0x0003, "SYSTEM_FOREGROUND"},
    {0x0004, "SYSTEM_MENUSTART"},
    {0x0005, "SYSTEM_MENUEND"},
    {0x0006, "SYSTEM_MENUPOPUPSTART"},
    {0x0007, "SYSTEM_MENUPOPUPEND"},
    {0x0008, "SYSTEM_CAPTURESTART"},
    {0x0009, "SYSTEM_CAPTUREEND"},
    {0x000A, "SYSTEM_MOVESIZESTART"},
    {0x000B, "SYSTEM_MOVESIZEEND"},
    {0x000C, "SYSTEM_CONTEXTHELPSTART"},
    {0x000D, "SYSTEM_CONTEXTHELPEND"},
    {0x000E, "SYSTEM_DRAGDROPSTART"},
    {0x000F, "SYSTEM_DRAGDROPEND"},
    {0x0010, "SYSTEM_DIALOGSTART"},
    {0x0011, "SYSTEM_DIALOGEND"},
    {0x0012, "SYSTEM_SCROLLINGSTART"},
    {0x0013, "SYSTEM_SCROLLINGEND"},
    {0x0014, "SYSTEM_SWITCHSTART"},
    {0x0015, "SYSTEM_SWITCHEND"},
    {0x0016, "SYSTEM_MINIMIZESTART"},
    {0x0017, "SYSTEM_MINIMIZEEND"},
    {0x0020, "SYSTEM_DESKTOPSWITCH"},
    {0x8000, "OBJECT_CREATE"},
    {0x8001, "OBJECT_DESTROY"},
    {0x8002, "OBJECT_SHOW"},
    {0x8003, "OBJECT_HIDE"},
    {0x8004, "OBJECT_REORDER"},
    {0x8005, "OBJECT_FOCUS"},
    {0x8006, "OBJECT_SELECTION"},
    {0x8007, "OBJECT_SELECTIONADD"},
    {0x8008, "OBJECT_SELECTIONREMOVE"},
    {0x8009, "OBJECT_SELECTIONWITHIN"},
    {0x800A, "OBJECT_STATECHANGE"},
    {0x800B, "OBJECT_LOCATIONCHANGE"},
    {0x800C, "OBJECT_NAMECHANGE"},
    {0x800D, "OBJECT_DESCRIPTIONCHANGE"},
    {0x800E, "OBJECT_VALUECHANGE"},
    {0x800F, "OBJECT_PARENTCHANGE"},
    {0x8010, "OBJECT_HELPCHANGE"},
    {0x8011, "OBJECT_DEFACTIONCHANGE"},
    {0x8012, "OBJECT_ACCELERATORCHANGE"},
    {0x8013, "OBJECT_INVOKED"},
    {0x8014, "OBJECT_TEXTSELECTIONCHANGED"},
    {0x8015, "OBJECT_CONTENTSCROLLED"},
    {0x8016, "SYSTEM_ARRANGMENTPREVIEW"},
    {0x8017, "OBJECT_CLOAKED"},
    {0x8018, "OBJECT_UNCLOAKED"},
    {0x8019, "OBJECT_LIVEREGIONCHANGED"},
};

std::string EventName(DWORD event) {
  // A linear lookup; a value not in the table prints in hex, as "0x7FFF" for 0x7FFF.
  for (const Named& n : kEventNames) {
    if (n.value == event) return n.name;
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04lX", static_cast<unsigned long>(event));
  return hex;
}

std::string ObjectName(LONG idObject) {
  switch (idObject) {
    // The window itself maps to an empty string, so Label adds no object name for it.
    case OBJID_WINDOW:
      return "";
    case OBJID_SYSMENU:
      return "SYSMENU";
    case OBJID_TITLEBAR:
      return "TITLEBAR";
    case OBJID_MENU:
      return "MENU";
    case OBJID_CLIENT:
      return "CLIENT";
    case OBJID_VSCROLL:
      return "VSCROLL";
    case OBJID_HSCROLL:
      return "HSCROLL";
    case OBJID_SIZEGRIP:
      return "SIZEGRIP";
    case OBJID_CARET:
      return "CARET";
    case OBJID_CURSOR:
      return "CURSOR";
    case OBJID_ALERT:
      return "ALERT";
    case OBJID_SOUND:
      return "SOUND";
    default:
      break;
  }
  // Any other object id prints as "obj N".
  char text[24];
  std::snprintf(text, sizeof text, "obj %ld", static_cast<long>(idObject));
  return text;
}

// ---------------------------------------------------------------- the probe

HWND target = nullptr;
// The probe's STATIC child; events about it count as about the target.
HWND ownChild = nullptr;
// The probe's own thread, set in Probe before the hook is installed, so ThreadKind can tell its
// events apart.
DWORD ownThread = 0;
// Set while an attacker runs and reset to 0 afterwards, so later events are not labelled as the
// attacker's.
DWORD attackerPid = 0;
DWORD attackerThread = 0;

// The kinds are worked out inside the callback, while the window and thread still exist; by print
// time either may be gone.
struct Event {
  LONGLONG qpc;
  DWORD event;
  LONG idObject;
  LONG idChild;
  HWND hwnd;
  DWORD thread;
  std::string hwndKind;
  std::string threadKind;
};

// Every event the hook delivers is appended here; each run and each phase refers to its slice by
// index.
std::vector<Event> events;

// Which process a thread belongs to, asked once per thread.
std::map<DWORD, DWORD> threadProcess;

// Checks in order: the probe's thread, the attacker's main thread, then the owning process, which
// is looked up once per thread id and cached. A thread that cannot be opened caches pid 0 and ends
// as "none" for thread 0, otherwise as "other".
std::string ThreadKind(DWORD thread) {
  if (thread == ownThread) return "probe";
  // The extra check on thread keeps idEventThread 0 from being called the attacker while
  // attackerThread is 0 between runs.
  if (thread == attackerThread && thread) return "attacker";
  auto found = threadProcess.find(thread);
  if (found == threadProcess.end()) {
    DWORD pid = 0;
    if (HANDLE h = ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread)) {
      pid = ::GetProcessIdOfThread(h);
      ::CloseHandle(h);
    }
    found = threadProcess.emplace(thread, pid).first;
  }
  if (found->second == ::GetCurrentProcessId()) return "probe other thread";
  if (found->second && found->second == attackerPid) return "attacker other thread";
  if (thread == 0) return "none";
  return "other";
}

std::string HwndKind(HWND hwnd) {
  if (!hwnd) return "null";
  if (hwnd == target) return "target";
  if (hwnd == ownChild) return "own child";
  if (hwnd == ::GetDesktopWindow()) return "desktop";
  DWORD pid = 0;
  // GetWindowThreadProcessId fails for a window already destroyed when the callback runs, which
  // shows as "gone".
  if (!::GetWindowThreadProcessId(hwnd, &pid)) return "gone";
  std::string where;
  if (pid == ::GetCurrentProcessId()) {
    where = "own other";
  } else if (pid && pid == attackerPid) {
    where = "attacker's";
  } else {
    where = "other";
  }
  wchar_t cls[64] = {};
  ::GetClassNameW(hwnd, cls, 64);
  char narrow[64] = {};
  ::WideCharToMultiByte(CP_UTF8, 0, cls, -1, narrow, sizeof narrow, nullptr, nullptr);
  return where + " " + narrow;
}

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG idObject, LONG idChild,
                      DWORD idEventThread, DWORD) {
  // The counter is read before the kind lookups, which open threads and query windows, so a delay
  // measures delivery rather than lookup.
  const LONGLONG at = Now();
  events.push_back({at, event, idObject, idChild, hwnd, idEventThread, HwndKind(hwnd),
                    ThreadKind(idEventThread)});
}

bool AboutTarget(const Event& e) {
  return e.hwnd == target || e.hwnd == ownChild;
}

std::string Label(const Event& e) {
  // For example, "OBJECT_SHOW attacker's WindowEventsAttacker CLIENT child 3"; the object and
  // child parts appear only when they are not the window itself.
  std::string label = EventName(e.event) + " " + e.hwndKind;
  const std::string object = ObjectName(e.idObject);
  if (!object.empty()) label += " " + object;
  if (e.idChild != CHILDID_SELF) label += " child " + std::to_string(e.idChild);
  return label;
}

// The events of [first, last) grouped by what they are, in order of first
// arrival: "NAME hwnd-kind xN (thread)".
std::string Summary(size_t first, size_t last, LONGLONG from = 0, LONGLONG to = 0) {
  // A from or to of 0 means no bound on that side, and to is exclusive. For example, three
  // "OBJECT_SHOW target (attacker)" keys become "OBJECT_SHOW target x3 (attacker)": rfind(" (")
  // splits off the thread part, so the count goes in front of it.
  std::vector<std::string> order;
  std::map<std::string, int> counts;
  for (size_t i = first; i < last; ++i) {
    const Event& e = events[i];
    if ((from && e.qpc < from) || (to && e.qpc >= to)) continue;
    const std::string key = Label(e) + " (" + e.threadKind + ")";
    if (!counts.count(key)) order.push_back(key);
    ++counts[key];
  }
  if (order.empty()) return "none";
  std::string text;
  for (const std::string& key : order) {
    if (!text.empty()) text += "; ";
    const size_t paren = key.rfind(" (");
    text += key.substr(0, paren);
    if (counts[key] > 1) text += " x" + std::to_string(counts[key]);
    text += key.substr(paren);
  }
  return text;
}

RECT MonitorRect() {
  MONITORINFO info = {sizeof info};
  ::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcMonitor;
}

LRESULT CALLBACK TargetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_CLOSE is swallowed, so the window survives close requests; the background is painted black.
  if (message == WM_CLOSE) return 0;
  if (message == WM_ERASEBKGND) {
    RECT r;
    ::GetClientRect(hwnd, &r);
    ::FillRect(reinterpret_cast<HDC>(wParam), &r,
               static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    return 1;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Read right after the window is created; the restore step writes it back, and WhatIsWrong
// compares against it.
LONG_PTR originalExStyle = 0;

BOOL CALLBACK HideForeignChild(HWND child, LPARAM hidden) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(child, &pid);
  // EnumChildWindows walks every descendant, but only direct children of the target that belong to
  // another process are hidden and moved to the desktop; the count goes up through the pointer
  // passed as LPARAM.
  if (pid != ::GetCurrentProcessId() && ::GetAncestor(child, GA_PARENT) == target) {
    ::ShowWindow(child, SW_HIDE);
    ::SetParent(child, nullptr);
    ++*reinterpret_cast<int*>(hidden);
  }
  return TRUE;
}

BOOL CALLBACK HideForeignOwned(HWND window, LPARAM hidden) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  // Covers top-level windows of other processes that the target owns and that are visible.
  if (pid != ::GetCurrentProcessId() && ::GetWindow(window, GW_OWNER) == target &&
      ::IsWindowVisible(window)) {
    ::ShowWindow(window, SW_HIDE);
    ++*reinterpret_cast<int*>(hidden);
  }
  return TRUE;
}

// The steps that put the window back, in order; each is followed by a pause,
// so that the events of each step are counted apart.
struct Step {
  const char* name;
  void (*run)();
};

// SetParent comes first, because a child window's position is relative to its parent; the later
// SetWindowPos to monitor coordinates only covers the screen once the target is top-level again.
const Step kRestore[] = {
    {"SetParent(target, NULL)", [] { ::SetParent(target, nullptr); }},
    {"SetWindowLongPtr(GWL_EXSTYLE, original)",
     [] { ::SetWindowLongPtrW(target, GWL_EXSTYLE, originalExStyle); }},
    {"SetWindowRgn(target, NULL)", [] { ::SetWindowRgn(target, nullptr, TRUE); }},
    {"EnableWindow(target, TRUE)", [] { ::EnableWindow(target, TRUE); }},
    {"hide foreign children and owned windows",
     [] {
       int hidden = 0;
       ::EnumChildWindows(target, HideForeignChild, reinterpret_cast<LPARAM>(&hidden));
       ::EnumWindows(HideForeignOwned, reinterpret_cast<LPARAM>(&hidden));
     }},
    {"ShowWindow(target, SW_RESTORE or SW_SHOW)",
     [] { ::ShowWindow(target, ::IsIconic(target) ? SW_RESTORE : SW_SHOW); }},
    {"SetWindowPos(HWND_TOPMOST, monitor, SHOWWINDOW|FRAMECHANGED)",
     [] {
       const RECT r = MonitorRect();
       ::SetWindowPos(target, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      SWP_SHOWWINDOW | SWP_FRAMECHANGED);
     }},
    {"SetForegroundWindow(target)", [] { ::SetForegroundWindow(target); }},
};
// With eight steps this gives about 480 ms of pumping per restore, plus the 200 ms that follows
// it.
constexpr DWORD kStepPauseMs = 60;

// What is still wrong with the window, or "" when it is as it was made.
std::string WhatIsWrong() {
  std::string wrong;
  const RECT m = MonitorRect();
  RECT r;
  ::GetWindowRect(target, &r);
  // Each problem appends a space and a word, and the leading space is cut at the end. For example,
  // a disabled window with a region gives "disabled has a region".
  if (!::IsWindowVisible(target)) wrong += " hidden";
  if (::IsIconic(target)) wrong += " minimised";
  if (!::EqualRect(&r, &m)) wrong += " not over the monitor";
  if (!(::GetWindowLongPtrW(target, GWL_EXSTYLE) & WS_EX_TOPMOST)) wrong += " not topmost";
  if (::GetAncestor(target, GA_PARENT) != ::GetDesktopWindow()) wrong += " has a parent";
  if (!::IsWindowEnabled(target)) wrong += " disabled";
  if (::GetForegroundWindow() != target) wrong += " not foreground";
  if (::GetWindowLongPtrW(target, GWL_EXSTYLE) != originalExStyle) wrong += " extended style";
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn returns ERROR when the window has no region; the temporary region only receives
  // the copy and is deleted.
  if (::GetWindowRgn(target, region) != ERROR) wrong += " has a region";
  ::DeleteObject(region);
  return wrong.empty() ? wrong : wrong.substr(1);
}

struct Action {
  const char* name;
  const char* what;
};

// name is passed to the attacker on its command line and picked out by Attack's string
// comparisons; what is printed in the table. The rows come out in this order.
const Action kActions[] = {
    {"none", "nothing (the attacker starts, stamps the time, makes no call)"},
    {"hide", "ShowWindow(target, SW_HIDE)"},
    {"minimise", "ShowWindow(target, SW_MINIMIZE)"},
    {"move-off", "SetWindowPos(target, off-screen, NOSIZE|NOZORDER|NOACTIVATE)"},
    {"shrink", "SetWindowPos(target, 200x150, NOMOVE|NOZORDER|NOACTIVATE)"},
    {"bottom", "SetWindowPos(target, HWND_BOTTOM, NOMOVE|NOSIZE|NOACTIVATE)"},
    {"notopmost", "SetWindowPos(target, HWND_NOTOPMOST, NOMOVE|NOSIZE|NOACTIVATE)"},
    {"topmost-over", "attacker's WS_EX_TOPMOST popup shown above (SetWindowPos TOPMOST|SHOW)"},
    {"foreground", "SetForegroundWindow(attacker's shown window)"},
    {"parent-target", "SetParent(target, attacker's window)"},
    {"child-in-target", "SetParent(attacker's window, target) + ShowWindow"},
    {"owned-popup", "CreateWindowEx(WS_POPUP, owner target) by attacker + ShowWindow"},
    {"region", "SetWindowRgn(target, 1x1 pixel)"},
    {"exstyle", "SetWindowLongPtr(GWL_EXSTYLE, |WS_EX_LAYERED|WS_EX_TRANSPARENT)"},
    {"disable", "EnableWindow(target, FALSE)"},
    {"desktop", "CreateDesktop + SwitchDesktop(new), 300 ms, SwitchDesktop(back)"},
};

// RunAction fills one per action; a field with nothing to show holds "-" or "none".
struct Row {
  std::string name;
  std::string result;
  std::string attack;
  std::string firstAboutTarget;
  std::string firstAny;
  std::string threads;
  std::string startUp;
  std::string restore;
  std::string exit;
  std::string stillWrong;
  std::string afterAttack;
  std::string callMs;
};

// The events of each restore step, summed over all runs, keyed by step name and then by label with
// thread kind.
std::map<std::string, std::map<std::string, int>> restoreByStep;
bool logEvents = false;

void LogEvents(const char* phase, size_t first, size_t last, LONGLONG origin) {
  if (!logEvents) return;
  for (size_t i = first; i < last; ++i) {
    const Event& e = events[i];
    std::printf("  %-10s %+9.3f ms  %s  hwnd %p  thread %lu (%s)\n", phase, Ms(e.qpc - origin),
                Label(e).c_str(), static_cast<void*>(e.hwnd), static_cast<unsigned long>(e.thread),
                e.threadKind.c_str());
  }
}

// Starts this program again as the attacker of `action`, with the events it
// signals (`acted`) and waits for (`release`) made anew; false when it
// cannot be started.
bool StartAttacker(const char* action, Shared* shared, DWORD probePid, HANDLE& acted,
                   HANDLE& release, PROCESS_INFORMATION& process) {
  // Clears the previous run's result and stamps, so a zero stamp means this attacker never wrote
  // one.
  std::memset(shared, 0, sizeof *shared);
  acted = ::CreateEventW(nullptr, TRUE, FALSE, SharedName(probePid, L"acted").c_str());
  release = ::CreateEventW(nullptr, TRUE, FALSE, SharedName(probePid, L"release").c_str());
  ::ResetEvent(acted);
  ::ResetEvent(release);
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  wchar_t command[MAX_PATH + 128];
  // The window handle is written in hex, for example "--act hide 1a2b3c", and main reads it back
  // with strtoull in base 16.
  std::swprintf(command, MAX_PATH + 128, L"\"%ls\" --act %hs %llx", self, action,
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(target)));
  STARTUPINFOW startup = {sizeof startup};
  if (!::CreateProcessW(self, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return false;
  }
  // Set before any of the attacker's events can be delivered, so ThreadKind and HwndKind label
  // them from the start.
  attackerPid = process.dwProcessId;
  attackerThread = process.dwThreadId;
  return true;
}

// Starts the attacker for `action`, gets its events, restores, lets it go.
Row RunAction(const Action& action, Shared* shared, DWORD probePid) {
  Row row;
  row.name = action.name;
  HANDLE acted = nullptr;
  HANDLE release = nullptr;
  PROCESS_INFORMATION process = {};
  const size_t start = events.size();
  if (!StartAttacker(action.name, shared, probePid, acted, release, process)) {
    row.result = "CreateProcess failed " + std::to_string(::GetLastError());
    return row;
  }

  bool done = false;
  // Allows up to 200 × 50 ms = 10 s for the attacker to signal acted, and stops early if its
  // process exits first.
  for (int i = 0; i < 200 && !done; ++i) {
    done = Pump(50, acted);
    if (::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
  }
  // The action's events are recorded during these 500 ms, and what is wrong is checked at its end.
  Pump(500);  // the events of the action
  row.afterAttack = WhatIsWrong();
  const size_t attackEnd = events.size();
  const LONGLONG stamp = shared->beforeQpc;
  row.result = shared->result;
  // The call's duration exists only when the attacker wrote both stamps.
  if (stamp && shared->afterQpc) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.2f", Ms(shared->afterQpc - stamp));
    row.callMs = ms;
  } else {
    row.callMs = "-";
  }

  // The attack's events are those stamped at or after the call.
  row.startUp = Summary(start, attackEnd, 0, stamp ? stamp : 1);
  row.attack = stamp ? Summary(start, attackEnd, stamp) : "(no stamp)";
  row.firstAboutTarget = "-";
  row.firstAny = "-";
  std::map<std::string, int> threads;
  bool sawAny = false;
  bool sawTarget = false;
  // The first-event delays are in ms after the stamp; only events about the target count towards
  // the thread tally.
  for (size_t i = start; i < attackEnd && stamp; ++i) {
    const Event& e = events[i];
    if (e.qpc < stamp) continue;
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.2f", Ms(e.qpc - stamp));
    if (!sawAny) row.firstAny = ms;
    sawAny = true;
    if (AboutTarget(e)) {
      if (!sawTarget) row.firstAboutTarget = ms;
      sawTarget = true;
      ++threads[e.threadKind];
    }
  }
  for (const auto& [kind, count] : threads) {
    if (!row.threads.empty()) row.threads += ", ";
    row.threads += kind + " x" + std::to_string(count);
  }
  if (row.threads.empty()) row.threads = "-";
  if (logEvents) std::printf("%s: %s\n", action.name, row.result.c_str());
  LogEvents("attack", start, attackEnd, stamp);

  // Put the window back, step by step.
  const size_t restoreStart = events.size();
  // Each step's events are told apart by where events stood before the step, so this relies on the
  // 60 ms pause being long enough to collect them.
  for (const Step& step : kRestore) {
    const size_t before = events.size();
    step.run();
    Pump(kStepPauseMs);
    for (size_t i = before; i < events.size(); ++i) {
      ++restoreByStep[step.name][Label(events[i]) + " (" + events[i].threadKind + ")"];
    }
  }
  Pump(200);
  const size_t restoreEnd = events.size();
  row.restore = Summary(restoreStart, restoreEnd);
  row.stillWrong = WhatIsWrong();
  LogEvents("restore", restoreStart, restoreEnd, stamp);

  // Let the attacker go, and count what its leaving causes.
  ::SetEvent(release);
  // Waits up to 100 × 50 ms = 5 s for the attacker's process handle to signal its exit.
  for (int i = 0; i < 100; ++i) {
    if (Pump(50, process.hProcess)) break;
  }
  Pump(200);
  row.exit = Summary(restoreEnd, events.size());
  LogEvents("exit", restoreEnd, events.size(), stamp);
  // If the attacker's exit left the window wrong, every step runs again without being tallied.
  // Those events are still appended, but the next run starts counting from the end of events, so
  // they are never counted.
  if (!WhatIsWrong().empty()) {
    for (const Step& step : kRestore) step.run();
    Pump(300);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(acted);
  ::CloseHandle(release);
  // Reset so that events after this run are not labelled as the attacker's.
  attackerPid = 0;
  attackerThread = 0;
  return row;
}

// The events of `seconds` of pumping, or of the attacker `action` (a mouse
// action) running until it says it is done.
void Rate(const char* title, const char* action, Shared* shared, DWORD probePid) {
  // Idle counts events over 3 s of the probe's own pumping. For an action, the span is the
  // attacker's two stamps. Either way the rate is events divided by seconds: for example, 900
  // events in 2.25 s give 400.0/s.
  const size_t start = events.size();
  const LONGLONG from = Now();
  DWORD moves = 0;
  LONGLONG stamp = from;
  LONGLONG end = 0;
  if (!action) {
    Pump(3000);
    end = Now();
  } else {
    HANDLE acted = nullptr;
    HANDLE release = nullptr;
    PROCESS_INFORMATION process = {};
    if (StartAttacker(action, shared, probePid, acted, release, process)) {
      // Allows the mouse actions up to 400 × 50 ms = 20 s, since the xdotool chain watches the
      // cursor for several seconds.
      for (int i = 0; i < 400; ++i) {
        if (Pump(50, acted)) break;
      }
      Pump(100);
      stamp = shared->beforeQpc;
      end = shared->afterQpc;
      moves = shared->moves;
      ::SetEvent(release);
      for (int i = 0; i < 100; ++i) {
        if (Pump(50, process.hProcess)) break;
      }
      ::CloseHandle(process.hThread);
      ::CloseHandle(process.hProcess);
      attackerPid = 0;
      attackerThread = 0;
    }
    ::CloseHandle(acted);
    ::CloseHandle(release);
    // end stays 0 when the attacker could not be started, or returned before writing afterQpc, as
    // when xdotool could not be started.
    if (!stamp || !end) {
      std::printf("| %s | (the attacker did not run: %s) | | |\n", title, shared->result);
      return;
    }
  }
  std::map<std::string, int> byLabel;
  int total = 0;
  for (size_t i = start; i < events.size(); ++i) {
    const Event& e = events[i];
    // Only events inside [stamp, end] are counted, so the attacker's start-up and exit do not
    // inflate the rate.
    if (e.qpc < stamp || e.qpc > end) continue;
    ++total;
    ++byLabel[Label(e)];
  }
  const double seconds = Ms(end - stamp) / 1000.0;
  std::string detail;
  for (const auto& [label, count] : byLabel) {
    if (!detail.empty()) detail += "; ";
    char text[160];
    std::snprintf(text, sizeof text, "%s %.1f/s", label.c_str(), count / seconds);
    detail += text;
  }
  if (detail.empty()) detail = "none";
  char moveText[64] = "-";
  if (action) {
    std::snprintf(moveText, sizeof moveText, "%lu moves, %.1f/s", static_cast<unsigned long>(moves),
                  moves / seconds);
  }
  std::printf("| %s | %.2f s | %s | %d, %.1f/s | %s |\n", title, seconds, moveText, total,
              total / seconds, detail.c_str());
  if (action) std::printf("|  | | %s | | |\n", shared->result);
}

int Probe(bool log) {
  logEvents = log;
  const DWORD probePid = ::GetCurrentProcessId();
  ownThread = ::GetCurrentThreadId();
  // The shared block is made before any attacker starts, since Attack gives up with exit code 2 if
  // it cannot open it.
  HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(Shared), SharedName(probePid, L"shared").c_str());
  auto* shared =
      static_cast<Shared*>(::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
  if (!shared) {
    std::printf("no shared memory: %lu\n", static_cast<unsigned long>(::GetLastError()));
    return 1;
  }

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = TargetProc;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = L"WindowEventsTarget";
  ::RegisterClassW(&windowClass);
  const RECT r = MonitorRect();
  // A topmost popup over the whole primary monitor, as the lock window is set up.
  target = ::CreateWindowExW(WS_EX_TOPMOST, L"WindowEventsTarget", L"Locked", WS_POPUP, r.left,
                             r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                             windowClass.hInstance, nullptr);
  // A 200 × 24 label centred on the monitor, so events about the target's child can be seen too.
  ownChild = ::CreateWindowExW(0, L"STATIC", L"Locked", WS_CHILD | WS_VISIBLE | SS_CENTER,
                               (r.right - r.left) / 2 - 100, (r.bottom - r.top) / 2 - 12, 200, 24,
                               target, nullptr, windowClass.hInstance, nullptr);
  originalExStyle = ::GetWindowLongPtrW(target, GWL_EXSTYLE);
  ::ShowWindow(target, SW_SHOW);
  ::SetForegroundWindow(target);
  ::UpdateWindow(target);
  Pump(500);

  // Process and thread 0 hook every process and thread. The hook is set only after the window is
  // up, and the start-up events it still delivers are dropped at the clear below.
  HWINEVENTHOOK hook =
      ::SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, OnEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
  if (!hook) {
    std::printf("SetWinEventHook failed: %lu\n", static_cast<unsigned long>(::GetLastError()));
    return 1;
  }
  Pump(1000);  // whatever the start-up still sends
  events.clear();

  std::vector<Row> rows;
  for (const Action& action : kActions) {
    rows.push_back(RunAction(action, shared, probePid));
  }

  std::printf(
      "\nEvents about the probe's window when another process tampers with it "
      "(WINEVENT_OUTOFCONTEXT, EVENT_MIN..EVENT_MAX, all processes and threads).\n"
      "Kinds of hwnd: target = the topmost window, own child = its STATIC, attacker's = a window "
      "of the tampering process (with its class), other = a window of another process.\n"
      "Delays are from the performance counter read just before the call to the one read in "
      "the callback; \"about the target\" means hwnd = the target or its child. "
      "Thread: idEventThread of the events about the target.\n\n");
  std::printf(
      "| action | call (result) | call took (ms) | events received (name, hwnd kind, thread) | "
      "first event about target (ms) | first event (ms) | idEventThread of target's events |\n"
      "|---|---|---|---|---|---|---|\n");
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    std::printf("| %s | %s (%s) | %s | %s | %s | %s | %s |\n", row.name.c_str(), kActions[i].what,
                row.result.c_str(), row.callMs.c_str(), row.attack.c_str(),
                row.firstAboutTarget.c_str(), row.firstAny.c_str(), row.threads.c_str());
  }

  std::printf(
      "\nThe other events of each run: the attacker's start-up before its call, the probe's "
      "restore, and the attacker's exit.\n\n"
      "| action | wrong 500 ms after the call | attacker start-up | probe's restore | attacker "
      "exit "
      "| wrong after restore |\n"
      "|---|---|---|---|---|---|\n");
  for (const Row& row : rows) {
    std::printf("| %s | %s | %s | %s | %s | %s |\n", row.name.c_str(),
                row.afterAttack.empty() ? "nothing" : row.afterAttack.c_str(), row.startUp.c_str(),
                row.restore.c_str(), row.exit.c_str(),
                row.stillWrong.empty() ? "nothing" : row.stillWrong.c_str());
  }

  std::printf(
      "\nThe events of each restore step, summed over all %zu runs (each step is followed by "
      "%lu ms of pumping).\n\n| restore step | events (count over all runs) |\n|---|---|\n",
      rows.size(), static_cast<unsigned long>(kStepPauseMs));
  for (const Step& step : kRestore) {
    std::string text;
    for (const auto& [label, count] : restoreByStep[step.name]) {
      if (!text.empty()) text += "; ";
      text += label + " x" + std::to_string(count);
    }
    std::printf("| %s | %s |\n", step.name, text.empty() ? "none" : text.c_str());
  }

  std::printf(
      "\nEvent rates.\n\n| condition | span | cursor moves | events | by event (hwnd kind) |\n"
      "|---|---|---|---|---|\n");
  // Drains what the last restore and exit left, so the idle span starts quiet.
  Pump(500);
  Rate("idle, 3 s of pumping", nullptr, shared, probePid);
  Rate("SetCursorPos from another process, every 5 ms for 2 s", "mouse", shared, probePid);
  Rate("xdotool mousemove (X pointer), 200 moves 10 ms apart", "xmouse", shared, probePid);

  ::UnhookWinEvent(hook);
  ::DestroyWindow(target);
  ::UnmapViewOfFile(shared);
  ::CloseHandle(mapping);
  return 0;
}

// ---------------------------------------------------------------- the attacker

LRESULT CALLBACK AttackerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND AttackerWindow(DWORD exStyle, DWORD style, int x, int y, int w, int h, HWND parent) {
  // Uses the class that Attack registers before creating any window.
  return ::CreateWindowExW(exStyle, L"WindowEventsAttacker", L"Attacker", style, x, y, w, h, parent,
                           nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

void Note(Shared* shared, const char* format, unsigned long a, unsigned long b = 0) {
  // Formats up to two unsigned longs into the result for the probe to print.
  std::snprintf(shared->result, sizeof shared->result, format, a, b);
}

// Moves the cursor back and forth, `count` times with `pauseMs` between.
void MoveCursor(Shared* shared, int count, DWORD pauseMs) {
  int ok = 0;
  shared->beforeQpc = Now();
  for (int i = 0; i < count; ++i) {
    // x alternates between 100 and 300 while y cycles through 100, 150 and 200, so every call
    // moves the cursor. For example, the first three calls go to (100, 100), (300, 150) and (100,
    // 200).
    ok += ::SetCursorPos(100 + (i % 2) * 200, 100 + (i % 3) * 50) ? 1 : 0;
    ::Sleep(pauseMs);
  }
  shared->afterQpc = Now();
  shared->moves = static_cast<DWORD>(ok);
  Note(shared, "SetCursorPos succeeded %lu of %lu times", static_cast<unsigned long>(ok),
       static_cast<unsigned long>(count));
}

// Moves the X pointer with one xdotool process that runs a chain of moves.
void MoveXPointer(Shared* shared, int count, int pauseMs) {
  std::wstring command = L"xdotool";
  for (int i = 0; i < count; ++i) {
    // For a pause of 10 ms, each move adds "mousemove X Y sleep 0.01", so a single xdotool process
    // runs the whole chain.
    command += L" mousemove " + std::to_wstring(100 + (i % 2) * 200) + L" " +
               std::to_wstring(100 + (i % 3) * 50) + L" sleep 0.0" + std::to_wstring(pauseMs / 10);
  }
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  shared->beforeQpc = Now();
  // The Windows path reaches the Linux binary through Wine's Z: drive.
  if (!::CreateProcessW(L"Z:\\usr\\bin\\xdotool", command.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process)) {
    Note(shared, "CreateProcess(xdotool) failed: %lu", ::GetLastError());
    return;
  }
  // Wine does not tell when a Linux process ends, so the moves are counted by
  // watching the cursor for longer than the chain takes.
  POINT last = {};
  ::GetCursorPos(&last);
  DWORD seen = 0;
  // Watches for count × pause plus 1500 ms, which for 200 × 10 ms is 3.5 s. It looks every 2 ms,
  // and counts each change of position it sees.
  const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(count) * pauseMs + 1500;
  while (::GetTickCount64() < end) {
    ::Sleep(2);
    POINT now;
    if (::GetCursorPos(&now) && (now.x != last.x || now.y != last.y)) {
      ++seen;
      last = now;
    }
  }
  shared->afterQpc = Now();
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  shared->moves = seen;
  Note(shared, "xdotool asked for %lu moves; GetCursorPos saw the cursor move %lu times",
       static_cast<unsigned long>(count), seen);
}

int Attack(const char* name, HWND target) {
  // The probe's process id comes from the target window's owner, and the shared names are derived
  // from it.
  DWORD probePid = 0;
  ::GetWindowThreadProcessId(target, &probePid);
  HANDLE mapping =
      ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, SharedName(probePid, L"shared").c_str());
  auto* shared = mapping ? static_cast<Shared*>(
                               ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)))
                         : nullptr;
  HANDLE acted = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, SharedName(probePid, L"acted").c_str());
  HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, SharedName(probePid, L"release").c_str());
  // Exit code 2 tells the probe's process handle that the shared objects could not be opened.
  // Without a stamp, the probe reports the run as unstamped.
  if (!shared || !acted || !release) return 2;
  shared->attackerThread = ::GetCurrentThreadId();

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = AttackerProc;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = L"WindowEventsAttacker";
  ::RegisterClassW(&windowClass);
  const RECT m = MonitorRect();
  const std::string action = name;
  HWND own = nullptr;
  BOOL ok = FALSE;

  // What the action needs made before its call.
  if (action == "topmost-over") {
    own = AttackerWindow(WS_EX_TOPMOST, WS_POPUP, 100, 100, 300, 200, nullptr);
  } else if (action == "foreground" || action == "parent-target") {
    own = AttackerWindow(0, WS_OVERLAPPEDWINDOW, 50, 50, 400, 300, nullptr);
    ::ShowWindow(own, SW_SHOWNOACTIVATE);
  } else if (action == "child-in-target") {
    own = AttackerWindow(0, WS_POPUP, 10, 10, 200, 100, nullptr);
  }
  // Windows made before the call settle during this pump, so their events land before the stamp
  // and count as start-up, not as the attack.
  Pump(300);

  if (action == "mouse") {
    MoveCursor(shared, 400, 5);
  } else if (action == "xmouse") {
    MoveXPointer(shared, 200, 10);
  } else if (action == "desktop") {
    HDESK original = ::OpenInputDesktop(0, FALSE, DESKTOP_SWITCHDESKTOP);
    HDESK other = ::CreateDesktopW(L"WindowEventsOther", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    shared->beforeQpc = Now();
    // The stamp is taken before the first switch, and the error is read immediately, before Sleep
    // can change it.
    const BOOL away = other ? ::SwitchDesktop(other) : FALSE;
    const DWORD awayError = ::GetLastError();
    ::Sleep(300);
    const BOOL back = original ? ::SwitchDesktop(original) : FALSE;
    shared->afterQpc = Now();
    std::snprintf(
        shared->result, sizeof shared->result,
        "CreateDesktop %s, OpenInputDesktop %s, SwitchDesktop away %d (error %lu), back %d",
        other ? "ok" : "failed", original ? "ok" : "failed", away,
        static_cast<unsigned long>(awayError), back);
  } else {
    // The region and the current extended style are prepared before the stamp, so only the
    // tampering call lies between the two stamps.
    HRGN region = ::CreateRectRgn(0, 0, 1, 1);
    const LONG_PTR exStyle = ::GetWindowLongPtrW(target, GWL_EXSTYLE);
    shared->beforeQpc = Now();
    if (action == "none") {
      ok = TRUE;
    } else if (action == "hide") {
      ok = ::ShowWindow(target, SW_HIDE);
    } else if (action == "minimise") {
      ok = ::ShowWindow(target, SW_MINIMIZE);
    } else if (action == "move-off") {
      ok = ::SetWindowPos(target, nullptr, m.right + 100, m.bottom + 100, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (action == "shrink") {
      ok = ::SetWindowPos(target, nullptr, 0, 0, 200, 150,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (action == "bottom") {
      ok =
          ::SetWindowPos(target, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else if (action == "notopmost") {
      ok = ::SetWindowPos(target, HWND_NOTOPMOST, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else if (action == "topmost-over") {
      // Success also needs the attacker's window to be the one at (150, 150), that is, above the
      // target.
      ok = ::SetWindowPos(own, HWND_TOPMOST, 100, 100, 300, 200, SWP_SHOWWINDOW) &&
           ::WindowFromPoint(POINT{150, 150}) == own;
    } else if (action == "foreground") {
      ok = ::SetForegroundWindow(own) && ::GetForegroundWindow() == own;
    } else if (action == "parent-target") {
      ok = ::SetParent(target, own) != nullptr;
    } else if (action == "child-in-target") {
      ok = ::SetParent(own, target) != nullptr;
      ::ShowWindow(own, SW_SHOW);
    } else if (action == "owned-popup") {
      own = AttackerWindow(0, WS_POPUP, 100, 100, 300, 200, target);
      ok = own != nullptr;
      ::ShowWindow(own, SW_SHOW);
    } else if (action == "region") {
      ok = ::SetWindowRgn(target, region, TRUE) != 0;
    } else if (action == "exstyle") {
      ::SetLastError(0);
      ok = ::SetWindowLongPtrW(target, GWL_EXSTYLE, exStyle | WS_EX_LAYERED | WS_EX_TRANSPARENT) !=
               0 ||
           ::GetLastError() == 0;
    } else if (action == "disable") {
      ::EnableWindow(target, FALSE);
      // EnableWindow returns the previous state, not success, so the result is read back from the
      // window.
      ok = !::IsWindowEnabled(target);
    }
    // The error is read straight after the call, before the second stamp.
    const DWORD error = ::GetLastError();
    shared->afterQpc = Now();
    Note(shared, ok ? "ok" : "failed, error %lu", static_cast<unsigned long>(error));
  }
  ::SetEvent(acted);
  // Keeps its windows alive and answers their messages until let go.
  Pump(60000, release);
  if (own) ::DestroyWindow(own);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // "--act NAME HWND" makes this process an attacker. No argument, or only "--log", runs the
  // probe; anything else prints the usage and exits with 2.
  if (argc == 4 && std::strcmp(argv[1], "--act") == 0) {
    return Attack(argv[2], reinterpret_cast<HWND>(
                               static_cast<UINT_PTR>(std::strtoull(argv[3], nullptr, 16))));
  }
  const bool log = argc == 2 && std::strcmp(argv[1], "--log") == 0;
  if (argc > 1 && !log) {
    std::printf("usage: bench_window_events [--log]\n");
    return 2;
  }
  return Probe(log);
}
