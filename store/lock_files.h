// The files of a locked screen, held for the lock alone from the load of its
// window until it goes (Host::HoldFile): the password file and the count of
// wrong passwords. Meanwhile no other program of the session may read the
// password, lower the count or replace either, and the lock's own reads and
// writes go through its hold. A file that is missing stays missing; one
// that appears, or that another program held and let go, is held from the
// next Hold on.
#pragma once

#include "forms/host.h"

namespace tavirel {

class LockFiles {
 public:
  explicit LockFiles(Host& host) : host_(host) {}

  // Holds the files not held yet.
  void Hold();
  // Lets them go.
  void Release();
  // Another program holds the password file, so that nobody can read it
  // now: the password is stored, but not known yet.
  bool PasswordInUse() const { return password_ == FileHold::InUse; }

 private:
  FileHold HoldOne(FileHold now, const Text& path);

  Host& host_;
  // Their paths, made at the first Hold: a later one, on a timer's tick,
  // allocates nothing.
  Text passwordPath_;
  Text guessesPath_;
  FileHold password_ = FileHold::Missing;
  FileHold guesses_ = FileHold::Missing;
};

}  // namespace tavirel
