#include "tests/e2e/tavirel_fixture.h"

#include <cctype>

#include "tests/e2e/screen.h"

namespace tavirel::e2e {

Settings& CurrentSettings() {
  static Settings settings;
  return settings;
}

// --- The browser recorder ---

std::optional<BrowserRecorder> BrowserRecorder::OfThisRun() {
  const Settings& settings = CurrentSettings();
  if (!settings.browserLog) return std::nullopt;
  return BrowserRecorder(*settings.browserLog);
}

void BrowserRecorder::Clear() const {
  WriteFileBytes(path_, "");
}

std::vector<std::string> BrowserRecorder::Lines() const {
  std::vector<std::string> lines;
  const std::optional<std::string> bytes = ReadFileBytes(path_);
  if (!bytes) return lines;
  std::size_t start = 0;
  while (start < bytes->size()) {
    std::size_t end = bytes->find('\n', start);
    if (end == std::string::npos) end = bytes->size();
    std::string line = bytes->substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// --- The notification area ---

namespace {

BOOL CALLBACK CollectOwnedBy(HWND window, LPARAM param) {
  auto* found = reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(param);
  if (::GetWindow(window, GW_OWNER) == found->first) found->second.push_back(window);
  return TRUE;
}

int ToolbarButtons(HWND toolbar) {
  DWORD_PTR count = 0;
  constexpr UINT kButtonCount = WM_USER + 24;  // TB_BUTTONCOUNT
  SendWithin(toolbar, kButtonCount, 0, 0, &count);
  return static_cast<int>(count);
}

}  // namespace

std::optional<int> NotificationIconCount() {
  HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
  if (!tray) return std::nullopt;
  // Windows keeps the icons as buttons of toolbars in the notification area
  // and in its overflow window.
  if (HWND area = ::FindWindowExW(tray, nullptr, L"TrayNotifyWnd", nullptr)) {
    int count = 0;
    bool counted = false;
    for (HWND toolbar : ChildrenOfClass(area, L"ToolbarWindow32")) {
      count += ToolbarButtons(toolbar);
      counted = true;
    }
    if (HWND overflow = ::FindWindowW(L"NotifyIconOverflowWindow", nullptr)) {
      for (HWND toolbar : ChildrenOfClass(overflow, L"ToolbarWindow32")) {
        count += ToolbarButtons(toolbar);
      }
    }
    if (!counted) return std::nullopt;  // a shell that keeps them elsewhere
    return count;
  }
  // Wine's taskbar gives each icon a window of its own, or else a tooltip
  // window owned by the taskbar.
  const std::vector<HWND> iconWindows = ChildrenOfClass(tray, L"__wine_tray_icon");
  if (!iconWindows.empty()) return static_cast<int>(iconWindows.size());
  std::pair<HWND, std::vector<HWND>> owned{tray, {}};
  ::EnumWindows(&CollectOwnedBy, reinterpret_cast<LPARAM>(&owned));
  int tooltips = 0;
  for (HWND window : owned.second) {
    if (ClassOf(window) == L"tooltips_class32") ++tooltips;
  }
  return tooltips;
}

// --- The fixture ---

void TavirelTest::SetUp() {
  const std::wstring& exe = CurrentSettings().tavirelExe;
  ASSERT_TRUE(FileExists(exe)) << "the program under test is missing: " << Utf8(exe);
  folder_.emplace(L"tavirel-e2e");
  ASSERT_FALSE(Folder().Path().empty()) << "no temporary folder";
  ASSERT_TRUE(CopyFileTo(exe, Folder().File(L"Tavirel.exe")))
      << "cannot copy " << Utf8(exe) << " to " << Utf8(Folder().Path());
}

void TavirelTest::TearDown() {
  if (HasFailure()) {
    const std::wstring shot = SaveScreenshot("failure");
    if (!shot.empty()) std::printf("The screen at the failure: %s\n", Utf8(shot).c_str());
  }
  for (Process& process : processes_) {
    process.End();
    EXPECT_FALSE(process.Running()) << "process " << process.Id() << " could not be ended";
  }
  processes_.clear();
  if (folder_) {
    const std::wstring path = folder_->Path();
    EXPECT_TRUE(folder_->Remove()) << "cannot remove " << Utf8(path);
  }
}

void TavirelTest::WritePasswordFile(std::string_view bytes) {
  const std::wstring path = Folder().File(Widen(kPasswordFileName));
  ASSERT_TRUE(WriteFileBytes(path, bytes)) << "cannot write " << Utf8(path);
}

std::vector<std::string> TavirelTest::OtherFiles() const {
  std::vector<std::string> others;
  for (const FolderEntry& entry : FindFiles(Folder().File(L"*"))) {
    if (entry.name != L"Tavirel.exe" && entry.name != Widen(kPasswordFileName)) {
      others.push_back(Utf8(entry.name));
    }
  }
  return others;
}

Process* TavirelTest::Start() {
  std::wstring error;
  Process process = Process::Start(Folder().File(L"Tavirel.exe"), Folder().Path(), &error);
  if (!process.Started()) {
    ADD_FAILURE() << "cannot start the program: " << Utf8(error);
    return nullptr;
  }
  processes_.push_back(std::move(process));
  return &processes_.back();
}

void TavirelTest::StartLocked(RunningProgram& out, std::optional<std::string_view> passwordFile) {
  if (passwordFile) {
    ASSERT_NO_FATAL_FAILURE(WritePasswordFile(*passwordFile));
  }
  out.process = Start();
  ASSERT_NE(out.process, nullptr);
  ASSERT_NO_FATAL_FAILURE(WaitForUnlockPanel(*out.process, out.lock));
}

void TavirelTest::WaitForUnlockPanel(const Process& process, LockScreen& out) {
  HWND button = nullptr;
  const bool shown = WaitUntil([&] {
    if (!process.Running()) return true;
    for (HWND window : VisibleTopLevelWindows(process.Id())) {
      if (TextOf(window) != Utf8(kLockCaption)) continue;
      button = FindChild(window, L"Button", kUnlockButtonText);
      if (button && ::IsWindowVisible(button)) {
        out.window = window;
        return true;
      }
    }
    return false;
  });
  ASSERT_TRUE(process.Running()) << "the program ended, exit code "
                                 << process.ExitCode().value_or(0);
  ASSERT_TRUE(shown) << "no visible lock window with a visible \"确定\" button";
  out.button = button;
  out.panel = ::GetParent(button);
  const std::vector<HWND> boxes = ChildrenOfClass(out.panel, L"Edit");
  ASSERT_EQ(boxes.size(), 1u) << "the unlock panel holds one text box";
  out.box = boxes.front();
  out.prompt = FindChild(out.panel, L"Static", kPromptText);
  ASSERT_NE(out.prompt, nullptr) << "the unlock panel has no \"请输入密码解锁\" caption";
}

void TavirelTest::TypeIntoBox(const LockScreen& lock, std::wstring_view text) {
  ASSERT_TRUE(::IsWindow(lock.window)) << "the lock window is gone";
  ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == lock.window; }))
      << "the lock window is not the foreground window; it is "
      << Describe(::GetForegroundWindow());
  const std::optional<int> before = TextLengthOf(lock.box);
  ASSERT_TRUE(before.has_value()) << "the unlock box does not answer";
  if (FocusOfThreadOf(lock.window) != lock.box) {
    ASSERT_TRUE(Click(lock.box)) << "cannot click the unlock box; " << WhatLiesUnder(lock.box);
    ASSERT_TRUE(WaitUntil([&] { return FocusOfThreadOf(lock.window) == lock.box; }))
        << "the unlock box has not got the keyboard focus; it is at "
        << Describe(FocusOfThreadOf(lock.window));
  }
  Type(text, typingPace_);
  const int expected = *before + static_cast<int>(text.size());
  ASSERT_TRUE(WaitUntil([&] { return TextLengthOf(lock.box) == expected; }))
      << "the unlock box holds " << TextLengthOf(lock.box).value_or(-1) << " characters, not "
      << expected;
}

