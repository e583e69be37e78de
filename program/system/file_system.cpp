#include "program/system/file_system.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

#include "program/system/handles.h"
#include "program/system/windows_api.h"

namespace tavirel::win32 {

namespace {

Outcome LastError() {
  return Outcome::Failure(SystemMessage(::GetLastError()));
}

// What a file is besides its content and carries over to its new content.
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The error of a write that failed; a write the system reports done with
// nothing written leaves no error of its own, so it gets one.
DWORD WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return ::GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return ERROR_SUCCESS;
}

// Whether a failed ReplaceFileW leaves the job to a plain rename: the file
// system cannot replace (FAT, some network shares), or the replaced file is
// gone already (ReplaceFileW removed it and then could not rename the
// replacement, or someone else did) and the replacement waits under its own name.
bool RenameFinishes(DWORD replaceError) {
  switch (replaceError) {
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_INVALID_PARAMETER:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_FILE_NOT_FOUND:
      return true;
    default:
      return false;
  }
}

// Whether ReplaceFileW gives the file its new content in one step. Wine's
// (8.0) moves the old file away and then the new one in: another program can
// find no file in between, the attributes stay behind (a hidden file comes
// back visible), and when the second move fails the moved-away file is left
// in the folder under a temporary name. There the rename does the job.
bool ReplacesInOneStep() {
  static const bool wine =
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return !wine;
}

// Flushes the file once more under its name. NTFS writes its journal, where
// the renaming is recorded, with it: the new name is then on the disk too.
void FlushUnderName(const std::wstring& path) {
  const UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) ::FlushFileBuffers(file.get());
}

}  // namespace

std::optional<std::string> ReadWholeFile(TextView path, std::size_t maxBytes) {
  const std::wstring name = Wide(path);
  const UniqueFile file(::CreateFileW(name.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  return ReadWholeFile(file.get(), maxBytes);
}

std::optional<std::string> ReadWholeFile(HANDLE file, std::size_t maxBytes) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size) || static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(done);
    DWORD read = 0;
    if (!::ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read,
                    &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return std::nullopt;
    }
    if (read == 0) break;  // shorter than it was a moment ago
    done += read;
  }
  bytes.resize(done);
  return bytes;
}

Outcome RewriteWholeFile(HANDLE file, std::string_view bytes) {
  // A held file is small (see the callers); what fits a DWORD is enough.
  if (bytes.size() > MAXDWORD) return Outcome::Failure(SystemMessage(ERROR_FILE_TOO_LARGE));
  // Written again after DeleteOnceClosed (through this handle or another
  // process's of the same file), it holds the new content and stays. Asked
  // whatever the file's state: Wine 8 does not report a deletion asked for
  // (FileStandardInfo's DeletePending). A handle that may not delete has
  // asked for none, and may not write either: the write says why.
  FILE_DISPOSITION_INFO keep{FALSE};
  ::SetFileInformationByHandle(file, FileDispositionInfo, &keep, sizeof keep);
  OVERLAPPED at{};
  DWORD written = 0;
  if (!bytes.empty() &&
      (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at) ||
       written != bytes.size())) {
    return LastError();
  }
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(bytes.size());
  if (!::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) ||
      !::FlushFileBuffers(file)) {
    return LastError();
  }
  return Outcome::Success();
}

Outcome DeleteOnceClosed(HANDLE file) {
  if (const Outcome emptied = RewriteWholeFile(file, {}); !emptied.ok) return emptied;
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
    return LastError();
  }
  return Outcome::Success();
}

