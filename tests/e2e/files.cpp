#include "tests/e2e/files.h"

#include <atomic>
#include <utility>

#include "tests/e2e/handles.h"
#include "tests/e2e/waiting.h"

namespace tavirel::e2e {

namespace {

// Removes the folder's content and the folder itself; false when something stayed.
bool RemoveTree(const std::wstring& folder) {
  bool ok = true;
  for (const FolderEntry& entry : FindFiles(folder + L"\\*")) {
    const std::wstring path = folder + L"\\" + entry.name;
    if (entry.folder) {
      ok = RemoveTree(path) && ok;
    } else {
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      ok = ::DeleteFileW(path.c_str()) && ok;
    }
  }
  return ::RemoveDirectoryW(folder.c_str()) && ok;
}

}  // namespace

TempFolder::TempFolder(std::wstring_view prefix) {
  static std::atomic<unsigned> counter{0};
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  std::wstring base(temp, length);
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::wstring candidate = base + L"\\" + std::wstring(prefix) + L"-" +
                             std::to_wstring(::GetCurrentProcessId()) + L"-" +
                             std::to_wstring(counter++) + L"-" + std::to_wstring(::GetTickCount());
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = std::move(candidate);
      return;
    }
  }
}

TempFolder::~TempFolder() {
  Remove();
}

std::wstring TempFolder::File(std::wstring_view name) const {
  return path_ + L"\\" + std::wstring(name);
}

bool TempFolder::Remove() {
  if (path_.empty()) return true;
  // A program that has just ended may hold its own file for a moment.
  const bool removed = WaitUntil([&] { return RemoveTree(path_) || !FileExists(path_); }, 10s);
  if (removed) path_.clear();
  return removed;
}

bool WriteFileBytes(const std::wstring& path, std::string_view bytes) {
  UniqueFile file(ValidOrNull(::CreateFileW(
      path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!file) return false;
  DWORD written = 0;
  const bool ok =
      bytes.empty() ||
      (::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
       written == bytes.size());
  // Closing is where a write can still fail: its result counts.
  return ::CloseHandle(file.release()) && ok;
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
  const UniqueFile file(ValidOrNull(::CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) && read > 0) {
    bytes.append(buffer, read);
  }
  if (!ok) return std::nullopt;
  return bytes;
}

bool CopyFileTo(const std::wstring& from, const std::wstring& to) {
  return ::CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

bool FileExists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeFolders(const std::wstring& path) {
  if (path.empty() || FileExists(path)) return true;
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos && slash > 0) {
    const std::wstring parent = path.substr(0, slash);
    // "C:" is a drive, not a folder to create.
    if (!(parent.size() == 2 && parent[1] == L':') && !MakeFolders(parent)) return false;
  }
  return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

bool WriteFileWhenFree(const std::wstring& path, std::string_view bytes) {
  return WaitUntil([&] { return WriteFileBytes(path, bytes); });
}

bool ReplaceFileWhenFree(const std::wstring& path, std::string_view bytes) {
  const std::wstring temporary = path + L".saving";
  if (!WriteFileBytes(temporary, bytes)) return false;
  const bool replaced = WaitUntil(
      [&] { return ::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING); });
  if (!replaced) ::DeleteFileW(temporary.c_str());
  return replaced;
}

bool SetReadOnly(const std::wstring& path, bool readOnly) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD wanted = readOnly ? attributes | FILE_ATTRIBUTE_READONLY
                                : attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  return ::SetFileAttributesW(path.c_str(), wanted) != 0;
}

std::vector<FolderEntry> FindFiles(const std::wstring& pattern) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW found;
  const UniqueFind search(ValidOrNull(::FindFirstFileW(pattern.c_str(), &found)));
  if (!search) return entries;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (::FindNextFileW(search.get(), &found));
  return entries;
}

}  // namespace tavirel::e2e
