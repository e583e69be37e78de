// A release zip as a user unpacks it: the folder named by the environment
// variable TAVIREL_RELEASE_FOLDER, into which tools/test and tools/release
// unpack Tavirel-<version>-<arch>.zip, and nothing else. Its Tavirel.exe
// shows its version and its icon in the file's properties; started there,
// with no password file yet, it locks the screen with the set-password
// panel, whose "取消" closes it, as the user guide's first start says. Where
// the variable is not set (a plain CTest run), the tests are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/version.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/lock_window.h"
#include "tests/e2e/program_texts.h"

namespace tavirel::e2e {
namespace {

const std::vector<std::wstring> kShippedFiles = {L"LICENSE.txt", L"Tavirel.exe", L"使用说明.txt"};

std::wstring VersionText() {
  return std::to_wstring(TAVIREL_VERSION_MAJOR) + L"." + std::to_wstring(TAVIREL_VERSION_MINOR) +
         L"." + std::to_wstring(TAVIREL_VERSION_REVISION);
}

// The functions of version.dll, which Explorer's file properties read the
// version resource with; the driver does not link it.
struct VersionDll {
  using GetSize = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
  using GetInfo = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
  using Query = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);

  VersionDll() : module(::LoadLibraryW(L"version.dll")) {
    if (!module) return;
    // Through void (*)(): any function pointer type may be cast from it.
    getSize = reinterpret_cast<GetSize>(
        reinterpret_cast<void (*)()>(::GetProcAddress(module, "GetFileVersionInfoSizeW")));
    getInfo = reinterpret_cast<GetInfo>(
        reinterpret_cast<void (*)()>(::GetProcAddress(module, "GetFileVersionInfoW")));
    query = reinterpret_cast<Query>(
        reinterpret_cast<void (*)()>(::GetProcAddress(module, "VerQueryValueW")));
  }
  ~VersionDll() {
    if (module) ::FreeLibrary(module);
  }
  VersionDll(const VersionDll&) = delete;
  VersionDll& operator=(const VersionDll&) = delete;

  HMODULE module;
  GetSize getSize = nullptr;
  GetInfo getInfo = nullptr;
  Query query = nullptr;
};

BOOL CALLBACK CollectResourceIds(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR ids) {
  reinterpret_cast<std::vector<ULONG_PTR>*>(ids)->push_back(reinterpret_cast<ULONG_PTR>(name));
  return TRUE;
}

// The tests run the program where the zip was unpacked, not a copy of the build's.
class ReleaseFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("TAVIREL_RELEASE_FOLDER");
    if (!folder || !*folder) {
      GTEST_SKIP() << "TAVIREL_RELEASE_FOLDER names no unpacked release zip "
                      "(tools/test and tools/release set it)";
    }
    releaseFolder_ = WindowsPath(folder);
  }
  // The program and its watchdog, if a failure left it locked, all together.
  void TearDown() override {
    if (!releaseFolder_.empty()) {
      EXPECT_TRUE(EndAllOf(File(L"Tavirel.exe")));
    }
  }

  std::wstring File(std::wstring_view name) const {
    return releaseFolder_ + L"\\" + std::wstring(name);
  }

  // The names in the folder, sorted.
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> names;
    for (const FolderEntry& entry : FindFiles(File(L"*"))) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Listing() const {
    std::string listing;
    for (const std::wstring& name : Names()) listing += " \"" + Utf8(name) + "\"";
    return listing;
  }

  std::wstring releaseFolder_;
};

TEST_F(ReleaseFolder, HoldsTheProgramTheGuideAndTheLicenceAsWindowsTextFiles) {
  ASSERT_EQ(Names(), kShippedFiles) << Utf8(releaseFolder_) << " holds" << Listing();
  const std::optional<std::string> guide = ReadFileBytes(File(L"使用说明.txt"));
  const std::optional<std::string> licence = ReadFileBytes(File(L"LICENSE.txt"));
  ASSERT_TRUE(guide && licence);
  EXPECT_EQ(guide->substr(0, 3), "\xEF\xBB\xBF") << "the guide starts with a UTF-8 byte-order mark";
  EXPECT_NE(guide->find("Tavirel 使用说明"), std::string::npos);
  EXPECT_NE(licence->find("MIT License"), std::string::npos);
  for (const std::string* text : {&*guide, &*licence}) {
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text->size(); ++i) {
      if ((*text)[i] != '\n') continue;
      ++lines;
      ASSERT_TRUE(i > 0 && (*text)[i - 1] == '\r') << "a line end without CR at byte " << i;
    }
    EXPECT_GT(lines, 10u);
    EXPECT_EQ(text->substr(text->size() - 2), "\r\n") << "the last line has its line end";
  }
}

