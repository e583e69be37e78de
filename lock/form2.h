// The lock window: a set-password panel that confirms itself with the stored
// password, then an unlock panel that unloads the window when that password
// is typed. While loaded it keeps itself topmost, blinks its prompts and
// opens one page of the maker's site after a minute.
#pragma once

#include <cstdint>
#include <optional>

#include "forms/form.h"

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
  // Keeps the panels in the middle and the picture over the whole window.
  void Form_Resize() override;
  void Command1_Click();  // "确认": sets the password typed twice
  void Command2_Click();  // "取消": closes the window while no password is set
  void Command3_Click();  // "确定": unlocks with the right password
  void Timer1_Timer();    // the countdown caption, and the prompts blinking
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
  // Label4's countdown text, built in the same buffer at each tick.
  Text countdownCaption_;
};

}  // namespace tavirel
