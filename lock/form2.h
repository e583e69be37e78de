// The lock window: a set-password panel that confirms itself with the stored
// password, then an unlock panel that unloads the window when that password
// is typed. While loaded it keeps itself topmost, blinks its prompts and
// opens one page of the maker's site after a minute.
//
// With a password in the file, that password alone opens the lock: the
// set-password panel shows for its tenth of a second as ever, but nothing
// typed into it, clicked or sent to it changes what is accepted, and its
// "取消" closes nothing. Only without a stored password (no file, an empty
// or unreadable one) is a password set there, and "取消" closes the window.
//
// Wrong passwords are slowed down after the fifth in a row (guess_pause.h):
// during a pause no password is judged, and TSY tells how long it lasts.
// The count is judged by only while it is the lock's own (LockFiles), so
// that lock windows of several processes of one folder judge no more
// passwords together than one alone would. Whether judged or not, an
// attempt empties the box. After the right password the owner is told of
// the wrong ones (guess_notice.h).
#pragma once

#include <cstdint>
#include <optional>

#include "forms/form.h"
#include "store/lock_files.h"
#include "store/wrong_guesses_file.h"

namespace tavirel {

const FormDesign& Form2Design();

class Form2 : public Form {
 public:
  explicit Form2(Runtime& runtime);

  // The password that unlocks this load of the window, once confirmed.
  std::optional<Text> AcceptedPassword;
  // Ticks of Timer3 left until the set-password panel confirms itself. Like
  // the next one it counts down without bound while the window stays loaded.
  std::int64_t ConfirmCountdown = 0;
  // Ticks of Timer5 left until the web page opens.
  std::int64_t WebCountdown = 0;
  // The field read from the password file at load.
  Text FilePassword;

  void Form_Load() override;
  // Refuses every close but the program's own.
  void Form_QueryUnload(UnloadMode mode, bool& cancel) override;
  // Leaves the count to a later lock, and no file when there is none; lets
  // the files go.
  void Form_Unload() override;
  // Keeps the panels in the middle and the picture over the whole window.
  void Form_Resize() override;
  void Command1_Click();  // "确认": sets the password typed twice, or takes the stored one
  void Command2_Click();  // "取消": closes the window while no password is stored
  void Command3_Click();  // "确定": unlocks with the right password
  void Timer1_Timer();    // the countdown caption, the prompts blinking, the files held
  void Timer2_Timer();    // keeps the window in front of everything and whole
  void Timer3_Timer();    // confirms the set-password panel with the stored password
  void Timer5_Timer();    // opens the maker's second page after a minute

  Control& Picture1;
  Control& Text1;
  Control& Text2;
  Control& Label4;
  Control& Picture2;
  Control& Text3;
  Control& TSY;
  Control& Image1;

 private:
  // A password is stored: read, or in a file that another program holds.
  bool PasswordStored() const { return !FilePassword.empty() || files_.PasswordInUse(); }
  // Holds the files not held yet; takes the password once another program
  // lets its file go.
  void KeepFilesHeld();
  void Accept(Text password);
  // Judges `typed` unless a pause is on or the count is not the lock's own:
  // true for the right password, with the message for the owner, if there
  // is one. The count is read, judged by and written as one step across the
  // locks that hold its file (LockFiles::CountUpdate).
  bool Unlocks(const Text& typed, std::optional<Text>& notice);
  void RecordWrongGuess();
  // Writes the lock's own count to the file; none for no wrong password.
  void StoreWrongGuesses();
  // Starts the pause the record calls for at this moment, if any.
  void FollowGuessPause(const WrongGuesses& guesses);
  bool Pausing() const { return pauseLeft_ > 0; }
  // Counts a pause on down to now: TSY shows the seconds left, and its own
  // text again once the pause is over.
  void UpdateGuessPause();

  // Label4's countdown text and TSY's pause text, built in the same buffers
  // at each tick.
  Text countdownCaption_;
  Text pauseCaption_;
  // What TSY says when no pause is on.
  TextView prompt_;
  // Milliseconds of the pause left when last looked at, at tick count pauseSeenAt_.
  std::int64_t pauseLeft_ = 0;
  std::uint32_t pauseSeenAt_ = 0;
  // The password file and the count, held while the window is loaded.
  LockFiles files_;
  // The wrong passwords as this lock knows them: its own count, which goes
  // on in memory also when the file cannot be written.
  WrongGuesses wrongGuesses_;
};

}  // namespace tavirel
