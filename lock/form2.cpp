#include "lock/form2.h"

#include "forms/app_info.h"
#include "forms/host.h"
#include "forms/runtime.h"
#include "store/password_file.h"

namespace tavirel {

Form2::Form2(Runtime& runtime)
    : Form(runtime, Form2Design()),
      Picture1(ControlNamed("Picture1")),
      Text1(ControlNamed("Text1")),
      Text2(ControlNamed("Text2")),
      Label4(ControlNamed("Label4")),
      Picture2(ControlNamed("Picture2")),
      Text3(ControlNamed("Text3")),
      TSY(ControlNamed("TSY")),
      Image1(ControlNamed("Image1")) {
  Handle(ControlNamed("Command1"), &Form2::Command1_Click);
  Handle(ControlNamed("Command2"), &Form2::Command2_Click);
  Handle(ControlNamed("Command3"), &Form2::Command3_Click);
  Handle(ControlNamed("Timer1"), &Form2::Timer1_Timer);
  Handle(ControlNamed("Timer2"), &Form2::Timer2_Timer);
  Handle(ControlNamed("Timer3"), &Form2::Timer3_Timer);
  Handle(ControlNamed("Timer5"), &Form2::Timer5_Timer);
  // Room for the longest countdown text, the lowest 64-bit count included.
  countdownCaption_.reserve(32);
}

void Form2::Form_Load() {
  ConfirmCountdown = 1;
  WebCountdown = 60;
  // A missing, unreadable or empty file gives the empty field, which leaves
  // the window on its set-password panel asking for a password.
  FilePassword = ReadPasswordField(runtime().host());
  Text1.SetText(FilePassword);
  Text2.SetText(FilePassword);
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
  if (Text1.GetText().empty()) {
    Label4.SetCaption(u"密码不能为空");
  } else if (Text2.GetText() != Text1.GetText()) {
    Label4.SetCaption(u"请确认两次输入是否相同");
  } else {
    AcceptedPassword = Text1.GetText();
    Picture1.SetVisible(false);
    Picture2.SetVisible(true);
  }
}

void Form2::Command2_Click() {
  runtime().Unload(*this);
}

void Form2::Command3_Click() {
  if (AcceptedPassword == Text3.GetText()) {
    runtime().Unload(*this);
  } else {
    TSY.SetCaption(u"错误!请重新输入");
    Text3.SetText(u"");
  }
}

void Form2::Timer1_Timer() {
  // Built in a buffer kept from tick to tick: a tick allocates nothing.
  countdownCaption_.assign(u"还有 ");
  AppendDecimal(countdownCaption_, ConfirmCountdown);
  countdownCaption_.append(u" 秒执行锁屏！");
  Label4.SetCaption(countdownCaption_);
  Label4.SetVisible(!Label4.Visible());
  TSY.SetVisible(!TSY.Visible());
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
