// The control panel and start-up window. At start-up it locks the screen,
// starts the idle monitor and, in the first instance, hides itself behind a
// notification icon. It shows the stored password once a second and offers
// lock now, password change, start with Windows on and off, idle monitor on
// and off, and the maker's home page.
#pragma once

#include "forms/form.h"
#include "panel/notify_icon.h"

namespace tavirel {

const FormDesign& Form1Design();

// The Startup folder that "开机启动" writes its shortcut to, and the shortcut.
inline constexpr TextView kStartupFolder =
    u"C:\\Documents and Settings\\Administrator\\「开始」菜单\\程序\\启动\\";
inline constexpr TextView kShortcutName = u"Tavirel.lnk";

class Form1 : public Form {
 public:
  Form1(Runtime& runtime, Form& lockWindow, Form& monitor);

  // The notification icon's record: zero until the first instance adds the icon.
  NotifyIconData TrayIconData;

  void Form_Load() override;
  // Closing the panel removes the icon and stops the idle monitor.
  void Form_QueryUnload(UnloadMode mode, bool& cancel) override;
  // Minimising hides the panel behind its icon.
  void Form_Resize() override;
  // The icon's callback: a double-click or a right-click brings the panel up.
  void Form_MouseMove(std::uint32_t lowWordOfPosition) override;
  // Explorer restarted: the icon is added again.
  void Form_TaskbarCreated() override;
  // The lock window is loading: the password goes from the panel's box.
  void Form_ScreenLocking() override;
  void Command1_Click();  // "开启锁屏": lock now
  void Command2_Click();  // "密码↑修改": change the password
  void Command3_Click();  // "开机启动": start with Windows
  void Command4_Click();  // "取消开机启动": no longer start with Windows
  void Command5_Click();  // "官方主页": the maker's home page
  void Command6_Click();  // "开启监控模式": start the idle monitor
  void Command7_Click();  // "取消监控": stop the idle monitor
  void Timer1_Timer();    // shows the stored password once a second, unless the screen is locked

  Control& Text1;
  Control& Timer1;

 private:
  Form& lockWindow_;
  Form& monitor_;
};

}  // namespace tavirel
