// The files the program holds for itself alone while its screen is locked
// (Host::HoldFile): opened with no sharing at all, so that no other program
// may read, write, rename or delete them until they are let go. The
// program's own reads and writes of a held file go through its handle.
//
// A program that a watchdog starts in place of a locked one that ended or
// stood still cannot open those files: they come down to it as inherited
// handles (StartArguments::heldFiles). Each is taken on by the Hold of the
// path that names that very file (compared by the file's identity), and let
// go with the others; one that no Hold takes on is let go with them too.
// Both processes then hold one file, which one update at a time may read
// and write (BeginUpdate): a byte-range lock on the shared file, which the
// system takes from a process that ends or closes its handle while holding it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/host.h"
#include "program/system/handles.h"

namespace tavirel::win32 {

class HeldFiles {
 public:
  // Takes on the inherited handles of held files, 0 for none.
  void Inherit(const std::array<std::uint64_t, 2>& handles);

  FileHold Hold(TextView path, WhenMissing whenMissing);
  void Release();
  // Host::BeginFileUpdate and EndFileUpdate: one update at a time, across
  // the processes that hold the file.
  bool BeginUpdate(TextView path);
  void EndUpdate(TextView path);
  // Whether every file asked for is held or missing (Host::FilesHeld).
  bool AllHeld() const { return inUse_.empty(); }
  // The held file of `path`; null when it is not held.
  HANDLE Of(TextView path) const;
  // Inheritable copies of the held files' handles, in the order they were
  // first held, for a watchdog to pass down; empty ones where fewer are held.
  std::array<UniqueFile, 2> InheritableCopies() const;

 private:
  struct Held {
    std::wstring path;
    UniqueFile file;
  };
  std::vector<Held> held_;
  std::vector<UniqueFile> inherited_;  // not taken on yet
  std::vector<std::wstring> inUse_;    // asked for while another program held them
  HANDLE updating_ = nullptr;          // the held file of the update under way
};

}  // namespace tavirel::win32