// What holds after a power cut: the new content reached the disk (flushed)
// before it took the file's name, so the file holds the old content or the
// new one, never a part of it or nothing; and once this returns, the renaming
// is on the disk as well where the file system journals it (NTFS, see
// FlushUnderName). On a file system without a journal (FAT) the old content
// may come back after a power cut.
Outcome ReplaceWholeFile(TextView path, std::string_view bytes) {
  const std::wstring target = Wide(path);
  const std::size_t slash = target.find_last_of(L"\\/");
  std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : target.substr(0, slash);
  if (folder.empty() || folder.back() == L':') folder.push_back(L'\\');

  wchar_t temporary[MAX_PATH];
  if (::GetTempFileNameW(folder.c_str(), L"tav", 0, temporary) == 0) return LastError();
  // From here on the temporary file exists and goes again on any failure.
  const auto fail = [&](DWORD error) {
    ::DeleteFileW(temporary);
    return Outcome::Failure(SystemMessage(error));
  };
  {
    // GetTempFileName has made the file, empty. Wine's reports a name even
    // when it could not make the file (a folder the user may not write to):
    // creating it here again then fails with the true reason, where opening
    // it would fail with "file not found".
    UniqueFile file(::CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return fail(::GetLastError());
    DWORD error = WriteAll(file.get(), bytes);
    if (error == ERROR_SUCCESS && !::FlushFileBuffers(file.get())) error = ::GetLastError();
    if (error != ERROR_SUCCESS) {
      file.reset();
      return fail(error);
    }
  }
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Windows refuses to replace a read-only file (ERROR_ACCESS_DENIED);
    // Wine 8 replaces it all the same, so the refusal is made here.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return fail(ERROR_ACCESS_DENIED);
    // The new file takes the old one's attributes, so that a hidden file
    // stays hidden also where the rename below does the job.
    ::SetFileAttributesW(temporary, attributes & kCarriedAttributes);
    // The file keeps what it is besides its content: its attributes, owner,
    // access list and streams. Should one of them not carry over, the new
    // password is stored all the same: it is what the user asked for.
    if (ReplacesInOneStep()) {
      if (::ReplaceFileW(target.c_str(), temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                         nullptr, nullptr)) {
        FlushUnderName(target);
        return Outcome::Success();
      }
      const DWORD error = ::GetLastError();
      if (!RenameFinishes(error)) return fail(error);
    }
  }
  // A new file, or one the system could not replace in place.
  if (!::MoveFileExW(temporary, target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return fail(::GetLastError());
  }
  FlushUnderName(target);
  return Outcome::Success();
}

std::optional<FileIdentity> IdentityOf(const std::wstring& path) {
  // Attributes only: no share mode of another holder stands in the way.
  const UniqueFile file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return std::nullopt;
  return IdentityOf(file.get());
}

std::optional<FileIdentity> IdentityOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file, &information)) return std::nullopt;
  return FileIdentity{
      information.dwVolumeSerialNumber,
      static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
}

Text StoredFileName(TextView path) {
  const std::wstring name = Wide(path);
  WIN32_FIND_DATAW found{};
  UniqueFind search(::FindFirstFileW(name.c_str(), &found));
  if (!search) return Text();
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return FromWide(found.cFileName, std::wcslen(found.cFileName));
    }
  } while (::FindNextFileW(search.get(), &found));
  return Text();
}

Outcome RemoveFile(TextView path) {
  const std::wstring name = Wide(path);
  if (!::DeleteFileW(name.c_str())) return LastError();
  return Outcome::Success();
}

Text AnsiToText(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return Text();
  const int length = static_cast<int>(bytes.size());
  const int needed = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
  if (needed <= 0) return Text();
  std::wstring text(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text.data(), needed);
  return FromWide(text);
}

std::optional<std::string> TextToAnsi(TextView text) {
  if (text.empty()) return std::string();
  if (text.size() > INT_MAX / 4) return std::nullopt;
  const std::wstring wide = Wide(text);
  const int length = static_cast<int>(wide.size());
  // UTF-8 as the ANSI code page takes neither flag nor default-character
  // report; it refuses invalid text (unpaired surrogates) instead.
  const bool utf8 = ::GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* report = utf8 ? nullptr : &usedDefault;
  const int needed =
      ::WideCharToMultiByte(CP_ACP, flags, wide.data(), length, nullptr, 0, nullptr, report);
  if (needed <= 0 || usedDefault) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  if (::WideCharToMultiByte(CP_ACP, flags, wide.data(), length, bytes.data(), needed, nullptr,
                            report) != needed ||
      usedDefault) {
    return std::nullopt;
  }
  return bytes;
}

UniqueFile HoldProgramFile() {
  // Shared for reading (and so for running) only: a rename, a replacement
  // or a deletion asks for the right to delete, or to write, which the
  // holder does not share.
  return UniqueFile(::CreateFileW(ProgramFile().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
}

}  // namespace tavirel::win32
