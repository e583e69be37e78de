// Files and folders as the tests prepare and read them: a private temporary
// folder, whole files written and read, and what a folder holds.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavirel::e2e {

// A new, empty folder under the temporary folder, removed with all its
// content when the object goes.
class TempFolder {
 public:
  explicit TempFolder(std::wstring_view prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::wstring& Path() const { return path_; }
  // The path of `name` inside the folder.
  std::wstring File(std::wstring_view name) const;
  // Empties and removes the folder; false when something stayed.
  bool Remove();

 private:
  std::wstring path_;
};

// Writes exactly `bytes`, replacing the file, as an editor does: opened so
// that the program may go on reading it meanwhile (its panel reads it once a
// second). False when the program holds it, as it does while its screen is
// locked.
bool WriteFileBytes(const std::wstring& path, std::string_view bytes);
std::optional<std::string> ReadFileBytes(const std::wstring& path);
bool CopyFileTo(const std::wstring& from, const std::wstring& to);
bool FileExists(const std::wstring& path);
// Creates the folder and any missing parents.
bool MakeFolders(const std::wstring& path);
// Writes exactly `bytes`, replacing the file, and tries again while another
// program has it open without sharing it: the program holds its files while
// its screen is locked, and its watchdog holds them until it has heard of
// the unlock, a moment after the lock window went.
bool WriteFileWhenFree(const std::wstring& path, std::string_view bytes);
// Writes exactly `bytes` to a new file beside `path` and puts it in the
// place of `path` in one step, as an editor that saves through a temporary
// file does: the program, reading meanwhile, finds the old content or the
// new, never an emptied file or a part of the new one. Tried again while
// another program has the file open without sharing it (as WriteFileWhenFree).
bool ReplaceFileWhenFree(const std::wstring& path, std::string_view bytes);
bool SetReadOnly(const std::wstring& path, bool readOnly);

// A file or folder found in a folder.
struct FolderEntry {
  std::wstring name;
  bool folder = false;
};
// What matches `pattern` (a folder and a name that may hold * and ?, as
// FindFirstFile takes it), without "." and "..".
std::vector<FolderEntry> FindFiles(const std::wstring& pattern);

}  // namespace tavirel::e2e
