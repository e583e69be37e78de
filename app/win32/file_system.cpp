#include "app/win32/file_system.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

#include "app/win32/handles.h"
#include "app/win32/windows_api.h"

namespace tavirel::win32 {

namespace {

Outcome LastError() {
  return Outcome::Failure(SystemMessage(::GetLastError()));
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadWholeFile(TextView path, std::size_t maxBytes) {
  const std::wstring name = Wide(path);
  UniqueFile file(::CreateFileW(name.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size) || static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD read = 0;
    if (!::ReadFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read,
                    nullptr)) {
      return std::nullopt;
    }
    if (read == 0) break;  // shorter than it was a moment ago
    done += read;
  }
  bytes.resize(done);
  return bytes;
}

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
    if (!WriteAll(file.get(), bytes) || !::FlushFileBuffers(file.get())) {
      const DWORD error = ::GetLastError();
      file.reset();
      return fail(error);
    }
  }
  // Windows refuses to replace a read-only file (ERROR_ACCESS_DENIED); Wine 8's
  // MoveFileEx replaces it all the same, so the refusal is made here.
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return fail(ERROR_ACCESS_DENIED);
  }
  if (!::MoveFileExW(temporary, target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(::GetLastError());
  }
  return Outcome::Success();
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

}  // namespace tavirel::win32
