// The lock window: a set-password panel that confirms itself with the stored
// password, then an unlock panel that unloads the window when that password
// is typed. While loaded it keeps itself topmost, blinks its prompts and
// opens one page of the maker's site after a minute.
#pragma once

#include <cstdint>
#include <optional>

#include "app/form.h"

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
  void Form_QueryUnload(UnloadMode mode, bool& cancel) override;
  void Form_Resize() override;
  void Command1_Click();
  void Command2_Click();
  void Command3_Click();
  void Timer1_Timer();
  void Timer2_Timer();
  void Timer3_Timer();
  void Timer5_Timer();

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