void TavirelTest::TryUnlock(const LockScreen& lock, std::wstring_view password) {
  ASSERT_NO_FATAL_FAILURE(TypeIntoBox(lock, password));
  ASSERT_TRUE(Click(lock.button)) << "cannot click \"确定\"; " << WhatLiesUnder(lock.button);
}

void TavirelTest::Unlock(const LockScreen& lock, std::wstring_view password) {
  ASSERT_NO_FATAL_FAILURE(TryUnlock(lock, password));
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(lock.window); }))
      << "the lock window is still there after the right password: " << Describe(lock.window);
}

void TavirelTest::ExpectLockedScreen(HWND window) {
  std::string problem;
  const auto locked = [&] {
    if (!::IsWindowVisible(window)) {
      problem = "the lock window is not visible: " + Describe(window);
      return false;
    }
    problem = NotOnTop(window);
    if (!problem.empty()) return false;
    const RECT monitor = MonitorRectOf(window);
    const RECT rect = WindowRectOf(window);
    if (!::EqualRect(&monitor, &rect)) {
      problem =
          "the lock window lies at " + Describe(rect) + ", the monitor at " + Describe(monitor);
      return false;
    }
    const LONG right = monitor.right - 1;
    const LONG bottom = monitor.bottom - 1;
    const LONG middle = (monitor.left + monitor.right) / 2;
    const POINT probes[] = {{monitor.left, monitor.top},
                            {right, monitor.top},
                            {monitor.left, bottom},
                            {right, bottom},
                            Centre(monitor),
                            {middle, bottom - 10}};
    for (const POINT probe : probes) {
      const HWND root = RootWindowAt(probe);
      if (root != window) {
        problem = "at (" + std::to_string(probe.x) + "," + std::to_string(probe.y) + ") lies " +
                  Describe(root);
        return false;
      }
    }
    return true;
  };
  // Polled: another window may come up for a moment until the lock window's
  // next turn to put itself on top.
  EXPECT_TRUE(WaitUntil(locked)) << problem;
}

void TavirelTest::ExpectStaysInFront(HWND window, std::chrono::milliseconds duration) {
  const POINT middle = Centre(MonitorRectOf(window));
  int looks = 0;
  int elsewhere = 0;
  HWND seen = nullptr;
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    const HWND root = RootWindowAt(middle);
    ++looks;
    if (root != window) {
      ++elsewhere;
      seen = root;
    }
    Pause(5ms);
  }
  EXPECT_EQ(elsewhere, 0) << "of " << looks << " looks at the middle of the screen, " << elsewhere
                          << " found another window in front, such as " << Describe(seen);
}

std::wstring TavirelTest::SaveScreenshot(std::string_view what) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? TestNamePart(info->test_suite_name()) + "." + TestNamePart(info->name())
                          : std::string("screen");
  if (!what.empty()) name.append(".").append(what);
  const std::wstring& folder = CurrentSettings().outputFolder;
  if (!MakeFolders(folder)) return {};
  const std::wstring path = folder + L"\\" + Widen(name) + L".bmp";
  return ScreenImage::CaptureScreen().SaveBmp(path) ? path : std::wstring();
}

std::string TestNamePart(std::string_view description) {
  std::string name;
  bool upper = true;
  for (const char c : description) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
      upper = false;
    } else if (c == '/' || c == '.') {
      name.push_back('_');
      upper = true;
    } else {
      upper = true;
    }
  }
  return name;
}

}  // namespace tavirel::e2e
