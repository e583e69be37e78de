// The end-to-end tests' entry point. Besides GoogleTest's own flags it takes
//   --tavirel-exe=PATH   the program under test (default: Tavirel.exe beside this program)
//   --output-dir=PATH    where screenshots go, those of an earlier run removed first
//                        (default: e2e-output in the current folder)
//   --screen=WxH         the screen size this run must have (checked by a test)
// and the environment variable TAVIREL_BROWSER_LOG, the file in which the
// stand-in browser (tests/e2e/browser/xdg-open) records the addresses it is
// given. Paths may be Unix paths when the tests run under Wine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/e2e/attacks.h"
#include "tests/e2e/tavirel_fixture.h"

namespace {

using tavirel::e2e::WindowsPath;

// The path of `name` in the folder that holds this program.
std::wstring BesideThisProgram(std::wstring_view name) {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  folder.erase(folder.find_last_of(L'\\') + 1);
  return folder + std::wstring(name);
}

// Screenshots of an earlier run would pass for this run's.
void ClearPictures(const std::wstring& folder) {
  for (const tavirel::e2e::FolderEntry& picture : tavirel::e2e::FindFiles(folder + L"\\*.bmp")) {
    ::DeleteFileW((folder + L"\\" + picture.name).c_str());
  }
}

// Whether `arg` is the option `name` ("--name="); its value goes to `value`.
bool TakeOption(std::string_view arg, std::string_view name, std::string& value) {
  if (arg.substr(0, name.size()) != name) return false;
  value = std::string(arg.substr(name.size()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Pixels as they are: the real DPI, as the program under test sees it.
  ::SetProcessDPIAware();
  // A program that crashes ends at once instead of waiting in an error dialog
  // (the setting is inherited by the programs this one starts).
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (argc == 2 && argv[1] == tavirel::e2e::kPassForANewerInstance) {
    return tavirel::e2e::PassForANewerInstance();
  }
  ::testing::InitGoogleTest(&argc, argv);

  tavirel::e2e::Settings& settings = tavirel::e2e::CurrentSettings();
  settings.tavirelExe = BesideThisProgram(L"Tavirel.exe");
  settings.outputFolder = WindowsPath("e2e-output");
  for (int i = 1; i < argc; ++i) {
    std::string value;
    if (TakeOption(argv[i], "--tavirel-exe=", value)) {
      settings.tavirelExe = WindowsPath(value);
    } else if (TakeOption(argv[i], "--output-dir=", value)) {
      settings.outputFolder = WindowsPath(value);
    } else if (TakeOption(argv[i], "--screen=", value)) {
      long width = 0;
      long height = 0;
      if (std::sscanf(value.c_str(), "%ldx%ld", &width, &height) != 2) {
        std::fprintf(stderr, "bad --screen=%s, expected WxH\n", value.c_str());
        return 2;
      }
      settings.screen = SIZE{width, height};
    } else {
      std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
      return 2;
    }
  }
  ClearPictures(settings.outputFolder);
  if (const char* log = std::getenv("TAVIREL_BROWSER_LOG"); log && *log) {
    settings.browserLog = WindowsPath(log);
  }
  return RUN_ALL_TESTS();
}
