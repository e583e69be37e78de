// The control panel and start-up window. At start-up it locks the screen,
// starts the idle monitor and, in the first instance, hides itself behind a
// notification icon. It shows the stored password once a second and offers
// lock now, password change, start with Windows on and off, idle monitor on
// and off, and the maker's home page.
#pragma once

#include "app/form.h"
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
  void Form_QueryUnload(UnloadMode mode, bool& cancel) override;
  void Form_Resize() override;
  void Form_MouseMove(std::uint32_t lowWordOfPosition) override;
  void Form_TaskbarCreated() override;
  void Command1_Click();
  void Command2_Click();
  void Command3_Click();
  void Command4_Click();
  void Command5_Click();
  void Command6_Click();
  void Command7_Click();
  void Timer1_Timer();

  Control& Text1;
  Control& Timer1;

 private:
  Form& lockWindow_;
  Form& monitor_;
};

}  // namespace tavirel
