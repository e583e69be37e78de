// The files of a locked screen, held for the lock alone from the load of its
// window until it goes (Host::HoldFile): the password file and the count of
// wrong passwords. Meanwhile no other program of the session may read the
// password, lower the count or replace either, and the lock's own reads and
// writes go through its hold. A password file that is missing stays
// missing; one that appears, or that another program held and let go, is
// held from the next Hold on. The count's file is made when missing, so
// that it is held from the load on, and a lock that a watchdog starts in
// this one's place (which takes on the files this process holds) counts on
// in the very same file.
#pragma once

#include "forms/host.h"

namespace tavirel {

class LockFiles {
 public:
  explicit LockFiles(Host& host) : host_(host) {}

  // Holds the files not held yet: the password file first, then the count,
  // unless another program holds the password file. That is typically the
  // lock window of another instance of the program that loaded first, which
  // holds the count as well: took this lock the count first, neither lock
  // could judge a password.
  void Hold();
  // Lets them go.
  void Release();
  // Another program holds the password file, so that nobody can read it
  // now: the password is stored, but not known yet.
  bool PasswordInUse() const { return password_ == FileHold::InUse; }
  // The count of wrong passwords is this lock's own to judge by: its file is
  // held by this lock (and by a lock it stands in for, which shares the
  // very file), or there is none and none can be made, or nobody can open
  // it (then the count lives in the lock's memory alone). Not while another
  // program holds the count, nor while the password is waited for: then
  // another lock judges, by a count this one cannot keep from being lowered.
  bool CountIsOwn() const { return !PasswordInUse() && guesses_ != FileHold::InUse; }

  // One update of the count, read, judged and written, as one step across
  // the locks that hold its file (Host::BeginFileUpdate), for as long as
  // the object lives.
  class CountUpdate {
   public:
    explicit CountUpdate(LockFiles& files)
        : files_(files), began_(files.host_.BeginFileUpdate(files.guessesPath_)) {}
    ~CountUpdate() {
      if (began_) files_.host_.EndFileUpdate(files_.guessesPath_);
    }
    CountUpdate(const CountUpdate&) = delete;
    CountUpdate& operator=(const CountUpdate&) = delete;

    // False when another lock is in the middle of an update of its own.
    bool Began() const { return began_; }

   private:
    LockFiles& files_;
    bool began_;
  };

 private:
  FileHold HoldOne(FileHold now, const Text& path, WhenMissing whenMissing);

  Host& host_;
  // Their paths, made at the first Hold: a later one, on a timer's tick,
  // allocates nothing.
  Text passwordPath_;
  Text guessesPath_;
  FileHold password_ = FileHold::Missing;
  FileHold guesses_ = FileHold::Missing;
};

}  // namespace tavirel