// What Explorer's file properties show: the version on the "详细信息" tab and
// the program's icon, the lock, which is the first icon group.
TEST_F(ReleaseFolder, TheProgramShowsItsVersionAndItsIconInItsProperties) {
  const std::wstring exe = File(L"Tavirel.exe");
  const VersionDll version;
  ASSERT_TRUE(version.getSize && version.getInfo && version.query) << "no version.dll";
  DWORD ignored = 0;
  const DWORD size = version.getSize(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource in " << Utf8(exe);
  std::vector<char> block(size);
  ASSERT_TRUE(version.getInfo(exe.c_str(), 0, size, block.data()));

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(version.query(block.data(), L"\\", &value, &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwFileVersionMS, DWORD(TAVIREL_VERSION_MAJOR << 16 | TAVIREL_VERSION_MINOR));
  EXPECT_EQ(fixed->dwFileVersionLS, DWORD(TAVIREL_VERSION_REVISION << 16));
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  // Simplified Chinese (PRC), Unicode.
  for (const wchar_t* name : {L"FileVersion", L"ProductVersion", L"ProductName", L"FileDescription",
                              L"OriginalFilename"}) {
    SCOPED_TRACE(Utf8(name));
    const std::wstring path = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
    ASSERT_TRUE(version.query(block.data(), path.c_str(), &value, &length) && length > 0);
    const std::wstring text(static_cast<const wchar_t*>(value));
    const std::wstring_view nameView(name);
    if (nameView.find(L"Version") != std::wstring_view::npos) {
      EXPECT_EQ(Utf8(text), Utf8(VersionText()));
    } else if (nameView == L"OriginalFilename") {
      EXPECT_EQ(Utf8(text), "Tavirel.exe");
    } else {
      EXPECT_EQ(Utf8(text), "Tavirel");
    }
  }

  // Explorer shows the file's first icon group. The file is loaded as data,
  // so that an exe of the other architecture can be looked at too.
  const HMODULE image = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr) << "cannot load " << Utf8(exe) << " as data";
  std::vector<ULONG_PTR> groups;
  ::EnumResourceNamesW(image, RT_GROUP_ICON, &CollectResourceIds,
                       reinterpret_cast<LONG_PTR>(&groups));
  ASSERT_FALSE(groups.empty()) << "no icon";
  EXPECT_EQ(groups.front(), ULONG_PTR{TAVIREL_ICON_LOCK}) << "the first icon is not the lock";
  const HANDLE icon =
      ::LoadImageW(image, MAKEINTRESOURCEW(TAVIREL_ICON_LOCK), IMAGE_ICON, 32, 32, 0);
  EXPECT_NE(icon, nullptr) << "the lock icon does not load at 32x32";
  if (icon) ::DestroyIcon(static_cast<HICON>(icon));
  ::FreeLibrary(image);
}

TEST_F(ReleaseFolder, StartedThereItLocksTheScreenAndAsksForAPasswordToBeSet) {
  ASSERT_EQ(Names(), kShippedFiles) << "not a freshly unpacked folder:" << Listing();
  std::wstring error;
  Process program = Process::Start(File(L"Tavirel.exe"), releaseFolder_, &error);
  ASSERT_TRUE(program.Started()) << "cannot start " << Utf8(File(L"Tavirel.exe")) << ": "
                                 << Utf8(error);

  // No password file: the lock window stays on its set-password panel, with
  // "确认" and "取消".
  HWND lock = nullptr;
  HWND cancel = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    if (!program.Running()) return true;
    for (HWND window : VisibleTopLevelWindows(program.Id())) {
      if (TextOf(window) != Utf8(kLockCaption)) continue;
      cancel = FindChild(window, L"Button", kCancelButton);
      if (cancel && ::IsWindowVisible(cancel)) {
        lock = window;
        return true;
      }
    }
    return false;
  })) << "no visible lock window with a visible \"取消\" button";
  ASSERT_TRUE(program.Running()) << "the program ended, exit code "
                                 << program.ExitCode().value_or(0);
  LockWindow(lock).ExpectLockedScreen();
  const HWND confirm = FindChild(lock, L"Button", kConfirmButton);
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(::IsWindowVisible(confirm));
  EXPECT_EQ(ChildrenOfClass(::GetParent(cancel), L"Edit").size(), 2u)
      << "the set-password panel has a box for the password and one to confirm it";

  // "取消" closes the lock window; the program goes on behind its icon, and
  // has written nothing into its folder.
  ASSERT_TRUE(Click(cancel)) << "cannot click \"取消\"";
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(lock) || !::IsWindowVisible(lock); }))
      << "the lock window is still there";
  EXPECT_TRUE(program.Running());
  EXPECT_EQ(Names(), kShippedFiles) << Listing();
}

}  // namespace
}  // namespace tavirel::e2e
