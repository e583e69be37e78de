// Owners of the system's handles for the end-to-end driver: std::unique_ptr
// with a deleter that makes the call each kind of handle is released with.
// Move-only, null when they own nothing.
//
// The program has an owner of its own (Unique in program/system/handles.h); the
// driver does not include it. That header comes with program/system/windows_api.h,
// which brings in the program's own text type and takes away the DeleteFile
// and ReplaceFile macros, and the driver works the program from outside as
// any other program would: built from the Windows headers alone, untouched by
// changes to the program's sources.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace tavirel::e2e {

// Releases a handle with `Release`, such as ::CloseHandle.
template <auto Release>
struct ReleaseWith {
  template <typename Handle>
  void operator()(Handle handle) const {
    Release(handle);
  }
};

// The screen's device context comes from GetDC(nullptr) and goes back to it.
struct ReleaseScreenDc {
  void operator()(HDC dc) const { ::ReleaseDC(nullptr, dc); }
};

template <typename Handle, typename Deleter>
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<Handle>, Deleter>;

// Kernel objects: processes, threads, events, tokens, files.
using UniqueKernelObject = UniqueHandle<HANDLE, ReleaseWith<&::CloseHandle>>;
using UniqueFile = UniqueKernelObject;
using UniqueFind = UniqueHandle<HANDLE, ReleaseWith<&::FindClose>>;
using UniqueModule = UniqueHandle<HMODULE, ReleaseWith<&::FreeLibrary>>;
// Memory that the system hands out from LocalAlloc: security descriptors,
// access lists.
using UniqueLocalMemory = UniqueHandle<HLOCAL, ReleaseWith<&::LocalFree>>;
using UniqueScreenDc = UniqueHandle<HDC, ReleaseScreenDc>;
using UniqueMemoryDc = UniqueHandle<HDC, ReleaseWith<&::DeleteDC>>;
using UniqueBitmap = UniqueHandle<HBITMAP, ReleaseWith<&::DeleteObject>>;
// A window, destroyed by the thread that made it, which must hold the owner.
using UniqueWindow = UniqueHandle<HWND, ReleaseWith<&::DestroyWindow>>;

// Files and searches fail with INVALID_HANDLE_VALUE rather than null: their
// owners take what these calls return through this, and own nothing then.
inline HANDLE ValidOrNull(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

}  // namespace tavirel::e2e
