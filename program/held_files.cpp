#include "program/held_files.h"

#include <algorithm>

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

}  // namespace

void HeldFiles::Inherit(const std::array<std::uint64_t, 2>& handles) {
  for (const std::uint64_t value : handles) {
    const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
    // A value that names no file of this process is somebody else's command line.
    if (value != 0 && ::GetFileType(handle) == FILE_TYPE_DISK) inherited_.emplace_back(handle);
  }
}

FileHold HeldFiles::Hold(TextView path) {
  const std::wstring name = Wide(path);
  std::erase_if(inUse_, [&](const std::wstring& other) { return SamePath(other, name); });
  if (Of(path)) return FileHold::Held;
  UniqueFile file(OpenAlone(name));
  const DWORD error = ::GetLastError();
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

void HeldFiles::Release() {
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
