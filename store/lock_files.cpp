#include "store/lock_files.h"

#include "store/password_file.h"
#include "store/wrong_guesses_file.h"

namespace tavirel {

FileHold LockFiles::HoldOne(FileHold now, const Text& path, WhenMissing whenMissing) {
  return now == FileHold::Held ? now : host_.HoldFile(path, whenMissing);
}

void LockFiles::Hold() {
  if (passwordPath_.empty()) {
    passwordPath_ = PasswordFilePath(host_);
    guessesPath_ = WrongGuessesFilePath(host_);
  }
  password_ = HoldOne(password_, passwordPath_, WhenMissing::Leave);
  if (PasswordInUse()) return;
  guesses_ = HoldOne(guesses_, guessesPath_, WhenMissing::Make);
}

void LockFiles::Release() {
  host_.ReleaseFiles();
  password_ = guesses_ = FileHold::Missing;
}

}  // namespace tavirel
