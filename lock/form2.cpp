#include "lock/form2.h"

#include "forms/app_info.h"
#include "forms/host.h"
#include "forms/runtime.h"
#include "lock/guess_notice.h"
#include "lock/guess_pause.h"
#include "store/password_file.h"

namespace tavirel {

namespace {

// What the set-password boxes hold while the stored password is confirmed:
// as many characters as it has, so that a person sees as many stars as
// ever, and none of them its own, so that no program reads it from the
// boxes. U+FFFF is no character: no code page decodes to it, so no stored
// password holds it.
Text StandInFor(const Text& password) {
  return Text(password.size(), u'\uFFFF');
}

}  // namespace

Form2::Form2(Runtime& runtime)
    : Form(runtime, Form2Design()),
      Picture1(ControlNamed("Picture1")),
      Text1(ControlNamed("Text1")),
      Text2(ControlNamed("Text2")),
      Label4(ControlNamed("Label4")),
      Picture2(ControlNamed("Picture2")),
      Text3(ControlNamed("Text3")),
      TSY(ControlNamed("TSY")),
      Image1(ControlNamed("Image1")),
      files_(runtime.host()) {
  Handle(ControlNamed("Command1"), &Form2::Command1_Click);
  Handle(ControlNamed("Command2"), &Form2::Command2_Click);
  Handle(ControlNamed("Command3"), &Form2::Command3_Click);
  Handle(ControlNamed("Timer1"), &Form2::Timer1_Timer);
  Handle(ControlNamed("Timer2"), &Form2::Timer2_Timer);
  Handle(ControlNamed("Timer3"), &Form2::Timer3_Timer);
  Handle(ControlNamed("Timer5"), &Form2::Timer5_Timer);
  // Room for the longest countdown text, the lowest 64-bit count included,
  // and for the longest pause text.
  countdownCaption_.reserve(32);
  pauseCaption_.reserve(16);
}

void Form2::Form_Load() {
  ConfirmCountdown = 1;
  WebCountdown = 60;
  // Held first: what is read is what the lock keeps for itself. A missing,
  // unreadable or empty file gives the empty field, which leaves the window
  // on its set-password panel asking for a password; one that another
  // program holds is waited for (KeepFilesHeld).
  files_.Hold();
  FilePassword = files_.PasswordInUse() ? Text() : ReadPasswordField(runtime().host());
  Text1.SetText(StandInFor(FilePassword));
  Text2.SetText(StandInFor(FilePassword));
  // A lock that was ended and started again is still within the pause.
  prompt_ = u"请输入密码解锁";
  wrongGuesses_ = KeptWrongGuesses(wrongGuesses_, ReadWrongGuesses(runtime().host()));
  FollowGuessPause(wrongGuesses_);
}

void Form2::Form_Unload() {
  // After the right password the count is none, and so is the file, the one
  // made empty at the load included; a count that another lock keeps is
  // left to it.
  if (wrongGuesses_.count == 0 && files_.CountIsOwn()) StoreWrongGuesses();
  files_.Release();
}

void Form2::KeepFilesHeld() {
  const bool waiting = files_.PasswordInUse();
  files_.Hold();
  if (!waiting || files_.PasswordInUse()) return;
  // Let go by whoever held it (another lock window, unlocked): the stored
  // password is known now, or there is none.
  FilePassword = ReadPasswordField(runtime().host());
  Text1.SetText(StandInFor(FilePassword));
  Text2.SetText(StandInFor(FilePassword));
  Command1_Click();
}

void Form2::Form_QueryUnload(UnloadMode mode, bool& cancel) {
  // Only the stored password, or "取消" while the password is being set,
  // takes the lock away: a close asked for by the frame, a key or another
  // program is refused.
  cancel = mode == UnloadMode::CloseRequest;
}

// Both panels stay in the middle of the client area, half twips included
// (the window system places them on whole pixels), and the picture is
// stretched over the whole window.
void Form2::Form_Resize() {
  Picture2.SetLeft((ScaleWidth() - Picture2.Width()) / 2.0f);
  Picture2.SetTop((ScaleHeight() - Picture2.Height()) / 2.0f);
  Picture1.SetLeft((ScaleWidth() - Picture1.Width()) / 2.0f);
  Picture1.SetTop((ScaleHeight() - Picture1.Height()) / 2.0f);
  Image1.SetWidth(Width());
  Image1.SetHeight(Height());
}

void Form2::Command1_Click() {
  // Whatever the boxes hold by now (a key held down as the lock came up,
  // text pasted or sent), a stored password is the one that unlocks; one
  // not known yet is waited for.
  if (files_.PasswordInUse()) return;
  if (PasswordStored()) {
    Accept(FilePassword);
  } else if (Text1.GetText().empty()) {
    Label4.SetCaption(u"密码不能为空");
  } else if (Text2.GetText() != Text1.GetText()) {
    Label4.SetCaption(u"请确认两次输入是否相同");
  } else {
    Accept(Text1.GetText());
  }
}

void Form2::Accept(Text password) {
  AcceptedPassword = std::move(password);
  Picture1.SetVisible(false);
  Picture2.SetVisible(true);
  // Hidden from now on, the boxes would hold the password for any program
  // to read.
  Text1.SetText(u"");
  Text2.SetText(u"");
}

void Form2::Command2_Click() {
  if (PasswordStored()) return;
  runtime().Unload(*this);
}

void Form2::Command3_Click() {
  // Judged or not, the attempt takes what was typed with it: the next one,
  // after a pause too, starts from an empty box.
  const Text typed = Text3.GetText();
  Text3.SetText(u"");
  std::optional<Text> notice;
  if (!Unlocks(typed, notice)) return;
  runtime().Unload(*this);
  // Once the lock window is gone; the program goes on meanwhile.
  if (notice) runtime().host().ShowNotice(*notice);
}

bool Form2::Unlocks(const Text& typed, std::optional<Text>& notice) {
  UpdateGuessPause();
  if (Pausing()) return false;  // not judged, right or wrong; its text stays
  // The count may have become the lock's own since (let go by another
  // program) or been made.
  files_.Hold();
  if (!files_.CountIsOwn()) return false;
  Host& host = runtime().host();
  const LockFiles::CountUpdate update(files_);
  if (!update.Began()) return false;  // another lock is judging this very moment
  // Another lock window of the folder (one this one stands in for, or the
  // other way round) may have judged wrong passwords since.
  const WrongGuesses stored = ReadWrongGuesses(host);
  wrongGuesses_ = KeptWrongGuesses(wrongGuesses_, stored);
  FollowGuessPause(wrongGuesses_);
  if (Pausing()) {
    // A file behind the lock's own count carries it to a later lock again.
    if (stored != wrongGuesses_) StoreWrongGuesses();
    return false;
  }
  if (AcceptedPassword != typed) {
    prompt_ = u"错误!请重新输入";
    TSY.SetCaption(prompt_);
    RecordWrongGuess();
    return false;
  }
  notice = WrongGuessesNotice(wrongGuesses_, host.SystemClock());
  wrongGuesses_ = WrongGuesses();  // the file goes with the window (Form_Unload)
  return true;
}

void Form2::RecordWrongGuess() {
  wrongGuesses_ = OneMoreWrongGuess(wrongGuesses_, runtime().host().SystemClock());
  StoreWrongGuesses();
  FollowGuessPause(wrongGuesses_);
}

void Form2::StoreWrongGuesses() {
  Host& host = runtime().host();
  const Outcome written = WriteWrongGuesses(host, wrongGuesses_);
  // The count goes on in memory for as long as the program runs.
  if (!written.ok) host.ReportFailure(u"keeping the count of wrong passwords", written.reason);
}

void Form2::FollowGuessPause(const WrongGuesses& guesses) {
  Host& host = runtime().host();
  pauseLeft_ = GuessPauseLeft(guesses, host.SystemClock());
  pauseSeenAt_ = host.GetTickCount();
  UpdateGuessPause();
}

void Form2::UpdateGuessPause() {
  if (!Pausing()) return;
  const std::uint32_t now = runtime().host().GetTickCount();
  pauseLeft_ -= now - pauseSeenAt_;
  pauseSeenAt_ = now;
  if (!Pausing()) {
    pauseLeft_ = 0;
    TSY.SetCaption(prompt_);
    return;
  }
  // Whole seconds, rounded up: "请 1 秒后再试" until the very end.
  pauseCaption_.assign(u"请 ");
  AppendDecimal(pauseCaption_, (pauseLeft_ + 999) / 1000);
  pauseCaption_.append(u" 秒后再试");
  TSY.SetCaption(pauseCaption_);
}

void Form2::Timer1_Timer() {
  // Built in a buffer kept from tick to tick: a tick allocates nothing.
  countdownCaption_.assign(u"还有 ");
  AppendDecimal(countdownCaption_, ConfirmCountdown);
  countdownCaption_.append(u" 秒执行锁屏！");
  Label4.SetCaption(countdownCaption_);
  Label4.SetVisible(!Label4.Visible());
  TSY.SetVisible(!TSY.Visible());
  UpdateGuessPause();
  KeepFilesHeld();
}

void Form2::Timer2_Timer() {
  runtime().KeepOnTopAndWhole(*this);
}

void Form2::Timer3_Timer() {
  ConfirmCountdown -= 1;
  if (ConfirmCountdown == 0) Command1_Click();
}

void Form2::Timer5_Timer() {
  WebCountdown -= 1;
  if (WebCountdown == 0) {
    // Nothing to tell the user when the page cannot be opened; and the lock
    // does not wait for the system to start it.
    runtime().host().ShellInBackground(u"explorer " + Text(kMakerSite) + u"/Soft/Ruwe520.htm");
  }
}

}  // namespace tavirel
