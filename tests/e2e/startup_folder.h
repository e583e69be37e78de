// The Startup folder that the control panel's "开机启动" puts its shortcut
// in, and shortcuts read back through the shell.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavirel::e2e {

// The Startup folder of "开机启动", for one test. The folders of its path
// that are missing are made by Create and removed again when the object goes,
// deepest first and only if they are empty then; before that the shortcut
// "Tavirel.lnk" goes if it was not there when the object was made. On a real
// Windows the folder may be the user's own: nothing that was there before is
// touched.
class StartupFolder {
 public:
  static constexpr std::wstring_view kPath =
      L"C:\\Documents and Settings\\Administrator\\「开始」菜单\\程序\\启动";
  static constexpr std::wstring_view kShortcutName = L"Tavirel.lnk";

  StartupFolder();
  ~StartupFolder();
  StartupFolder(const StartupFolder&) = delete;
  StartupFolder& operator=(const StartupFolder&) = delete;

  static bool Exists();
  static std::wstring Shortcut();
  // Makes the folder if it is missing; false when it cannot be made.
  bool Create();
  // Removes what the test left, as the destructor does; false when a folder
  // made here stays.
  bool Remove();
  // Whether the shortcut was there when the object was made.
  bool HadShortcut() const { return hadShortcut_; }

 private:
  std::vector<std::wstring> made_;  // the folders made here, outermost first
  bool hadShortcut_ = false;
};

// The target path of a shortcut (.lnk) as the shell reads it
// (IShellLinkW::GetPath through IPersistFile::Load); nothing when it cannot be read.
std::optional<std::wstring> ShortcutTarget(const std::wstring& link);

}  // namespace tavirel::e2e
