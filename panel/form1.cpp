#include "panel/form1.h"

#include "forms/app_info.h"
#include "forms/host.h"
#include "forms/runtime.h"
#include "store/password_file.h"

namespace tavirel {

namespace {

Text ShortcutPath() {
  return Text(kStartupFolder) + Text(kShortcutName);
}

}  // namespace

Form1::Form1(Runtime& runtime, Form& lockWindow, Form& monitor)
    : Form(runtime, Form1Design()),
      Text1(ControlNamed("Text1")),
      Timer1(ControlNamed("Timer1")),
      lockWindow_(lockWindow),
      monitor_(monitor) {
  Handle(ControlNamed("Command1"), &Form1::Command1_Click);
  Handle(ControlNamed("Command2"), &Form1::Command2_Click);
  Handle(ControlNamed("Command3"), &Form1::Command3_Click);
  Handle(ControlNamed("Command4"), &Form1::Command4_Click);
  Handle(ControlNamed("Command5"), &Form1::Command5_Click);
  Handle(ControlNamed("Command6"), &Form1::Command6_Click);
  Handle(ControlNamed("Command7"), &Form1::Command7_Click);
  Handle(Timer1, &Form1::Timer1_Timer);
}

void Form1::Form_Load() {
  Command1_Click();
  Command6_Click();
  Timer1.SetInterval(1000);
  Host& host = runtime().host();
  if (host.PrevInstance()) {
    // Another instance owns the icon and the panel; this one keeps only its lock window.
    runtime().Unload(*this);
    return;
  }
  TrayIconData.hWnd = runtime().WindowHandle(*this);
  TrayIconData.uID = runtime().IconHandle(*this);
  TrayIconData.uFlags = kNifMessage | kNifIcon | kNifTip;
  TrayIconData.uCallbackMessage = kWmMouseMove;
  TrayIconData.hIcon = runtime().IconHandle(*this);
  TrayIconData.szTip = FixedTip(TipText());
  TrayIconData.cbSize = sizeof(NotifyIconRecord);
  host.ShellNotifyIcon(kNimAdd, AnsiLayout(TrayIconData, host));
  runtime().Hide(*this);
}

void Form1::Form_QueryUnload(UnloadMode /*mode*/, bool& /*cancel*/) {
  Host& host = runtime().host();
  host.ShellNotifyIcon(kNimDelete, AnsiLayout(TrayIconData, host));
  runtime().Unload(monitor_);
}

void Form1::Form_TaskbarCreated() {
  Host& host = runtime().host();
  host.ShellNotifyIcon(kNimAdd, AnsiLayout(TrayIconData, host));
}

void Form1::Form_Resize() {
  if (GetWindowState() == WindowState::Minimized) runtime().Hide(*this);
}

void Form1::Form_MouseMove(std::uint32_t lowWordOfPosition) {
  if (lowWordOfPosition == kWmLButtonDblClk || lowWordOfPosition == kWmRButtonUp) {
    runtime().Restore(*this);
  }
}

void Form1::Command1_Click() {
  ShowOncePerLoadedWindow(runtime(), lockWindow_, [this] { runtime().Show(*this); });
}

void Form1::Command6_Click() {
  ShowOncePerLoadedWindow(runtime(), monitor_,
                          [this] { runtime().MsgBox(*this, u"监控已经打开"); });
}

void Form1::Command7_Click() {
  runtime().Unload(monitor_);
  runtime().MsgBox(*this, u"已关闭监控模式");
}

void Form1::Command5_Click() {
  Host& host = runtime().host();
  const Outcome started = host.Shell(u"explorer " + Text(kMakerSite) + u"/Soft/Qobn520.htm");
  if (!started.ok) runtime().MsgBox(*this, u"无法打开官方主页:" + started.reason);
}

void Form1::Form_ScreenLocking() {
  Text1.SetText(u"");
}

void Form1::Timer1_Timer() {
  // While the lock window is loaded, nobody can see the panel, and any
  // program could read the box.
  if (lockWindow_.Loaded()) return;
  Text1.SetText(ReadPasswordLines(runtime().host()));
}

void Form1::Command2_Click() {
  Host& host = runtime().host();
  const Text answer = runtime().InputBox(*this, u"请在下面↓输入新的密码!(字母或数字10个以内)",
                                         u"密码修改提示", u"790582");
  if (answer.empty()) return;
  const Outcome written = WritePassword(host, answer);
  if (written.ok) {
    runtime().MsgBox(*this, u"密码修改成功!");
  } else {
    runtime().MsgBox(*this, u"密码未修改:" + written.reason);
  }
}

void Form1::Command3_Click() {
  Host& host = runtime().host();
  const std::unique_ptr<Host::ScriptShell> shell = host.CreateScriptShell();
  if (!shell) {
    runtime().MsgBox(*this, u"开机启动未设置:无法创建 wscript.shell 对象");
    return;
  }
  if (host.Dir(ShortcutPath()) == kShortcutName) {
    runtime().MsgBox(*this, u"文件已存在!N");
    return;
  }
  const Outcome saved = shell->SaveShortcut(ShortcutPath(), host.AppPath() + u"\\Tavirel.exe");
  if (saved.ok) {
    runtime().MsgBox(*this, u"OK!创建成功!Y");
  } else {
    runtime().MsgBox(*this, u"开机启动未设置:" + saved.reason);
  }
}

void Form1::Command4_Click() {
  Host& host = runtime().host();
  if (host.Dir(ShortcutPath()).empty()) {
    runtime().MsgBox(*this, u"文件未找到无需删除!");
    return;
  }
  const Outcome deleted = host.DeleteFile(ShortcutPath());
  if (deleted.ok) {
    runtime().MsgBox(*this, u"删除成功!");
  } else {
    runtime().MsgBox(*this, u"删除失败:" + deleted.reason);
  }
}

}  // namespace tavirel
