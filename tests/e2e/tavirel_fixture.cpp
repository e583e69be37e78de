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
  // The program's watchdog and whatever it started go too, all together, so
  // that none starts another.
  if (folder_) {
    EXPECT_TRUE(EndAllOf(Program())) << "processes of the program stay";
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
  const std::wstring path = PasswordFile();
  ASSERT_TRUE(WriteFileWhenFree(path, bytes)) << "cannot write " << Utf8(path);
}

std::vector<std::string> TavirelTest::OtherFiles() const {
  std::vector<std::string> others;
  for (const FolderEntry& entry : FindFiles(Folder().File(L"*"))) {
    if (entry.name != L"Tavirel.exe" && entry.name != kPasswordFileName) {
      others.push_back(Utf8(entry.name));
    }
  }
  return others;
}

Process* TavirelTest::Start() {
  std::wstring error;
  Process process = Process::Start(Program(), Folder().Path(), &error);
  if (!process.Started()) {
    ADD_FAILURE() << "cannot start the program: " << Utf8(error);
    return nullptr;
  }
  processes_.push_back(std::move(process));
  return &processes_.back();
}

Process* TavirelTest::Adopt(DWORD id) {
  Process process = Process::Open(id);
  if (!process.Started()) {
    ADD_FAILURE() << "cannot open process " << id;
    return nullptr;
  }
  processes_.push_back(std::move(process));
  return &processes_.back();
}

Process* TavirelTest::AdoptRestarted(DWORD ended) {
  DWORD restarted = 0;
  if (!WaitUntil([&] {
        for (const DWORD id : ProcessesOf(Program())) {
          if (id != ended && LockWindow::VisibleOf(id)) restarted = id;
        }
        return restarted != 0;
      })) {
    ADD_FAILURE() << "no lock window came back";
    return nullptr;
  }
  return Adopt(restarted);
}

void TavirelTest::StartLocked(RunningProgram& out, std::optional<std::string_view> passwordFile) {
  if (passwordFile) {
    ASSERT_NO_FATAL_FAILURE(WritePasswordFile(*passwordFile));
  }
  out.process = Start();
  ASSERT_NE(out.process, nullptr);
  ASSERT_NO_FATAL_FAILURE(out.lock.WaitForUnlockPanel(*out.process));
}

void TavirelTest::RecordPages() {
  pages_ = BrowserRecorder::OfThisRun();
  if (!pages_) GTEST_SKIP() << "no stand-in browser records the pages (TAVIREL_BROWSER_LOG)";
  pages_->Clear();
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
