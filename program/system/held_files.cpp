#include "program/system/held_files.h"

#include <algorithm>

#include "program/system/file_system.h"

namespace tavirel::win32 {

namespace {

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Opened for this program alone: for reading and writing, and for deleting
// it through the handle; a file that may not be written (read-only, or in a
// folder the user may not change) for reading.
HANDLE OpenAlone(const std::wstring& path) {
  for (const DWORD access : {DWORD{GENERIC_READ | GENERIC_WRITE | DELETE}, DWORD{GENERIC_READ}}) {
    const HANDLE file = ::CreateFileW(path.c_str(), access, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Made for this program alone, empty, where there was no such file.
HANDLE MakeAlone(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The byte locked for an update: far beyond the few bytes a held file holds,
// so that the lock keeps nobody from reading or writing them (the system
// keeps any other process from a locked range, even one sharing the file).
constexpr DWORD kUpdateByteAt = 0x40000000;
// How long an update waits for another process's to end: one takes a read
// and a write. One that has not ended by then (its process stands still) is
// not waited for any longer.
constexpr DWORD kUpdateWait = 200;

// ERROR_SUCCESS once the byte is locked; ERROR_LOCK_VIOLATION while another
// process has it.
DWORD LockUpdateByte(HANDLE file) {
  OVERLAPPED at{};
  at.Offset = kUpdateByteAt;
  return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)
             ? ERROR_SUCCESS
             : ::GetLastError();
}

}  // namespace

void HeldFiles::Inherit(const std::array<std::uint64_t, 2>& handles) {
  for (const std::uint64_t value : handles) {
    const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
    // A value that names no file of this process is somebody else's command line.
    if (value == 0 || ::GetFileType(handle) != FILE_TYPE_DISK) continue;
    // Passed on only as the copies made for this process's own watchdog.
    ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    inherited_.emplace_back(handle);
  }
}

FileHold HeldFiles::Hold(TextView path, WhenMissing whenMissing) {
  const std::wstring name = Wide(path);
  std::erase_if(inUse_, [&](const std::wstring& other) { return SamePath(other, name); });
  if (Of(path)) return FileHold::Held;
  UniqueFile file(OpenAlone(name));
  DWORD error = ::GetLastError();
  if (!file && error == ERROR_FILE_NOT_FOUND && whenMissing == WhenMissing::Make) {
    file.reset(MakeAlone(name));
    error = ::GetLastError();
    if (!file && error != ERROR_FILE_EXISTS) return FileHold::Missing;  // cannot be made here
    if (!file) {
      // Made by another program a moment ago: opened as any other.
      file.reset(OpenAlone(name));
      error = ::GetLastError();
    }
  }
  if (!file && !inherited_.empty()) {
    // Held already by the locked process this one stands in for.
    const std::optional<FileIdentity> identity = IdentityOf(name);
    const auto same = std::find_if(inherited_.begin(), inherited_.end(), [&](const UniqueFile& f) {
      return identity && IdentityOf(f.get()) == identity;
    });
    if (same != inherited_.end()) {
      file = std::move(*same);
      inherited_.erase(same);
    }
  }
  if (file) {
    held_.push_back({name, std::move(file)});
    return FileHold::Held;
  }
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FileHold::Missing;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      inUse_.push_back(name);
      return FileHold::InUse;
    default:
      return FileHold::Failed;
  }
}

bool HeldFiles::BeginUpdate(TextView path) {
  const HANDLE file = Of(path);
  if (!file) return true;  // nobody shares it
  const DWORD since = ::GetTickCount();
  for (;;) {
    const DWORD error = LockUpdateByte(file);
    if (error == ERROR_SUCCESS) break;
    if (error != ERROR_LOCK_VIOLATION) {
      // No lock to be had on this file system: the update goes on alone,
      // as it does in a process that holds the file by itself.
      ReportFailure(u"locking a held file for an update", SystemMessage(error));
      return true;
    }
    if (::GetTickCount() - since >= kUpdateWait) return false;
    ::Sleep(1);
  }
  updating_ = file;
  return true;
}

void HeldFiles::EndUpdate(TextView path) {
  if (!updating_ || Of(path) != updating_) return;
  OVERLAPPED at{};
  at.Offset = kUpdateByteAt;
  ::UnlockFileEx(updating_, 0, 1, 0, &at);
  updating_ = nullptr;
}

void HeldFiles::Release() {
  updating_ = nullptr;  // a lock goes with its handle
  held_.clear();
  inherited_.clear();
  inUse_.clear();
}

HANDLE HeldFiles::Of(TextView path) const {
  const std::wstring name = Wide(path);
  for (const Held& held : held_) {
    if (SamePath(held.path, name)) return held.file.get();
  }
  return nullptr;
}

std::array<UniqueFile, 2> HeldFiles::InheritableCopies() const {
  std::array<UniqueFile, 2> copies;
  for (std::size_t i = 0; i < copies.size() && i < held_.size(); ++i) {
    HANDLE copy = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), held_[i].file.get(), ::GetCurrentProcess(), &copy,
                          0, TRUE, DUPLICATE_SAME_ACCESS)) {
      copies[i].reset(copy);
    }
  }
  return copies;
}

}  // namespace tavirel::win32
