#include "tests/e2e/startup_folder.h"

#include <shlobj.h>
#include <wrl/client.h>

#include "tests/e2e/driver.h"

namespace tavirel::e2e {

StartupFolder::StartupFolder() : hadShortcut_(FileExists(Shortcut())) {}

StartupFolder::~StartupFolder() {
  Remove();
}

bool StartupFolder::Remove() {
  if (!hadShortcut_) ::DeleteFileW(Shortcut().c_str());
  // RemoveDirectory leaves a folder that is not empty alone.
  while (!made_.empty()) {
    if (!::RemoveDirectoryW(made_.back().c_str())) return false;
    made_.pop_back();
  }
  return true;
}

bool StartupFolder::Exists() {
  const DWORD attributes = ::GetFileAttributesW(std::wstring(kPath).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring StartupFolder::Shortcut() {
  std::wstring path(kPath);
  path.append(L"\\").append(kShortcutName);
  return path;
}

bool StartupFolder::Create() {
  const std::wstring path(kPath);
  // Each folder on the path below the drive, outermost first.
  for (std::size_t end = path.find(L'\\', 3);; end = path.find(L'\\', end + 1)) {
    const std::wstring folder = path.substr(0, end);
    if (!FileExists(folder)) {
      if (!::CreateDirectoryW(folder.c_str(), nullptr)) return false;
      made_.push_back(folder);
    }
    if (end == std::wstring::npos) return true;
  }
}

std::optional<std::wstring> ShortcutTarget(const std::wstring& link) {
  using Microsoft::WRL::ComPtr;
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::optional<std::wstring> target;
  {
    ComPtr<IShellLinkW> shortcut;
    ComPtr<IPersistFile> file;
    wchar_t path[MAX_PATH] = {};
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_PPV_ARGS(shortcut.GetAddressOf()))) &&
        SUCCEEDED(shortcut.As(&file)) && SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
        SUCCEEDED(shortcut->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH))) {
      target = path;
    }
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return target;
}

}  // namespace tavirel::e2e
